// The moderator's dialogs over the offline room window, driven from inside
// their modal loops: ban, mute, broadcast, warning and user information.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "admin/admin_windows.h"
#include "core/endpoints.h"
#include "core/json.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/combo.h"
#include "forms/controls/edit.h"
#include "forms/controls/image_ctl.h"
#include "forms/draw/image.h"
#include "room/room_window.h"
#include "tests/win/modal_driver.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::AlertStep;
using wintest::ModalDriver;
using wintest::answerPrompt;

// Each test builds a room window with no service behind it, puts a driver in place, and then calls
// the function that opens the dialog. That call does not return until the dialog closes, so the
// driver has to exist first; its timer runs the step inside the dialog's loop. The step checks and
// sets controls and ends the dialog. What the room wanted to send is then read from the fixture's
// `sent` list and compared as exact text, and where a reply matters the test calls the stored
// handler itself.
constexpr char kCommandHead[] =
    R"({"sessionId":"own-session","userId":"u-layla","action":"originalCommand","sourceMenu":"PPMenu",)";

// The assertion leaves this helper alone, not the step that called it. When the missing control is
// the one that closes the dialog, the dialog stays open until the driver's watchdog ends it.
void click(vcl::Form& form, const char* name) {
    vcl::Ctl* control = form.findChild(name);
    ASSERT_NE(control, nullptr) << name;
    control->click();
}

// The index counts from 0 and the command's option id from 1, so index 5 is sent as 6. The checks
// before the change pin the starting choice and the eight entries, which makes 0 to 7 the valid
// range.
void choose(vcl::Form& form, int index) {
    auto* time = form.findChildAs<vcl::Combo>("cmbTime");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->itemIndex(), 0);
    EXPECT_EQ(time->itemCount(), 8);
    time->setItemIndex(index);
}

// Clicks instead of writing `checked`, so that whatever the dialog hangs on a click runs too, and
// clicks only on a difference, because a click on a box already in the wanted state would turn it
// over.
void setBox(vcl::Form& form, const char* name, bool checked) {
    auto* box = form.findChildAs<vcl::CheckBox>(name);
    ASSERT_NE(box, nullptr) << name;
    if (box->checked != checked) box->click();
}

// A missing control also gives false. A check for false therefore needs a check for true on the
// same name in the same test, as the mute and broadcast tests have.
bool enabled(vcl::Form& form, const char* name) {
    vcl::Ctl* control = form.findChild(name);
    return control && control->enabled;
}

class ModerationDialogsTest : public wintest::RoomFixture {
protected:
    // Call this before using `room`. The session id must stay the one written in kCommandHead, or
    // sentCommand() fails; the role decides what the ban dialog offers.
    void open(const std::string& role) {
        app::Session session;
        session.sessionId = "own-session";
        session.username = "Sami";
        session.role = role;
        session.roomKey = "us1002";
        buildRoom(session);
    }
    // The id is the one in kCommandHead, and avatar 5 is what the ban test looks for as picture
    // U5.
    static app::UserRecord layla() {
        app::UserRecord u = user("u-layla", L"Layla", 1);
        u.avatar = 5;
        return u;
    }
    // The one command sent: its code and option part after the fixed head.
    std::string sentCommand() {
        // A fatal assertion cannot be used in a function that returns a value, so the count is
        // checked twice: once to record the failure, once to keep sent[0] from being read in an
        // empty list.
        EXPECT_EQ(sent.size(), 1u);
        if (sent.size() != 1) return std::string();
        EXPECT_EQ(sent[0].path, app::kRoomUserActionPath);
        // Searching backwards from position 0 can match at the very start only, so a result of 0
        // means the body begins with the head.
        EXPECT_EQ(sent[0].body.rfind(kCommandHead, 0), 0u) << sent[0].body;
        return sent[0].body.substr(std::string(kCommandHead).size());
    }
};

TEST_F(ModerationDialogsTest, BanSendsTheSixthDurationAndShowsTheUser) {
    open("master");
    {
        ModalDriver driver("TFRMBANUSER", [](vcl::Form& dialog) {
            auto* name = dialog.findChild("lblUN");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->caption, L"Layla");
            auto* avatar = dialog.findChildAs<vcl::Image>("Avatar");
            ASSERT_NE(avatar, nullptr);
            EXPECT_EQ(avatar->picture, vcl::getPackImage("U5"));
            // The server ban is hidden from a master; the next test finds the same box visible for
            // root.
            EXPECT_FALSE(dialog.findChild("chkSvrBan")->visible);
            choose(dialog, 5);
            click(dialog, "btnBan");
        });
        app::showBanUser(*room, layla());
    }
    EXPECT_EQ(sentCommand(), R"("commandPrefix":"BANID","commandOptionId":6})");
}

TEST_F(ModerationDialogsTest, RootServerBanSendsRbnidWithoutValue) {
    open("root");
    {
        ModalDriver driver("TFRMBANUSER", [](vcl::Form& dialog) {
            EXPECT_TRUE(dialog.findChild("chkSvrBan")->visible);
            // A duration is picked on purpose: the expected command has no commandOptionId, which
            // shows that the server ban drops the choice.
            choose(dialog, 5);
            setBox(dialog, "chkSvrBan", true);
            click(dialog, "btnBan");
        });
        app::showBanUser(*room, layla());
    }
    EXPECT_EQ(sentCommand(), R"("commandPrefix":"RBNID"})");
}

TEST_F(ModerationDialogsTest, BanTypeTogglesFollowTheirLabelsAndCancelSendsNothing) {
    open("master");
    {
        ModalDriver driver("TFRMBANUSER", [](vcl::Form& dialog) {
            const auto picture = [&dialog](const char* name) {
                auto* image = dialog.findChildAs<vcl::Image>(name);
                return image ? image->picture : nullptr;
            };
            // The checks below tell the two states apart by picture, so they would prove nothing
            // if I1 and I2 were the same or both missing.
            ASSERT_NE(picture("I1"), picture("I2"));
            EXPECT_EQ(picture("chkGuest"), picture("I2"));
            EXPECT_EQ(picture("chkMember"), picture("I1"));
            // One click on the label changes both toggles: chkGuest goes from I2 to I1 and
            // chkMember from I1 to I2.
            click(dialog, "Label4");
            EXPECT_EQ(picture("chkGuest"), picture("I1"));
            EXPECT_EQ(picture("chkMember"), picture("I2"));
            click(dialog, "chkGuest");
            EXPECT_EQ(picture("chkGuest"), picture("I2"));
            click(dialog, "btnCancel");
        });
        app::showBanUser(*room, layla());
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(ModerationDialogsTest, MuteCodesFollowTheBoxesAndNoBoxCannotConfirm) {
    open("master");
    // The code is SILENT and four places. The letters of the checked boxes, in the order T, P, V,
    // W, are packed to the left and dashes fill the rest: text and voice give TV--, not T-V-, and
    // webcam alone gives W---.
    struct Case {
        bool text, privateMessages, voice, webcam;
        int index;
        const char* tail;
    } cases[] = {
        {true, true, true, true, 3, R"("commandPrefix":"SILENTTPVW","commandOptionId":4})"},
        {false, false, false, true, 7, R"("commandPrefix":"SILENTW---","commandOptionId":8})"},
        {true, false, true, false, 0, R"("commandPrefix":"SILENTTV--","commandOptionId":1})"},
    };
    for (const Case& c : cases) {
        // The list outlives the loop's rounds, and sentCommand() accepts exactly one request.
        sent.clear();
        {
            ModalDriver driver("TFRMMUTEUSER", [&c](vcl::Form& dialog) {
                for (const char* box : {"chkText", "chkPrivate", "chkVoice", "chkWebcam"})
                    EXPECT_TRUE(dialog.findChildAs<vcl::CheckBox>(box)->checked) << box;
                EXPECT_TRUE(enabled(dialog, "btnBan"));
                // Clearing the boxes first reaches the state with none checked, where the button
                // must be off, and gives the case's values a known start.
                for (const char* box : {"chkText", "chkPrivate", "chkVoice", "chkWebcam"}) setBox(dialog, box, false);
                EXPECT_FALSE(enabled(dialog, "btnBan"));
                setBox(dialog, "chkText", c.text);
                setBox(dialog, "chkPrivate", c.privateMessages);
                setBox(dialog, "chkVoice", c.voice);
                setBox(dialog, "chkWebcam", c.webcam);
                EXPECT_TRUE(enabled(dialog, "btnBan"));
                choose(dialog, c.index);
                click(dialog, "btnBan");
            });
            app::showMuteUser(*room, layla());
        }
        EXPECT_EQ(sentCommand(), c.tail);
    }
}

TEST_F(ModerationDialogsTest, BroadcastWaitsForTextAndSendsBothChoicesInOrder) {
    open("master");
    {
        ModalDriver driver("TFRMBROADCAST", [](vcl::Form& dialog) {
            auto* memo = dialog.findChildAs<vcl::Edit>("txtMessage");
            ASSERT_NE(memo, nullptr);
            EXPECT_FALSE(enabled(dialog, "btnOK"));
            // Spaces and line breaks do not count as text, so the button has to stay off.
            memo->setText(L"\r\n  \r\n");
            EXPECT_FALSE(enabled(dialog, "btnOK"));
            memo->setText(L" Hello\r\nall ");
            EXPECT_TRUE(enabled(dialog, "btnOK"));
            setBox(dialog, "CheckBox1", true);
            setBox(dialog, "CheckBox2", true);
            click(dialog, "btnOK");
        });
        app::showBroadcast(*room);
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, app::kRoomBroadcastPath);
    // The outer spaces are gone and the line break CR LF has become a single LF, which the raw
    // string shows in its JSON form, a backslash and an n.
    EXPECT_EQ(sent[0].body, R"({"sessionId":"own-session","text":"Hello\nall","popup":true,"onlyAdmins":true})");
}

TEST_F(ModerationDialogsTest, ABlankBroadcastIsNotSent) {
    open("master");
    {
        ModalDriver driver("TFRMBROADCAST", [](vcl::Form& dialog) {
            dialog.findChildAs<vcl::Edit>("txtMessage")->setText(L"\r\n \r\n\t");
            // Ends the dialog with the confirming result without the button, which is disabled for
            // such text. This reaches the check for blank text that lies behind the button.
            dialog.endModal(1);
        });
        app::showBroadcast(*room);
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(ModerationDialogsTest, WarningIsSentTrimmedAndNotedInThePublicChat) {
    open("master");
    {
        AlertStep answer([](vcl::Form& prompt) { answerPrompt(prompt, L"  Stop flooding  "); });
        app::sendWarning(*room, layla());
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, app::kRoomUserActionPath);
    EXPECT_EQ(sent[0].body, R"({"sessionId":"own-session","userId":"u-layla","action":"warn","text":"Stop flooding"})");
    // Counted after the request and before its reply, so the one added line must come from the
    // reply.
    const std::size_t before = room->publicLines().size();
    sent[0].handler(app::makeTestReply(200, R"({"ok":true})"));
    ASSERT_EQ(room->publicLines().size(), before + 1);
    EXPECT_EQ(room->publicLines().back().text, L"Warning sent to Layla");
    EXPECT_EQ(room->publicLines().back().kind, app::kChatWarning);
}

TEST_F(ModerationDialogsTest, ABlankWarningIsNotSent) {
    open("master");
    {
        // The prompt is confirmed, not cancelled, so it is the blank text that stops the request.
        AlertStep answer([](vcl::Form& prompt) { answerPrompt(prompt, L" \t "); });
        app::sendWarning(*room, layla());
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(ModerationDialogsTest, UserInfoReplyShowsItsLinesOrAnError) {
    open("root");
    app::requestUserInfo(*room, layla());
    EXPECT_EQ(sentCommand(), R"("commandPrefix":"GUIF"})");
    sent[0].handler(app::makeTestReply(
        200, R"({"ok":true,"userInfo":{"username":"Layla","networkId":"0A1B2C3D","durationSeconds":-5,"id":"AB12"}})"));
    std::wstring shown;
    std::wstring heading;
    {
        AlertStep read([&shown, &heading](vcl::Form& box) {
            shown = box.findChildAs<vcl::Edit>("mmoMsg")->getText();
            heading = box.findChild("btnTitle")->caption;
            EXPECT_TRUE(box.findChild("I2")->visible);
            EXPECT_FALSE(box.findChild("I1")->visible);
            box.endModal(1);
        });
        // The handler leaves the box as a queued task. Running it here opens the box while the
        // AlertStep is alive to read and close it.
        runTasks();
    }
    EXPECT_EQ(heading, L"User Information");
    EXPECT_NE(shown.find(L"Name : Layla\r\nNetwork ID : 0A1B2C3D\r\n"), std::wstring::npos) << shown;
    EXPECT_NE(shown.find(L"ID : AB12"), std::wstring::npos) << shown;

    sent.clear();
    const std::size_t before = room->publicLines().size();
    app::requestUserInfo(*room, layla());
    // This reply succeeds but has no userInfo: no box is queued, and one line in the public chat
    // takes its place.
    sent.at(0).handler(app::makeTestReply(200, R"({"ok":true})"));
    EXPECT_TRUE(tasks.empty());
    EXPECT_EQ(room->publicLines().size(), before + 1);
}

}  // namespace
