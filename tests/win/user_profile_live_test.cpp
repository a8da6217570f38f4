// The profile windows against the local chat service through the program's
// own REST client: Nour's profile photo and album picture live at another
// origin, and the raw downloads of them carry no session id; the editor's
// save and password refusals and 401s; the "Me" dialog's OK; a comment
// deleted on the photo page; a photo set as profile photo, deleted and
// reported, and a profile reported, with the window's buttons.
// tests/program/user_profile_live.sh starts the two services and runs these.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/net_policy.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/label.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "lobby/login_logic.h"
#include "profile/general_profile.h"
#include "profile/profile_windows.h"
#include "profile/up_grid.h"
#include "profile/up_grid_math.h"
#include "profile/user_profile_view.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "tests/win/fake_html_engine.h"
#include "tests/win/live_client.h"
#include "tests/win/modal_driver.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::control;
using wintest::ModalDriver;

constexpr char kRoomKey[] = "us1002";
constexpr char kPassword[] = "nour123";
constexpr char kPortraitPath[] = "/elsewhere/portrait.png";
constexpr char kMediaPath[] = "/elsewhere/album-1.jpg";
// Compared with the service's whole reply as text, so one more field or space in the answer counts
// as a failure.
constexpr char kAccepted[] = R"({"ok":true})";

// Each test gets a logged-in registered user and a built room window on the local chat service.
// Actions go through the program's windows and REST client, while the outcome is read back through
// the service's test endpoints: its store for saved data and its log for the requests that
// arrived. A second service at another address stands for a foreign origin.
class LiveProfile : public ::testing::Test {
protected:
    void SetUp() override {
        url = wintest::env("ZUNA_TEST_ROOM_URL");
        otherUrl = wintest::env("ZUNA_TEST_OTHER_URL");
        if (url.empty() || otherUrl.empty())
            GTEST_SKIP() << "the local chat service is not running (tests/program/user_profile_live.sh)";
        ASSERT_TRUE(wintest::startLiveClient(url, app::kLanguageEnglish));
        // The download test waits for exactly one request per picture, so requests of an earlier
        // test must not be counted.
        control(otherUrl, "POST", "/__test/reset");
        session = wintest::loginThroughClient(
            app::buildLoginBody(kRoomKey, "Nour", 2, 3, app::g_settings, "", kPassword));
        ASSERT_FALSE(session.sessionId.empty());
        room = std::make_unique<app::RoomWindow>();
        room->setSession(session);
        room->openSession();
        ASSERT_TRUE(room->build());
    }
    void TearDown() override {
        // Order matters: open editors are cancelled and the pending messages run while the room
        // still exists, then the session is closed, the room freed and the network stopped.
        for (auto& [window, profile] : app::generalProfiles()) profile->cancel();
        vcl::pumpMessages();
        app::closeToast();
        // The room is null when SetUp skipped or failed early, because TearDown runs even then.
        if (room) room->closeSession();
        room.reset();
        net::shutdown();
        app::g_settings = saved_;
    }

    // The service's records of the people with profiles and albums.
    app::JsonValue people() const {
        app::JsonValue store;
        EXPECT_TRUE(app::parseJson(control(url, "GET", "/__test/store"), store));
        const app::JsonValue* found = store.find("people");
        // Copied, because the found value lies inside the local store, which ends with this call.
        return found ? *found : app::JsonValue();
    }
    // The result points into `records`, so the caller must keep them in a variable for as long as
    // it is used. Null when the person or the album is missing.
    const app::JsonValue* album(const app::JsonValue& records, const char* name) const {
        const app::JsonValue* person = records.find(name);
        return person ? person->find("album") : nullptr;
    }
    // Counts the log entries whose path begins with the state path, so that requests with a query
    // string behind it count too. The log keeps growing, so callers compare with an earlier count.
    std::size_t statePolls() const {
        std::size_t n = 0;
        for (const app::JsonValue& entry : wintest::serviceLog(url))
            n += entry.getString("path").rfind(app::kRoomStatePath, 0) == 0;
        return n;
    }
    // Another user logged into the room by the test: its session id.
    std::string logIn(const char* name, int mode, const char* password) {
        app::JsonValue reply;
        // Mode 2 takes the password as the last argument, other modes as the one before it. The
        // request goes straight to the service and not through the program's client, whose own
        // session stays as it is.
        const std::string body = mode == 2 ? app::buildLoginBody(kRoomKey, name, 2, 3, app::g_settings, "", password)
                                           : app::buildLoginBody(kRoomKey, name, mode, 3, app::g_settings, password, "");
        EXPECT_TRUE(app::parseJson(control(url, "POST", app::kRoomLoginPath, body), reply));
        return reply.getString("sessionId");
    }
    // Two pictures in the album of `name`.
    void seedAlbum(const char* name) {
        // A failed assertion leaves only this helper; the calling test goes on and fails at its
        // own checks of the album.
        ASSERT_EQ(control(url, "POST", "/__test/seed",
                          std::string(R"({"people":{")") + name +
                              R"(":{"album":[{"caption":"One","base64":"/9j/4A=="},{"caption":"Two","base64":"/9j/4A=="}]}}})"),
                  kAccepted);
    }
    app::UserRecord record(const std::string& id, const char* name) const {
        app::UserRecord user;
        user.id = id;
        user.username = name;
        user.displayName = app::utf8ToWide(name);
        user.identityKind = "registered";
        return user;
    }
    // An empty text stands for no toast as well as for a toast without the label.
    static std::wstring toastText() {
        vcl::Form* toast = app::currentToast();
        vcl::Ctl* label = toast ? toast->findChild("lblN") : nullptr;
        return label ? label->caption : std::wstring();
    }

    std::string url;
    std::string otherUrl;
    app::Session session;
    std::unique_ptr<app::RoomWindow> room;
    // Declared before the variable that takes its path. Members are destroyed in reverse order, so
    // the variable goes before the folder does.
    wintest::ScratchDir dir_{L"zuna-live-profile"};
    wintest::EnvVar data_{L"ZUNA_DATA_DIR", dir_.path()};

private:
    app::Settings saved_ = app::g_settings;
};

// Both pictures get addresses at the other service, the window is run until they have been
// fetched, and then that service's log is searched for the session id in the header, the path with
// its query, and the body.
TEST_F(LiveProfile, RawDownloadsOfAnotherOriginCarryNoSessionId) {
    const std::string seed = R"({"people":{"Nour":{"album":[{"caption":"Elsewhere","base64":"/9j/4A==","mediaUrl":)" +
                             app::quoteJson(otherUrl + kMediaPath) + "}]}}}";
    ASSERT_EQ(control(url, "POST", "/__test/seed", seed), kAccepted);
    ASSERT_EQ(control(url, "POST", "/__test/user",
                      R"({"id":)" + app::quoteJson(session.sessionId) + R"(,"photo":)" +
                          app::quoteJson(otherUrl + kPortraitPath) + "}"),
              kAccepted);

    app::UserRecord own;
    own.id = session.sessionId;
    own.username = "Nour";
    own.displayName = L"Nour";
    own.identityKind = "registered";
    app::UserProfileView view(*room, own, 1, nullptr);
    ASSERT_TRUE(view.build());
    // The driver must exist before run(), which blocks in the modal loop: the callback does its
    // work inside that loop, and endModal lets run() return.
    wintest::ModalDriver driver("TFRMUSERPROFILE", [&](vcl::Form& form) {
        EXPECT_TRUE(wintest::pumpUntil([&] {
            // A logged request shows only that it arrived. Waiting for no picture in flight as
            // well means that the reply has been handled, which the check of `done` below needs.
            return wintest::seen(otherUrl, "GET", kPortraitPath).size() == 1 &&
                   wintest::seen(otherUrl, "GET", kMediaPath).size() == 1 && view.picturesInFlight() == 0;
        }, 20000)) << "the pictures were not asked for";
        form.endModal(0);
    });
    view.run();

    for (const char* path : {kPortraitPath, kMediaPath}) {
        for (const app::JsonValue& entry : wintest::seen(otherUrl, "GET", path)) {
            EXPECT_FALSE(wintest::hasHeader(entry, net::kSessionHeaderName)) << path;
            EXPECT_EQ(entry.getString("path").find("sessionId"), std::string::npos) << path;
            EXPECT_EQ(entry.getString("body"), "") << path;
        }
    }
    EXPECT_EQ(view.album().size(), 1u);
    EXPECT_TRUE(view.album()[0].done);
}

// The editor's save and password change against a refusal and a 401: a
// refusal is shown and the editor stays open with OK usable; a 401 closes
// it and the room resynchronises.
TEST_F(LiveProfile, EditorRefusalsKeepTheEditorAndA401Resyncs) {
    struct Case {
        int page;
        const char* path;
        bool expired;
        const char* refusal;  // the code the service gives when not expired
    };
    const Case cases[] = {
        {1, app::kRoomProfilePath, false, "invalid-profile-field"},
        {1, app::kRoomProfilePath, true, nullptr},
        {2, app::kRoomProfilePasswordPath, false, "invalid-current-password"},
        {2, app::kRoomProfilePasswordPath, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.expired ? " 401" : " refused"));
        // Three of the four cases replace one answer of the service with a scripted one. The
        // third, a wrong current password, needs no script because the service refuses it by
        // itself.
        if (c.expired)
            wintest::script(url, std::string(R"({"path":")") + c.path +
                                     R"(","method":"POST","status":401,"json":{"ok":false,"error":"room-session-expired"},"times":1})");
        else if (c.page == 1)
            wintest::script(url, std::string(R"({"path":")") + c.path + R"(","method":"POST","status":400,"json":{"ok":false,"error":")" +
                                     c.refusal + R"("},"times":1})");
        // The log runs on through all four cases, so each one counts from its own start; exactly
        // one more POST must follow, which also rules out a silent second try.
        const std::size_t polls = statePolls();
        const std::size_t posts = wintest::seen(url, "POST", c.path).size();
        bool stayed = false;
        {
            // Each case has a driver of its own, in a block, so that its count of alerts starts
            // afresh: an alert left from the refusal before would end the wait at once.
            ModalDriver driver("TFRMPROFILE", [&](vcl::Form& form) {
                auto* ok = form.findChildAs<vcl::GlossyBtn>("btnOK");
                ASSERT_NE(ok, nullptr);
                if (c.page == 1) {
                    // Waits for the seeded name and not just for the button, since OK pressed
                    // before the profile has loaded would send fields that were not filled yet.
                    ASSERT_TRUE(wintest::pumpUntil([&] { return ok->isEffectivelyVisible() &&
                                                                form.findChildAs<vcl::Edit>("edtP1")->getText() == L"Nour R"; }, 10000))
                        << "the profile did not load";
                } else {
                    ASSERT_TRUE(wintest::pumpUntil([&] { return ok->isEffectivelyVisible(); }, 10000));
                    // With a scripted 401 the right password is typed, so the expired session is
                    // the one reason for the failure.
                    form.findChildAs<vcl::Edit>("edtCPW")->setText(c.expired ? L"nour123" : L"not-the-password");
                    form.findChildAs<vcl::Edit>("edtACD")->setText(L"NOUR-2468");
                    form.findChildAs<vcl::Edit>("edtNPW1")->setText(L"fresh-77");
                    form.findChildAs<vcl::Edit>("edtNPW2")->setText(L"fresh-77");
                }
                ok->click();
                // A 401 hides the editor without a click on Cancel, so nothing more of the form is
                // touched here.
                if (c.expired) {
                    EXPECT_TRUE(wintest::pumpUntil([&] { return !IsWindowVisible(form.hwnd); }, 10000))
                        << "a 401 left the editor open";
                    return;
                }
                ASSERT_TRUE(wintest::pumpUntil([&] { return ModalDriver::alerts() > 0; }, 10000));
                EXPECT_EQ(ModalDriver::lastAlert(), app::errorText(c.refusal));
                // Noted before Cancel is pressed, because afterwards the window is gone whether or
                // not the refusal kept it open.
                stayed = IsWindowVisible(form.hwnd) && ok->enabled;
                form.findChild("btnCancel")->click();
            });
            // The name must be in the store before the editor opens and asks for it; the callback
            // above waits for exactly this text.
            ASSERT_EQ(control(url, "POST", "/__test/seed", R"({"people":{"Nour":{"profile":{"realName":"Nour R"}}}})"),
                      kAccepted);
            app::openProfileEditor(*room, c.page);
        }
        EXPECT_EQ(wintest::seen(url, "POST", c.path).size(), posts + 1);
        // Neither outcome may announce itself in a toast: a refusal speaks through an alert, a 401
        // through the resync.
        EXPECT_EQ(app::currentToast(), nullptr);
        // The resync is seen from outside as at least one more state request than before the
        // editor opened.
        if (c.expired)
            EXPECT_TRUE(wintest::pumpUntil([&] { return statePolls() > polls; }, 10000)) << "the room did not resync";
        else
            EXPECT_TRUE(stayed) << "the refusal closed the editor or left OK disabled";
    }
}

// "Me" with a session: OK sends the status and avatar drafts, tells the
// service that private messages are now refused and says so in a toast.
TEST_F(LiveProfile, MeOkSendsStatusAvatarAndPrivateState) {
    // Both start at values other than those chosen below, so the checks at the end prove that OK
    // changed them.
    app::g_settings.rejectPrivate = false;
    app::g_settings.avatar = 0;
    app::openProfileEditor(*room, 0);
    ASSERT_EQ(app::generalProfiles().count(room.get()), 1u);
    // A shared pointer of the test's own keeps the object alive after OK, when the map may no
    // longer hold it and closed() is still asked.
    const std::shared_ptr<app::GeneralProfile> me = app::generalProfiles()[room.get()];
    vcl::Form& form = me->form();
    // The buttons count from 1 and the values sent from 0: "op3" gives status 2 and "btn2" gives
    // avatar 1.
    form.findChild("op3")->click();
    form.findChild("btn2")->click();
    form.findChildAs<vcl::CheckBox>("CheckBox1")->setChecked(true, false);
    form.findChild("btnOK")->click();
    EXPECT_TRUE(me->closed());
    // OK closes the window without waiting for the service, so the two requests may arrive later
    // and in either order.
    ASSERT_TRUE(wintest::pumpUntil([&] {
        return !wintest::seen(url, "POST", app::kRoomStatusPath).empty() &&
               !wintest::seen(url, "POST", app::kRoomPrivateStatePath).empty();
    }, 10000));
    app::JsonValue status;
    ASSERT_TRUE(app::parseJson(wintest::seen(url, "POST", app::kRoomStatusPath).back().getString("body"), status));
    EXPECT_EQ(status.getString("sessionId"), session.sessionId);
    EXPECT_EQ(status.getInt("status"), 2);
    EXPECT_EQ(status.getInt("avatar"), 1);
    app::JsonValue state;
    ASSERT_TRUE(
        app::parseJson(wintest::seen(url, "POST", app::kRoomPrivateStatePath).back().getString("body"), state));
    // The checkbox means refusal while the service is told what is allowed, so a checked box is
    // sent as 0.
    EXPECT_EQ(state.getInt("mode"), 0) << "private messages refused";
    EXPECT_EQ(toastText(), app::resourceString("UnitMain_rsPVTRJKT"));
    EXPECT_TRUE(app::g_settings.rejectPrivate);
    EXPECT_EQ(app::g_settings.avatar, 1);
}

// Nour deletes Omar's comment on her photo from the photo page (on a browser
// engine that records every script and hands the page's messages over).
TEST_F(LiveProfile, OwnAlbumCommentIsDeletedFromThePhotoPage) {
    seedAlbum("Nour");
    // Kept in a variable because `photos` points into it.
    const app::JsonValue seeded = people();
    const app::JsonValue* photos = album(seeded, "Nour");
    ASSERT_TRUE(photos && photos->items.size() == 2u);
    const std::string photoId = photos->items[0].getString("id");
    const std::string omar = logIn("Omar", 1, "omar123");
    // The comment is written under the other user's session, so the deletion below is that of an
    // album's owner removing somebody else's words.
    ASSERT_EQ(control(url, "POST", app::kRoomPhotoCommentsPath,
                      R"({"sessionId":)" + app::quoteJson(omar) + R"(,"username":"Nour","photoId":)" +
                          app::quoteJson(photoId) + R"(,"text":"Lovely","commentId":""})"),
              kAccepted);
    // Asks the service anew at each call. The person and the comments object must exist; only the
    // list of this photo may be missing, which counts as 0.
    const auto comments = [&] {
        const app::JsonValue records = people();
        const app::JsonValue* list = records.find("Nour")->find("comments")->find(photoId);
        return list ? list->items.size() : 0u;
    };
    ASSERT_EQ(comments(), 1u);

    // Declared before the view, so it is destroyed after it and the view never outlives its
    // engine.
    htmltest::FakeRuntime runtime;
    htmltest::FakeWebView& web = *runtime.controller->web;
    // Plays the page's side: hands a message to the program as if a script in the page had posted
    // it.
    const auto say = [&](const std::string& json) {
        const std::wstring text = app::utf8ToWide(json);
        web.handlers.webMessage(&text);
    };
    // A page is ready in two steps, the navigation's end and then the document's own message.
    // `detail` is false for the album page and true for the page of one photo.
    const auto ready = [&](bool detail) {
        web.handlers.navigationCompleted(true, 0);
        say(std::string(R"({"action":"viewerDocumentReady","detail":)") + (detail ? "true" : "false") + "}");
    };
    app::UserProfileView view(*room, record(session.sessionId, "Nour"), 1, nullptr);
    ASSERT_TRUE(view.build());
    ModalDriver driver("TFRMUSERPROFILE", [&](vcl::Form& form) {
        // The engine's pending steps are completed before the page speaks. The photo is opened by
        // index, so the album must have arrived first.
        runtime.completeAll();
        ready(false);
        ASSERT_TRUE(wintest::pumpUntil([&] { return view.album().size() == 2u; }, 10000));
        say(R"({"action":"photoOpen","index":0})");
        ready(true);
        std::string commentId;
        ASSERT_TRUE(wintest::pumpUntil([&] {
            // The comment's id is known only from what the program draws. In a render call that
            // allows deletion, the value starts 6 characters after the match: with "id":"c7" found
            // at 10 it runs from 16 to the quote at 18, so the length is 18 - 10 - 6 = 2. A later
            // match replaces an earlier one.
            for (const std::wstring& script : web.scripts) {
                const std::size_t at = script.find(L"\"id\":\"");
                if (script.rfind(L"window.zunaImageRender(", 0) == 0 && at != std::wstring::npos &&
                    script.find(L"\"canDelete\":true") != std::wstring::npos)
                    commentId = app::wideToUtf8(script.substr(at + 6, script.find(L'"', at + 6) - at - 6));
            }
            return !commentId.empty();
        }, 10000)) << "the comment was not shown deletable";
        // The answer to the confirmation is set before the message is sent, because the question
        // may come up while the message is being handled.
        ModalDriver::answerAlertsWith(1);
        say(R"({"action":"deleteComment","commentId":)" + app::quoteJson(commentId) + "}");
        // The proof is the service's store, not the page, which could drop the comment from view
        // by itself.
        EXPECT_TRUE(wintest::pumpUntil([&] { return comments() == 0u; }, 10000));
        form.endModal(0);
    });
    view.run();
}

// Nour's first photo set as her profile photo and deleted with the window's
// buttons; Omar's profile and then his photo reported.
TEST_F(LiveProfile, ButtonsSetAndDeleteOwnPhotosAndReportAnothersProfileAndPhoto) {
    seedAlbum("Nour");
    const std::string omar = logIn("Omar", 1, "omar123");
    ASSERT_FALSE(omar.empty());
    seedAlbum("Omar");
    // Waits until both pictures are listed and the page has settled, then presses 10 pixels inside
    // the grid's left margin and 20 down, which hits the first cell. A failed assertion here
    // leaves only the lambda.
    const auto openFirstPhoto = [](app::UserProfileView& view) {
        ASSERT_TRUE(wintest::pumpUntil([&] { return view.album().size() == 2u && !view.pageLoading(); }, 10000));
        view.grid()->itemMouseDown(app::gridMargin(view.grid()->innerWidth()) + 10, 20, 0);
        ASSERT_EQ(view.nativeMode(), app::kNativePhoto);
    };
    std::string setUrl;
    {
        app::UserProfileView view(*room, record(session.sessionId, "Nour"), 1, nullptr);
        ASSERT_TRUE(view.build());
        ModalDriver driver("TFRMUSERPROFILE", [&](vcl::Form& form) {
            openFirstPhoto(view);
            // Read before the deletion, after which index 0 is the second picture.
            setUrl = view.album()[0].mediaUrl;
            view.button(app::UserProfileView::kSetPhotoButton)->click();
            EXPECT_TRUE(wintest::pumpUntil([] { return ModalDriver::alerts() == 1; }, 10000));
            EXPECT_EQ(ModalDriver::lastAlert(), app::translateText(L"Photo has been set"));
            // Deleting asks first; setting the photo above only reported its success, so no answer
            // was needed there.
            ModalDriver::answerAlertsWith(1);
            view.button(app::UserProfileView::kDeleteButton)->click();
            EXPECT_TRUE(wintest::pumpUntil([&] { return view.album().size() == 1u; }, 10000));
            form.endModal(0);
        });
        view.run();
    }
    app::JsonValue records = people();
    // The profile keeps the photo's address even though the picture has since left the album.
    EXPECT_EQ(records.find("Nour")->find("profile")->getString("profilePhotoUrl"), setUrl);
    // The caption of the one that remains shows that the first picture was deleted and not the
    // second.
    ASSERT_EQ(album(records, "Nour")->items.size(), 1u);
    EXPECT_EQ(album(records, "Nour")->items[0].getString("caption"), "Two");

    std::string photoId;
    {
        app::UserProfileView view(*room, record(omar, "Omar"), 0, nullptr);
        ASSERT_TRUE(view.build());
        ModalDriver driver("TFRMUSERPROFILE", [&](vcl::Form& form) {
            // The same button serves both reports: what it files depends on whether the profile or
            // a photo is showing when it is pressed.
            vcl::GlossyBtn* report = view.button(app::UserProfileView::kReportButton);
            ASSERT_TRUE(wintest::pumpUntil([&] { return report->isEffectivelyVisible(); }, 10000));
            ModalDriver::answerAlertsWith(1);
            report->click();
            // Each report raises two alerts, the question and then the notice of success, so the
            // count is 2 after the profile and 4 after the photo.
            EXPECT_TRUE(wintest::pumpUntil([] { return ModalDriver::alerts() == 2; }, 10000));
            EXPECT_EQ(ModalDriver::lastAlert(), app::translateText(L"Reported"));
            // Switches from the profile to the album, where the first photo can be opened.
            view.button(app::UserProfileView::kModeButton)->click();
            openFirstPhoto(view);
            photoId = view.album()[0].id;
            report->click();
            EXPECT_TRUE(wintest::pumpUntil([] { return ModalDriver::alerts() == 4; }, 10000));
            form.endModal(0);
        });
        view.run();
    }
    records = people();
    const app::JsonValue* reports = records.find("Omar")->find("reports");
    ASSERT_TRUE(reports && reports->items.size() == 2u);
    EXPECT_EQ(reports->items[0].getString("type"), "user");
    EXPECT_EQ(reports->items[0].getString("from"), "Nour");
    // A report of a person carries no photo id at all, not even an empty one; the report of a
    // photo names the picture that was open.
    EXPECT_EQ(reports->items[0].find("photoId"), nullptr);
    EXPECT_EQ(reports->items[1].getString("type"), "photo");
    EXPECT_EQ(reports->items[1].getString("photoId"), photoId);
}

}  // namespace
