// --android-row-decoration-selftest: the avatar pictures and lists, and the
// glyphs a user-list row shows for each flag, voice, status and typing state.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/avatar_lists.h"
#include "core/json.h"
#include "core/program_win.h"
#include "core/selftest_log.h"
#include "core/selftest_run.h"
#include "forms/draw/image.h"
#include "forms/draw/image_registry.h"
#include "forms/draw/scratch_dc.h"
#include "room/open_room_records.h"
#include "room/room_form_selftests.h"
#include "room/room_window.h"

namespace app {
namespace {

// Every box below must lie inside this 400 x 40 sample: sampleRowPixels turns x and y straight
// into an index into the pixel buffer and makes no range check.
constexpr int kSampleWidth = 400;
constexpr int kSampleHeight = 40;
constexpr int kAvatarCount = 55;
// Two bytes, appended to the flag string as they are, so a royal fixture's flags are "00" followed
// by this mark.
constexpr char kRoyalMark[] = "\xCB\xAB";  // U+02EB in UTF-8
constexpr char kPrivatePeer[] = "private-peer";
constexpr char kTypingEvent[] =
    R"({"type":"typing","private":true,"toUserId":"private-peer","fromUserId":"other","typing":true})";

// Half-open pixel rectangle: x2 and y2 lie just outside it. kRibbonGlyph therefore spans 397 - 375
// = 22 columns and 31 - 0 = 31 rows, the size its check names.
struct Box {
    int x1, y1, x2, y2;
};

constexpr Box kIdentityColumn = {374, 1, 398, 25};
// One pixel left of and one below kIdentityColumn. The glyph checks compare pixel by pixel, so a
// box must match the place and size at which the row paints its picture; being one pixel off fails
// the check.
constexpr Box kRegGlyph = {373, 2, 397, 26};
constexpr Box kRibbonGlyph = {375, 0, 397, 31};
constexpr Box kMicColumn = {270, 1, 294, 25};
constexpr Box kCameraColumn = {296, 1, 320, 25};
constexpr Box kStatusColumn = {322, 1, 346, 25};
constexpr Box kTextColumn = {348, 1, 372, 25};

// The colours of the box's pixels, row by row, after either the named pack
// picture is drawn into the box (a non-empty imageName) or the room's user
// list is made exactly `user` and its row 0 painted over a 400 x 40 white
// sample; empty when the sample cannot be made.
std::vector<std::uint32_t> sampleRowPixels(RoomWindow& room, const UserRecord& user, const Box& box,
                                           const std::string& imageName = std::string()) {
    std::vector<std::uint32_t> colours;
    vcl::ScratchDc sample(kSampleWidth, kSampleHeight, 0xFFFFFF);
    if (!sample.ok()) return colours;
    if (!imageName.empty()) {
        // A missing picture leaves the sample white, which is why showsGlyph looks the picture up
        // before it compares anything.
        if (vcl::Bitmap* image = vcl::getPackImage(imageName))
            vcl::drawImageScaled(sample.dc(), image, box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1, 255,
                                 false);
    } else {
        // The list is replaced, not extended, so row 0 is sure to be this user. The map gets the
        // same record, so that a lookup by id and a lookup by row agree. Both stay in the room
        // after the call.
        OpenRoomRecords(room).users() = {user};
        OpenRoomRecords(room).usersById() = {{user.id, user}};
        const RECT row = {0, 0, kSampleWidth, kSampleHeight};
        room.paintUserRow(sample.dc(), row, 0, false, false);
    }
    // GDI may batch its drawing. The flush makes it finish before the pixels are read straight
    // from memory.
    GdiFlush();
    const vcl::PixelBuffer& pixels = sample.pixels();
    // The mask drops the top byte, which holds no colour and which GDI drawing may change, so that
    // only red, green and blue are compared.
    for (int y = box.y1; y < box.y2; ++y)
        for (int x = box.x1; x < box.x2; ++x)
            colours.push_back(pixels.pixels[y * pixels.width + x] & 0xFFFFFFu);
    return colours;
}

// True when the named picture exists, leaves a mark in the box and the user's
// painted box equals it.
bool showsGlyph(RoomWindow& room, const UserRecord& user, const Box& box, const std::string& glyph) {
    if (!vcl::getPackImage(glyph)) return false;
    const std::vector<std::uint32_t> painted = sampleRowPixels(room, user, box);
    // An all-white box of the same size. Without this comparison a picture that draws nothing
    // would match a column in which the row draws nothing, and the check would pass. An empty
    // result, from a sample that could not be made, fails as well.
    const std::vector<std::uint32_t> blank(painted.size(), 0xFFFFFFu);
    return !painted.empty() && painted != blank && painted == sampleRowPixels(room, user, box, glyph);
}

// Each fixture has the id "user" until a caller changes it, so room state keyed by that id, such
// as the voice holder, applies to fixtures with different flags. In the cases here the second
// character of the flags selects the camera glyph and letters or marks follow it.
UserRecord fixtureUser(const std::string& flags) {
    UserRecord user;
    user.id = "user";
    user.displayName = L"Fixture";
    user.sourceFlags = flags;
    return user;
}

// Stops at the first number whose pictures are missing or whose plain picture has the wrong size,
// so the log tells that the set is incomplete but not which number failed.
bool avatarsComplete() {
    for (int n = 0; n < kAvatarCount; ++n) {
        const vcl::Bitmap* plain = vcl::getPackImage("U" + std::to_string(n));
        const vcl::Bitmap* android = vcl::getPackImage("ANDROID_U" + std::to_string(n));
        if (!plain || !android || plain->width != kAvatarCellSize || plain->height != kAvatarCellSize)
            return false;
        if (android->width != kAvatarCellSize && plain == android) return false;
    }
    return true;
}

void checkAvatarLists(SelfTestLog& log) {
    log.checkNoFlush(avatarsComplete(),
                     "Avatars U0 to U54 and ANDROID_U0 to ANDROID_U54 exist, U at 28 x 28");
    // The lists are looked up by name below, so they have to be built first.
    buildAvatarImageLists();
    const vcl::ImageList* original = vcl::findImageList("OriginalAvatars");
    // Images are compared by address: the list must hold the very bitmap the registry returns, not
    // an equal copy. The null test comes first, so a missing list fails the check instead of
    // crashing.
    log.checkNoFlush(original && original->count() == 45 && original->image(7) == vcl::getPackImage("U7"),
                     "OriginalAvatars holds 45 images, image 7 is U7");
    const vcl::ImageList* avatars = vcl::findImageList("Avatars");
    log.checkNoFlush(avatars && avatars->count() == 67 && avatars->image(5) == vcl::getPackImage("U5") &&
                         avatars->image(66) == vcl::getPackImage("USERS"),
                     "Avatars holds 67 images, image 5 is U5 and image 66 is USERS");
}

void checkIdentityAndVoice(RoomWindow& room, SelfTestLog& log) {
    const UserRecord plain = fixtureUser("00");
    const UserRecord registered = fixtureUser("00r");
    // Painted once and kept as the reference for two checks: it must differ from the plain user's
    // column and equal the ranked user's.
    const std::vector<std::uint32_t> registeredColumn = sampleRowPixels(room, registered, kIdentityColumn);
    log.checkNoFlush(sampleRowPixels(room, plain, kIdentityColumn) != registeredColumn &&
                         showsGlyph(room, registered, kRegGlyph, "REG"),
                     "Registered flag r draws the REG badge in the identity column");
    // A copy that differs in the rank alone, so any difference in the column's pixels could come
    // only from the rank.
    UserRecord ranked = registered;
    ranked.roleRank = 6;
    log.checkNoFlush(sampleRowPixels(room, ranked, kIdentityColumn) == registeredColumn,
                     "Role rank adds no identity decoration of its own");
    log.checkNoFlush(
        showsGlyph(room, fixtureUser(std::string("00") + kRoyalMark), kRibbonGlyph, "ROYAL_RIBBON"),
        "Royal marker draws the 22 x 31 ROYAL_RIBBON");

    // Stays set for both microphone checks. The "00V" fixture shares the id "user", so it is the
    // floor holder too and differs only by its flag.
    OpenRoomRecords(room).voiceHolderId() = plain.id;
    log.checkNoFlush(showsGlyph(room, plain, kMicColumn, "MIC"), "Talk floor holder shows MIC");
    log.checkNoFlush(showsGlyph(room, fixtureUser("00V"), kMicColumn, "XMIC"),
                     "Voice-muted floor holder shows XMIC");
    // The holder is cleared before the user is queued, so that HAND can come only from the queue.
    OpenRoomRecords(room).voiceHolderId().clear();
    OpenRoomRecords(room).voiceQueue() = {plain.id};
    log.checkNoFlush(showsGlyph(room, plain, kMicColumn, "HAND"), "Queued speaker shows HAND");
    OpenRoomRecords(room).voiceQueue().clear();
}

// Paints one fixture per table entry and compares one column. The flags and the status vary and
// the room state is left alone, so a failure points at the entry named by its label.
void checkFlagGlyphs(RoomWindow& room, SelfTestLog& log) {
    struct Case {
        const char* flags;
        int status;
        const Box* box;
        const char* glyph;
        const char* label;
    };
    // T and P share the text column, so the entry with both expects one combined picture, not
    // either single one. For the muted-sound entries the status digit sits between S and X: status
    // 2 gives S2X and status 0 gives S0X.
    static const Case kCases[] = {
        {"00W", 0, &kCameraColumn, "XCAM", "Camera-forbidden flag W shows XCAM"},
        {"01", 0, &kCameraColumn, "CAM", "Camera flag 1 shows CAM"},
        {"02", 0, &kCameraColumn, "CAMP", "Camera flag 2 shows CAMP"},
        {"00T", 0, &kTextColumn, "XTEXT", "Text-forbidden flag T shows XTEXT"},
        {"00P", 0, &kTextColumn, "XPVT", "Private-forbidden flag P shows XPVT"},
        {"00TP", 0, &kTextColumn, "XTXPV", "Flags T and P together show XTXPV"},
        {"00~", 2, &kStatusColumn, "S2X", "Muted sound with status 2 shows S2X"},
        {"00~", 0, &kStatusColumn, "S0X", "Muted sound with status 0 shows S0X"},
        {"00", 6, &kStatusColumn, "S6", "Status 6 shows S6"},
    };
    for (const Case& c : kCases) {
        UserRecord user = fixtureUser(c.flags);
        user.status = c.status;
        log.checkNoFlush(showsGlyph(room, user, *c.box, c.glyph), c.label);
    }
}

// Asks the room's row state instead of the pixels, so it covers each listed user without painting.
bool anyRowTyping(const RoomWindow& room) {
    for (const UserRecord& user : room.users())
        if (room.userRowState(user).typing) return true;
    return false;
}

// The steps build on each other: typing marks, session id and active conversation set for one
// check are cleared or reused by the next, so their order matters.
void checkTyping(RoomWindow& room, SelfTestLog& log) {
    UserRecord user = fixtureUser("00");
    // The deadline is taken from the room's own clock and lies 60000 ticks ahead, so the mark does
    // not run out before the row is painted.
    OpenRoomRecords(room).typingUntil()[user.id] = room.services().tickCount() + 60000;
    log.checkNoFlush(showsGlyph(room, user, kTextColumn, "TYPING"), "Typing user shows TYPING");

    UserRecord round = fixtureUser("00~");
    round.status = 7;
    const std::vector<std::uint32_t> roundColumn = sampleRowPixels(room, round, kStatusColumn);
    log.checkNoFlush(showsGlyph(room, round, kStatusColumn, "S7X") &&
                         roundColumn != sampleRowPixels(room, round, kStatusColumn, "S7"),
                     "Muted sound with status 7 shows S7X, not S7");

    // Without this the mark set directly above would still show, and the next check would pass
    // even if sendTyping did nothing.
    OpenRoomRecords(room).typingUntil().clear();
    // Makes the fixture the room's own user, whose row sendTyping is expected to mark.
    OpenRoomRecords(room).session().sessionId = user.id;
    room.sendTyping(true);
    log.checkNoFlush(showsGlyph(room, user, kTextColumn, "TYPING"), "Own typing marks the own row TYPING");
    room.sendTyping(false);
    log.checkNoFlush(!room.userRowState(user).typing, "Own typing off clears the own mark");

    auto conversation = std::make_unique<Conversation>();
    conversation->id = kPrivatePeer;
    // The raw pointer is taken before the move. Moving the unique_ptr into the list hands over
    // ownership but leaves the object at the same address, so the pointer stays valid.
    OpenRoomRecords(room).activeConversation() = conversation.get();
    OpenRoomRecords(room).conversations().push_back(std::move(conversation));
    room.sendTyping(true);
    log.checkNoFlush(!room.typing() && !room.userRowState(user).typing,
                     "Own typing in a private conversation marks nothing");
    // Back to no active conversation, so that the later sendTyping calls count as typing in the
    // room again.
    OpenRoomRecords(room).activeConversation() = nullptr;

    UserRecord other = fixtureUser("00");
    other.id = "other";
    other.displayName = L"Other";
    // Both users are listed, so a mark set wrongly on the sender "other" or on the own row would
    // be found by anyRowTyping.
    OpenRoomRecords(room).users() = {user, other};
    OpenRoomRecords(room).usersById() = {{user.id, user}, {other.id, other}};
    JsonValue event;
    const bool parsed = parseJson(kTypingEvent, event);
    if (parsed) room.applyEvent(event);
    log.checkNoFlush(parsed && !anyRowTyping(room), "Private typing event marks no user row");

    // Sets the mark and clears it again, so the picture below is compared after a real change and
    // not on a row that was never marked.
    room.sendTyping(true);
    room.sendTyping(false);
    // If neither sample could be made, two empty lists would be equal and the check would fail,
    // not pass.
    log.checkNoFlush(
        sampleRowPixels(room, user, kTextColumn) != sampleRowPixels(room, user, kTextColumn, "TYPING"),
        "Cleared typing no longer shows TYPING");
}

// Paints a protected user and two royal ones (the first with a name style)
// as stacked rows and writes them as a PNG.
void saveRowPicture(RoomWindow& room, const std::wstring& path) {
    UserRecord guarded = fixtureUser("00");
    guarded.id = "protected";
    guarded.identityKind = "protected";
    UserRecord styled = fixtureUser(std::string("00") + kRoyalMark);
    styled.id = "styled";
    styled.nameStyle = 7;
    UserRecord royal = fixtureUser(std::string("00") + kRoyalMark);
    royal.id = "royal";
    OpenRoomRecords(room).users() = {guarded, styled, royal};
    // One height per user in the order of the list above; the styled row in the middle gets the
    // premium height. The sum sizes the picture and the running top places each row directly under
    // the one before.
    const int heights[] = {kUserRowHeight, kPremiumRowHeight, kUserRowHeight};
    vcl::ScratchDc picture(kUsersPaneWidth, heights[0] + heights[1] + heights[2], 0xFFFFFF);
    if (!picture.ok()) return;
    int top = 0;
    for (int row = 0; row < 3; ++row) {
        const RECT rect = {0, top, kUsersPaneWidth, top + heights[row]};
        room.paintUserRow(picture.dc(), rect, row, false, false);
        top += heights[row];
    }
    GdiFlush();
    // GetCurrentObject only lends the handle: the bitmap still belongs to the scratch DC and must
    // not be deleted here.
    vcl::saveBitmapPng(static_cast<HBITMAP>(GetCurrentObject(picture.dc(), OBJ_BITMAP)), path.c_str());
}

}  // namespace

// Returns 2 when the run cannot start, otherwise the result of finish(). A room that fails to
// build is logged as a failed check and skips the row checks, but the run is still finished. The
// picture's path is the output path with a suffix: "out.log" gives "out.log.rows.png".
int runAndroidRowDecorationSelfTest(const std::wstring& outPath) {
    SelfTestRun run(outPath, SelfTestFrame().text());
    if (!run.ready()) return 2;
    SelfTestLog& log = run.log();
    checkAvatarLists(log);
    RoomWindow room;
    OpenRoomRecords(room).services().isReady = [] { return false; };  // the own typing marks post nothing
    const bool built = room.build();
    log.checkNoFlush(built, "Room form TFRMMAIN builds");
    if (built) {
        checkIdentityAndVoice(room, log);
        checkFlagGlyphs(room, log);
        checkTyping(room, log);
        saveRowPicture(room, outPath + L".rows.png");
    }
    return run.finish();
}

}  // namespace app
