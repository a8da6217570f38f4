// What the message-format strip shares with the profile's general page,
// whose font tools have the same size buttons. UI thread only.
#pragma once

#include "core/task.h"

namespace vcl {
struct Ctl;
}

namespace app {

// Binds btnFS3 (-2), btnFS2 (back to 10) and btnFS1 (+2) found under the
// control to the size; onChanged runs after every click.
void bindFontSizeButtons(vcl::Ctl* root, int* size, Task onChanged);

}  // namespace app
