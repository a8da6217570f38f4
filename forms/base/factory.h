// The widget layer's vocabulary of form-stream classes.
#pragma once

#include <memory>

#include "forms/base/ctl.h"

namespace vcl {

// A new default control for the node's class name (exact, case-sensitive);
// null for a class the widget layer does not build.
std::unique_ptr<Ctl> createControl(const FormNode& node);

}  // namespace vcl
