// A native list box that reports clicks on its items.
#pragma once

#include "forms/base/native.h"

namespace vcl {

struct ListBox : Native {
    ListBox();
    void loadProperties(const FormNode& node) override;
    bool isHitTestable() override { return false; }
    bool createWindow() override;
};

}  // namespace vcl
