// The user list of the room window: painting its rows, selecting a user,
// sender clicks in the chat, who may be acted on and the ignore list.
#include <algorithm>

#include "forms/controls/vlist.h"
#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "forms/menus/menu.h"
#include "room/room_window.h"
#include "room/talk.h"
#include "room/user_rows.h"

namespace app {
namespace {

// Paints the user list's rows and keeps the selection and the ignored names. For a row,
// userRowState gathers what the record lacks (ignore, typing, voice, queue), userRowLook turns
// both into image names and flags, and paintUserRow draws them from back to front. The selection
// is held as a user id and looked up when needed, while rows are indexes into users_ and are
// checked against its size before use. bindUserRows connects this to the list control.
constexpr COLORREF kStyledRowFrame = 0xD77800;
constexpr COLORREF kMoodColor = 0x808080;
constexpr unsigned kNameFormat = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

// The size is passed as a negative height, so 16 becomes -16, which in GDI's convention asks for
// the height of the characters and not of the whole cell.
vcl::Font tahoma(int pixels, bool bold) {
    vcl::Font font;
    font.height = -pixels;
    font.bold = bold ? 1 : 0;
    return font;
}

// An empty or unknown name draws nothing, so callers can pass a look's fields without checking
// them.
void drawPackImage(HDC dc, const std::string& name, int x, int y, int w, int h) {
    if (name.empty()) return;
    if (vcl::Bitmap* image = vcl::getPackImage(name)) vcl::drawImageScaled(dc, image, x, y, w, h, 255, false);
}

}  // namespace

UserRowState RoomWindow::userRowState(const UserRecord& user) const {
    UserRowState state;
    state.own = api_.isOwn(user.id);
    // Ignoring goes by display name and not by id, in line with what toggleIgnore stores.
    state.ignored = isIgnored(user.displayName);
    const auto typingMark = typingUntil_.find(user.id);
    // A typing mark counts until its tick has passed; an expired one may still be in the map and
    // reads as not typing.
    state.typing = typingMark != typingUntil_.end() && typingMark->second > services_.tickCount();
    // The user holds the voice as the floor's holder or as one of the duplex talkers. The test for
    // an empty holder keeps a free floor from matching a record with an empty id.
    state.holdsVoice = (!voiceHolderId_.empty() && voiceHolderId_ == user.id) || voiceDuplex_.count(user.id) > 0;
    state.queued = voiceQueue_.count(user.id) > 0;
    state.ownPlaybackMuted = state.own && talk_ && talk_->isPlaybackMuted();
    return state;
}

void RoomWindow::paintUserRow(HDC dc, const RECT& rect, int row, bool selected, bool) {
    // The list control may still ask for a row that users_ no longer has.
    if (row < 0 || row >= static_cast<int>(users_.size())) return;
    const UserRecord& user = users_[static_cast<std::size_t>(row)];
    const UserRowLook look = userRowLook(user, userRowState(user));
    const int rowHeight = rect.bottom - rect.top;
    if (!look.background.empty()) {
        drawPackImage(dc, look.background, rect.left, rect.top, rect.right - rect.left, rowHeight);
        // Only rows with a background image get this frame. A COLORREF has blue in its high byte,
        // so 0xD77800 is red 0, green 120, blue 215.
        if (selected) vcl::frameRect(dc, rect.left, rect.top, rect.right, rect.bottom - 1, kStyledRowFrame);
    }
    if (!look.picture.empty()) {
        const vcl::Bitmap* image = vcl::getPackImage(look.picture);
        if (image) vcl::drawImage(dc, image, rect.left + 3, rect.top + 6, 255, false);
    } else {
        // photo is kept in a variable so that the picture lives until it is drawn. While there is
        // none, the pack's default stands in.
        const BitmapPtr photo = imageCache_.picture(user.profilePhotoUrl);
        const vcl::Bitmap* image = photo ? photo.get() : vcl::getPackImage("ANDROID_DEF");
        // Leaves 3 pixels above and below: a row 30 high gives a side of 24, unless kMaxPhotoSide
        // is smaller.
        const int side = std::min(rowHeight - 6, kMaxPhotoSide);
        if (image) vcl::drawImageScaled(dc, image, rect.left + 3, rect.top + 3, side, side, 255, false);
    }
    // The offsets count from the row's right edge, so the glyphs keep their columns at any width;
    // an empty name leaves its column blank.
    const std::pair<int, const std::string*> glyphs[] = {{kVoiceGlyphOffset, &look.voice},
                                                         {kCameraGlyphOffset, &look.camera},
                                                         {kStatusGlyphOffset, &look.status},
                                                         {kTextGlyphOffset, &look.text}};
    for (const auto& [offset, name] : glyphs)
        drawPackImage(dc, *name, rect.right - offset, rect.top + 1, kGlyphSize, kGlyphSize);
    if (look.premium) {
        // The ribbon is placed by its own width: 40 wide in a row ending at 400, it starts at 357.
        if (const vcl::Bitmap* ribbon = vcl::getPackImage(look.badgeImage))
            vcl::drawImage(dc, ribbon, rect.right - ribbon->width - 3, rect.top, 255, false);
    } else if (look.badge) {
        if (const vcl::Bitmap* reg = vcl::getPackImage(look.badgeImage))
            vcl::drawImage(dc, reg, rect.right - 27, rect.top + 2, 255, false);
    }
    const HFONT nameFont = vcl::getFont(tahoma(look.premium ? 16 : 13, look.premium || user.roleRank > 1));
    const int left = static_cast<int>(rect.left);
    const int nameLeft = left + (look.premium ? 46 : 33);
    const int nameTop = static_cast<int>(rect.top) + (look.premium ? 8 : 10);
    // The name stops 151 pixels before the right edge to leave the glyphs their place: at 263 in a
    // row from 0 to 414. In a row only 150 wide that would be -1, so the lower limit of 47 applies
    // and the right end stays beyond the left one.
    const int nameRight = std::max(left + 47, static_cast<int>(rect.right) - 151);
    vcl::drawText(dc, user.displayName, nameLeft, nameTop, nameRight, rect.top + 30,
                  kNameFormat | (look.premium ? DT_VCENTER : 0u), nameFont, user.color);
    if (look.premium && !user.profileMood.empty())
        vcl::drawText(dc, user.profileMood, rect.left + 49, rect.top + 28, rect.right - 35, rect.bottom - 2,
                      kNameFormat, vcl::getFont(tahoma(11, false)), kMoodColor);
}

bool RoomWindow::canModerate(const UserRecord* user) const {
    return canModerateUser(user, api_.ownId(), session_.role);
}

UserRecord* RoomWindow::selectedUser() {
    // Null also when the selected user is no longer found, so callers must test the result even
    // after a selection.
    return selectedUserId_.empty() ? nullptr : findUser(selectedUserId_);
}

void RoomWindow::toggleIgnore() {
    const UserRecord* user = selectedUser();
    if (!user) return;
    const std::wstring name = toLowerWide(user->displayName);
    // erase returns how many names it removed; 0 means the user was not ignored, and the name goes
    // in. Lower case makes the entry independent of how the name is written.
    if (!ignored_.erase(name)) ignored_.insert(name);
    if (controls_.userList) controls_.userList->invalidate();
}

void RoomWindow::bindUserRows() {
    if (!controls_.userList) return;
    controls_.userList->onDrawItem = [this](vcl::VList*, HDC dc, const RECT& rect, int row, bool selected,
                                            bool hot) { paintUserRow(dc, rect, row, selected, hot); };
    // Rows outside users_ get the plain height, so the list can still lay itself out when its
    // count and the records differ.
    controls_.userList->rowHeightFn = [this](int row) {
        return row >= 0 && row < static_cast<int>(users_.size())
                   ? userRowHeight(users_[static_cast<std::size_t>(row)])
                   : kUserRowHeight;
    };
    // startPrivateChat takes the record by value, so it works on a copy even if users_ changes
    // while the chat opens.
    controls_.userList->onActivate = [this](vcl::VList*, int row) {
        if (row >= 0 && row < static_cast<int>(users_.size()))
            startPrivateChat(users_[static_cast<std::size_t>(row)]);
    };
}

}  // namespace app
