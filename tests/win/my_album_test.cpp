// The own-album upload window over the offline room window: the unattended
// test uploads the re-encoded picture with its headers only to a test server
// on this machine and records the outcome; failures and an expired session
// close the window.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/net.h"
#include "forms/base/form.h"
#include "forms/controls/image_ctl.h"
#include "forms/draw/image.h"
#include "profile/profile_windows.h"
#include "room/open_room_records.h"
#include "room/room_session.h"
#include "room/room_window.h"
#include "tests/win/modal_driver.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::ModalDriver;

// The test driver waits for the window under this name, and the last test uses it to check that no
// such window is open.
constexpr char kForm[] = "TFRMMYALBUM";

// One upload the window tried to start. Nothing is sent: the test holds the handler and calls it
// itself with the reply it wants, and reads the alive token after the window has ended.
struct Upload {
    std::string path;
    std::string body;
    net::RequestOptions options;
    net::ReplyHandler handler;
    net::AliveToken alive;
};

class MyAlbumTest : public wintest::RoomFixture {
protected:
    void SetUp() override {
        app::Session session;
        session.sessionId = "own-session";
        session.username = "Nour";
        session.roomKey = "us1002";
        session.identityKind = "registered";
        buildRoom(session);
        // The lookup goes through `env` at the time of the call, so a test can change the map
        // between two runs on the same room. A name not in the map reads as an empty string.
        app::OpenRoomRecords(*room).services().environment = [this](const char* name) {
            const auto at = env.find(name);
            return at == env.end() ? std::wstring() : at->second;
        };
        // Uploads are stored in place of being sent. The handler is moved into the record, so the
        // window hears nothing until a test calls it from inside the modal loop.
        app::OpenRoomRecords(*room).services().startRequest =
            [this](const std::string& method, const std::string& path, const std::string& body,
                   const net::RequestOptions& options, net::ReplyHandler handler, net::AliveToken alive) {
                EXPECT_EQ(method, "POST");
                uploads.push_back({path, body, options, std::move(handler), std::move(alive)});
            };
        // Only the path is kept and the handler is dropped, so a GET started here never gets an
        // answer.
        app::OpenRoomRecords(*room).services().get = [this](const std::string& path, net::ReplyHandler,
                                                            net::AliveToken) { gets.push_back(path); };
        wchar_t current[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, current);
        savedDirectory_ = current;
        // The scratch folder has to be current before the next line, because `tmp` is created
        // relative to it and testFile() reads the outcome from there.
        SetCurrentDirectoryW(dir_.path().c_str());
        CreateDirectoryW(L"tmp", nullptr);
        // The server address is shared by the whole process, so the earlier one is kept for
        // TearDown and later tests do not inherit the local address.
        savedServer_ = net::serverUrl();
        ASSERT_TRUE(net::setServer("http://127.0.0.1:9/"));
    }
    void TearDown() override {
        // The file goes first because RemoveDirectoryW only removes an empty folder. The old
        // current directory is restored before the scratch folder is destroyed with the fixture,
        // as Windows does not remove a folder that is still some process's current one.
        DeleteFileW((dir_.path() + L"tmp\\album_test.out").c_str());
        RemoveDirectoryW((dir_.path() + L"tmp").c_str());
        SetCurrentDirectoryW(savedDirectory_.c_str());
        if (!savedServer_.empty()) net::setServer(savedServer_);
        RoomFixture::TearDown();
    }

    // A PNG file of that size in the scratch folder; its path.
    std::wstring picture(int width, int height) {
        std::unique_ptr<vcl::Bitmap> bitmap = vcl::createBitmap(width, height);
        auto* pixels = static_cast<std::uint32_t*>(bitmap->bits);
        // Each pixel takes 32 bits, so rows have no padding and width * height values fill the
        // bitmap; the top byte 0xFF makes it opaque.
        for (int i = 0; i < width * height; ++i) pixels[i] = 0xFF3060C0u;
        std::string png;
        EXPECT_TRUE(vcl::encodeBitmapPng(*bitmap, png));
        // The size is part of the name, as in p1000x800.png, so pictures of different sizes in one
        // test do not overwrite each other.
        const std::wstring path = dir_.path() + L"p" + std::to_wstring(width) + L"x" + std::to_wstring(height) + L".png";
        wintest::writeFile(path, png);
        return path;
    }
    // Assigning replaces the whole map, so the file named for an earlier run is forgotten.
    void testUpload(const std::wstring& file) {
        env = {{"ZUNA_ALBUM_TEST_UPLOAD", L"1"}, {"ZUNA_ALBUM_TEST_FILE", file}};
    }
    // Runs the window; `step` runs inside its loop once the posted tasks
    // of its showing have run.
    bool runAlbum(std::function<void(vcl::Form&)> step) {
        // The driver must exist before openMyAlbum, which returns only when the window has ended.
        // Tasks are run before `step` because the unattended upload starts from one of them;
        // without that `uploads` would still be empty when the step looks at it.
        ModalDriver driver(kForm, [this, step](vcl::Form& form) {
            runTasks();
            step(form);
        });
        return app::openMyAlbum(*room);
    }
    std::string testFile() const { return wintest::readFile(dir_.path() + L"tmp\\album_test.out"); }

    std::map<std::string, std::wstring> env;
    std::vector<Upload> uploads;
    std::vector<std::string> gets;

private:
    wintest::ScratchDir dir_{L"zuna-my-album"};
    std::wstring savedDirectory_;
    std::string savedServer_;
};

TEST_F(MyAlbumTest, TheTestUploadsTheReencodedPictureOnlyToALocalTestServer) {
    const std::wstring file = picture(1000, 800);
    for (const char* server : {"http://127.0.0.1:9/", "https://example.net/", "http://127.0.0.1:1@example.net/"}) {
        SCOPED_TRACE(server);
        ASSERT_TRUE(net::setServer(server));
        uploads.clear();
        testUpload(file);
        const bool local = std::string(server) == "http://127.0.0.1:9/";
        const bool uploaded = runAlbum([&](vcl::Form& form) {
            if (!local) {
                EXPECT_TRUE(uploads.empty());
                // With no upload to end it, the window stays open, so the step closes it through
                // Image1 and openMyAlbum returns false.
                form.findChild("Image1")->onClick(form.findChild("Image1"));
                return;
            }
            const auto* preview = form.findChildAs<vcl::Image>("Image2");
            ASSERT_TRUE(preview && preview->picture);
            EXPECT_EQ(preview->picture->width, 640);
            EXPECT_FALSE(form.findChild("lblEmpty")->visible);
            // Without exactly one upload there is no handler to call, so the loop is ended here
            // and the assertion after runAlbum reports the count.
            if (uploads.size() != 1) return form.endModal(0);
            uploads[0].handler(app::makeTestReply(200, R"({"ok":true,"photo":{"id":"p1"}})"));
        });
        EXPECT_EQ(uploaded, local);
        if (!local) {
            EXPECT_TRUE(uploads.empty());
            continue;
        }
        ASSERT_EQ(uploads.size(), 1u);
        const Upload& u = uploads[0];
        EXPECT_EQ(u.path, app::kRoomProfilePhotoPath);
        EXPECT_EQ(u.options.contentType, "image/jpeg");
        EXPECT_FALSE(u.options.raw);
        // The extra headers form one string in which each line ends with CRLF. The session id and
        // room key are those of SetUp, and the space in the caption travels as %20.
        EXPECT_EQ(u.options.extraHeaders,
                  "X-Zuna-Session-Id: own-session\r\nX-Zuna-Room-Key: us1002\r\n"
                  "X-Zuna-Photo-Caption: Desktop%20test\r\n");
        // The body is binary and may hold zero bytes, so its length is passed along with the
        // pointer.
        std::unique_ptr<vcl::Bitmap> sent(vcl::decodeImage(reinterpret_cast<const std::uint8_t*>(u.body.data()),
                                                           static_cast<std::uint32_t>(u.body.size()), false));
        ASSERT_TRUE(sent);
        // The longer side, 1000, is brought to 640, a factor of 0.64, which turns the height of
        // 800 into 512.
        EXPECT_EQ(sent->width, 640);
        EXPECT_EQ(sent->height, 512);
        // The record shares ownership of the flag, so it can still be read after the window has
        // gone; by then it must be false.
        ASSERT_TRUE(u.alive);
        EXPECT_FALSE(*u.alive) << "a late reply is dropped";
    }
    // The file is read after all three servers, so a single line also shows that the two remote
    // runs recorded nothing.
    EXPECT_EQ(testFile(), "upload-ok {\"ok\":true,\"photo\":{\"id\":\"p1\"}}\n");
}

TEST_F(MyAlbumTest, PicturesAreOnlyEverScaledDown) {
    // The longer side is limited to 640 and the other follows. 4000x3000 shrinks by 0.16 to
    // 640x480, 800x1000 by 0.64 to 512x640, and 300x200 already fits and keeps its size.
    const struct {
        int width, height, sentWidth, sentHeight;
    } cases[] = {{4000, 3000, 640, 480}, {800, 1000, 512, 640}, {300, 200, 300, 200}};
    for (const auto& c : cases) {
        uploads.clear();
        testUpload(picture(c.width, c.height));
        runAlbum([&](vcl::Form& form) {
            if (uploads.size() != 1) return form.endModal(0);
            uploads[0].handler(app::makeTestReply(200, R"({"ok":true})"));
        });
        ASSERT_EQ(uploads.size(), 1u) << c.width;
        std::unique_ptr<vcl::Bitmap> sent(
            vcl::decodeImage(reinterpret_cast<const std::uint8_t*>(uploads[0].body.data()),
                             static_cast<std::uint32_t>(uploads[0].body.size()), false));
        ASSERT_TRUE(sent) << c.width;
        EXPECT_EQ(sent->width, c.sentWidth);
        EXPECT_EQ(sent->height, c.sentHeight);
    }
}

TEST_F(MyAlbumTest, TestFailuresAreRecordedAndCloseTheWindow) {
    testUpload(L"Z:\\no\\such\\picture.png");
    // The step does nothing, so it is the unreadable file itself that has to end the window,
    // before any request is made.
    EXPECT_FALSE(runAlbum([](vcl::Form&) {}));
    EXPECT_TRUE(uploads.empty());

    testUpload(picture(20, 20));
    EXPECT_FALSE(runAlbum([&](vcl::Form& form) {
        if (uploads.size() != 1) return form.endModal(0);
        uploads[0].handler(app::makeTestReply(403, R"({"ok":false,"error":"registered-account-required"})"));
    }));
    // Both runs share one file: the second outcome is added below the first, and a refused upload
    // is recorded with the error code from the reply body.
    EXPECT_EQ(testFile(), "test-file-unreadable\nupload-fail registered-account-required\n");
}

TEST_F(MyAlbumTest, AnExpiredSessionClosesTheWindowAndResynchronises) {
    testUpload(picture(20, 20));
    EXPECT_FALSE(runAlbum([&](vcl::Form& form) {
        if (uploads.size() != 1) return form.endModal(0);
        uploads[0].handler(app::makeTestReply(401, R"({"ok":false,"error":"room-session-expired"})"));
    }));
    // An expired session is handled apart from other failures: it writes no outcome line, and the
    // room asks for its state again instead.
    EXPECT_EQ(testFile(), "");
    ASSERT_EQ(gets.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test and the path may
    // go on, for example with a query.
    EXPECT_EQ(gets[0].rfind(app::kRoomStatePath, 0), 0u);
}

TEST_F(MyAlbumTest, OkDoesNothingBeforeAPictureIsChosen) {
    // `env` is empty here, so no test upload starts and the window waits for a choice.
    EXPECT_FALSE(runAlbum([](vcl::Form& form) {
        vcl::Ctl* ok = form.findChild("btnCancel");
        ASSERT_NE(ok, nullptr);
        EXPECT_FALSE(ok->enabled);
        EXPECT_EQ(ok->caption, L"OK");
        // The handler is called directly, which a disabled button would not allow a user to do, so
        // the handler itself has to cope with there being no picture. It neither shows an alert
        // nor closes the window, hence the endModal below.
        ok->onClick(ok);
        EXPECT_EQ(ModalDriver::alerts(), 0);
        form.endModal(0);
    }));
    EXPECT_TRUE(uploads.empty());
    EXPECT_EQ(testFile(), "");
}

TEST_F(MyAlbumTest, NothingOpensOverAClosedRoom) {
    room->closeSession();
    EXPECT_FALSE(app::openMyAlbum(*room));
    EXPECT_EQ(vcl::findModalForm(kForm), nullptr);
}

}  // namespace
