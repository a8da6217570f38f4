#include "profile/profile_windows.h"

#include "core/settings.h"
#include "forms/controls/edit.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;

}  // namespace

// The profile windows are not part of this build yet: opening one reports
// that instead.
void openProfileEditor(RoomSession& room, int) {
    if (room.closed()) return;
    room.reportError("feature-unavailable");
}

void openUserProfile(RoomSession& room, UserRecord, int, int) {
    if (room.closed()) return;
    room.reportError("feature-unavailable");
}

void closeGeneralProfile(RoomSession&) {}

void applyChatFont(RoomWindow& room) {
    vcl::Edit* composer = room.controls().txtMessage;
    if (!composer) return;
    static const COLORREF firstColour = composer->effectiveFont().color;
    if (!composer->ownFont) {
        composer->font = composer->effectiveFont();
        composer->ownFont = true;
    }
    const Settings& s = g_settings;
    composer->font.height = -MulDiv(s.chatFontSize, kScreenDpi, kPointsPerInch);
    composer->font.color = s.msgColor < 0 ? firstColour : static_cast<COLORREF>(s.msgColor);
    composer->font.bold = s.msgBold;
    composer->font.italic = s.msgItalic;
    composer->font.underline = s.msgUnderline;
    composer->applyFont();
    composer->invalidate();
    room.layoutComposer();
}

}  // namespace app
