// The program's own button: a face blended over the background with a glossy
// highlight, a rounded frame, hover, pressed and focus looks, an image from an
// image list, a caption with an optional soft shadow, an optional drop-down
// arrow and an optional split part that opens a menu.
#pragma once

#include <string>

#include "forms/base/ctl.h"

namespace vcl {

struct ImageList;

enum ShadowStyle : int { ssNone = 0, ssHalo = 1, ssDrop = 2 };

// Pixels of the arrow part at the right of a split or arrow button.
constexpr int kGlossyArrowPart = 18;
// A press this far from the right edge of a split button opens its menu.
constexpr int kGlossySplitWidth = 20;

struct GlossyBtn : Ctl {
    COLORREF colorFrame = 0x808080;
    COLORREF colorDown = 0;
    COLORREF colorFocused = 0x00FFFF;
    COLORREF colorShadow = 0;
    COLORREF colorDisabled = 0xC0C0C0;  // text colour when disabled
    COLORREF disabledTextColor = CLR_INVALID;
    COLORREF disabledFaceColor = CLR_INVALID;
    bool glossy = false;
    bool flat = true;
    bool singleBorder = false;
    bool duoStyle = false;
    bool altRender = false;
    bool altFocus = false;
    bool arrow = false;
    bool noShadow = false;
    int glossyLevel = 37;  // 0 .. 100
    int lightHeight = 27;
    int textAlign = 0;  // 0 left, 1 right, 2 centre
    int shadowStyle = ssHalo;
    int imageIdx = -1;
    int imageOffset = 4;
    int imageSpacing = 4;
    ImageList* images = nullptr;  // not owned
    std::string imagesName;
    std::string dropDownMenuName;
    PopupMenu* dropDownMenu = nullptr;  // not owned
    bool down = false;                  // shown pressed while set
    int pressX = 0;                     // x of the last press
    NotifyEvent onBeforePopup;

    GlossyBtn();
    void loadProperties(const FormNode& node) override;
    void resolveReferences() override;
    void paint(HDC dc, int x, int y) override;
    void mouseDown(int x, int y, int button) override;
    void mouseUp(int x, int y, int button) override;
    void click() override;
    // Shows another image of the list; nothing when it is the one shown.
    void setImageIndex(int index);
    // A copy of this button's look in `parent` at (x, this button's top), same
    // size, with the given caption and no name.
    GlossyBtn* cloneAt(Ctl* parent, int x, const std::wstring& text) const;
};

// A new glossy button at that place, added to the parent.
GlossyBtn* createGlossyBtn(Ctl* parent, int x, int y, int width, int height);

}  // namespace vcl
