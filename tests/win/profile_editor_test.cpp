// The own profile editor and the "Me" dialog over the offline room window:
// page rules and sizes, the native fallback without a browser engine, the
// profile measure, the password checks, the rights pages and the test hooks.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/json.h"
#include "core/net.h"
#include "core/settings.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/tab_set.h"
#include "forms/controls/track_bar.h"
#include "forms/menus/menu.h"
#include "forms/menus/dialogs.h"
#include "profile/general_profile.h"
#include "profile/profile_windows.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "tests/win/fake_html_engine.h"
#include "tests/win/modal_driver.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::ModalDriver;

// A missing control is recorded as a failure and null is returned. EXPECT is used because the
// ASSERT macros need a function that returns void.
vcl::Ctl* child(vcl::Form& form, const char* name) {
    vcl::Ctl* control = form.findChild(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// A name the form does not have counts as not shown, so a false result does not tell a hidden
// control from an absent one.
bool shown(vcl::Form& form, const char* name) {
    vcl::Ctl* control = form.findChild(name);
    return control && control->isEffectivelyVisible();
}

// Runs the handler directly, without mouse input and without looking at enabled. A failed ASSERT
// leaves this helper, not the test that called it.
void click(vcl::Form& form, const char* name) {
    vcl::Ctl* control = child(form, name);
    ASSERT_TRUE(control && control->onClick) << name;
    control->onClick(control);
}

void setText(vcl::Form& form, const char* name, const std::wstring& text) {
    auto* edit = form.findChildAs<vcl::Edit>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

// Opens a room without a network and keeps its requests for the test to answer. GETs are collected
// in gets, while POSTs are looked up in sent, which the base fixture provides. A reply happens
// when a test calls the stored handler, which makes the moment between request and answer
// testable.
class ProfileEditorTest : public wintest::RoomFixture {
protected:
    // Builds a room for a session with the given rights and then replaces two of its services. The
    // room must exist before its services can be replaced, and it must be opened before the
    // editor. Tests with several cases call this once per case.
    void open(const std::string& identityKind, const std::string& role, const std::string& sessionId = "own-session") {
        app::Session session;
        session.sessionId = sessionId;
        session.username = "Nour";
        session.roomKey = "us1002";
        session.role = role;
        session.identityKind = identityKind;
        session.nameSecret = "nour123";
        ASSERT_TRUE(net::init());
        buildRoom(session);
        app::OpenRoomRecords(*room).services().get = [this](const std::string& path,
                                                            net::ReplyHandler handler, net::AliveToken) {
            // The request is stored instead of sent. The alive token is not kept, so answering a
            // request calls its handler unconditionally.
            gets.push_back({path, std::string(), std::move(handler)});
        };
        // testCode and accountCode are read when the room asks, not when it is built, so a test
        // may set them before or after open. Other names yield an empty string.
        app::OpenRoomRecords(*room).services().environment = [this](const char* name) {
            const std::string key = name;
            return key == "ZUNA_PROFILE_TEST" ? testCode : key == "ZUNA_PROFILE_TEST_CODE" ? accountCode : std::wstring();
        };
    }
    void TearDown() override {
        // Open Me dialogs are cancelled and the queue is emptied while the room still exists; the
        // base fixture is torn down last. The server address is restored because it outlives a
        // single test.
        for (auto& [window, profile] : app::generalProfiles()) profile->cancel();
        vcl::pumpMessages();
        app::closeToast();
        net::setServer(savedServer_);
        RoomFixture::TearDown();
    }
    // Answers the last GET to a path that begins with `prefix`.
    void answerGet(const std::string& prefix, int status, const std::string& body) {
        // Searches from the newest request backwards. An answered request stays in gets, so size()
        // counts the requests made so far and not those still pending.
        for (auto it = gets.rbegin(); it != gets.rend(); ++it) {
            // rfind with position 0 can match at the start and nowhere else, which makes it a test
            // for the prefix.
            if (it->path.rfind(prefix, 0) != 0) continue;
            it->handler(app::makeTestReply(status, body));
            return;
        }
        ADD_FAILURE() << "no request to " << prefix;
    }
    // Returns the newest POST to exactly this path, or null when there is none. The pointer refers
    // into sent and is good only until that vector changes.
    const wintest::SentRequest* lastPost(const std::string& path) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->path == path) return &*it;
        return nullptr;
    }

    std::vector<wintest::SentRequest> gets;
    std::wstring testCode;
    std::wstring accountCode;

private:
    // Initialised when the fixture is constructed, before a test body can call setServer, so it
    // holds the address to return to.
    std::string savedServer_ = net::serverUrl();
};

TEST_F(ProfileEditorTest, UnregisteredNameGetsTheGeneralPageAndOkCommitsNothingOfIt) {
    open("", "guest");
    app::g_settings.avatar = 0;
    {
        // The driver must exist before openProfileEditor: the dialog is modal, so the call returns
        // after the callback has closed the window. The checks after the block therefore see the
        // final state.
        ModalDriver driver("TFRMPROFILE", [](vcl::Form& form) {
            EXPECT_TRUE(shown(form, "P1"));
            EXPECT_FALSE(shown(form, "P2"));
            EXPECT_EQ(form.width, 322);
            EXPECT_EQ(form.height, 619);
            EXPECT_FALSE(shown(form, "btnPerm"));
            // Steps to another avatar on the page. Although OK is pressed, the stored avatar must
            // remain 0 afterwards.
            click(form, "btn2");
            click(form, "btnOK");
        });
        app::openProfileEditor(*room, 1);
    }
    EXPECT_EQ(app::g_settings.avatar, 0);
    EXPECT_TRUE(gets.empty());
}

TEST_F(ProfileEditorTest, PagesOutsideTheRightsStartOnTheGeneralPage) {
    struct Case {
        const char* role;
        int page;
    };
    // A member may not open the rights page, 3, which the next test opens as admin. Pages 4 and -2
    // are refused even for an admin. The empty gets shows that falling back to the general page
    // requests neither profile nor rights.
    for (const Case c : {Case{"member", 3}, Case{"admin", 4}, Case{"admin", -2}}) {
        open("member", c.role);
        ModalDriver driver("TFRMPROFILE", [](vcl::Form& form) {
            EXPECT_TRUE(shown(form, "P1"));
            EXPECT_FALSE(shown(form, "P4"));
            click(form, "btnCancel");
        });
        app::openProfileEditor(*room, c.page);
        EXPECT_TRUE(gets.empty()) << c.role << c.page;
    }
}

TEST_F(ProfileEditorTest, RightsPageStacksTheGrantedBoxes) {
    open("member", "admin");
    ModalDriver driver("TFRMPROFILE", [this](vcl::Form& form) {
        EXPECT_FALSE(shown(form, "PTab"));
        // These are the sizes before the rights arrive. The window is 78 higher than P4 both here
        // and after the answer: 130 + 78 = 208, then 114 + 78 = 192.
        EXPECT_EQ(child(form, "P4")->height, 130);
        EXPECT_EQ(form.height, 208);
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].path, std::string(app::kRoomManagePath) + "own-session");
        // The answer names two rights, yet three boxes are expected below: c2 and c8 for these
        // two, and c15 besides them.
        answerGet(app::kRoomManagePath, 200, R"({"ok":true,"capabilities":{"canMute":true,"canAdminLog":true}})");
        std::vector<std::string> rows;
        for (int i = 1; i <= 15; ++i) {
            const std::string name = "c" + std::to_string(i);
            if (shown(form, name.c_str())) rows.push_back(name + "@" + std::to_string(child(form, name.c_str())->top));
        }
        // Visible boxes close up without gaps, 16 pixels apart from 8 on, whatever their numbers
        // are. The panel ends 8 pixels below the third row: 8 + 3 * 16 + 8 = 64.
        EXPECT_EQ(rows, (std::vector<std::string>{"c2@8", "c8@24", "c15@40"}));
        EXPECT_EQ(child(form, "Panel1")->height, 64);
        EXPECT_EQ(child(form, "P4")->height, 114);
        EXPECT_EQ(form.height, 192);
        click(form, "Image4");
        EXPECT_TRUE(shown(form, "P1"));
        EXPECT_TRUE(shown(form, "btnPerm"));
        click(form, "btnCancel");
    });
    app::openProfileEditor(*room, 3);
}

TEST_F(ProfileEditorTest, FailedPageViewShowsTheWholeNativeWindowAndSavesMeasure39) {
    open("registered", "guest");
    {
        ModalDriver driver("TFRMPROFILE", [this](vcl::Form& form) {
            // No browser engine is set up in this test, so the native page has to bring its title
            // bar and buttons along, or the window could not be closed.
            for (const char* name : {"pnlTT", "Image2", "btnbar", "btnOK", "btnCancel", "P2", "PTab"})
                EXPECT_TRUE(shown(form, name)) << name;
            EXPECT_FALSE(shown(form, "pnlMod"));
            EXPECT_FALSE(shown(form, "btnNameBG"));
            EXPECT_EQ(form.width, 322);
            // The window height follows from the page: 66 above P2 and 46 below it. The premium
            // test has the same sum with 96 above.
            EXPECT_EQ(form.height, child(form, "P2")->height + 46 + 66);
            ASSERT_EQ(gets.size(), 1u);
            EXPECT_EQ(gets[0].path, std::string(app::kRoomUserProfilePath) + "own-session&userId=own-session");
            // The answer exercises three conversions: the social value is a bare path that the
            // edit shows as a full address, the expiry date is shown with the day first, and style
            // 3.9 is not kept on saving, because the name is not premium.
            answerGet(app::kRoomUserProfilePath, 200,
                      R"({"ok":true,"profile":{"style":3.9,"expiresAt":"2027-06-30T00:00:00Z",)"
                      R"("social":[{"enabled":true,"value":"/me"}]}})");
            EXPECT_EQ(form.findChildAs<vcl::Edit>("edtS1")->getText(), L"https://www.facebook.com/me");
            EXPECT_EQ(form.findChild("lblAExp")->caption, L"30/06/2027");

            // The length check runs before anything is sent: one message appears, no POST is made,
            // and the dialog stays open for a second try.
            setText(form, "edtP1", std::wstring(662, L'x'));
            click(form, "btnOK");
            EXPECT_EQ(ModalDriver::alerts(), 1);
            EXPECT_EQ(ModalDriver::lastAlert(), L"The profile is too long.");
            EXPECT_EQ(lastPost(app::kRoomProfilePath), nullptr);

            // Both long fields are emptied so that the next OK passes the check and reaches the
            // server.
            setText(form, "edtP1", L"");
            setText(form, "edtS1", L"");
            click(form, "btnOK");
            const wintest::SentRequest* save = lastPost(app::kRoomProfilePath);
            ASSERT_NE(save, nullptr);
            app::JsonValue body;
            ASSERT_TRUE(app::parseJson(save->body, body));
            EXPECT_EQ(body.find("profile")->getInt("style"), 0);  // not a premium name
            // OK is disabled while the save is pending, so a second press cannot send the profile
            // twice.
            EXPECT_FALSE(child(form, "btnOK")->enabled);
            // The successful answer closes the dialog. The callback clicks no Cancel, so without
            // this reply openProfileEditor would not return.
            save->handler(app::makeTestReply(200, R"({"ok":true})"));
        });
        app::openProfileEditor(*room, 1);
    }
    ASSERT_NE(app::currentToast(), nullptr);
}

// The editor page is up on a browser engine, but the profile it draws does
// not come: the native page with its title bar and buttons takes over.
TEST_F(ProfileEditorTest, AProfileThatFailsToLoadLeavesTheNativePageToCloseIt) {
    open("registered", "guest");
    // The fake engine has to be in place before the editor opens, since it is what makes the
    // editor choose the browser page. It is declared before the driver and so outlives it.
    htmltest::FakeRuntime runtime;
    ModalDriver driver("TFRMPROFILE", [&](vcl::Form& form) {
        htmltest::FakeWebView& web = *runtime.controller->web;
        // Finishes the pending creation steps of the engine. The navigation handler is checked
        // afterwards, because the next line plays the engine and calls it.
        runtime.completeAll();
        ASSERT_TRUE(web.handlers.navigationCompleted);
        web.handlers.navigationCompleted(true, 0);
        EXPECT_FALSE(shown(form, "btnCancel")) << "the page covers the window";
        // The page is already up when its data fails. The editor must report this once and switch
        // to the native page, whose Cancel button is the way out used below.
        answerGet(app::kRoomUserProfilePath, 500, R"({"ok":false,"error":"server-error"})");
        EXPECT_EQ(ModalDriver::alerts(), 1);
        for (const char* name : {"pnlTT", "Image2", "P2", "btnOK", "btnCancel"}) EXPECT_TRUE(shown(form, name)) << name;
        EXPECT_EQ(form.width, 322);
        // The engine may report a finished navigation again after the fallback. The switch to the
        // native page has to be final.
        web.handlers.navigationCompleted(true, 0);
        EXPECT_TRUE(shown(form, "btnCancel")) << "a later ready of the page hid the native page again";
        click(form, "btnCancel");
    });
    app::openProfileEditor(*room, 1);
}

TEST_F(ProfileEditorTest, PremiumNameHasTheMoodRowAboveTheFields) {
    open("premium", "guest");
    ModalDriver driver("TFRMPROFILE", [](vcl::Form& form) {
        EXPECT_TRUE(shown(form, "pnlMod"));
        EXPECT_TRUE(shown(form, "btnNameBG"));
        // The mood row takes the 30 pixels from 66 to 96, and the page and the window height move
        // down by the same amount.
        EXPECT_EQ(child(form, "pnlMod")->top, 66);
        EXPECT_EQ(child(form, "P2")->top, 96);
        EXPECT_EQ(form.height, child(form, "P2")->height + 46 + 96);
        click(form, "btnCancel");
    });
    app::openProfileEditor(*room, 1);
}

TEST_F(ProfileEditorTest, PasswordChecksInOrderThenTheSessionKeepsTheNewPassword) {
    open("registered", "guest");
    {
        ModalDriver driver("TFRMPROFILE", [this](vcl::Form& form) {
            EXPECT_EQ(form.height, 258);
            EXPECT_TRUE(shown(form, "P3"));
            struct Step {
                const wchar_t* current;
                const wchar_t* code;
                const wchar_t* fresh;
                const wchar_t* confirmation;
                const wchar_t* alert;
            };
            // Each row passes the checks of the rows above it and fails at the next one: the
            // current password, the account code, the length, then the repetition. The last row
            // differs just in the case of one letter, so the comparison must be exact.
            const Step steps[] = {
                {L"", L"", L"", L"", L"Wrong password."},
                {L"nour123", L"", L"", L"", L"Account Code is required."},
                {L"nour123", L"NOUR-2468", L"12345", L"12345", L"The new password must be at least 6 characters."},
                {L"nour123", L"NOUR-2468", L"secret", L"Secret", L"The passwords do not match."},
            };
            // The count is read first and must grow by exactly one per step, so a step that raises
            // two messages fails as well.
            int alerts = ModalDriver::alerts();
            for (const Step& s : steps) {
                setText(form, "edtCPW", s.current);
                setText(form, "edtACD", s.code);
                setText(form, "edtNPW1", s.fresh);
                setText(form, "edtNPW2", s.confirmation);
                click(form, "btnOK");
                EXPECT_EQ(ModalDriver::alerts(), ++alerts);
                EXPECT_EQ(ModalDriver::lastAlert(), s.alert);
            }
            EXPECT_EQ(lastPost(app::kRoomProfilePasswordPath), nullptr);
            // The current password and the code remain filled in from the last step. The
            // surrounding spaces are part of the new password, and the check after the dialog
            // expects them unchanged in the session.
            setText(form, "edtNPW1", L" secret ");
            setText(form, "edtNPW2", L" secret ");
            click(form, "btnOK");
            const wintest::SentRequest* change = lastPost(app::kRoomProfilePasswordPath);
            ASSERT_NE(change, nullptr);
            change->handler(app::makeTestReply(200, R"({"ok":true})"));
        });
        app::openProfileEditor(*room, 2);
    }
    // The session takes over the new password after the server's confirmation, so later requests
    // of this room can use it.
    EXPECT_EQ(room->session().nameSecret, " secret ");
    ASSERT_NE(app::currentToast(), nullptr);
}

TEST_F(ProfileEditorTest, ProfileHookSavesTheFixtureOnlyAgainstALocalServer) {
    testCode = L"profile";
    // The first server is remote and the second is the loopback address. The same test code must
    // act on the second alone.
    for (const char* server : {"http://192.0.2.10:8080", "http://127.0.0.1:8080"}) {
        ASSERT_TRUE(net::setServer(server));
        open("registered", "guest");
        // The fixture is reused for both servers. Without clearing, lastPost and answerGet could
        // pick up a request of the earlier round.
        sent.clear();
        gets.clear();
        const bool local = std::string(server).find("127.0.0.1") != std::string::npos;
        ModalDriver driver("TFRMPROFILE", [this, local](vcl::Form& form) {
            // The hook works on the loaded profile, so the answer comes first and the loop is then
            // pumped to give the hook time to run.
            answerGet(app::kRoomUserProfilePath, 200, R"({"ok":true,"profile":{}})");
            wintest::pumpFor(100);
            const wintest::SentRequest* save = lastPost(app::kRoomProfilePath);
            EXPECT_EQ(save != nullptr, local);
            if (save) {
                // The body is compared as text, so the order of the entries and of their fields
                // counts. The fourth entry is saved as disabled but keeps its value.
                EXPECT_NE(save->body.find(R"("social":[{"enabled":true,"value":"/prof.test"},)"
                                          R"({"enabled":true,"value":"/proftest"},)"
                                          R"({"enabled":true,"value":"watch?v=abc123"},)"
                                          R"({"enabled":false,"value":"/proftest"},)"
                                          R"({"enabled":true,"value":"/@proftest"}])"),
                          std::string::npos)
                    << save->body;
                // Both branches must close the dialog: a confirmed save does it by itself, and
                // without a save the test has to cancel.
                save->handler(app::makeTestReply(200, R"({"ok":true})"));
            } else {
                click(form, "btnCancel");
            }
        });
        app::openProfileEditor(*room, 1);
    }
}

TEST_F(ProfileEditorTest, PasswordHookChangesThePasswordOnlyAgainstALocalServer) {
    // The code carries the current and the new password after its prefix, separated by colons. The
    // account code comes from the second variable and is sent as nameCode.
    testCode = L"pw:nour123:fresh-99";
    accountCode = L"NOUR-2468";
    // The first host merely begins with the word localhost. It must count as remote, so a prefix
    // comparison of the host name would not do.
    for (const char* server : {"http://localhost.example:8080", "http://127.0.0.1:8080"}) {
        ASSERT_TRUE(net::setServer(server));
        open("registered", "guest");
        const bool local = std::string(server).find("127.0.0.1") != std::string::npos;
        ModalDriver driver("TFRMPROFILE", [this, local](vcl::Form& form) {
            // No GET is answered here: the password page needs no loaded data, and pumping the
            // loop is enough for the hook to run.
            wintest::pumpFor(100);
            const wintest::SentRequest* change = lastPost(app::kRoomProfilePasswordPath);
            EXPECT_EQ(change != nullptr, local);
            if (change) {
                app::JsonValue body;
                ASSERT_TRUE(app::parseJson(change->body, body));
                EXPECT_EQ(body.getString("currentPassword"), "nour123");
                EXPECT_EQ(body.getString("newPassword"), "fresh-99");
                EXPECT_EQ(body.getString("nameCode"), "NOUR-2468");
                change->handler(app::makeTestReply(200, R"({"ok":true})"));
            } else {
                click(form, "btnCancel");
            }
        });
        app::openProfileEditor(*room, 2);
        // On the remote server nothing was sent, so the session still has the password it was
        // opened with.
        EXPECT_EQ(room->session().nameSecret, local ? "fresh-99" : "nour123");
    }
}

// Tests of page 0, which opens a modeless dialog. openProfileEditor returns while it is open, so
// no driver is needed; the tests find the dialog in generalProfiles under their room and close it
// with cancel.
class MeDialogTest : public ProfileEditorTest {};

TEST_F(MeDialogTest, AvatarWrapsLevelsConvertAndTravelStatusShows) {
    open("member", "admin");
    // The dialog takes the status from the room's record of the own session, so the record must be
    // there before it opens.
    app::OpenRoomRecords(*room).users().push_back(user("own-session", L"Nour", 2));
    app::OpenRoomRecords(*room).users().back().status = 6;
    app::g_settings.avatar = 0;
    app::openProfileEditor(*room, 0);
    ASSERT_EQ(app::generalProfiles().count(room.get()), 1u);
    app::GeneralProfile& me = *app::generalProfiles()[room.get()];
    vcl::Form& form = me.form();
    EXPECT_EQ(me.page().status(), app::kCarStatus);
    // The avatars run from 0 to 44 and wrap around: one step back from 0 gives 44, and one step
    // forward returns to 0.
    click(form, "btnBK");
    EXPECT_EQ(me.page().avatar(), 44);
    click(form, "btn2");
    EXPECT_EQ(me.page().avatar(), 0);
    // The bars have their own scales and the settings hold percent. 32767 is just under half of
    // 65535 and is cut down to 49 rather than rounded to 50; for the input bar 255 is the full
    // 100.
    form.findChildAs<vcl::TrackBar>("WaveOutBar")->setPosition(32767, true);
    EXPECT_EQ(app::g_settings.outputVolume, 49);
    form.findChildAs<vcl::TrackBar>("WaveInBar")->setPosition(255, true);
    EXPECT_EQ(app::g_settings.inputVolume, 100);
    EXPECT_TRUE(form.findChild("btnItalicX"));
    me.cancel();
}

TEST_F(MeDialogTest, OkWithoutASessionIdChangesTheSettingsAndSendsNothing) {
    open("member", "member", "");
    app::g_settings.rejectPrivate = false;
    app::openProfileEditor(*room, 0);
    app::GeneralProfile& me = *app::generalProfiles()[room.get()];
    // The box is set without notifying, so the setting can change through commit alone.
    me.form().findChildAs<vcl::CheckBox>("CheckBox1")->setChecked(true, false);
    // Requests made while the room and the dialog were opened are dropped, so what follows counts
    // those of commit.
    sent.clear();
    me.commit(false);
    EXPECT_TRUE(app::g_settings.rejectPrivate);
    EXPECT_TRUE(sent.empty());
}

TEST_F(MeDialogTest, RightsCountFollowsTheRoleAndEachShowAsksOnce) {
    struct Case {
        const char* role;
        int boxes;
        int panel;
    };
    for (const Case c : {Case{"admin", 6, 119}, Case{"superadmin", 8, 151}, Case{"master", 15, 271}}) {
        open("member", c.role);
        app::openProfileEditor(*room, 0);
        app::GeneralProfile& me = *app::generalProfiles()[room.get()];
        vcl::Form& form = me.form();
        EXPECT_TRUE(shown(form, "btnPerm")) << c.role;
        // The first click sends the request. The other two come while it is unanswered and must
        // not add to it.
        click(form, "btnPerm");
        click(form, "btnPerm");
        click(form, "btnPerm");
        EXPECT_EQ(gets.size(), 1u) << "a show while the first is pending asks nothing";
        answerGet(app::kRoomManagePath, 200, R"({"ok":true,"capabilities":{"canMute":true}})");
        // Here the role decides how many boxes are shown, and the answer decides which are
        // checked. The reply grants a single right, yet an admin sees six boxes with c2 checked.
        // The rights page of the editor differs in that it shows the granted ones.
        int boxes = 0;
        for (int i = 1; i <= 15; ++i) boxes += shown(form, ("c" + std::to_string(i)).c_str());
        EXPECT_EQ(boxes, c.boxes) << c.role;
        EXPECT_TRUE(form.findChildAs<vcl::CheckBox>("c2")->checked);
        EXPECT_FALSE(form.findChildAs<vcl::CheckBox>("c1")->checked);
        EXPECT_EQ(child(form, "Panel1")->height, c.panel);
        // Going back and showing the rights again asks anew, since the first request has been
        // answered. The total rises to 2 because answered requests stay in gets.
        click(form, "Image4");
        click(form, "btnPerm");
        EXPECT_EQ(gets.size(), 2u);
        me.cancel();
        // The cancelled dialog's messages are handled and the requests dropped before the next
        // role opens its room, so the count starts from zero again.
        vcl::pumpMessages();
        gets.clear();
    }
}

// A leave asked for (the room closed, a kick) while the dialog's message is
// up waits until the message has closed: nothing of the dialog goes away
// under it.
TEST_F(MeDialogTest, ALeaveDuringItsMessageWaitsForTheMessage) {
    struct Case {
        const char* identityKind;
        const char* role;
        // Brings up one message of the dialog and returns once it has closed. One case selects a
        // tab as a guest, the other lets the rights request fail.
        std::function<void(app::GeneralProfile& me)> showMessage;
    };
    const Case cases[] = {
        {"", "guest",
         [](app::GeneralProfile& me) {
             auto* tabs = me.form().findChildAs<vcl::TabSet>("PTab");
             ASSERT_TRUE(tabs && tabs->onTabSelected);
             tabs->onTabSelected(tabs, 1);
         }},
        {"member", "admin",
         [this](app::GeneralProfile& me) {
             click(me.form(), "btnPerm");
             answerGet(app::kRoomManagePath, 500, R"({"ok":false,"error":"server-error"})");
         }},
    };
    for (const Case& c : cases) {
        open(c.identityKind, c.role);
        app::openProfileEditor(*room, 0);
        // An own shared reference keeps the object alive, so closed() can still be asked after the
        // leave has ended the dialog.
        const std::shared_ptr<app::GeneralProfile> me = app::generalProfiles()[room.get()];
        ASSERT_TRUE(me);
        bool deferred = false;
        bool openUnderMessage = false;
        {
            // This step runs inside the message's own loop. It asks for the leave, records the
            // state while the message is still up, and then ends the message; the results are
            // checked after the stack has unwound.
            wintest::AlertStep leave([&](vcl::Form& alert) {
                room->leaveRoom();
                deferred = room->leaveDeferred();
                openUnderMessage = !me->closed();
                alert.endModal(0);
            });
            c.showMessage(*me);
        }
        EXPECT_TRUE(deferred) << c.role;
        EXPECT_TRUE(openUnderMessage) << c.role;
        EXPECT_TRUE(me->closed()) << "the leave ran after the message";
        EXPECT_TRUE(room->closed());
        // Runs the tasks the leave has queued before the next case replaces the room.
        runTasks();
    }
}

// The menu's popup hook runs as its loop begins: the leave asked for there
// waits for the menu; a thread timer ends the menu should it stay up.
void CALLBACK endMenu(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer set with SetTimer repeats until it is killed, so this one is ended first and acts
    // once. Having no window, it is identified by the id passed in.
    KillTimer(nullptr, id);
    EndMenu();
}

TEST_F(MeDialogTest, ALeaveDuringItsDeviceMenuWaitsForTheMenu) {
    open("member", "member");
    app::openProfileEditor(*room, 0);
    const std::shared_ptr<app::GeneralProfile> me = app::generalProfiles()[room.get()];
    ASSERT_TRUE(me);
    // The menu and the button belong to the dialog's form, so the shared reference above must be
    // held for as long as these pointers are used.
    vcl::PopupMenu* menu = me->form().findMenu("inDevices");
    auto* button = me->form().findChildAs<vcl::GlossyBtn>("btnInDev");
    ASSERT_TRUE(menu && button);
    bool ran = false;
    bool deferred = false;
    bool openUnderMenu = false;
    menu->onPopup = [&] {
        ran = true;
        room->leaveRoom();
        deferred = room->leaveDeferred();
        openUnderMenu = !me->closed();
    };
    // With no window and id 0 the system chooses the id. The menu's modal loop dispatches timer
    // messages, so the callback can run although click below has not returned.
    SetTimer(nullptr, 0, 300, endMenu);
    button->click();
    // The hook refers to local variables of this test and is removed before they go out of scope.
    menu->onPopup = nullptr;
    ASSERT_TRUE(ran) << "the menu did not open";
    EXPECT_TRUE(deferred);
    EXPECT_TRUE(openUnderMenu);
    EXPECT_TRUE(me->closed()) << "the leave ran after the menu";
    EXPECT_TRUE(room->closed());
    runTasks();
}

}  // namespace
