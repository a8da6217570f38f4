// Clear text, pictures and the speaking-queue commands of the room session.
#include <gtest/gtest.h>

#include "admin/admin_services.h"
#include "core/errors.h"
#include "room/chat_layout.h"
#include "room/open_room_records.h"
#include "tests/unit/room_test_util.h"

namespace {

using roomtest::FakeRoom;

constexpr char kImage[] = "/api/v1/room/image";
constexpr char kAction[] = "/api/v1/room/user/action";

// The refusal is told in the public chat and nothing is sent. Once the right is there, the same
// call sends one request and adds no check of its own to this test beyond path and body.
TEST(RoomPictures, ClearTextNeedsItsPermission) {
    FakeRoom f;
    f.room->requestClearText();
    EXPECT_TRUE(f.requests.empty());
    ASSERT_EQ(f.room->publicLines().size(), 1u);
    EXPECT_EQ(f.room->publicLines()[0].text, L"You are not allowed to clear the text.");
    f.records().session().permissions.clearText = true;
    f.room->requestClearText();
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].path, "/api/v1/room/clear-text");
    EXPECT_EQ(f.requests[0].body, R"({"sessionId":"own-1"})");
    // A good reply makes the room ask for the state at once. The path has no "after" part because
    // no state has been read yet.
    f.answer("/api/v1/room/clear-text", 200, R"({"ok":true})");
    EXPECT_EQ(f.lastPath(), "/api/v1/room/state?sessionId=own-1");
}

// The text behind the last dot decides, whatever its case: "a.b.Png" is a PNG, while "x.jpg.exe"
// is judged by "exe" and gets the empty type. A name without a dot or with nothing behind it gets
// the empty type too.
TEST(RoomPictures, PictureTypesFollowTheExtension) {
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"C:\\pics\\PHOTO.JPG", "image/jpeg"},
        {L"a.jpeg", "image/jpeg"},
        {L"a.b.Png", "image/png"},
        {L"x.gif", "image/gif"},
        {L"x.WEBP", "image/webp"},
        {L"x.bmp", ""},
        {L"noextension", ""},
        {L"x.", ""},
        {L"x.jpg.exe", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(app::pictureContentType(c.first), c.second);
}

TEST(RoomPictures, APictureFileIsUploadedWithTheSessionHeader) {
    FakeRoom f;
    f.records().session().permissions.sendPhoto = true;
    // Exactly the largest size, which is still accepted; the refusal test below uses one byte
    // more.
    f.files[L"C:\\pics\\PHOTO.JPG"] = std::string(app::kMaxPictureBytes, 'p');
    f.room->sendPictureFile(L"C:\\pics\\PHOTO.JPG");
    ASSERT_EQ(f.requests.size(), 1u);
    const roomtest::Request& r = f.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, kImage);
    EXPECT_EQ(r.body.size(), app::kMaxPictureBytes);
    EXPECT_EQ(r.options.contentType, "image/jpeg");
    // The body holds nothing but the picture's bytes, as its size shows, so the session id has to
    // travel in a header. The line must bring its own line end.
    EXPECT_EQ(r.options.extraHeaders, "x-zuna-session-id: own-1\r\n");
    EXPECT_TRUE(f.room->publicLines().empty());
    f.answer(kImage, 200, R"({"ok":true})");
    EXPECT_EQ(f.lastPath(), "/api/v1/room/state?sessionId=own-1");
}

// Each refusal comes before any request and leaves one chat line and one error sound. Two codes
// are less obvious: a file that cannot be found is reported as an invalid type, and an empty file
// as too large.
TEST(RoomPictures, PictureRefusalsShowTheirCodes) {
    const struct {
        bool permission;
        const wchar_t* name;
        const char* code;
    } cases[] = {
        {false, L"a.png", "image-sending-disabled"},  {true, L"a.bmp", "invalid-image-type"},
        {true, L"missing.png", "invalid-image-type"}, {true, L"empty.png", "image-too-large"},
        {true, L"large.png", "image-too-large"},
    };
    for (const auto& c : cases) {
        // A new room for each row, since the checks count lines and sounds from zero.
        FakeRoom f;
        f.files[L"a.png"] = "x";
        f.files[L"a.bmp"] = "x";
        f.files[L"empty.png"] = "";
        f.files[L"large.png"] = std::string(app::kMaxPictureBytes + 1, 'x');
        f.records().session().permissions.sendPhoto = c.permission;
        f.room->sendPictureFile(c.name);
        EXPECT_TRUE(f.requests.empty()) << c.code;
        ASSERT_EQ(f.room->publicLines().size(), 1u) << c.code;
        EXPECT_EQ(f.room->publicLines()[0].text, app::errorText(c.code)) << c.code;
        EXPECT_EQ(f.sounds, std::vector<std::string>{"ERROR"}) << c.code;
    }
}

// A 401 concerns the session and so brings up the reconnect strip, whereas a 415 concerns the
// picture and is told in the chat by its error code. The second upload also shows that sending
// still works after the 401.
TEST(RoomPictures, UploadRepliesAreRouted) {
    FakeRoom f;
    f.records().session().permissions.sendPhoto = true;
    f.files[L"a.png"] = "x";
    f.room->sendPictureFile(L"a.png");
    f.answer(kImage, 401, "");
    EXPECT_TRUE(f.room->reconnectShown());
    f.room->sendPictureFile(L"a.png");
    f.answer(kImage, 415, R"({"ok":false,"error":"invalid-image-type"})");
    EXPECT_EQ(f.room->publicLines().back().text, app::errorText("invalid-image-type"));
}

// A picture line as it is before any download: it has a path, but no picture and no request mark.
app::ChatMsg pictureLine(const std::string& path) {
    app::ChatMsg line;
    line.kind = app::kChatPicture;
    line.picturePath = path;
    return line;
}

// Puts one path into the three places where lines are kept: the public chat, a private
// conversation and the lines held back while the chat is paused.
TEST(RoomPictures, OneDownloadServesEveryLineOfAPath) {
    FakeRoom f;
    app::UserRecord sara;
    sara.id = "u2";
    sara.displayName = L"Sara";
    app::Conversation* c = f.room->openConversation(sara, true);
    ASSERT_EQ(f.count("/api/v1/room/private-state"), 1u);
    // Opening the conversation has already sent a request of its own; dropping it lets the checks
    // below count downloads alone.
    f.requests.clear();
    f.room->addChatMessage(nullptr, pictureLine("/uploads/p.png"));
    f.room->addChatMessage(c, pictureLine("/uploads/p.png"));
    // From here on new public lines are held back, so the next one lands in heldLines() and not in
    // publicLines().
    f.room->chatPaused_ = true;
    f.room->addChatMessage(nullptr, pictureLine("/uploads/p.png"));
    f.chatImageRefreshes = 0;

    f.room->fetchChatImage(f.records().publicLines()[0]);
    // The path is already on its way, so the second line joins the open download instead of
    // starting another.
    f.room->fetchChatImage(c->lines[0]);
    ASSERT_EQ(f.requests.size(), 1u);
    const roomtest::Request& r = f.requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/uploads/p.png");
    EXPECT_TRUE(r.options.raw);
    EXPECT_EQ(r.options.extraHeaders, "x-zuna-session-id: own-1\r\n");
    f.answer("/uploads/p.png", 200, "PNGDATA");
    ASSERT_NE(f.room->publicLines()[0].picture, nullptr);
    EXPECT_EQ(f.room->publicLines()[0].picture->bytes, "PNGDATA");
    // Compares pointers, not bytes: the lines share one picture. The held line gets it too, though
    // it was never asked for, and the three lines cost a single refresh.
    EXPECT_EQ(c->lines[0].picture, f.room->publicLines()[0].picture);
    EXPECT_EQ(f.room->heldLines()[0].second.picture, f.room->publicLines()[0].picture);
    EXPECT_EQ(f.chatImageRefreshes, 1);

    // This line belongs to no list, so it can get the picture only through the call itself. The
    // picture is there already: it is set at once without a request, and the second refresh is
    // counted after the posted tasks have run.
    app::ChatMsg later = pictureLine("/uploads/p.png");
    f.room->fetchChatImage(later);
    EXPECT_EQ(later.picture, f.room->publicLines()[0].picture);
    EXPECT_EQ(f.requests.size(), 1u);
    f.runTasks();
    EXPECT_EQ(f.chatImageRefreshes, 2);
}

TEST(RoomPictures, ChatPicturesAreKeptAtTheLargestSizeTheChatShows) {
    FakeRoom f;
    f.room->addChatMessage(nullptr, pictureLine("/uploads/p.png"));
    f.room->fetchChatImage(f.records().publicLines()[0]);
    f.answer("/uploads/p.png", 200, "PNGDATA");
    // The bounds are those of the chat, not the smaller matter of a user photo, which is checked
    // against kMaxPhotoSide in the poll tests.
    const vcl::Bitmap* picture = f.room->publicLines()[0].picture;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->maxWidth, app::kChatPictureMaxWidth);
    EXPECT_EQ(picture->maxHeight, app::kChatPictureMaxHeight);
}

// The fake's pictures take as many bytes as they came in.
TEST(RoomPictures, PicturesThatLeaveTheCacheShowAsNotLoaded) {
    FakeRoom f;
    // Room for two pictures of 40 bytes but not for three: 80 fit into 100, 120 do not. The small
    // cache has to be in place before the first download.
    f.records().imageCache() = app::PictureCache(100);
    for (const char* path : {"/a", "/b", "/c", "/b"}) f.room->addChatMessage(nullptr, pictureLine(path));
    std::vector<app::ChatMsg>& lines = f.records().publicLines();
    for (int i : {0, 1}) {
        f.room->fetchChatImage(lines[i]);
        f.answer(lines[i].picturePath, 200, std::string(40, 'x'));
    }
    // Asking for "/a" again makes it the more recently used of the two. Without this "/a" would be
    // the older one, and the arrival of "/c" would push it out instead of "/b".
    app::ChatMsg again = pictureLine("/a");
    f.room->fetchChatImage(again);
    f.chatImageRefreshes = 0;
    f.room->fetchChatImage(lines[2]);
    f.answer("/c", 200, std::string(40, 'x'));
    EXPECT_NE(lines[0].picture, nullptr);
    // The line holds a plain pointer, so it has to be cleared when the cache gives the picture up.
    // Both lines of "/b" are affected, also the last one, for which no fetch was made here.
    EXPECT_EQ(lines[1].picture, nullptr);
    EXPECT_TRUE(lines[1].pictureRequested);
    EXPECT_EQ(lines[3].picture, nullptr);
    EXPECT_NE(lines[2].picture, nullptr);
    EXPECT_FALSE(f.room->imageCache().contains("/b"));
    EXPECT_GE(f.chatImageRefreshes, 1);

    // A picture that was pushed out may be downloaded again, unlike one whose download failed.
    app::ChatMsg later = pictureLine("/b");
    f.room->fetchChatImage(later);
    EXPECT_EQ(f.open("/b").size(), 1u);
}

// The failure is remembered for the path and not just for the line: a second line with the same
// address is marked as requested at once, and the count of requests stays at one.
TEST(RoomPictures, AFailedDownloadIsNotRetried) {
    FakeRoom f;
    f.room->addChatMessage(nullptr, pictureLine("https://other.example/p.png"));
    f.room->fetchChatImage(f.records().publicLines()[0]);
    f.answer("https://other.example/p.png", 404, "");
    EXPECT_TRUE(f.room->publicLines()[0].pictureRequested);
    EXPECT_EQ(f.room->publicLines()[0].picture, nullptr);
    app::ChatMsg again = pictureLine("https://other.example/p.png");
    f.room->fetchChatImage(again);
    EXPECT_TRUE(again.pictureRequested);
    EXPECT_EQ(f.requests.size(), 1u);
}

// An address has to start with a slash or with a lower-case http or https scheme, and a control
// character anywhere rules it out, 0x7f included.
TEST(RoomPictures, OnlyPathsAndWebAddressesAreFetched) {
    const std::pair<const char*, bool> cases[] = {
        {"/uploads/a.png", true},
        {"http://cdn.example/a.png", true},
        {"https://cdn.example/a.png", true},
        {"", false},
        {"uploads/a.png", false},
        {"file:///c:/windows/win.ini", false},
        {"ftp://cdn.example/a.png", false},
        {"javascript:alert(1)", false},
        {"/uploads/a.png\r\nx-zuna-session-id: x", false},
        {"https://cdn.example/a\x01.png", false},
        {"https://cdn.example/a\x7f.png", false},
        {"HTTPS://cdn.example/a.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::isChatPictureAddress(c.first), c.second) << c.first;
        FakeRoom f;
        app::ChatMsg line = pictureLine(c.first);
        f.room->fetchChatImage(line);
        EXPECT_EQ(f.requests.size(), c.second ? 1u : 0u) << c.first;
        // A refused address is marked as requested straight away, so it is not tried again. For an
        // accepted one the mark is still unset while its download is open.
        EXPECT_EQ(line.pictureRequested, !c.second) << c.first;
    }
}

// The target is "u1" in each row. UPMT needs it to hold a limited floor, GVMC needs it in the
// queue, and DPTK needs it queued while another user speaks. LAHB needs somebody other than the
// target who speaks or waits. KICK is no voice command and is not sent this way, even for a user
// who holds the floor and waits.
TEST(RoomPictures, VoiceCommandsFollowTheirRules) {
    const struct {
        const char* code;
        const char* holder;
        std::set<std::string> queue;
        std::set<std::string> duplex;
        bool unlimited;
        bool sent;
    } cases[] = {
        {"UPMT", "u1", {}, {}, false, true},      {"UPMT", "u1", {}, {}, true, false},
        {"UNMT", "u2", {}, {}, false, false},     {"LWHD", "", {"u1"}, {}, false, true},
        {"LWHD", "", {}, {"u1"}, false, true},    {"LWHD", "u2", {}, {}, false, false},
        {"LAHB", "u1", {}, {}, false, false},     {"LAHB", "u1", {"u2"}, {}, false, true},
        {"LAHB", "", {"u1"}, {}, false, false},   {"LAHB", "u2", {"u1"}, {}, false, true},
        {"GVMC", "", {"u1"}, {}, false, true},    {"GVMC", "", {}, {}, false, false},
        {"DPTK", "", {"u1"}, {}, false, false},   {"DPTK", "u2", {"u1"}, {}, false, true},
        {"KICK", "u1", {"u1"}, {}, false, false},
    };
    for (const auto& c : cases) {
        FakeRoom f;
        roomtest::RecordingSession& r = *f.room;
        // Both conditions are met in each row, so the outcome rests on the holder, the queue, the
        // duplex set and the unlimited flag.
        app::OpenRoomRecords(r).voiceAvailable() = true;
        app::OpenRoomRecords(r).voiceCanManage() = true;
        app::OpenRoomRecords(r).voiceHolderId() = c.holder;
        app::OpenRoomRecords(r).voiceQueue() = c.queue;
        r.voiceDuplex_ = c.duplex;
        app::OpenRoomRecords(r).voiceUnlimited() = c.unlimited;
        const std::string id = "u1";
        r.sendVoiceCommand(c.code, &id);
        ASSERT_EQ(f.requests.size(), c.sent ? 1u : 0u) << c.code << " holder " << c.holder;
        // A refused command has no request to look at, and reading requests[0] would go past the
        // end.
        if (!c.sent) continue;
        EXPECT_EQ(f.requests[0].path, kAction);
        EXPECT_EQ(f.requests[0].body,
                  std::string(R"({"sessionId":"own-1","userId":"u1","action":"originalCommand",)") +
                      R"("sourceMenu":"PPMenu","commandPrefix":")" + c.code + R"("})");
        f.answer(kAction, 200, R"({"ok":true})");
        EXPECT_EQ(f.lastPath(), "/api/v1/room/state?sessionId=own-1");
    }
}

TEST(RoomPictures, VoiceCommandsNeedAnOpenManagedQueue) {
    const std::string id = "u1";
    // Takes away one condition per round: voice not available, no right to manage, a transition
    // under way, no target. GVMC for a queued "u1" is sent in the table above, so the one blocker
    // is what stops it here.
    for (int blocker = 0; blocker < 4; ++blocker) {
        FakeRoom f;
        roomtest::RecordingSession& r = *f.room;
        app::OpenRoomRecords(r).voiceAvailable() = blocker != 0;
        app::OpenRoomRecords(r).voiceCanManage() = blocker != 1;
        app::OpenRoomRecords(r).voiceTransition() = blocker == 2;
        app::OpenRoomRecords(r).voiceQueue() = {"u1"};
        r.sendVoiceCommand("GVMC", blocker == 3 ? nullptr : &id);
        EXPECT_TRUE(f.requests.empty()) << blocker;
    }
}

TEST(RoomPictures, UserCommandsCarryTheirOption) {
    FakeRoom f;
    // The option number goes into the body as a last member, commandOptionId; the voice commands
    // above are sent without that member.
    app::sendUserCommand(*f.room, "BANID", "u7", 3);
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].body, R"({"sessionId":"own-1","userId":"u7","action":"originalCommand",)"
                                  R"("sourceMenu":"PPMenu","commandPrefix":"BANID","commandOptionId":3})");
}

}  // namespace
