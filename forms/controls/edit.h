// A native single-line edit, or a memo for the stream class "TMemo".
#pragma once

#include "forms/base/native.h"

namespace vcl {

struct Edit : Native {
    bool multiLine = false;
    bool readOnly = false;
    bool noBorder = false;
    wchar_t passwordChar = 0;  // 0 = none
    int maxLength = 0;         // 0 = no limit
    int alignment = 0;         // 0 left, 1 right, 2 centre
    int scrollBars = 0;        // bits: 1 horizontal, 2 vertical
    std::wstring text;         // the window's first text, and getText before it exists
    std::wstring textHint;

    Edit();
    void loadProperties(const FormNode& node) override;
    bool isHitTestable() override { return false; }
    bool createWindow() override;
    // EN_CHANGE fires onChange.
    bool onCommand(int code) override;
    std::wstring storedText() const override { return text; }
    bool swallowsEnter() override { return !multiLine; }

    // Stores the text and sets the window's; a memo fires onChange itself
    // (its window reports no change for a text set this way).
    void setText(const std::wstring& value);
    // The selection's ends; 0 and 0 without a window.
    void getSelection(int* start, int* end) const;
    // Replaces the selection, undoably.
    void replaceSelection(const std::wstring& value);
    void selectAll();
    // 0 without a window.
    int lineCount() const;
    void setReadOnly(bool value);
    // The most characters the user may type (0: no limit), also for a window
    // that exists already.
    void setMaxLength(int value);
    // Adds or removes the vertical scroll bar, refreshing the frame.
    void setVerticalScrollBar(bool value);
};

}  // namespace vcl
