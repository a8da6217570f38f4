// The camera viewer window against the local chat service through the
// program's own REST client: Bob asks to watch Alice's camera; Alice (a
// session the test logs in and answers for) accepts, rejects, pauses or
// stops, and Bob's window follows. Pictures of the viewer with the moving
// test picture (fed to its CamViewer as a sender's RTP packets) at zoom 1 and
// 3, in English and Arabic, go to ZUNA_TEST_PICTURES when it names a folder.
// tests/program/cam_viewer_live.sh starts the service and runs these.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/json.h"
#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/panel.h"
#include "forms/lang/translate.h"
#include "media/video_route.h"
#include "room/cam_viewer.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "room/view_cam_window.h"
#include "tests/unit/vp8_rtp_stream.h"
#include "tests/win/live_client.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace {

using app::ViewCamWindow;
using State = ViewCamWindow::State;
using wintest::control;

constexpr char kRoomKey[] = "us1002";

class LiveCamViewer : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        url = wintest::env("ZUNA_TEST_ROOM_URL");
        if (url.empty()) GTEST_SKIP() << "the local chat service is not running (tests/program/cam_viewer_live.sh)";
        ASSERT_TRUE(wintest::startLiveClient(url, GetParam()));
        alice = login("Alice");
        enterBob();
    }
    void TearDown() override {
        if (bob) bob->closeSession();
        bob.reset();
        net::shutdown();
        app::setLanguage(app::kLanguageEnglish);
        app::g_settings = saved_;
    }

    // Bob enters the room through the program's own client, in a room window
    // of his own (again after he left), and sees Alice there.
    void enterBob() {
        app::Session session =
            wintest::loginThroughClient(app::buildLoginBody(kRoomKey, "Bob", 0, 3, "bob-device", "", "", "SA"));
        ASSERT_FALSE(session.sessionId.empty());
        if (bob) bob->closeSession();
        bob = std::make_unique<app::RoomWindow>();
        bob->setSession(session);
        bob->openSession();
        ASSERT_TRUE(bob->build());
        ASSERT_TRUE(pollUntil([&] { return bob->findUser(alice) != nullptr; }));
    }
    // A user of the room logged in by the test itself: its session id.
    std::string login(const std::string& name) {
        app::JsonValue reply;
        EXPECT_TRUE(app::parseJson(
            control(url, "POST", app::kRoomLoginPath, app::buildLoginBody(kRoomKey, name, 0, 5, name + "-device", "",
                                                                          "", "SA")),
            reply));
        return reply.getString("sessionId");
    }
    // Polls Bob's room as its timers would (state and tick) until `done`.
    bool pollUntil(const std::function<bool()>& done, int rounds = 30) {
        for (int i = 0; i < rounds && !done(); ++i) {
            bob->pollState();
            wintest::pumpFor(300);
        }
        return done();
    }
    // Bob opens the viewer of Alice's camera and the request reaches the
    // service: the open viewer.
    ViewCamWindow* openViewer() {
        app::openCamViewer(*bob, *bob->findUser(alice));
        if (bob->cameras().camViewers.empty()) return nullptr;
        ViewCamWindow* viewer = bob->cameras().camViewers.back().get();
        EXPECT_TRUE(wintest::pumpUntil([&] { return !viewer->requestId().empty(); }, 15000));
        return viewer;
    }
    // Alice's answer to the viewer's request, as her camera window sends it.
    void answer(ViewCamWindow& viewer, const char* action) {
        EXPECT_EQ(control(url, "POST", "/api/v1/room/camera/respond",
                          app::writeJsonObject(
                              {{"sessionId", alice}, {"requestId", viewer.requestId()}, {"action", action}})),
                  R"({"ok":true})");
    }
    // Alice's camera track reaches Bob's route and eight frames of the test
    // picture arrive on it: the viewer shows them.
    void sendPictures(ViewCamWindow& viewer) {
        bob->videoRoute()->onTrack("3", alice + app::kCameraIdentitySuffix);
        testvideo::Stream stream(1000);
        for (int frame = 0; frame < 8; ++frame)
            for (const auto& packet : stream.next(frame == 0))
                bob->videoRoute()->onVideo("3", packet.data(), static_cast<std::uint32_t>(packet.size()));
        EXPECT_TRUE(wintest::pumpUntil([&] { return viewer.state() == State::Watching; }, 5000));
    }
    std::size_t viewCloses() { return wintest::seen(url, "POST", app::kRoomCameraViewClosePath).size(); }

    std::string url;
    std::string alice;
    std::unique_ptr<app::RoomWindow> bob;

private:
    app::Settings saved_ = app::g_settings;
};

// Answers every alert with its first result (Yes, OK) from inside its modal
// loop while it lives, keeping the alerts' texts.
class AlertAnswerer {
public:
    AlertAnswerer() {
        texts.clear();
        timer_ = SetTimer(nullptr, 0, 50, &AlertAnswerer::poll);
    }
    ~AlertAnswerer() { KillTimer(nullptr, timer_); }
    static std::vector<std::wstring> texts;

private:
    static void CALLBACK poll(HWND, UINT, UINT_PTR, DWORD) {
        vcl::Form* alert = vcl::findModalForm("TFRMALERT");
        if (!alert) return;
        auto* message = alert->findChildAs<vcl::Edit>("mmoMsg");
        texts.push_back(message ? message->getText() : std::wstring());
        alert->endModal(1);
    }
    UINT_PTR timer_ = 0;
};
std::vector<std::wstring> AlertAnswerer::texts;

constexpr wchar_t kReportQuestion[] =
    L"Report this webcam as abusive and send a picture of it to the administrators?";

void keepPicture(ViewCamWindow& viewer, const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"ZUNA_TEST_PICTURES", folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    EXPECT_TRUE(viewer.form().saveSnapshot(std::wstring(folder) + L"\\" + name + L".png"));
}

std::wstring languageTag() {
    return app::languageId() == app::kLanguageArabic ? L"ar" : L"en";
}

TEST_P(LiveCamViewer, AnAcceptedRequestShowsThePicturesAndAReportGoesOut) {
    ViewCamWindow* viewer = openViewer();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->state(), State::Requesting);
    EXPECT_EQ(viewer->statusText(), app::resourceString("UnitMain_rsRequesting"));
    RECT client = {};
    GetClientRect(viewer->form().hwnd, &client);
    EXPECT_EQ(client.right, 178);
    EXPECT_EQ(client.bottom, 207);
    keepPicture(*viewer, L"viewcam-requesting-" + languageTag());

    app::openCamViewer(*bob, *bob->findUser(alice));
    EXPECT_EQ(bob->cameras().camViewers.size(), 1u) << "a second open brings the first forward";
    EXPECT_EQ(wintest::seen(url, "POST", app::kRoomCameraRequestPath).size(), 1u);
    app::openCamViewer(*bob, *bob->findUser(bob->session().sessionId));
    EXPECT_EQ(bob->cameras().camViewers.size(), 1u) << "nobody watches the own camera here";

    answer(*viewer, "accept");
    ASSERT_TRUE(pollUntil([&] { return viewer->state() == State::Accepted; }));
    EXPECT_EQ(viewer->statusText(), app::translateText(L"Loading ..."));
    ASSERT_TRUE(viewer->viewer());
    EXPECT_EQ(bob->videoRoute()->sinks.count(alice + app::kCameraIdentitySuffix), 1u);

    sendPictures(*viewer);
    ASSERT_EQ(viewer->state(), State::Watching);
    EXPECT_TRUE(viewer->hasPicture());
    EXPECT_EQ(viewer->picture().width, 320);
    EXPECT_TRUE(viewer->statusText().empty());
    EXPECT_TRUE(viewer->form().findChildAs<vcl::GlossyBtn>("btnQ4")->enabled);
    keepPicture(*viewer, L"viewcam-zoom1-" + languageTag());

    viewer->setZoom(3);
    GetClientRect(viewer->form().hwnd, &client);
    EXPECT_EQ(client.right, 530);
    EXPECT_EQ(client.bottom, 495);
    const vcl::Panel* video = viewer->form().findChildAs<vcl::Panel>("PnlVideo");
    EXPECT_EQ(video->width, 528);
    EXPECT_EQ(video->height, 432);
    EXPECT_TRUE(viewer->form().findChildAs<vcl::GlossyBtn>("btnQ3")->down);
    EXPECT_FALSE(viewer->form().findChildAs<vcl::GlossyBtn>("btnQ1")->down);
    keepPicture(*viewer, L"viewcam-zoom3-" + languageTag());

    {
        AlertAnswerer yes;
        viewer->report();
        ASSERT_TRUE(wintest::pumpUntil([] { return AlertAnswerer::texts.size() >= 2; }, 15000));
        EXPECT_NE(AlertAnswerer::texts[0].find(app::translateText(kReportQuestion)), std::wstring::npos);
        EXPECT_NE(AlertAnswerer::texts[1].find(app::translateText(L"Webcam report sent.")), std::wstring::npos);
    }
    const std::vector<app::JsonValue> reports = wintest::seen(url, "POST", app::kRoomCameraReportPath);
    app::JsonValue body;
    ASSERT_TRUE(app::parseJson(reports.front().getString("body"), body));
    EXPECT_EQ(body.getString("targetUserId"), alice);
    EXPECT_EQ(body.getString("snapshotBase64").rfind("/9j/", 0), 0u) << "a JPEG in Base64";

    viewer->close();
    EXPECT_EQ(viewer->state(), State::Watching);
    EXPECT_TRUE(wintest::pumpUntil([&] { return bob->cameras().camViewers.empty(); }, 5000));
    EXPECT_TRUE(wintest::pumpUntil([&] { return viewCloses() == 1; }, 5000));
    wintest::pumpFor(500);
    EXPECT_EQ(viewCloses(), 1u) << "view-close once";
    EXPECT_EQ(bob->videoRoute()->sinks.count(alice + app::kCameraIdentitySuffix), 0u);
}

TEST_P(LiveCamViewer, TheOwnersAnswersEndTheWatchWithTheirText) {
    struct Case {
        const char* name;
        const char* answer;    // the owner's answer to the request
        const char* stopBody;  // then the owner's camera stops ("" for none)
        std::wstring text;
    } const cases[] = {
        {"rejected", "reject", "", app::resourceString("UnitMain_rsRJCTD")},
        {"paused", "accept", R"(,"paused":true)", app::translateText(L"The user paused the webcam.")},
        {"stopped", "accept", R"(,"paused":false)", app::translateText(L"The user stopped the webcam.")},
    };
    for (const Case& c : cases) {
        ViewCamWindow* viewer = openViewer();
        ASSERT_TRUE(viewer) << c.name;
        answer(*viewer, c.answer);
        if (*c.stopBody) {
            ASSERT_TRUE(pollUntil([&] { return viewer->state() == State::Accepted; })) << c.name;
            EXPECT_EQ(control(url, "POST", "/api/v1/room/video/stop",
                              R"({"sessionId":")" + alice + "\"" + c.stopBody + "}"),
                      R"({"ok":true})");
        }
        ASSERT_TRUE(pollUntil([&] { return viewer->state() == State::Ended; })) << c.name;
        EXPECT_EQ(viewer->statusText(), c.text) << c.name;
        if (std::string(c.name) == "paused") keepPicture(*viewer, L"viewcam-paused-" + languageTag());
        EXPECT_TRUE(pollUntil([&] { return bob->cameras().camViewers.empty(); })) << c.name << ": closes by itself";
        EXPECT_EQ(viewCloses(), 0u) << c.name << ": the owner ended it";
    }
}

TEST_P(LiveCamViewer, AViewerOfAUserWhoLeftEnds) {
    ViewCamWindow* viewer = openViewer();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(control(url, "POST", app::kRoomLeavePath, R"({"sessionId":")" + alice + "\"}"), R"({"ok":true})");
    ASSERT_TRUE(pollUntil([&] {
        bob->tick();
        return viewer->state() == State::Ended;
    }));
    EXPECT_EQ(viewer->statusText(), app::translateText(L"The user is no longer in the room."));
}

// Bob leaves the room with a viewer of Alice's camera open: the viewer and its
// window are gone before the room's leave goes out, and a watch that Alice let
// in is closed exactly once, also when Bob had closed the viewer himself just
// before; a request still waiting has no watch to close.
TEST_P(LiveCamViewer, LeavingTheRoomClosesTheViewerFirstAndItsWatchOnce) {
    struct Case {
        const char* name;
        State reached;      // the viewer's state when Bob leaves
        bool closedBefore;  // Bob closed the viewer just before (its removal still waits)
        std::size_t viewCloses;
    } const cases[] = {
        {"requesting", State::Requesting, false, 0},
        {"accepted", State::Accepted, false, 1},
        {"watching", State::Watching, false, 1},
        {"closed just before", State::Watching, true, 1},
    };
    for (const Case& c : cases) {
        if (bob->closed()) enterBob();
        const std::size_t closesBefore = viewCloses();
        const std::size_t leavesBefore = wintest::seen(url, "POST", app::kRoomLeavePath).size();
        ViewCamWindow* viewer = openViewer();
        ASSERT_TRUE(viewer) << c.name;
        if (c.reached != State::Requesting) {
            answer(*viewer, "accept");
            ASSERT_TRUE(pollUntil([&] { return viewer->state() == State::Accepted; })) << c.name;
        }
        if (c.reached == State::Watching) sendPictures(*viewer);
        ASSERT_EQ(viewer->state(), c.reached) << c.name;
        const HWND window = viewer->form().hwnd;
        if (c.closedBefore) viewer->close();

        std::vector<std::string> posted;
        bool viewerGoneAtLeave = false;
        const auto post = bob->services().post;
        app::OpenRoomRecords(*bob).services().post = [&, post](const std::string& path, const std::string& body, net::ReplyHandler done,
                                         net::AliveToken alive) {
            posted.push_back(path);
            if (path == app::kRoomLeavePath) viewerGoneAtLeave = bob->cameras().camViewers.empty() && !IsWindow(window);
            post(path, body, std::move(done), std::move(alive));
        };
        bob->leaveRoom();

        EXPECT_TRUE(viewerGoneAtLeave) << c.name;
        EXPECT_EQ(bob->videoRoute()->sinks.count(alice + app::kCameraIdentitySuffix), 0u) << c.name;
        const std::vector<std::string> expected =
            c.viewCloses == 1 && !c.closedBefore
                ? std::vector<std::string>{app::kRoomCameraViewClosePath, app::kRoomLeavePath}
                : std::vector<std::string>{app::kRoomLeavePath};
        EXPECT_EQ(posted, expected) << c.name;
        EXPECT_TRUE(wintest::pumpUntil(
            [&] { return wintest::seen(url, "POST", app::kRoomLeavePath).size() > leavesBefore; }, 5000))
            << c.name;
        wintest::pumpFor(1000);
        EXPECT_EQ(viewCloses() - closesBefore, c.viewCloses) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LiveCamViewer, ::testing::Values(app::kLanguageEnglish, app::kLanguageArabic),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == app::kLanguageArabic ? "Arabic" : "English";
                         });

}  // namespace
