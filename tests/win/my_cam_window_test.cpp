// The own-camera window of an offline room window, without a camera: how it
// queues and answers view requests in each permission mode, drops requests
// left unanswered for a minute, takes ZUNA_CAM_ACCEPT_ALL, lists watchers
// and closes when the camera permission goes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "room/camera_windows.h"
#include "room/my_cam_window.h"
#include "room/open_room_records.h"
#include "tests/win/room_fixture.h"

namespace {

// answers() picks the respond calls out of everything the room sent by this exact path.
constexpr char kRespond[] = "/api/v1/room/camera/respond";

class MyCamWindowTest : public wintest::RoomFixture {
protected:
    // The room must be built before its services can be replaced, and the variable must be in
    // place before the window opens, since the permission mode is already set from it when
    // openMyCamWindow returns.
    void open(const std::string& acceptAll = {}) {
        app::Session s;
        s.sessionId = "own-1";
        s.roomKey = "us1002";
        s.username = "Alice";
        s.permissions.sendCamera = true;
        buildRoom(s);
        app::OpenRoomRecords(*room).services().environment = [acceptAll](const char* name) {
            return std::string(name) == "ZUNA_CAM_ACCEPT_ALL" ? app::utf8ToWide(acceptAll) : std::wstring();
        };
        app::openMyCamWindow(*room);
        // The room owns the window and this is only a borrowed pointer. It dangles once the room
        // resets myCamWindow, so a test must not use it after the closing task has run.
        window = room->cameras().myCamWindow.get();
        ASSERT_NE(window, nullptr);
    }
    // The actions of the respond requests sent, in order.
    std::vector<std::string> answers() const {
        std::vector<std::string> out;
        for (const wintest::SentRequest& r : sent) {
            app::JsonValue body;
            // Requests to other paths and bodies that do not parse are skipped. An answer reads
            // like `r1=ignore`, so one comparison checks ids, actions and order together.
            if (r.path == kRespond && app::parseJson(r.body, body))
                out.push_back(body.getString("requestId") + "=" + body.getString("action"));
        }
        return out;
    }
    // Only the client area is measured, so the borders of the current Windows theme do not matter.
    // It is 218 pixels with nobody waiting and 255, or 37 more, while requests wait.
    int clientHeight() const {
        RECT r = {};
        GetClientRect(window->form().hwnd, &r);
        return r.bottom - r.top;
    }

    app::MyCamWindow* window = nullptr;
};

TEST_F(MyCamWindowTest, AskMeQueuesEachRequestOnceAndGrowsTheWindow) {
    open();
    EXPECT_EQ(window->statusText(), app::resourceString("UnitMycam_rsNoCam"));
    EXPECT_EQ(clientHeight(), 218);
    window->onViewRequest("r1", "u-bob", L"Bob");
    // The same request id a second time is not queued again, and the empty id below is dropped, so
    // four calls leave two requests, r1 and r2.
    window->onViewRequest("r1", "u-bob", L"Bob");
    window->onViewRequest("", "u-dan", L"Dan");
    window->onViewRequest("r2", "u-carol", L"Carol");
    ASSERT_EQ(window->pending().size(), 2u);
    EXPECT_EQ(clientHeight(), 255);
    EXPECT_TRUE(answers().empty());
    window->answerFirst("ignore");
    EXPECT_EQ(answers(), (std::vector<std::string>{"r1=ignore"}));
    // The height depends on whether anyone waits, not on how many: it stays at 255 with r2 left
    // and falls back to 218 once the queue is empty.
    EXPECT_EQ(clientHeight(), 255);
    window->answerFirst("accept");
    EXPECT_EQ(answers(), (std::vector<std::string>{"r1=ignore", "r2=accept"}));
    EXPECT_EQ(clientHeight(), 218);
}

TEST_F(MyCamWindowTest, TheModesAnswerAtOnceAndRejectAllEmptiesTheQueue) {
    open();
    window->onViewRequest("r1", "u-bob", L"Bob");
    window->onViewRequest("r2", "u-carol", L"Carol");
    // Switching to RejectAll also answers those already waiting, oldest first. From then on each
    // new request is answered on arrival and never enters the queue, so the later switch to
    // AcceptAll finds nothing left to answer.
    window->setPermissionMode(app::CamPermission::RejectAll);
    EXPECT_EQ(answers(), (std::vector<std::string>{"r1=reject", "r2=reject"}));
    EXPECT_TRUE(window->pending().empty());
    EXPECT_EQ(clientHeight(), 218);
    window->onViewRequest("r3", "u-dan", L"Dan");
    window->setPermissionMode(app::CamPermission::AcceptAll);
    window->onViewRequest("r4", "u-eve", L"Eve");
    EXPECT_EQ(answers(), (std::vector<std::string>{"r1=reject", "r2=reject", "r3=reject", "r4=accept"}));
    EXPECT_TRUE(window->pending().empty());
}

TEST_F(MyCamWindowTest, AcceptAllFromTheEnvironmentAcceptsFromTheStart) {
    open("1");
    EXPECT_EQ(window->permissionMode(), app::CamPermission::AcceptAll);
    window->onViewRequest("r1", "u-bob", L"Bob");
    EXPECT_EQ(answers(), (std::vector<std::string>{"r1=accept"}));
    EXPECT_EQ(clientHeight(), 218);
}

TEST_F(MyCamWindowTest, ARequestUnansweredForAMinuteGoes) {
    open();
    window->onViewRequest("r1", "u-bob", L"Bob");
    // `tick` is the fixture's clock, moved by hand, and window->tick() lets the window look at it.
    // At exactly 60000 ms the request still stands; at 60001 it goes, so the limit is strictly
    // more than a minute.
    tick += 60000;
    window->tick();
    EXPECT_EQ(window->pending().size(), 1u);
    tick += 1;
    window->tick();
    EXPECT_TRUE(window->pending().empty());
    EXPECT_EQ(clientHeight(), 218);
    // A request that times out is dropped silently: no reject is sent for it.
    EXPECT_TRUE(answers().empty());
}

TEST_F(MyCamWindowTest, WatchersLeaveOutTheOwnUserAndKeepTheirOrder) {
    open();
    app::JsonValue body;
    // The second entry has the userId own-1, which is the session id set in open(). It is left
    // out, and Bob and Carol close up in the order of the reply.
    ASSERT_TRUE(app::parseJson(R"({"ok":true,"watchers":[{"userId":"u-bob","username":"Bob","avatar":3},)"
                               R"({"userId":"own-1","username":"Alice","avatar":1},)"
                               R"({"userId":"u-carol","username":"Carol","avatar":5}]})",
                               body));
    window->applyWatchers(body);
    ASSERT_EQ(window->watchers().size(), 2u);
    EXPECT_EQ(window->watchers()[0].name, L"Bob");
    EXPECT_EQ(window->watchers()[1].name, L"Carol");
}

TEST_F(MyCamWindowTest, LosingTheCameraPermissionClosesWithAnError) {
    open();
    // The permission is taken away in the session while the window is open; the window notices at
    // its next tick.
    app::OpenRoomRecords(*room).session().permissions.sendCamera = false;
    window->tick();
    EXPECT_TRUE(window->closed());
    const std::vector<std::wstring> texts = publicTexts();
    ASSERT_FALSE(texts.empty());
    // The newest public line is searched for the error text rather than compared whole, so other
    // text may stand around it.
    EXPECT_NE(texts.back().find(app::errorText("camera-not-allowed")), std::wstring::npos);
    // Closing happens in two stages: closed() is already true while the object still exists, and a
    // posted task then removes it from the room. After this line `window` must not be used.
    runTasks();
    EXPECT_EQ(room->cameras().myCamWindow, nullptr);
}

TEST_F(MyCamWindowTest, WithoutThePermissionNothingOpens) {
    // open() cannot serve here, as it grants the permission and asserts that a window exists. The
    // error differs too: being refused at the start has its own code, apart from losing the
    // permission later.
    app::Session s;
    s.sessionId = "own-1";
    s.permissions.sendCamera = false;
    buildRoom(s);
    app::openMyCamWindow(*room);
    EXPECT_EQ(room->cameras().myCamWindow, nullptr);
    const std::vector<std::wstring> texts = publicTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find(app::errorText("camera-start-not-allowed")), std::wstring::npos);
}

}  // namespace
