// The room window built from the program's pack without a service: its
// strips, countdowns, quick bar, dialogs and leave, driven through an
// injected clock and recorded requests.
#include "room/room_window.h"
#include "room/camera_windows.h"
#include "room/open_room_records.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/direct_entry.h"
#include "core/settings.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "forms/controls/tab_set.h"
#include "forms/controls/vlist.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "profile/profile_windows.h"
#include "room/chat_view.h"
#include "room/room_rules.h"
#include "room/talk.h"
#include "tests/win/form_test_util.h"
#include "tests/win/program_pack.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

// Well above zero, so that a test can place an event in the past, such as tick - 10000, without
// running below zero.
constexpr std::uint64_t kStart = 1000000;

class RoomWindowTest : public wintest::RoomFixture {
protected:
    void SetUp() override {
        app::Session session;
        session.sessionId = "own-session";
        session.username = "Guest1";
        session.role = "guest";
        // The clock is set before the room is built, so a time read during the build already comes
        // from the injected tick. The session id chosen above returns in the request bodies that
        // the tests compare.
        tick = kStart;
        buildRoom(session);
    }
    // A null control yields a text that no test expects, so a missing control shows up as a failed
    // comparison and not as a crash.
    std::wstring caption(vcl::Ctl* control) const { return control ? control->caption : L"<none>"; }
};

TEST_F(RoomWindowTest, AFloodPauseCountsDownInTheTickAndHidesOnItsEnd) {
    // The second start lies 3 s before the 32-bit tick wraps.
    for (std::uint64_t start : {kStart, std::uint64_t{0x1FFFFF448}}) {
        tick = start;
        room->chatSender().state().floodUntil = app::floodDeadline(static_cast<std::uint32_t>(tick));
        room->controls().pnlNoFlood->setVisible(true);
        room->controls().pnlTPC->setVisible(true);
        // The seconds left are rounded up: 1200 ms in, 3800 ms remain and show as 4, and at 4900
        // ms the last 100 ms still show as 1. The strip therefore never reads 0 while the pause
        // lasts.
        const struct {
            std::uint64_t after;
            const wchar_t* shown;
        } steps[] = {{0, L"5"},    {300, L"5"},  {1200, L"4"}, {2100, L"3"},
                     {3000, L"2"}, {4200, L"1"}, {4900, L"1"}};
        for (const auto& step : steps) {
            tick = start + step.after;
            room->tick();
            EXPECT_EQ(room->controls().pnlTPC->caption, step.shown) << start << " + " << step.after;
            EXPECT_TRUE(room->controls().pnlNoFlood->visible);
        }
        // The pause is over at exactly 5000 ms, not one tick later. The deadline returns to 0, the
        // value for no pause, and the same tick hides both controls.
        tick = start + 5000;
        room->tick();
        EXPECT_EQ(room->chatSender().state().floodUntil, 0u);
        EXPECT_FALSE(room->controls().pnlNoFlood->visible);
        EXPECT_FALSE(room->controls().pnlTPC->visible);
    }
}

TEST_F(RoomWindowTest, TheTalkStripShowsTheFloorTimeAndNeverANegativeOne) {
    app::OpenRoomRecords(*room).voiceHolderId() = "speaker";
    app::OpenRoomRecords(*room).voiceHolderName() = L"Sami";
    // The remaining time is valid as of voiceStateTick. With 75 s reported 10 s ago, 65 s are left
    // and both controls show 01:05.
    app::OpenRoomRecords(*room).voiceRemainingSeconds() = 75;
    app::OpenRoomRecords(*room).voiceStateTick() = static_cast<std::uint32_t>(tick - 10000);
    room->tick();
    EXPECT_TRUE(room->controls().PnlReconnect->visible);
    EXPECT_TRUE(room->controls().btnTalking->visible);
    EXPECT_EQ(caption(room->controls().btnTalking), L"01:05");
    EXPECT_EQ(caption(room->controls().lblTTimeF), L"01:05");
    EXPECT_EQ(caption(room->controls().btnUserName), L"Talking User : Sami");
    // Now 90 s have passed since the report of 75 s, so the difference is 15 s below zero and has
    // to be held at 00:00.
    tick += 80000;
    room->tick();
    EXPECT_EQ(caption(room->controls().btnTalking), L"00:00");
    // Unlimited time overrides the run-out count on the button only; the small label stays at
    // 00:00.
    app::OpenRoomRecords(*room).voiceUnlimited() = true;
    room->updateTalkTimer();
    EXPECT_EQ(caption(room->controls().btnTalking), L"Unlimited");
    EXPECT_EQ(caption(room->controls().lblTTimeF), L"00:00");
    // The holder's id alone decides whether the strip is shown. Clearing it hides both controls
    // although the name and the unlimited flag are still set.
    app::OpenRoomRecords(*room).voiceHolderId().clear();
    room->updateTalkTimer();
    EXPECT_FALSE(room->controls().PnlReconnect->visible);
    EXPECT_FALSE(room->controls().btnTalking->visible);
}

TEST_F(RoomWindowTest, TheRightsStripTakes38PixelsOfTheListAndGivesThemBack) {
    const int height = room->controls().userList->height;
    app::OpenRoomRecords(*room).session().permissions.sendVoice = false;
    app::OpenRoomRecords(*room).ownMute().muted = true;
    // The mute ends 65000 ms from now, which the label shows as 01:05.
    app::OpenRoomRecords(*room).ownMute().endTick = tick + 65000;
    room->updateLegendIcons();
    EXPECT_TRUE(room->controls().pnlMute->visible);
    EXPECT_TRUE(room->findChild("imgxMic")->visible);
    EXPECT_FALSE(room->findChild("ImgxTxt")->visible);
    EXPECT_TRUE(room->controls().lblMuteTF->visible);
    EXPECT_EQ(caption(room->controls().lblMuteTF), L"01:05");
    EXPECT_EQ(room->controls().userList->height, height - 38);
    // A second update with nothing changed must leave the height alone. The 38 pixels are taken
    // when the strip appears, and taking them on each update would shrink the list step by step.
    room->updateLegendIcons();
    EXPECT_EQ(room->controls().userList->height, height - 38);
    // Once the right is back, the update hides the strip, returns the pixels and also clears the
    // mute record, including its end tick, so that an old countdown cannot reappear.
    app::OpenRoomRecords(*room).session().permissions.sendVoice = true;
    room->updateLegendIcons();
    EXPECT_FALSE(room->controls().pnlMute->visible);
    EXPECT_EQ(room->controls().userList->height, height);
    EXPECT_FALSE(room->ownMute().muted);
    EXPECT_EQ(room->ownMute().endTick, 0u);
}

TEST_F(RoomWindowTest, APrivateMuteShowsOnlyWithoutThePrivateRight) {
    // A mute that covers only private messages does not bring up the strip while the session still
    // has the private right; the record alone is not enough.
    app::OpenRoomRecords(*room).ownMute().flags = app::kMutePrivate;
    app::OpenRoomRecords(*room).ownMute().muted = true;
    room->updateLegendIcons();
    EXPECT_FALSE(room->controls().pnlMute->visible);
    // The whole record is replaced, this time by a mute without an end. The label then shows a
    // word instead of a time, compared through translateText because the caption follows the
    // loaded language.
    app::OpenRoomRecords(*room).ownMute() = {0, app::kMutePrivate, true, true};
    app::OpenRoomRecords(*room).session().permissions.sendPrivate = false;
    room->updateLegendIcons();
    EXPECT_TRUE(room->findChild("ImgxPVT")->visible);
    EXPECT_EQ(caption(room->controls().lblMuteTF), app::translateText(L"Forever"));
}

TEST_F(RoomWindowTest, AComposerWithoutTheRightIsGreyAndReadOnly) {
    struct Case {
        bool text, publicChat;
        COLORREF colour;
    } cases[] = {{true, true, 0xFFFFFF}, {false, true, 0xC0C0C0}, {true, false, 0xC0C0C0}};
    // Writing needs both rights, the one for text and the one for the public chat, so losing
    // either gives the same result. Colour, read-only state and the send button must change
    // together, which is why the expected colour also decides the other two.
    for (const Case& c : cases) {
        app::OpenRoomRecords(*room).session().permissions.sendText = c.text;
        app::OpenRoomRecords(*room).session().permissions.sendPublic = c.publicChat;
        room->updateComposer();
        EXPECT_EQ(room->controls().txtMessage->color, c.colour);
        EXPECT_EQ(room->controls().txtMessage->readOnly, c.colour != 0xFFFFFF);
        EXPECT_EQ(room->controls().btnSend->enabled, c.colour == 0xFFFFFF);
    }
}

TEST_F(RoomWindowTest, TheJoinButtonBlinksOnlyForAGateKeeperWithWaitingRequests) {
    vcl::GlossyBtn* join = room->controls().btnQ[5];
    ASSERT_NE(join, nullptr);
    app::OpenRoomRecords(*room).session().role = "master";
    app::OpenRoomRecords(*room).roomLockMode() = "gate";
    app::OpenRoomRecords(*room).pendingGateCount() = 2;
    // The blink needs three things at once: a role that may admit, the gate lock mode and at least
    // one waiting request. The steps below take these conditions apart.
    room->updateQuickBar();
    EXPECT_TRUE(join->visible);
    EXPECT_TRUE(join->enabled);
    EXPECT_TRUE(room->joinBlinkOn());
    // Starts at 1 so that the 0 expected after each call is known to come from onTimer. The timer
    // is called directly, so no real time passes.
    LRESULT result = 1;
    for (int expected : {27, 17, 27}) {
        EXPECT_TRUE(room->onTimer(WM_TIMER, app::kJoinBlinkTimer, 0, result));
        EXPECT_EQ(join->imageIdx, expected);
        EXPECT_EQ(result, 0);
    }
    // From an image that belongs to neither phase, the next tick goes to 17, and the blink carries
    // on from there.
    join->setImageIndex(3);
    room->onTimer(WM_TIMER, app::kJoinBlinkTimer, 0, result);
    EXPECT_EQ(join->imageIdx, 17);
    // One more tick brings the lit image 27 back, so that the stop below has something to undo.
    // Opening the request list ends the blink and must leave the button on its resting image 17,
    // not on whichever phase it was in.
    room->onTimer(WM_TIMER, app::kJoinBlinkTimer, 0, result);
    app::OpenRoomRecords(*room).joinRequestsOpen() = true;
    room->updateQuickBar();
    EXPECT_FALSE(room->joinBlinkOn());
    EXPECT_EQ(join->imageIdx, 17);
    app::OpenRoomRecords(*room).roomLockMode() = "open";
    room->updateQuickBar();
    EXPECT_FALSE(join->enabled);
    // A message other than WM_TIMER is refused, which leaves it to the rest of the window's
    // handling.
    EXPECT_FALSE(room->onTimer(WM_PAINT, 0, 0, result));
}

TEST_F(RoomWindowTest, TheQuickBarFollowsTheRankAndTheRights) {
    // The two columns are independent. The quick bar follows the rank, so a member with the manage
    // right does not get it; the settings button follows the right, except that a master has it
    // without the right.
    struct Case {
        const char* role;
        bool manageRoom;
        bool quickBar, settings;
    } cases[] = {{"guest", false, false, false},
                 {"member", true, false, true},
                 {"admin", false, true, false},
                 {"master", false, true, true}};
    for (const Case& c : cases) {
        app::OpenRoomRecords(*room).session().role = c.role;
        app::OpenRoomRecords(*room).session().permissions.manageRoom = c.manageRoom;
        room->updateQuickBar();
        EXPECT_EQ(room->controls().btnQ[0]->visible, c.quickBar) << c.role;
        EXPECT_EQ(room->controls().btnSettings->visible, c.settings) << c.role;
    }
    // The loop ends as master, so the bar itself is shown, and this button is off only because no
    // user is selected.
    EXPECT_FALSE(room->controls().btnQ[2]->enabled);
    app::UserRecord user;
    user.id = "u1";
    user.displayName = L"Sara";
    app::OpenRoomRecords(*room).users() = {user};
    room->setSelectedUserId("u1");
    room->updateQuickBar();
    EXPECT_TRUE(room->controls().btnQ[2]->enabled);
    app::OpenRoomRecords(*room).users().clear();
    // Refreshing the list drops a selection whose user is gone and updates the quick bar by
    // itself; no updateQuickBar call is needed before the last check.
    room->refreshUserList();
    EXPECT_TRUE(room->selectedUserId().empty());
    EXPECT_FALSE(room->controls().btnQ[2]->enabled);
}

TEST_F(RoomWindowTest, TheTitleNamesTheRoomAndCountsTheUsers) {
    // Until the room's own name arrives, the display name from the session fills in, both on the
    // button and in the window caption.
    app::OpenRoomRecords(*room).session().roomDisplayName = L"us1002";
    app::OpenRoomRecords(*room).users().resize(3);
    room->updateTitle();
    EXPECT_EQ(caption(room->controls().btnRoomName), L"us1002");
    EXPECT_EQ(caption(room->controls().btnCount), L"3");
    EXPECT_EQ(room->caption, L"Zuna - us1002");
    app::OpenRoomRecords(*room).roomName() = L"Coffee Corner";
    app::OpenRoomRecords(*room).roomTitle() = L"Coffee and conversation";
    // With both set, the name goes to the button, while the window caption prefers the title.
    room->updateTitle();
    EXPECT_EQ(caption(room->controls().btnRoomName), L"Coffee Corner");
    EXPECT_EQ(caption(room->controls().lblTitle), L"Coffee and conversation");
    EXPECT_EQ(room->caption, L"Zuna - Coffee and conversation");
}

TEST_F(RoomWindowTest, TheBuildGivesTheDesignedPanesAndTheAllTab) {
    EXPECT_EQ(room->controls().pnlUsers->width, 414);
    EXPECT_EQ(room->controls().userList->name, "UL");
    // The list fills the pane from its own left edge and keeps 2 pixels free on the right. The
    // form's placeholder SBZ has given its place to the list and stays hidden.
    EXPECT_EQ(room->controls().userList->width,
              room->controls().pnlUsers->width - room->controls().userList->left - 2);
    EXPECT_FALSE(room->findChild("SBZ")->visible);
    ASSERT_EQ(room->controls().PTab->tabs.size(), 1u);
    EXPECT_EQ(room->controls().PTab->tabs[0].caption, L"All");
    EXPECT_EQ(room->controls().PTab->tabs[0].imageIndex, 66);
    EXPECT_EQ(room->controls().txtMessage->maxLength, 300);
    // This button is placed relative to the camera button, 40 pixels to its left. Its alpha of 80
    // shows it faded for an ordinary identity; the premium kind raises it to 255, fully opaque, on
    // the next update.
    ASSERT_NE(room->controls().pictureButton, nullptr);
    EXPECT_EQ(room->controls().pictureButton->left, room->controls().btnCam->left - 40);
    EXPECT_EQ(room->controls().pictureButton->alpha, 80);
    app::OpenRoomRecords(*room).session().identityKind = "premium";
    room->updatePictureButton();
    EXPECT_EQ(room->controls().pictureButton->alpha, 255);
}

// Holds Ctrl (and Shift) down in the thread's keyboard state while it lives.
class HeldKeys {
public:
    explicit HeldKeys(bool shift) {
        // The state is read twice: one copy is kept for the destructor, the other is edited, so
        // that keys other than Ctrl and Shift stay as they were.
        GetKeyboardState(saved_);
        BYTE keys[256];
        GetKeyboardState(keys);
        // The high bit of a key's byte means that it is down. Shift is written in both cases,
        // because a stale Shift would turn the forward cycle into a backward one. SetKeyboardState
        // changes the calling thread's table only.
        keys[VK_CONTROL] = 0x80;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    ~HeldKeys() { SetKeyboardState(saved_); }

private:
    BYTE saved_[256] = {};
};

TEST_F(RoomWindowTest, CtrlTabCyclesThroughAllTabs) {
    for (const auto& [id, name] : {std::pair{"u-1", L"Sara"}, std::pair{"u-2", L"Omar"}}) {
        app::UserRecord peer;
        peer.id = id;
        peer.displayName = name;
        // Opening the two conversations leaves the All tab selected, which is why the first step
        // below arrives at index 1.
        room->openConversation(peer, true);
    }
    std::vector<int> visited;
    {
        // The inner block limits how long the keys are held, so the first state is restored before
        // the Shift case saves its own.
        HeldKeys ctrl(false);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(room->onKeyDown(VK_TAB));
            visited.push_back(room->controls().PTab->tabIndex);
        }
    }
    {
        HeldKeys ctrlShift(true);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(room->onKeyDown(VK_TAB));
            visited.push_back(room->controls().PTab->tabIndex);
        }
    }
    // Three steps forward from tab 0 give 1, 2 and the wrap to 0; two steps back from there wrap
    // to 2 and then reach 1.
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 0, 2, 1}));
}

TEST_F(RoomWindowTest, UnreadTabsFlashUntilNoneIsLeft) {
    room->controls().PTab->addTab(L"Sara", 3);
    // The flag is set by hand on the added tab. Tab 0 is the All tab from the build, so index 1 is
    // the new one.
    room->controls().PTab->tabs[1].modified = true;
    LRESULT result = 1;
    std::vector<bool> phases;
    for (int i = 0; i < 3; ++i) {
        room->onTimer(WM_TIMER, app::kTabFlashTimer, 0, result);
        phases.push_back(room->controls().PTab->flashPhase);
    }
    // With no modified tab left, the tick has to leave the phase off, since a tab must not stay in
    // its lit look.
    room->controls().PTab->tabs[1].modified = false;
    room->onTimer(WM_TIMER, app::kTabFlashTimer, 0, result);
    phases.push_back(room->controls().PTab->flashPhase);
    EXPECT_EQ(phases, (std::vector<bool>{true, false, true, false}));
}

TEST_F(RoomWindowTest, ErrorsGoToTheShownConversationWithTheErrorSound) {
    // The alerts are switched on first because the test also counts the sound that goes with the
    // error.
    app::g_settings.soundAlerts = true;
    app::UserRecord peer;
    peer.id = "peer";
    peer.displayName = L"Sara";
    app::Conversation* conversation = room->openConversation(peer, true);
    // The active conversation decides where the error goes: it gets one alert line, and the public
    // lines stay empty so that the error is not shown twice.
    app::OpenRoomRecords(*room).activeConversation() = conversation;
    room->reportError("network-error");
    ASSERT_EQ(conversation->lines.size(), 1u);
    EXPECT_EQ(conversation->lines[0].noticeKind, app::kNoticeAlert);
    EXPECT_TRUE(room->publicLines().empty());
    EXPECT_EQ(sounds, std::vector<std::string>{"ERROR"});
    app::OpenRoomRecords(*room).activeConversation() = nullptr;
}

TEST_F(RoomWindowTest, SoundsWithoutADeviceFailQuietly) {
    // Only the unknown name has a fixed answer. Whether the other two sounds can play depends on
    // the machine, so their results are left unchecked and the test asks only that the calls
    // return.
    EXPECT_FALSE(app::playPackSound("NO_SUCH_SOUND"));
    app::playPackSound("ERROR");
    app::playPackSound("IM");
    SUCCEED();
}

TEST_F(RoomWindowTest, StatusAndMuteBodiesAreExact) {
    // Before a Talk object exists the toggle has nothing to act on and sends no request. The same
    // call after its creation does send.
    room->togglePlaybackMute();
    EXPECT_TRUE(sent.empty());
    app::OpenRoomRecords(*room).talk() = std::make_unique<app::Talk>(*room);
    room->sendStatus(3);
    room->togglePlaybackMute();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].path, "/api/v1/room/status");
    // The bodies are compared as raw text, so the order of the keys and the absence of spaces are
    // part of what is checked.
    EXPECT_EQ(sent[0].body, R"({"sessionId":"own-session","status":3})");
    EXPECT_EQ(sent[1].body, R"({"sessionId":"own-session","playbackMuted":true})");
    EXPECT_TRUE(room->controls().btnMute->down);
    room->togglePlaybackMute();
    EXPECT_EQ(sent.back().body, R"({"sessionId":"own-session","playbackMuted":false})");
    EXPECT_FALSE(room->controls().btnMute->down);
}

TEST_F(RoomWindowTest, TalkBeforeTheVoiceConnectionAndTheCameraWithoutPermissionReportWhyNothingOpens) {
    // The marker text shows that the button's caption is really rewritten. The mute toggle on the
    // Talk object refreshes it to the idle text without any press.
    room->controls().btnTalk->setCaption(L"stale");
    app::OpenRoomRecords(*room).talk() = std::make_unique<app::Talk>(*room);
    room->talk()->togglePlaybackMute();
    EXPECT_EQ(caption(room->controls().btnTalk), L"Talk");
    room->controls().btnTalk->onClick(room->controls().btnTalk);
    room->controls().btnCam->onClick(room->controls().btnCam);
    EXPECT_NE(room->cameras().myCamWindow, nullptr) << "the camera button opens the own-camera window";
    // The first window must be closed, otherwise the null check after the second press would find
    // the old one.
    app::closeCameraWindows(room->cameras());
    app::OpenRoomRecords(*room).session().permissions.sendCamera = false;
    room->controls().btnCam->onClick(room->controls().btnCam);
    EXPECT_EQ(room->cameras().myCamWindow, nullptr);
    std::string asked;
    // Replaces the room's get request with one that only notes the path. The handler is never
    // called, so the settings button is tested up to its question and no dialog follows.
    app::OpenRoomRecords(*room).services().get = [&asked](const std::string& path, net::ReplyHandler,
                                                          net::AliveToken) { asked = path; };
    room->controls().btnSettings->onClick(room->controls().btnSettings);
    std::vector<std::wstring> texts;
    for (const app::ChatMsg& line : room->publicLines()) texts.push_back(line.text);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().path, "/api/v1/room/voice/token") << "a talk press fetches at once";
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"The voice connection is not ready yet. Try again in a moment.",
                                                L"You are not allowed to use the webcam in this room."}));
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the query open.
    EXPECT_EQ(asked.rfind("/api/v1/room/manage?sessionId=", 0), 0u) << "the settings button asks for the manage reply";
}

// A press while the voice token or the connection is still on its way says
// so, asks for nothing more and leaves the button as it was.
TEST_F(RoomWindowTest, ATalkPressWhileTheTokenOrTheConnectionIsPendingWaits) {
    constexpr char kToken[] = "/api/v1/room/voice/token";
    const std::wstring notReady = L"The voice connection is not ready yet. Try again in a moment.";
    app::OpenRoomRecords(*room).talk() = std::make_unique<app::Talk>(*room);
    // Starting asks for the token at once. Its reply is held back by the fixture, so the first
    // press meets the FetchingToken state.
    room->talk()->start();
    ASSERT_EQ(requestsTo(kToken), 1u);
    room->controls().btnTalk->onClick(room->controls().btnTalk);
    EXPECT_EQ(room->talk()->connState(), app::VoiceConnState::FetchingToken);
    // Answers the recorded request by hand. A good reply moves the state on to Connecting, where
    // the second press has to wait just the same.
    for (wintest::SentRequest& s : sent) {
        if (s.path == kToken) s.handler(app::makeTestReply(200, R"({"ok":true,"url":"ws://127.0.0.1:9","token":"t"})"));
    }
    ASSERT_EQ(room->talk()->connState(), app::VoiceConnState::Connecting);
    room->controls().btnTalk->onClick(room->controls().btnTalk);
    EXPECT_EQ(requestsTo(kToken), 1u) << "the token or connection on its way is not asked again";
    EXPECT_EQ(requestsTo("/api/v1/room/voice/request"), 0u);
    // Each press gets its own notice, one for either state, while the request counts above show
    // that neither press asked the service for anything.
    EXPECT_EQ(publicTexts(), (std::vector<std::wstring>{notReady, notReady}));
    EXPECT_FALSE(room->talk()->isTalking());
    EXPECT_EQ(caption(room->controls().btnTalk), L"Talk");
    EXPECT_FALSE(room->controls().btnTalk->down);
}

TEST_F(RoomWindowTest, SavedTextsFillTheirItems) {
    // One text for each rule: 41 characters are one too many, an empty text hides its item, and a
    // line break becomes two spaces because \r and \n are replaced one by one. ST4 has no text at
    // all and is hidden like the empty one.
    app::g_settings.stJson = {std::wstring(41, L'x'), L"", L"two\r\nlines"};
    room->fillSavedTexts();
    vcl::MenuItem* first = room->controls().STextPP->findItem("ST1");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->visible);
    EXPECT_EQ(first->caption, std::wstring(40, L'x') + L"...");
    EXPECT_FALSE(room->controls().STextPP->findItem("ST2")->visible);
    EXPECT_EQ(room->controls().STextPP->findItem("ST3")->caption, L"two  lines");
    EXPECT_FALSE(room->controls().STextPP->findItem("ST4")->visible);
}

TEST_F(RoomWindowTest, TheLeaveRunsOnceTellsTheServiceAndHandsBack) {
    int closedCalls = 0;
    room->setClosedTask([&] { ++closedCalls; });
    // The poll timer is armed so that the leave happens as in a running room.
    room->setTimer(app::kStatePollTimer, app::kStatePollMs);
    room->leaveRoom();
    // The second call must do nothing: a single request is recorded and the closed task runs once.
    room->leaveRoom();
    EXPECT_TRUE(room->closed());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/api/v1/room/leave");
    EXPECT_EQ(sent[0].body, R"({"sessionId":"own-session"})");
    EXPECT_FALSE(IsWindowVisible(room->hwnd));
    // The hand-back is queued, so the fixture's tasks must be run before the count can be read.
    runTasks();
    EXPECT_EQ(closedCalls, 1);
    // A closed room opens no more dialogs. The question answers false, the prompt leaves its value
    // untouched, and the modal depth stays at 0, so late callers return at once instead of waiting
    // on a hidden window.
    EXPECT_FALSE(room->askConfirm(L"Still there?"));
    std::wstring value = L"kept";
    EXPECT_FALSE(room->promptText(L"Title", L"Prompt", value, false, 10));
    EXPECT_EQ(value, L"kept");
    room->showMessageBox(L"nothing", L"");
    EXPECT_EQ(room->modalDepth(), 0);
}

TEST_F(RoomWindowTest, AnEndedSessionLeavesWithoutARequest) {
    // When the session has already ended there is nothing to tell the service, but the window
    // still has to close.
    app::OpenRoomRecords(*room).ended() = true;
    room->leaveRoom();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(room->closed());
}

// A leave asked for while a question is open ends the question, runs once
// when it has returned, and the question answers false.
TEST_F(RoomWindowTest, ALeaveDuringADialogWaitsForIt) {
    room->show(SW_SHOWNOACTIVATE);
    int closedCalls = 0;
    room->setClosedTask([&] { ++closedCalls; });
    // A timer procedure is a plain function pointer, so the lambda cannot capture the room and
    // reaches it through this static.
    static app::RoomWindow* target = nullptr;
    target = room.get();
    // askConfirm does not return while the question is open, so the leave has to come from inside
    // its message loop. The timer has no window and is delivered by that loop after 200 ms; it
    // removes itself first so that it fires once.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        target->leaveRoom();
    });
    // Bounds the wait: if the leave failed to end the question, the test would otherwise hang in
    // askConfirm.
    formtest::Watchdog dog(10000);
    const bool answer = room->askConfirm(L"Leave later?");
    // Needed only if the question returned before the timer fired. Without it the timer could go
    // off later and use a room that no longer exists.
    KillTimer(nullptr, timer);
    EXPECT_FALSE(dog.fired());
    EXPECT_FALSE(answer);
    EXPECT_TRUE(room->closed());
    // The postponed leave has been carried out and is not still waiting, and the single request
    // below shows that it was not sent twice.
    EXPECT_FALSE(room->leaveDeferred());
    EXPECT_EQ(room->modalDepth(), 0);
    EXPECT_EQ(sent.size(), 1u);
    runTasks();
    EXPECT_EQ(closedCalls, 1);
}

TEST_F(RoomWindowTest, TheComposerTakesTheMessageFont) {
    app::g_settings.chatFontSize = 10;
    app::g_settings.msgBold = true;
    app::g_settings.msgItalic = false;
    app::g_settings.msgColor = 0x0000FF;
    room->applyChatFont();
    // Points become pixels at 96 per inch: 10 * 96 / 72 is 13.3, kept as 13, and 30 points give
    // 40. The sign is negative because a Windows font height below zero means the character height
    // without the internal leading.
    EXPECT_EQ(room->controls().txtMessage->font.height, -13);
    EXPECT_TRUE(room->controls().txtMessage->font.bold);
    EXPECT_FALSE(room->controls().txtMessage->font.italic);
    EXPECT_EQ(room->controls().txtMessage->font.color, 0x0000FFu);
    app::g_settings.chatFontSize = 30;
    room->applyChatFont();
    EXPECT_EQ(room->controls().txtMessage->font.height, -40);
}

// A room form of the required controls only, with or without the title bar
// and the placeholder of the user list.
std::string smallRoomForm(bool titleBar, bool placeholder) {
    std::string text = "object frmMain: TfrmMain\nClientWidth = 900\nClientHeight = 600\n";
    // The title bar is one of the controls the room cannot be built without, so leaving it out
    // gives a form on which build fails.
    if (titleBar) text += "object pnlTT: TPanel\nHeight = 40\nAlign = alTop\nend\n";
    text +=
        "object btnRoomName: TaVqxaecWQd441\nend\n"
        "object pnlUsers: TPanel\nWidth = 300\nHeight = 560\nAlign = alLeft\n";
    // Written before the end that closes pnlUsers, so the placeholder is a child of the user pane
    // and its position counts from that pane's corner.
    if (placeholder) text += "object SBZ: TPanel\nLeft = 4\nTop = 60\nWidth = 200\nHeight = 300\nend\n";
    text +=
        "end\nobject pnlTextChat: TPanel\nAlign = alClient\n"
        "object PTab: TQafhA4Set\nWidth = 400\nHeight = 30\nend\n"
        "object txtMessage: TMemo\nTop = 500\nWidth = 400\nHeight = 40\nend\nend\nend\n";
    return text;
}

TEST(RoomWindowForm, WithoutItsPlaceholderTheUserListTakesTheDesignedPlace) {
    struct Case {
        bool placeholder;
        // Without the placeholder the list takes fixed values; with it, the placeholder's left,
        // top and height. Its width of 200 is not used: the list is fitted to the pane, giving 414
        // - 4 - 2 = 408.
        int left, top, height;
    } cases[] = {{false, 2, 54, 518}, {true, 4, 60, 300}};
    for (const Case& c : cases) {
        formtest::FormPack pack({{"TFRMMAIN", smallRoomForm(true, c.placeholder)}});
        app::RoomWindow room;
        ASSERT_TRUE(room.build()) << c.placeholder;
        EXPECT_EQ(room.controls().userList->left, c.left);
        EXPECT_EQ(room.controls().userList->top, c.top);
        EXPECT_EQ(room.controls().userList->height, c.height);
        // The form says 300, so the width of 414 comes from the build and not from the form.
        EXPECT_EQ(room.controls().pnlUsers->width, 414);
        EXPECT_EQ(room.controls().userList->width, 414 - c.left - 2);
        EXPECT_EQ(room.controls().chatView->name, "chatView");
    }
}

TEST(RoomWindowForm, WithoutARequiredControlNoRoomOpens) {
    formtest::FormPack pack({{"TFRMMAIN", smallRoomForm(false, true)}});
    app::RoomWindow room;
    EXPECT_FALSE(room.build());
    app::Session session;
    bool closed = false;
    // openRoom reports the failure through its null result alone. The closed task is not run, so a
    // caller must not wait for it to learn that no room opened.
    EXPECT_EQ(app::openRoom(session, [&] { closed = true; }), nullptr);
    EXPECT_FALSE(closed);
}

TEST(RoomDirectEntry, AFailedLoginClosesItsBoxAndEndsWith4) {
    ASSERT_TRUE(wintest::indexProgramPack());
    // Looks for the message box every 300 ms until it is there; #32770 is the system's class for
    // dialogs. The OK press is posted and not sent, so the timer procedure returns before the box
    // starts to close.
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (HWND box = FindWindowW(L"#32770", L"Zuna")) {
            KillTimer(nullptr, id);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    });
    app::DirectLoginCapture capture;
    capture.roomKey = "us1002";
    // An empty reply counts as a failed login. It leads to the box that the timer closes, and the
    // exit code is read once the message loop has ended.
    app::onDirectLoginReply(capture, net::Reply());
    formtest::Watchdog dog(10000);
    vcl::runMessageLoop();
    EXPECT_EQ(app::directEntryExitCode(), app::kExitDirectLoginFailed);
    KillTimer(nullptr, timer);
    EXPECT_FALSE(dog.fired());
}

}  // namespace
