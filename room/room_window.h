// The room window: the form TFRMMAIN over the room session. UI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "forms/base/form.h"
#include "lobby/room_session.h"

namespace vcl {
struct Edit;
struct Label;
struct Panel;
struct ProgressMarquee;
}  // namespace vcl

namespace app {

struct RoomWindow : vcl::Form, RoomSession {
    // The controls found by name in the loaded form; null when it lacks one.
    vcl::Edit* txtMessage = nullptr;
    vcl::Panel* PnlReconnect = nullptr;
    vcl::Label* lblReconnect = nullptr;
    vcl::Label* lblAttemps = nullptr;
    vcl::ProgressMarquee* vstprbr1 = nullptr;

    // The program's services; nothing is loaded or shown yet.
    RoomWindow();
    ~RoomWindow() override;

    // Loads TFRMMAIN and binds it to the session; false when the form or one
    // of its required controls is missing.
    bool build();

    // A modal message box over the room window; nothing once it is closed.
    void showMessageBox(const std::wstring& text, const std::wstring& caption);

private:
    void bindSessionHooks();
    void showStrip(bool shown, int attempt, bool justAppeared);
};

}  // namespace app
