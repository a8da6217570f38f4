// Four commands of the room window's menus that act on files, settings or
// the program: saving the shown conversation, switching the language, the
// room's information and adding the room to the favourites.
#include <windows.h>

#include <commdlg.h>

#include "core/settings.h"
#include "forms/lang/translate.h"
#include "room/room_rules.h"
#include "room/room_window.h"

namespace app {
namespace {

// Carries out menu commands that save the shown chat to a text file, restart in another language,
// show the room's text and store the room as a favourite. The file dialog is counted in
// modalDepth_, so a leave asked for meanwhile waits for it. The language change stores its
// settings and restart flag first and then goes through leaveRoom, which does the restart.
constexpr wchar_t kProposedName[] = L"chat.txt";
// Description and pattern are separated by a NUL, and an empty string ends the list.
constexpr wchar_t kTextFilter[] = L"Text (*.txt)\0*.txt\0\0";
constexpr wchar_t kTextExtension[] = L"txt";
constexpr wchar_t kNotSaved[] = L"The chat could not be saved.";
constexpr wchar_t kRestartQuestion[] = L"The application will restart to change the language. Continue?";
constexpr wchar_t kAddedToFavourites[] = L"The room was added to your favorites.";

}  // namespace

void RoomWindow::saveChat() {
    if (closed_) return;
    wchar_t path[MAX_PATH] = {};
    // The buffer serves both ways: it proposes the name going in and holds the chosen path coming
    // out.
    lstrcpynW(path, kProposedName, MAX_PATH);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = hwnd;
    dialog.lpstrFilter = kTextFilter;
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = kTextExtension;
    // OFN_NOCHANGEDIR keeps browsing from changing the program's working directory.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    ++modalDepth_;
    const bool chosen = GetSaveFileNameW(&dialog) != FALSE;
    // When endModal returns true, a waiting leave has just run, so the chosen path is dropped and
    // nothing is written.
    if (endModal() || !chosen) return;
    saveChatTo(path);
}

bool RoomWindow::saveChatTo(const std::wstring& path) {
    const std::vector<ChatMsg>& lines = activeConversation_ ? activeConversation_->lines : publicLines_;
    if (writeFileAtomic(path, chatFileBytes(lines))) return true;
    addNotice(activeConversation_, translateText(kNotSaved), kNoticeAlert, kChatNotice);
    playSound("ERROR");
    return false;
}

// The work is posted, so the question and the leave run after the calling handler has returned.
void RoomWindow::requestLanguage(int language) {
    if (language == languageId()) return;
    postTask([this, language] {
        if (!askConfirm(translateText(kRestartQuestion))) return;
        g_settings.language = language;
        saveSettings();
        // Must be set before leaveRoom, which reads it while closing.
        restartAfterLeave_ = true;
        leaveRoom();
    });
}

void RoomWindow::showAboutRoom() {
    if (closed_) return;
    std::wstring text = roomName_;
    if (!welcomeText_.empty()) text += L"\n\n" + welcomeText_;
    alertUser(text, translateText(L"About The Room"));
}

void RoomWindow::addRoomToFavourites() {
    if (closed_ || session_.roomKey.empty()) return;
    // Settings are saved only if addFavouriteKey returns true, but the notice appears in the
    // public chat either way.
    if (addFavouriteKey(g_settings.fav, session_.roomKey)) saveSettings();
    addNotice(nullptr, translateText(kAddedToFavourites), kNoticeAlert, kChatNotice);
}

}  // namespace app
