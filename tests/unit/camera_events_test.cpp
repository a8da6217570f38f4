// The room's camera events: which reach the camera windows, with which name
// and answer, and what the camera log keeps of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "media/voice/log.h"
#include "room/camera_events.h"
#include "room/open_room_records.h"
#include "room/room_session.h"

namespace {

constexpr char kOwn[] = "own-session-id-1234";
constexpr char kAlice[] = "alice-session-id-5678";

// A room with empty services that records the camera hooks instead of opening windows. The session
// id is set by hand because the handler compares it with the recipient and the sender of an event
// to decide whether the event concerns this user.
class CameraRoom : public app::RoomSession {
public:
    CameraRoom() : app::RoomSession(app::RoomServices()) { session_.sessionId = kOwn; }

    void cameraViewRequested(const std::string& requestId, const std::string& fromUserId,
                             const std::wstring& name) override {
        // Narrows the name one character at a time, which is right only for ASCII names such as
        // those used here.
        requests.push_back(requestId + "|" + fromUserId + "|" + std::string(name.begin(), name.end()));
    }
    void cameraRequestResult(const std::string& fromUserId, const std::string& action,
                             const std::string& requestId) override {
        results.push_back(fromUserId + "|" + action + "|" + requestId);
    }

    std::vector<std::string> requests;
    std::vector<std::string> results;
};

// A parse failure marks the test as failed and prints the text, but the function still returns the
// value, so the caller goes on.
app::JsonValue event(const std::string& json) {
    app::JsonValue value;
    EXPECT_TRUE(app::parseJson(json, value)) << json;
    return value;
}

// Builds the JSON by plain joining without escaping, so the arguments must hold no quotes or
// backslashes. The extra part goes in before the closing brace and has to bring its own leading
// comma.
std::string cameraEvent(const std::string& type, const std::string& action, const std::string& from,
                        const std::string& to, const std::string& extra = "") {
    return R"({"type":")" + type + R"(","action":")" + action + R"(","requestId":"r1","fromUserId":")" + from +
           R"(","toUserId":")" + to + "\"" + extra + "}";
}

TEST(CameraEvents, EachEventReachesTheHookItBelongsTo) {
    struct Case {
        const char* name;
        std::string json;
        std::vector<std::string> requests;
        std::vector<std::string> results;
    };
    const std::string fromAlice = R"(,"from":{"username":"Alice"})";
    // A name inside the event wins over the user list ("Alice", not "Alice L."), the list is the
    // fallback, and an unknown sender still gets through with an empty name. An empty recipient
    // does not count as this user.
    const Case cases[] = {
        {"request with a name", cameraEvent("cameraRequest", "requested", kAlice, kOwn, fromAlice),
         {std::string("r1|") + kAlice + "|Alice"}, {}},
        {"request named from the user list", cameraEvent("cameraRequest", "requested", kAlice, kOwn),
         {std::string("r1|") + kAlice + "|Alice L."}, {}},
        {"request from an unknown user", cameraEvent("cameraRequest", "requested", "stranger", kOwn),
         {"r1|stranger|"}, {}},
        {"request of another action", cameraEvent("cameraRequest", "cancelled", kAlice, kOwn, fromAlice), {}, {}},
        {"request to someone else", cameraEvent("cameraRequest", "requested", kAlice, "bob", fromAlice), {}, {}},
        {"own request", cameraEvent("cameraRequest", "requested", kOwn, kOwn, fromAlice), {}, {}},
        {"accepted", cameraEvent("cameraRequestResult", "accepted", kAlice, kOwn), {},
         {std::string(kAlice) + "|accepted|r1"}},
        {"closed", cameraEvent("cameraRequestResult", "closed", kAlice, kOwn), {}, {std::string(kAlice) + "|closed|r1"}},
        {"result to someone else", cameraEvent("cameraRequestResult", "accepted", kAlice, "bob"), {}, {}},
        {"result without recipient", cameraEvent("cameraRequestResult", "accepted", kAlice, ""), {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh room for each case keeps the recorded calls of one case out of the next.
        CameraRoom room;
        app::UserRecord alice;
        alice.id = kAlice;
        alice.displayName = L"Alice L.";
        // Puts Alice into the room's user list, where the handler finds the display name when the
        // event carries none.
        app::OpenRoomRecords(room).usersById()[kAlice] = alice;
        app::onCameraEvent(room, event(c.json));
        EXPECT_EQ(room.requests, c.requests) << c.name;
        EXPECT_EQ(room.results, c.results) << c.name;
    }
}

TEST(CameraEvents, TheCameraLogNamesUsersByTagsOnly) {
    const std::string path = ::testing::TempDir() + "camera_events_test.log";
    // Removes what an earlier run may have left, so that the searches below see only this test's
    // lines.
    std::remove(path.c_str());
    setenv("ZUNA_CAM_LOG", path.c_str(), 1);
    CameraRoom room;
    app::onCameraEvent(room, event(cameraEvent("cameraRequestResult", "accepted", kAlice, kOwn)));
    // Addressed to another user, so it takes the ignored branch, which has a log line of its own.
    app::onCameraEvent(room, event(cameraEvent("cameraRequest", "requested", kAlice, "bob-session-id-9")));
    // Keeps events of later tests in this process out of the file.
    unsetenv("ZUNA_CAM_LOG");
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string log = text.str();
    EXPECT_NE(log.find("app: event cameraRequestResult accepted from=" + app::voiceIdTag(kAlice) +
                       " to=" + app::voiceIdTag(kOwn)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("app: event ignored (me=" + app::voiceIdTag(kOwn) + ") cameraRequest from="),
              std::string::npos)
        << log;
    // The raw session ids of all three users must be absent, including the recipient of the
    // ignored event.
    for (const char* id : {kOwn, kAlice, "bob-session-id-9"}) EXPECT_EQ(log.find(id), std::string::npos) << id;
    std::remove(path.c_str());
}

}  // namespace
