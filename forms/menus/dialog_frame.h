// The frame every borderless dialog shares: a draggable title area with a
// close image, Enter and Escape bound to the dialog's actions, and the test
// hooks that photograph the first dialog shown once when --auto-dlg asked
// for a picture. UI thread only.
#pragma once

#include <string>

#include "core/task.h"

namespace vcl {
struct Ctl;
struct Form;
}  // namespace vcl

namespace app {

// The highlight behind a dialog's close image while the pointer is over it.
constexpr unsigned long kCloseImageHotColor = 0xC3CDFF;

// A left press on "pnlTT", "lblTitle" or the icon image drags the form; the
// close image ends the modal loop with 0, and so does Escape on the form.
// Either name may be empty or missing from the form.
void initDialogTitleBar(vcl::Form* form, const std::string& closeImage, const std::string& iconImage);

// The control's key-down: Enter runs onEnter, Escape onEscape, both handled
// even when their task is empty; other keys are not handled.
void bindDialogKeys(vcl::Ctl* control, Task onEnter, Task onEscape);

// With a dialog picture pending, the form's onShow (after its own) takes it.
void armDialogSnapshot(vcl::Form* form, bool closeAfter);

// With a dialog picture pending: empties the pending path and posts the
// picture of the form, then its end (modal result 0) or its hiding, then the
// automation's done action. A form destroyed before the task runs is left
// alone; the done action still runs.
void takeDialogSnapshot(vcl::Form* form, bool closeAfter);

}  // namespace app
