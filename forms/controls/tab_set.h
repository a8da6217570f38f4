// A painted strip of tabs along the bottom edge of its rectangle; tabs may
// carry an image, a close cross and a "modified" look that flashes.
#pragma once

#include <vector>

#include "forms/base/ctl.h"

namespace vcl {

struct ImageList;

struct TabSet : Ctl {
    struct Tab {
        std::wstring caption;
        int imageIndex = -1;
        bool modified = false;  // holds unread content
        int x = 0;              // placed by layoutTabs, control coordinates
        int width = 0;
        int id = 0;  // unique within the strip
        bool closable = true;
    };

    std::vector<Tab> tabs;
    int tabIndex = -1;
    int tabHeight = 24;
    int edgeWidth = 0;
    int hoverTab = -1;
    bool closeTab = false;
    bool autoTabWidth = true;
    bool flashPhase = false;  // while set, modified tabs look like the others

    COLORREF backgroundStartColor = 0xE1E1E1;
    COLORREF backgroundStopColor = 0xFFFFFF;
    COLORREF tabStartColor = 0xE1E1E1;
    COLORREF tabStopColor = 0xFFFFFF;
    COLORREF selectedTabStartColor = 0xFFFFFF;
    COLORREF selectedTabStopColor = 0xF0F0F0;
    COLORREF modifiedTabStartColor = 0x99E9FF;
    COLORREF modifiedTabStopColor = 0x00A0C0;
    COLORREF tabBorderColor = 0x706453;
    COLORREF tabCloseColor = 0x787878;
    Font selectedFont;
    Font modifiedFont;
    ImageList* images = nullptr;  // not owned
    std::string imagesName;

    IndexEvent onTabSelected;
    IndexEvent onTabClose;

    void loadProperties(const FormNode& node) override;
    void resolveReferences() override;
    void paint(HDC dc, int x, int y) override;
    void mouseDown(int x, int y, int button) override;
    void mouseMove(int x, int y) override;
    void hoverChanged() override;
    void resize(int w, int h) override;

    // Appends a tab with the next id; selects it when nothing was selected
    // (without onTabSelected). Its index.
    int addTab(const std::wstring& tabCaption, int imageIndex);
    // Ignored outside the range; the selection stays inside it.
    void removeTab(int index);
    // Ignored outside the range; onTabSelected fires for a changed index with notify.
    void setTabIndex(int index, bool notify);
    void layoutTabs();
    // The tab under x, or -1.
    int tabAt(int x) const;
};

}  // namespace vcl
