#include "profile/profile_windows.h"

#include "core/settings.h"
#include "forms/controls/edit.h"
#include "profile/general_page.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;

// The composer's colour before its font was first set, once recorded.
struct DefaultChatColour {
    COLORREF colour = 0;
    bool recorded = false;
};

DefaultChatColour& defaultChatColour() {
    static DefaultChatColour kept;
    return kept;
}

}  // namespace

// The user profile, the album and the name-style picker are not part of this
// build yet: opening one reports that instead.
void openUserProfile(RoomSession& room, UserRecord, int, int) {
    if (room.closed()) return;
    room.reportError("feature-unavailable");
}

bool openMyAlbum(RoomWindow& room, HWND) {
    if (!room.closed()) room.reportError("feature-unavailable");
    return false;
}

bool showNameStylePicker(RoomWindow& room, HWND, int&) {
    if (!room.closed()) room.reportError("feature-unavailable");
    return false;
}

COLORREF defaultChatTextColour() {
    return defaultChatColour().colour;
}

void applyChatFont(RoomWindow& room) {
    vcl::Edit* composer = room.controls().txtMessage;
    if (!composer) return;
    DefaultChatColour& first = defaultChatColour();
    if (!first.recorded) {
        first.colour = composer->effectiveFont().color;
        first.recorded = true;
    }
    if (!composer->ownFont) {
        composer->font = composer->effectiveFont();
        composer->ownFont = true;
    }
    const Settings& s = g_settings;
    composer->font.height = -MulDiv(s.chatFontSize, kScreenDpi, kPointsPerInch);
    composer->font.color = s.msgColor < 0 ? first.colour : static_cast<COLORREF>(s.msgColor);
    composer->font.bold = s.msgBold;
    composer->font.italic = s.msgItalic;
    composer->font.underline = s.msgUnderline;
    composer->applyFont();
    composer->invalidate();
    room.layoutComposer();
}

}  // namespace app
