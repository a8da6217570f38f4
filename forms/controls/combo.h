// A native combo box: drop-down with an edit field, simple, or drop-down list.
#pragma once

#include <vector>

#include "forms/base/native.h"

namespace vcl {

// The drop-down list's height, added to the window only.
constexpr int kComboDropHeight = 220;

struct Combo : Native {
    int style = 0;  // 0 drop-down with edit field, 1 simple, 2 drop-down list
    std::vector<std::wstring> items;
    int storedIndex = -1;  // the item index before the window exists
    std::wstring text;

    Combo();
    void loadProperties(const FormNode& node) override;
    bool isHitTestable() override { return false; }
    bool createWindow() override;
    // A changed selection or edited text fires onChange.
    bool onCommand(int code) override;
    std::wstring storedText() const override { return text; }

    // The window's count, or the stored items'.
    int itemCount() const;
    // The window's selection, or the stored index.
    int itemIndex() const;
    void setItemIndex(int index);
};

}  // namespace vcl
