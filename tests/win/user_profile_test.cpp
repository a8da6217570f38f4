// The user-profile window over a room window without a service: the photo
// grid's geometry and look, the native view after the page failed to load
// (a grid click shows the photo, the arrow keys wrap, Escape goes back),
// picture downloads three at a time, the comment length rule, and the photo
// page on a browser engine that records every script (the page usable after
// a comment change, no comment delete shown that the window would drop).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "forms/base/create_ctl.h"
#include "forms/base/form.h"
#include "forms/controls/panel.h"
#include "forms/controls/image_ctl.h"
#include "forms/draw/image.h"
#include "forms/draw/scratch_dc.h"
#include "profile/up_grid.h"
#include "profile/up_grid_math.h"
#include "profile/user_profile_view.h"
#include "tests/win/fake_html_engine.h"
#include "tests/win/modal_driver.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

// The comment test checks that kOwnId travels as sessionId in the posted body. kOtherId is the
// user whose window is opened, so the window is over somebody else's album.
constexpr char kOwnId[] = "own-session-id";
constexpr char kOtherId[] = "r-1002-2";

// One picture download that was asked for and not carried out. The test plays the server by
// calling handler later. raw keeps the option the window asked with, so a test can check it.
struct RawGet {
    std::string address;
    bool raw = false;
    net::ReplyHandler handler;
};

// Nothing here reaches a network. SetUp swaps two services of the room for recorders, runWindow or
// runPhotoPage drives the modal window, and the test answers the recorded requests by hand. An
// answer runs the window's handler on the spot, so its effects can be checked on the next line.
class UserProfileTest : public wintest::RoomFixture {
protected:
    void SetUp() override {
        app::Session session;
        session.sessionId = kOwnId;
        session.username = "Nour";
        buildRoom(session);
        app::RoomServices& s = app::OpenRoomRecords(*room).services();
        s.get = [this](const std::string& path, net::ReplyHandler handler, net::AliveToken) {
            // The middle member is the request body, left empty because a GET carries none.
            gets.push_back({path, std::string(), std::move(handler)});
        };
        // Picture downloads arrive here with a full address, while the profile, album and comment
        // reads arrive at get with a path. That split is what lets a test count downloads in raws
        // without filtering other traffic.
        s.startRequest = [this](const std::string& method, const std::string& address, const std::string&,
                                const net::RequestOptions& options, net::ReplyHandler handler, net::AliveToken) {
            EXPECT_EQ(method, "GET");
            raws.push_back({address, options.raw, std::move(handler)});
        };
    }

    // The window over a user of the room, opened on the Photos tab; `step`
    // runs inside its modal loop once the page has failed to load.
    void runWindow(const std::function<void(app::UserProfileView&)>& step) {
        // The this-> is needed: the new local is already in scope in its own initialiser and hides
        // the fixture's method of the same name.
        app::UserRecord user = this->user(kOtherId, L"Sara");
        user.username = "Sara";
        user.identityKind = "member";
        app::UserProfileView view(*room, user, 1, nullptr);
        // A failed ASSERT returns from this helper alone. The calling test goes on after it.
        ASSERT_TRUE(view.build());
        // The driver has to exist before run(), because run() blocks in the modal loop until
        // endModal is called, and that call comes from this callback.
        wintest::ModalDriver driver("TFRMUSERPROFILE", [&](vcl::Form& form) {
            // EXPECT and not ASSERT, so that a page still loading after ten seconds does not skip
            // endModal below and leave run() blocked. An ASSERT inside step is harmless in this
            // respect, as it returns from step alone.
            EXPECT_TRUE(wintest::pumpUntil([&] { return !view.pageLoading(); }, 10000)) << "the page kept loading";
            step(view);
            form.endModal(0);
        });
        view.run();
    }

    // The pending GET whose path starts with `prefix`, answered.
    void answer(const char* prefix, int status, const std::string& body) {
        // Requests are searched oldest first, and those already answered have no handler and are
        // passed over. Two calls with the same prefix therefore answer the first and then the
        // second request to that path.
        for (wintest::SentRequest& request : gets)
            if (request.path.rfind(prefix, 0) == 0 && request.handler) {
                // The handler is taken out and the entry cleared before the call, because the
                // handler may send another GET. That appends to gets and can move its storage,
                // after which request would dangle. The return straight after the call keeps the
                // loop from going on over the moved vector.
                net::ReplyHandler handler = std::move(request.handler);
                request.handler = nullptr;
                handler(app::makeTestReply(status, body));
                return;
            }
        ADD_FAILURE() << "no request to " << prefix;
    }

    // Builds an album reply with ids counted from zero: albumOf(2) holds p0 and p1, with pictures
    // ending in /m/0 and /m/1. The distinct addresses let a test tell which picture a download is
    // for. The comma goes before each item but the first, so albumOf(0) would still be valid JSON.
    static std::string albumOf(int count) {
        std::string items;
        for (int i = 0; i < count; ++i) {
            if (i) items += ',';
            items += R"({"id":"p)" + std::to_string(i) + R"(","caption":"Photo )" + std::to_string(i) +
                     R"(","createdAt":"2026-12-01","mediaUrl":"http://127.0.0.1:9/m/)" + std::to_string(i) + "\"}";
        }
        return R"({"ok":true,"own":false,"album":[)" + items + "]}";
    }

    // A 300 x 200 PNG: the picture of a blank window.
    static std::string picture() {
        // The lambda runs on the first call and later calls reuse its bytes, so the window is
        // drawn and saved once per test process. The checks inside use EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        static const std::string bytes = [] {
            vcl::Form form;
            form.initBlank(L"picture", 300, 200, vcl::bsNone, 0);
            form.color = RGB(40, 120, 200);
            form.createWindow(nullptr);
            const std::wstring path = wintest::hostPath("/tmp") + L"\\zuna-profile-picture.png";
            EXPECT_TRUE(form.saveSnapshot(path));
            return wintest::readFile(path);
        }();
        return bytes;
    }

    // index is the position in the order the downloads were started. With ok false the handler
    // gets a default-made reply, which stands for a download that failed. As in answer, the
    // handler is moved out first, since finishing one download can start another and grow raws.
    void answerPicture(std::size_t index, bool ok) {
        ASSERT_LT(index, raws.size());
        net::ReplyHandler handler = std::move(raws[index].handler);
        ASSERT_TRUE(handler) << "answered twice";
        handler(ok ? app::makeTestReply(200, picture()) : net::Reply());
    }

    // Entries stay after they are answered, so the list also serves to count how often a path was
    // asked for. Requests with a body are found in the base fixture's sent list instead.
    std::vector<wintest::SentRequest> gets;
    // The size is the number of downloads ever started, not of those still running.
    // picturesInFlight() of the view gives the latter.
    std::vector<RawGet> raws;
};

// Cells are 167 pixels wide and high. Three take 501 of the 600 pixels, and half of the remaining
// 99 gives a left margin of 49. Six photos make two rows, which fit in 520 pixels without a scroll
// bar.
TEST(UpGrid, CentredThreeColumnsAndItsLook) {
    vcl::Form form;
    form.initBlank(L"grid", 640, 560, vcl::bsNone, 0);
    auto* grid = vcl::createChild<app::UpGrid>(&form, 0, 0, 600, 520);
    std::vector<app::PhotoItem> album(6);
    for (std::size_t i = 0; i < album.size(); ++i) album[i].id = std::to_string(i);
    grid->items = &album;
    grid->albumChanged();
    ASSERT_FALSE(grid->barShown());
    // Both sides of each edge are tried: x 215 is the last pixel of cell 0 and x 216 the first of
    // cell 1, while 48 and 550 lie just outside the columns. Rows begin at y 4, so y 3 hits
    // nothing and y 171 is the first pixel of the second row, photo 3.
    EXPECT_EQ(grid->hitTest(49 + 166, 10), 0);
    EXPECT_EQ(grid->hitTest(49 + 167, 10), 1);
    EXPECT_EQ(grid->hitTest(48, 10), -1);
    EXPECT_EQ(grid->hitTest(49 + 501, 10), -1);
    EXPECT_EQ(grid->hitTest(60, 3), -1);
    EXPECT_EQ(grid->hitTest(60, 4 + 167), 3);

    // Thirteen photos need five rows: 5 x 167 is 835, and 8 more pixels of padding make 843. That
    // is more than the 520 visible, so the bar appears and the margin has to be taken again from
    // innerWidth().
    album.resize(13);
    grid->albumChanged();
    EXPECT_EQ(grid->contentHeight, 843);
    EXPECT_TRUE(grid->barShown());
    EXPECT_EQ(grid->hitTest(app::gridMargin(grid->innerWidth()), 10), 0);

    // Photo 1 is marked finished but has no thumbnail, so its cell is painted without a picture.
    // The hover state is set by hand on cell 0, which gives one hovered and one plain cell to
    // compare.
    album[1].done = true;
    grid->hoverIndex = 0;
    grid->hovered = true;
    vcl::ScratchDc canvas(600, 520);
    grid->paint(canvas.dc(), 0, 0);
    const int margin = app::gridMargin(grid->innerWidth());
    // The samples are measured from the cell's corner at (margin, 4): 2 pixels in is the cell's
    // background, 7 pixels in is the frame, and 9 pixels in is the box inside the frame. The
    // second cell starts 167 pixels further right.
    EXPECT_EQ(GetPixel(canvas.dc(), margin + 2, 6), RGB(0xEB, 0xF4, 0xFC)) << "the hovered cell";
    EXPECT_EQ(GetPixel(canvas.dc(), margin + 7, 11), RGB(0x78, 0xAA, 0xDC)) << "the hovered frame";
    EXPECT_EQ(GetPixel(canvas.dc(), margin + 167 + 7, 11), RGB(0xD6, 0xD6, 0xD6)) << "a plain frame";
    EXPECT_EQ(GetPixel(canvas.dc(), margin + 167 + 9, 13), RGB(0xF4, 0xF4, 0xF4)) << "the picture box";
}

TEST_F(UserProfileTest, AfterAFailedNavigationTheNativeViewShowsPhotosAndWrapsWithTheArrowKeys) {
    runWindow([&](app::UserProfileView& view) {
        answer(app::kRoomUserProfilePath, 200, R"({"ok":true,"user":{"id":"r-1002-2"},"profile":{"realName":"S"}})");
        answer(app::kRoomUserAlbumPath, 200, albumOf(3));
        // Three photos are within the download limit, so all three requests already exist when the
        // loop starts.
        for (std::size_t i = 0; i < 3; ++i) answerPicture(i, true);
        ASSERT_EQ(view.album().size(), 3u);
        EXPECT_EQ(view.nativeMode(), app::kNativePhotos);
        ASSERT_TRUE(view.grid()->visible);

        const int margin = app::gridMargin(view.grid()->innerWidth());
        // The point lies 10 pixels into the first column and 16 below the top of the first row, so
        // it picks photo 0.
        view.grid()->itemMouseDown(margin + 10, 20, 0);
        EXPECT_EQ(view.nativeMode(), app::kNativePhoto);
        EXPECT_EQ(view.selectedIndex(), 0);
        EXPECT_FALSE(view.grid()->visible);
        // The grid and the panel around the photo swap visibility. Checking both catches a state
        // in which neither is shown.
        EXPECT_TRUE(view.photoImage()->parent->visible) << "a click blanked the window";
        EXPECT_EQ(view.photoImage()->picture, view.album()[0].thumbnail);
        ASSERT_NE(view.album()[0].thumbnail, nullptr);
        // The 300 x 200 picture keeps its proportions: at 151 wide the height works out as 100.67
        // and is expected as 101.
        EXPECT_EQ(view.album()[0].thumbnail->width, 151);
        EXPECT_EQ(view.album()[0].thumbnail->height, 101);

        const HWND window = view.form().hwnd;
        // The walk starts at photo 0 of three. Right gives 1, then 2, then wraps to 0, and Left
        // from 0 wraps to 2.
        const std::pair<WPARAM, int> keys[] = {{VK_RIGHT, 1}, {VK_RIGHT, 2}, {VK_RIGHT, 0}, {VK_LEFT, 2}};
        for (const auto& [key, index] : keys) {
            wintest::sendKey(window, WM_KEYDOWN, key, false);
            EXPECT_EQ(view.selectedIndex(), index);
            EXPECT_EQ(view.photoImage()->picture, view.album()[static_cast<std::size_t>(index)].thumbnail);
            EXPECT_TRUE(view.photoImage()->parent->visible);
        }
        wintest::sendKey(window, WM_KEYDOWN, VK_ESCAPE, false);
        EXPECT_EQ(view.nativeMode(), app::kNativePhotos);
        EXPECT_TRUE(view.grid()->visible);
        EXPECT_FALSE(view.photoImage()->parent->visible);
    });
}

TEST_F(UserProfileTest, OnePhotoLeavesTheArrowKeysAlone) {
    runWindow([&](app::UserProfileView& view) {
        answer(app::kRoomUserAlbumPath, 200, albumOf(1));
        view.openPhoto(0);
        // False means the key was not used. With a single photo there is nothing to wrap to, so
        // the index stays at 0.
        EXPECT_FALSE(view.onKey(VK_RIGHT));
        EXPECT_FALSE(view.onKey(VK_LEFT));
        EXPECT_EQ(view.selectedIndex(), 0);
    });
}

TEST_F(UserProfileTest, PicturesDownloadThreeAtATime) {
    runWindow([&](app::UserProfileView& view) {
        answer(app::kRoomUserAlbumPath, 200, albumOf(10));
        // All ten photos want a picture, yet three requests go out. The other seven wait until a
        // running one ends.
        ASSERT_EQ(raws.size(), 3u);
        for (const RawGet& get : raws) {
            EXPECT_TRUE(get.raw);
            // The picture address is requested just as the album gave it, without the session id
            // added to it.
            EXPECT_EQ(get.address.find("sessionId"), std::string::npos);
        }
        EXPECT_EQ(raws[0].address, "http://127.0.0.1:9/m/0");
        // A failed download still gives up its place, so a fourth request starts. The photo counts
        // as done with a null thumbnail, and done must therefore not be read as having a picture.
        answerPicture(0, false);
        EXPECT_EQ(raws.size(), 4u) << "each finished download starts the next";
        EXPECT_TRUE(view.album()[0].done);
        EXPECT_EQ(view.album()[0].thumbnail, nullptr);
        // raws grows while the loop runs, because each answer starts the next download until photo
        // 9 is reached. The size is read again on each pass, and an index is used because
        // appending would invalidate iterators.
        for (std::size_t next = 1; next < raws.size(); ++next) {
            EXPECT_LE(view.picturesInFlight(), app::kMaxPictureDownloads);
            answerPicture(next, true);
        }
        EXPECT_EQ(raws.size(), 10u);
        EXPECT_EQ(view.picturesInFlight(), 0);
        EXPECT_NE(view.album()[9].thumbnail, nullptr);

        // The second reply lists the same photos. The count stays at 10, which covers photo 0 as
        // well: its failed download is not tried again on a refresh.
        view.requestAlbum();
        answer(app::kRoomUserAlbumPath, 200, albumOf(10));
        EXPECT_EQ(raws.size(), 10u) << "downloaded pictures are not fetched again";
        EXPECT_NE(view.album()[9].thumbnail, nullptr);
    });
}

TEST_F(UserProfileTest, CommentsOfAtMostFourThousandBytesAreSent) {
    runWindow([&](app::UserProfileView& view) {
        answer(app::kRoomUserAlbumPath, 200, albumOf(2));
        view.openPhoto(1);
        // Neither call may send anything: the first text is one byte too long, and the second has
        // nothing left once its white space is trimmed.
        view.changeComment(false, std::string(4001, 'a'));
        view.changeComment(false, " \r\n ");
        EXPECT_EQ(requestsTo(app::kRoomPhotoCommentsPath), 0u);
        // The text is 4004 bytes with its spaces and 4000 without them. It is sent, so the limit
        // is applied after trimming, and the body carries the trimmed text.
        view.changeComment(false, "  " + std::string(4000, 'b') + "  ");
        ASSERT_EQ(requestsTo(app::kRoomPhotoCommentsPath), 1u);
        app::JsonValue body;
        ASSERT_TRUE(app::parseJson(sent.back().body, body));
        EXPECT_EQ(body.getString("text"), std::string(4000, 'b'));
        // The body names the album's owner, Sara, and not the session's own user. The photo id
        // comes from the photo opened above, index 1.
        EXPECT_EQ(body.getString("username"), "Sara");
        EXPECT_EQ(body.getString("photoId"), "p1");
        EXPECT_EQ(body.getString("sessionId"), kOwnId);
    });
}

TEST_F(UserProfileTest, AFailedFirstLoadClosesTheWindowAndIsReportedInTheRoom) {
    runWindow([&](app::UserProfileView&) {
        // The error code in the body decides the text: the room must show what errorText gives for
        // the same code. It is checked after the window has gone, as the report lands in the
        // room's public chat.
        answer(app::kRoomUserProfilePath, 404, R"({"ok":false,"error":"user-not-found"})");
    });
    ASSERT_FALSE(publicTexts().empty());
    EXPECT_EQ(publicTexts().back(), app::errorText("user-not-found"));
}

TEST_F(UserProfileTest, AGuestProfileShowsEmptyFieldsAndAnExpiredSessionResyncs) {
    runWindow([&](app::UserProfileView& view) {
        // This refusal is an expected answer for a guest. It leaves the album loaded and empty,
        // and no error is written to the room.
        answer(app::kRoomUserProfilePath, 403, R"({"ok":false,"error":"registered-account-required"})");
        answer(app::kRoomUserAlbumPath, 403, R"({"ok":false,"error":"registered-account-required"})");
        EXPECT_EQ(view.albumState(), app::kAlbumLoaded);
        EXPECT_TRUE(view.album().empty());
        // A second profile request is needed because the first has been answered. The expired
        // session is again not reported as text, but makes the room ask for its state.
        view.requestProfile();
        answer(app::kRoomUserProfilePath, 401, R"({"ok":false,"error":"room-session-expired"})");
    });
    EXPECT_TRUE(publicTexts().empty()) << "nothing to report";
    std::size_t polls = 0;
    // Each comparison adds 0 or 1, so polls is the number of state requests, answered or not.
    // Exactly one is expected.
    for (const wintest::SentRequest& request : gets) polls += request.path.rfind(app::kRoomStatePath, 0) == 0;
    EXPECT_EQ(polls, 1u) << "the room resynchronises";
}

// The photo page of Sara's album on the fake engine: the profile page and
// then the photo page load and say they are ready, as the page does.
class PhotoPageTest : public UserProfileTest {
protected:
    htmltest::FakeWebView& web() { return *runtime.controller->web; }
    // Two signals are needed in this order: the engine reports the end of the navigation, then the
    // page itself says it is ready. detail is false for the profile page and true for the photo
    // page.
    void pageReady(bool detail) {
        ASSERT_TRUE(web().handlers.navigationCompleted);
        web().handlers.navigationCompleted(true, 0);
        message(std::string(R"({"action":"viewerDocumentReady","detail":)") + (detail ? "true" : "false") + "}");
    }
    void message(const std::string& json) {
        const std::wstring text = app::utf8ToWide(json);
        // The handler gets a pointer to a local string, which is valid during this call and no
        // longer.
        web().handlers.webMessage(&text);
    }
    // The model of the last window.zunaImageRender.
    app::JsonValue lastPhotoModel() {
        // Scripts are searched from the newest back, so the result is the model the page would now
        // show. The call's opening and its last two characters are cut away, so that
        // window.zunaImageRender({"busy":true}); gives {"busy":true}.
        static const std::wstring kCall = L"window.zunaImageRender(";
        for (auto it = web().scripts.rbegin(); it != web().scripts.rend(); ++it) {
            if (it->rfind(kCall, 0) != 0) continue;
            const std::string model = app::wideToUtf8(it->substr(kCall.size(), it->size() - kCall.size() - 2));
            app::JsonValue value;
            EXPECT_TRUE(app::parseJson(model, value)) << model;
            return value;
        }
        ADD_FAILURE() << "the photo page was not rendered";
        return app::JsonValue();
    }
    void runPhotoPage(const std::function<void(app::UserProfileView&)>& step) {
        app::UserRecord user = this->user(kOtherId, L"Sara");
        user.username = "Sara";
        app::UserProfileView view(*room, user, 1, nullptr);
        ASSERT_TRUE(view.build());
        wintest::ModalDriver driver("TFRMUSERPROFILE", [&](vcl::Form& form) {
            // The order follows a real visit: the engine starts, the profile page is ready, the
            // album arrives, a photo is opened, and its page is ready before the comments are
            // answered. After this step starts, the view is on the photo page with one comment.
            runtime.completeAll();
            pageReady(false);
            answer(app::kRoomUserAlbumPath, 200, albumOf(1));
            message(R"({"action":"photoOpen","index":0})");
            pageReady(true);
            // The reply says both that the album is not the user's own and that the comment can be
            // deleted. The delete test below relies on this pair.
            answer(app::kRoomPhotoCommentsQueryPath, 200,
                   R"({"ok":true,"own":false,"canComment":true,"comments":[)"
                   R"({"id":"c1","username":"Nour","text":"mine","createdAt":"d","canDelete":true}]})");
            step(view);
            form.endModal(0);
        });
        view.run();
    }

    // Being a member, it is made before SetUp runs and outlives the view, which is a local of
    // runPhotoPage.
    htmltest::FakeRuntime runtime;
};

TEST_F(PhotoPageTest, ACommentChangeLeavesThePageUsableWhenTheCommentsFailToComeBack) {
    runPhotoPage([&](app::UserProfileView&) {
        // Posting makes the page busy at once, before the server has answered.
        message(R"({"action":"submitComment","text":"Hello"})");
        EXPECT_TRUE(lastPhotoModel().getBool("busy"));
        ASSERT_EQ(requestsTo(app::kRoomPhotoCommentsPath), 1u);
        const std::string keyBefore = lastPhotoModel().getString("draftKey");
        // A successful post makes the window read the comments again. The next line answers that
        // second read with a failure, as the first was used up in runPhotoPage.
        sent.back().handler(app::makeTestReply(200, R"({"ok":true})"));
        answer(app::kRoomPhotoCommentsQueryPath, 500, R"({"ok":false,"error":"server-error"})");
        EXPECT_FALSE(lastPhotoModel().getBool("busy")) << "the page stays dimmed";
        // The key has to change although the reload failed, because the comment itself was taken.
        EXPECT_NE(lastPhotoModel().getString("draftKey"), keyBefore) << "the posted comment stays in the box";
    });
}

TEST_F(PhotoPageTest, AnotherUsersAlbumShowsNoCommentDeleteAndSendsNone) {
    runPhotoPage([&](app::UserProfileView&) {
        const app::JsonValue* comments = lastPhotoModel().find("comments");
        ASSERT_TRUE(comments && comments->items.size() == 1u);
        // The server allowed the delete, but the model given to the page must say false because
        // the album is not the user's own.
        EXPECT_FALSE(comments->items[0].getBool("canDelete")) << "a Delete the window drops";
        // Sends the delete as if the page had asked anyway. The window drops it without a request
        // and without an alert.
        message(R"({"action":"deleteComment","commentId":"c1"})");
        EXPECT_EQ(requestsTo(app::kRoomPhotoCommentsDeletePath), 0u);
        EXPECT_EQ(wintest::ModalDriver::alerts(), 0);
    });
}

}  // namespace
