// What the room's dialogs and the administration and profile windows need of
// the room window, so that they do not depend on the window itself: the
// session, the window as the owner of their forms, the modal loops over it,
// and the few operations on the window's own controls that they ask for.
// RoomWindow implements it. A function that needs only the session's records
// and the room API takes RoomSession& instead. UI thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace vcl {
struct Form;
}

namespace app {

class RoomSession;
class VoteWin;
struct RoomPalette;

class RoomHost {
public:
    // The room's session: its records, its services and its room API.
    virtual RoomSession& roomSession() = 0;
    // The room window as a form: the owner of the room's dialogs, whose look
    // (title bar, colour, image lists) they take.
    virtual vcl::Form& window() = 0;
    // The room's colours, captured from the form and themed by the room.
    virtual RoomPalette& palette() = 0;

    // Modal dialogs over the room window, which stays enabled; nothing and
    // false once the window is closed. The owner is the room window unless
    // another is given.
    virtual void showMessageBox(const std::wstring& text, const std::wstring& caption,
                                HWND owner = nullptr) = 0;
    virtual bool askConfirm(const std::wstring& question, HWND owner = nullptr) = 0;
    virtual bool promptText(const std::wstring& caption, const std::wstring& prompt, std::wstring& value,
                            bool password, int maxLength, HWND owner = nullptr) = 0;
    // Asks for an existing file over owner (the room window when null) with
    // the filter (name and patterns, each ending with a NUL, after the last
    // pair another NUL); false when none was chosen, when a leave ran
    // meanwhile, or once the window is closed.
    virtual bool chooseFile(const std::wstring& filter, std::wstring& path, HWND owner = nullptr) = 0;
    // Runs a loaded dialog modally over the window (or over owner); 0, the
    // cancel result, when the window is closed or the dialog already runs.
    virtual int runModalDialog(vcl::Form& dialog, HWND owner) = 0;
    // A system dialog's modal loop begins; endModal ends it and is true when
    // a leave asked for meanwhile ran.
    virtual void beginModal() = 0;
    virtual bool endModal() = 0;

    // The composer takes the font of the message-format settings.
    virtual void applyChatFont() = 0;
    // The audio-device panel shows the settings again.
    virtual void refreshAudioPanel() = 0;
    // The open vote windows, oldest first.
    virtual std::vector<std::shared_ptr<VoteWin>>& voteWindows() = 0;

protected:
    ~RoomHost() = default;
};

}  // namespace app
