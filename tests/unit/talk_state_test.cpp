/*
 * Drives app::TalkMachine, which links two sets of states: the voice connection (token, join,
 * retry) and the talk itself (request, permission, publish, live). Room plays the host: its
 * callbacks record what the machine asks for, and nothing answers on its own, so a test must send
 * the replies with the number the machine last gave out. Time stands still until a test moves the
 * clock, and limits that run out are acted on in tick(). The last tests check helpers for floor
 * holders, environment pairs and volumes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/talk_state.h"

namespace {

using app::ReleaseKind;
using app::TalkState;
using app::VoiceConnState;
using Trace = std::vector<std::string>;

// A room with a joined voice connection; every request of the machine to its
// host is written to `trace`, every log line to `logs`.
struct Room {
    // This is 65536 ms before the 32-bit tick wraps, a point the back-off test passes: its six
    // waits add up to 90000 ms.
    std::uint32_t now = 0xFFFF0000u;  // the tick wraps during the tests
    Trace trace, logs, errors;
    app::RoomVoice voice{true, true};
    bool client = false;
    bool micOpens = true;
    bool micIsOpen = false;
    std::string micOpenError;
    std::string micError;
    std::uint32_t lastRequest = 0;
    std::uint64_t lastToken = 0;
    // Declared last, so that the state the callbacks use is constructed before the machine gets
    // them. The callbacks hold the address of this Room, so a Room must not be copied or moved.
    app::TalkMachine machine;

    explicit Room(app::AutoTalk cycle = app::AutoTalk()) : machine(host(), cycle) {}

    app::TalkHost host() {
        app::TalkHost h;
        h.now = [this] { return now; };
        h.log = [this](const std::string& line) { logs.push_back(line); };
        h.roomVoice = [this] { return voice; };
        // The attempt is traced even if it fails. A false result with an empty error plays a
        // failure without a code.
        h.openMicrophone = [this](std::string& error) {
            trace.push_back("mic open");
            error = micOpenError;
            micIsOpen = micOpens;
            return micOpens;
        };
        h.closeMicrophone = [this] {
            micIsOpen = false;
            trace.push_back("mic close");
        };
        h.microphoneError = [this] { return micError; };
        h.hasClient = [this] { return client; };
        h.publishAudio = [this] { trace.push_back("publish"); };
        h.unpublishAudio = [this] { trace.push_back("unpublish"); };
        h.postRequest = [this](std::uint32_t g) {
            lastRequest = g;
            trace.push_back("post request");
        };
        h.postRelease = [this](ReleaseKind k) {
            trace.push_back(k == ReleaseKind::User         ? "post release"
                            : k == ReleaseKind::StaleFloor ? "post stale release"
                                                           : "post shutdown release");
        };
        h.postToken = [this](std::uint64_t g) {
            lastToken = g;
            trace.push_back("post token");
        };
        h.connect = [this](std::uint64_t, const std::string& url, const std::string& token) {
            client = true;
            trace.push_back("connect " + url + " " + token);
        };
        h.dropClient = [this] {
            client = false;
            trace.push_back("drop client");
        };
        h.reportError = [this](const std::string& code) { errors.push_back(code); };
        // Denials and resyncs go into the same list as error codes, so one expected word per case
        // covers all three.
        h.showVoiceDenied = [this] { errors.push_back("denied"); };
        h.pollState = [this] { trace.push_back("poll"); };
        h.resync = [this] { errors.push_back("resync"); };
        h.updateControls = [] {};
        return h;
    }

    // Ends with the connection joined and the talk state Idle. The token reply needs the number
    // that fetchToken has just posted.
    void join() {
        machine.fetchToken();
        machine.onTokenReply(lastToken, true, "wss://media", "tok", "");
        machine.onJoined();
    }
    // Joined, then driven through the normal path up to `state`.
    void reach(TalkState state) {
        join();
        if (state == TalkState::Idle) return;
        machine.request();
        if (state == TalkState::Requesting) return;
        // The third argument says that the request was queued, the one difference between the ways
        // to Queued and to AwaitingPermission.
        machine.onRequestReply(lastRequest, true, state == TalkState::Queued, 200, "");
        // Relies on the order of the enum: Queued must come before AwaitingPermission, Publishing
        // and Live after it.
        if (state <= TalkState::AwaitingPermission) return;
        machine.onPermission(true);
        if (state == TalkState::Publishing) return;
        machine.onPublished(app::kAudioKind);
    }
    // One jump and one tick, however long the time, so a limit can be met to the millisecond.
    void after(std::uint32_t ms) {
        now += ms;
        machine.tick();
    }
    bool has(const Trace& t, const std::string& s) const {
        return std::find(t.begin(), t.end(), s) != t.end();
    }
    int count(const std::string& s) const {
        return static_cast<int>(std::count(trace.begin(), trace.end(), s));
    }
};

// The capture reports "microphone-lost" before the next tick.
void micLost(Room& r) {
    r.micError = "microphone-lost";
    r.after(300);
}

// A snapshot shows this user holding the floor, the next one somebody else.
void floorLost(Room& r) {
    // The first snapshot is needed: another holder is ignored until this user has been seen on the
    // floor, because the snapshot may be older than the grant.
    r.machine.onFloorSnapshot(true);
    r.machine.onFloorSnapshot(false);
}

TEST(TalkState, Transitions) {
    struct Case {
        const char* name;
        TalkState from;
        std::function<void(Room&)> event;
        TalkState to;
        const char* error;
    } cases[] = {
        {"talk button while joined", TalkState::Idle, [](Room& r) { r.machine.request(); },
         TalkState::Requesting, ""},
        {"talk button with voice closed", TalkState::Idle,
         [](Room& r) {
             r.voice.open = false;
             r.machine.request();
         },
         TalkState::Idle, "denied"},
        {"talk button without sendVoice", TalkState::Idle,
         [](Room& r) {
             r.voice.maySend = false;
             r.machine.request();
         },
         TalkState::Idle, "denied"},
        {"talk button without microphone", TalkState::Idle,
         [](Room& r) {
             r.micOpens = false;
             r.micOpenError = "no-microphone";
             r.machine.request();
         },
         TalkState::Idle, "no-microphone"},
        {"talk button, microphone fails without a code", TalkState::Idle,
         [](Room& r) {
             // The host gives no code here, so the machine has to supply its own.
             r.micOpens = false;
             r.machine.request();
         },
         TalkState::Idle, "microphone-open-failed"},
        {"talk button without client", TalkState::Idle,
         [](Room& r) {
             // The machine has joined, but the host no longer has a client, so the press is
             // refused.
             r.client = false;
             r.machine.request();
         },
         TalkState::Idle, "voice-not-connected"},
        {"reply queued", TalkState::Requesting,
         [](Room& r) { r.machine.onRequestReply(r.lastRequest, true, true, 200, ""); }, TalkState::Queued,
         ""},
        {"reply granted", TalkState::Requesting,
         [](Room& r) { r.machine.onRequestReply(r.lastRequest, true, false, 200, ""); },
         TalkState::AwaitingPermission, ""},
        {"reply granted after permission", TalkState::Requesting,
         [](Room& r) {
             // Permission can overtake the reply. It is remembered, so the later grant goes
             // straight to Publishing instead of waiting for a second permission.
             r.machine.onPermission(true);
             r.machine.onRequestReply(r.lastRequest, true, false, 200, "");
         },
         TalkState::Publishing, ""},
        {"reply failed", TalkState::Requesting,
         [](Room& r) { r.machine.onRequestReply(r.lastRequest, false, false, 409, "microphone-occupied"); },
         TalkState::Idle, "microphone-occupied"},
        {"reply voice-not-allowed", TalkState::Requesting,
         [](Room& r) { r.machine.onRequestReply(r.lastRequest, false, false, 403, "voice-not-allowed"); },
         TalkState::Idle, "denied"},
        {"reply 401", TalkState::Requesting,
         [](Room& r) { r.machine.onRequestReply(r.lastRequest, false, false, 401, "room-session-expired"); },
         TalkState::Idle, "resync"},
        {"queued: permission", TalkState::Queued, [](Room& r) { r.machine.onPermission(true); },
         TalkState::Publishing, ""},
        {"queued: no time limit", TalkState::Queued, [](Room& r) { r.after(60000); }, TalkState::Queued, ""},
        {"granted: permission", TalkState::AwaitingPermission, [](Room& r) { r.machine.onPermission(true); },
         TalkState::Publishing, ""},
        {"granted: 5999 ms", TalkState::AwaitingPermission, [](Room& r) { r.after(5999); },
         TalkState::AwaitingPermission, ""},
        {"granted: 6000 ms", TalkState::AwaitingPermission, [](Room& r) { r.after(6000); }, TalkState::Idle,
         "voice-publish-permission-timeout"},
        {"publishing: confirmed", TalkState::Publishing,
         [](Room& r) { r.machine.onPublished(app::kAudioKind); }, TalkState::Live, ""},
        {"publishing: video confirmed", TalkState::Publishing,
         [](Room& r) { r.machine.onPublished(app::kVideoKind); }, TalkState::Publishing, ""},
        {"publishing: lost once", TalkState::Publishing,
         [](Room& r) { r.machine.onPublishFailed(app::kAudioKind); }, TalkState::AwaitingPermission, ""},
        {"publishing: lost three times", TalkState::Publishing,
         [](Room& r) {
             // Two losses are retried, each after a new permission; the third one gives up.
             for (int i = 0; i < 2; ++i) {
                 r.machine.onPublishFailed(app::kAudioKind);
                 r.machine.onPermission(true);
             }
             r.machine.onPublishFailed(app::kAudioKind);
         },
         TalkState::Idle, "voice-publish-failed"},
        {"publishing: lost once, then 5000 ms", TalkState::Publishing,
         [](Room& r) {
             // After a lost publish the wait for permission is shorter: 5000 ms are enough to end
             // it, while a fresh grant still waits at 5999.
             r.machine.onPublishFailed(app::kAudioKind);
             r.after(5000);
         },
         TalkState::Idle, "voice-publish-permission-timeout"},
        {"publishing: 10000 ms", TalkState::Publishing, [](Room& r) { r.after(10000); }, TalkState::Idle,
         "voice-publish-failed"},
        {"live: lost", TalkState::Live, [](Room& r) { r.machine.onPublishFailed(app::kAudioKind); },
         TalkState::Idle, "voice-publish-failed"},
        {"requesting: lost", TalkState::Requesting,
         [](Room& r) { r.machine.onPublishFailed(app::kAudioKind); }, TalkState::Idle,
         "voice-publish-failed"},
        {"live: video lost", TalkState::Live, [](Room& r) { r.machine.onPublishFailed(app::kVideoKind); },
         TalkState::Live, ""},
        {"live: revoked", TalkState::Live, [](Room& r) { r.machine.onPermission(false); }, TalkState::Idle,
         ""},
        {"publishing: revoked", TalkState::Publishing, [](Room& r) { r.machine.onPermission(false); },
         TalkState::Idle, ""},
        {"live: another holder after being seen", TalkState::Live, floorLost, TalkState::Idle, ""},
        {"granted: old holder never seen as this user", TalkState::AwaitingPermission,
         [](Room& r) { r.machine.onFloorSnapshot(false); }, TalkState::AwaitingPermission, ""},
        {"live: talk button", TalkState::Live, [](Room& r) { r.machine.request(); }, TalkState::Idle, ""},
        {"queued: talk button", TalkState::Queued, [](Room& r) { r.machine.request(); }, TalkState::Idle, ""},
        {"live: microphone lost", TalkState::Live, micLost, TalkState::Idle, "microphone-lost"},
        {"live: connection closed", TalkState::Live, [](Room& r) { r.machine.onClosed("ping-timeout"); },
         TalkState::Idle, ""},
        {"live: shutdown", TalkState::Live, [](Room& r) { r.machine.shutdown(); }, TalkState::Idle, ""},
    };
    for (const Case& c : cases) {
        Room r;
        r.reach(c.from);
        ASSERT_EQ(r.machine.talkState(), c.from) << c.name;
        // Drops what was reported on the way, so the list holds only what the event caused.
        r.errors.clear();
        c.event(r);
        EXPECT_EQ(r.machine.talkState(), c.to) << c.name;
        EXPECT_EQ(r.errors, *c.error ? Trace{c.error} : Trace{}) << c.name;
        // The microphone must be open in each state but Idle, so a path to Idle that forgets to
        // close it fails here.
        EXPECT_EQ(r.micIsOpen, c.to != TalkState::Idle) << c.name;
    }
}

// A release is posted when this side gives up a floor it may still hold: after a press, a
// microphone lost while live or a closed connection. When the request was refused, the floor
// passed on or permission was revoked, there is nothing to give back. A microphone error while
// still requesting posts none either.
TEST(TalkState, ReleasesPostedToTheService) {
    struct Case {
        const char* name;
        TalkState from;
        std::function<void(Room&)> event;
        int posted;
    } cases[] = {
        {"talk button while live", TalkState::Live, [](Room& r) { r.machine.request(); }, 1},
        {"request failed", TalkState::Requesting,
         [](Room& r) { r.machine.onRequestReply(r.lastRequest, false, false, 409, "microphone-occupied"); },
         0},
        {"microphone error while requesting", TalkState::Requesting, micLost, 0},
        {"microphone error while live", TalkState::Live, micLost, 1},
        {"floor lost", TalkState::Live, floorLost, 0},
        {"permission revoked", TalkState::Live, [](Room& r) { r.machine.onPermission(false); }, 0},
        {"connection closed", TalkState::Live, [](Room& r) { r.machine.onClosed("ping-timeout"); }, 1},
        {"release while idle", TalkState::Idle, [](Room& r) { r.machine.release(true); }, 0},
    };
    for (const Case& c : cases) {
        Room r;
        r.reach(c.from);
        c.event(r);
        EXPECT_EQ(r.count("post release"), c.posted) << c.name;
    }
}

TEST(TalkState, SecondPressReleasesAndTheLateReplyIsIgnored) {
    Room r;
    r.reach(TalkState::Requesting);
    const std::uint32_t first = r.lastRequest;
    // A press while requesting does post a release, unlike a microphone error in the same state.
    r.machine.request();
    EXPECT_EQ(r.machine.talkState(), TalkState::Idle);
    EXPECT_EQ(r.count("post release"), 1);
    // No newer request has been made, so it is the release alone that makes this reply void.
    r.machine.onRequestReply(first, true, false, 200, "");
    EXPECT_EQ(r.machine.talkState(), TalkState::Idle);
    EXPECT_FALSE(r.has(r.logs, "talk: granted"));
}

TEST(TalkState, LogOfATalk) {
    Room r;
    r.reach(TalkState::Live);
    r.machine.request();
    const Trace expected = {
        "connecting to wss://media", "joined",           "talk: requesting", "talk: granted",
        "permission granted",        "talk: publishing", "talk: live",       "talk: released"};
    EXPECT_EQ(r.logs, expected);
}

TEST(TalkState, StaleFloorIsReleasedAtMostEveryThreeSeconds) {
    Room r;
    r.join();
    // The talk state is Idle here, so a snapshot with this user on the floor is stale. Moving
    // `now` by hand runs no tick. Of the snapshots at 0, 3000 and 3001 ms, one falls inside the
    // spacing and posts nothing.
    r.machine.onFloorSnapshot(true);
    r.now += 3000;
    r.machine.onFloorSnapshot(true);
    r.now += 1;
    r.machine.onFloorSnapshot(true);
    r.machine.onFloorSnapshot(false);
    EXPECT_EQ(r.count("post stale release"), 2);
    EXPECT_EQ(std::count(r.logs.begin(), r.logs.end(), "state: stale floor, releasing"), 2);
}

TEST(TalkState, FloorHolders) {
    const std::vector<std::string> duplex = {"s1", "s2"};
    // The first argument holds the floor if it equals the second or stands in the list. An empty
    // id holds nothing, even when it matches both.
    EXPECT_TRUE(app::holdsFloor("me", "me", {}));
    EXPECT_TRUE(app::holdsFloor("s2", "other", duplex));
    EXPECT_FALSE(app::holdsFloor("me", "other", duplex));
    EXPECT_FALSE(app::holdsFloor("", "", {""}));
}

TEST(TalkState, ShutdownOnceAndOnlyLiveReleases) {
    Room idle;
    idle.join();
    idle.machine.shutdown();
    idle.machine.shutdown();
    EXPECT_EQ(idle.count("post shutdown release"), 0);
    EXPECT_TRUE(idle.machine.closing());

    Room live;
    live.reach(TalkState::Live);
    // Taken before shutdown, which makes this number outdated, so that work still carrying it can
    // be told apart.
    const std::uint64_t generation = live.machine.connGeneration();
    live.machine.shutdown();
    live.machine.shutdown();
    EXPECT_EQ(live.count("post shutdown release"), 1);
    EXPECT_FALSE(live.machine.isCurrent(generation));
    live.trace.clear();
    // After shutdown none of these may reach the host: a press, a tick a minute later, or a
    // snapshot that would otherwise post a stale release.
    live.machine.request();
    live.after(60000);
    live.machine.onFloorSnapshot(true);
    EXPECT_EQ(live.trace, Trace{});
}

TEST(TalkState, ReconnectBackOff) {
    Room r;
    r.machine.fetchToken();
    std::vector<std::uint32_t> delays;
    for (int i = 0; i < 6; ++i) {
        r.machine.onTokenReply(r.lastToken, false, "", "", "http-500");
        ASSERT_EQ(r.machine.connState(), VoiceConnState::WaitingRetry);
        // Unsigned subtraction gives the right delay even across the wrap of the tick.
        const std::uint32_t delay = r.machine.retryAt() - r.now;
        delays.push_back(delay);
        // One millisecond early the machine must still wait; the next one fetches a new token,
        // whose number the following reply uses.
        r.after(delay - 1);
        ASSERT_EQ(r.machine.connState(), VoiceConnState::WaitingRetry) << "retry before its time";
        r.after(1);
        ASSERT_EQ(r.machine.connState(), VoiceConnState::FetchingToken);
    }
    // The wait doubles from 2000; after 16000 it would be 32000 but is capped at 30000.
    EXPECT_EQ(delays, (std::vector<std::uint32_t>{2000, 4000, 8000, 16000, 30000, 30000}));
    EXPECT_EQ(std::count(r.logs.begin(), r.logs.end(), "token failed: http-500"), 6);

    struct Case {
        const char* code;
        std::uint32_t delay;
    } special[] = {{"livekit-not-configured", 60000}, {"livekit-recovery-pending", 5000}};
    for (const Case& c : special) {
        Room s;
        s.machine.fetchToken();
        s.machine.onTokenReply(s.lastToken, false, "", "", c.code);
        EXPECT_EQ(s.machine.retryAt() - s.now, c.delay) << c.code;
        // These codes set a fixed wait and leave the back-off where it was, so they do not
        // lengthen later retries.
        EXPECT_EQ(s.machine.backoffMs(), 2000) << c.code;
    }
}

TEST(TalkState, JoinResetsTheBackOffAndACloseRetries) {
    Room r;
    r.machine.fetchToken();
    r.machine.onTokenReply(r.lastToken, false, "", "", "network-error");
    r.after(2000);
    r.machine.onTokenReply(r.lastToken, true, "wss://media", "tok", "");
    r.machine.onJoined();
    // The failed token had raised the next wait to 4000; the join puts it back to 2000.
    EXPECT_EQ(r.machine.backoffMs(), 2000);
    r.machine.onClosed("ping-timeout");
    EXPECT_FALSE(r.client);
    EXPECT_EQ(r.machine.retryAt() - r.now, 2000u);
    r.after(2000);
    r.machine.onTokenReply(r.lastToken, true, "wss://media", "tok", "");
    r.machine.onClosed("ping-timeout");
    // This connection closed before it joined, so nothing reset the back-off and the wait has
    // doubled.
    EXPECT_EQ(r.machine.retryAt() - r.now, 4000u);
    EXPECT_EQ(r.count("connect wss://media tok"), 2);
}

TEST(TalkState, TokenRepliesThatCannotConnect) {
    Room r;
    r.machine.fetchToken();
    const std::uint64_t old = r.lastToken;
    // A successful reply with an empty token cannot connect, so it counts as a failed attempt and
    // leads to a retry.
    r.machine.onTokenReply(old, true, "wss://media", "", "");
    EXPECT_EQ(r.machine.connState(), VoiceConnState::WaitingRetry);
    r.voice.open = true;
    r.machine.request();
    EXPECT_EQ(r.machine.connState(), VoiceConnState::FetchingToken) << "a press skips the wait";
    EXPECT_EQ(r.errors, Trace{"voice-not-connected"});
    // The press started a new attempt with a new number, so even a complete reply to the old one
    // must not connect.
    r.machine.onTokenReply(old, true, "wss://media", "tok", "");
    EXPECT_EQ(r.machine.connState(), VoiceConnState::FetchingToken) << "reply of an older attempt";
    EXPECT_EQ(r.count("connect wss://media tok"), 0);
}

TEST(TalkState, AutoTalkCycles) {
    // The pairs give start and length, then count and gap: from 2 s on, 5 s of talk, 3 times, with
    // 4 s between.
    Room r(app::parseAutoTalk("2,5", "3,4"));
    r.join();
    const std::uint32_t joined = r.now;
    std::vector<std::uint32_t> starts, stops;
    // 120 ticks of 300 ms make 36 s, past the 29.1 s where a fourth start would fall, so an extra
    // cycle would be noticed.
    for (int t = 0; t < 120 && (starts.size() < 4); ++t) {
        const std::size_t logsBefore = r.logs.size();
        const std::uint32_t requestBefore = r.lastRequest;
        r.after(300);
        for (std::size_t i = logsBefore; i < r.logs.size(); ++i) {
            if (r.logs[i] == "auto-talk start") starts.push_back(r.now - joined);
            if (r.logs[i] == "auto-talk stop") stops.push_back(r.now - joined);
        }
        // A changed number means the machine asked for the floor in this tick. It is answered at
        // once, so the talk is live before the next tick.
        if (r.lastRequest != requestBefore) {
            r.machine.onRequestReply(r.lastRequest, true, false, 200, "");
            r.machine.onPermission(true);
            r.machine.onPublished(app::kAudioKind);
        }
    }
    // A due time is noticed at the first tick after it, so 2000 shows as 2100. Starts are 5 + 4 =
    // 9 s apart, and the gap does not count from the late stop tick: 7200 + 4000 = 11200 would
    // show only at 11400.
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{2100, 11100, 20100}));
    EXPECT_EQ(stops, (std::vector<std::uint32_t>{7200, 16200, 25200}));
    EXPECT_EQ(r.machine.talkState(), TalkState::Idle);
}

// Blanks before a number and text after the second one are accepted, a blank before the comma is
// not. On failure both outputs keep their 0, even where the first number could be read, as in
// "2,".
TEST(TalkState, EnvPairs) {
    struct Case {
        const char* value;
        bool ok;
        int a, b;
    } cases[] = {
        {"2,5", true, 2, 5},  {" 2, 5", true, 2, 5}, {"-1,3", true, -1, 3},
        {"2,5x", true, 2, 5}, {"2 ,5", false, 0, 0}, {"2", false, 0, 0},
        {"", false, 0, 0},    {"x,5", false, 0, 0},  {"99999999999,1", false, 0, 0},
        {"2,", false, 0, 0},
    };
    for (const Case& c : cases) {
        int a = 0, b = 0;
        EXPECT_EQ(app::readEnvPair(c.value, a, b), c.ok) << c.value;
        EXPECT_EQ(a, c.a) << c.value;
        EXPECT_EQ(b, c.b) << c.value;
    }
    int a = 0, b = 0;
    EXPECT_FALSE(app::readEnvPair("1," + std::string(61, '1'), a, b)) << "64 characters";
    // An empty first pair leaves the cycle off, shown by a start of -1; an unreadable second pair
    // falls back to one talk and a gap of 3.
    const app::AutoTalk off = app::parseAutoTalk("", "x");
    EXPECT_EQ(off.startSec, -1);
    EXPECT_EQ(off.count, 1);
    EXPECT_EQ(off.gapSec, 3);
}

TEST(TalkState, Volumes) {
    EXPECT_EQ(app::inputGainPercent(100, 1000), 100);
    // The gain is volume x boost / 1000: 100 x 8000 / 1000 = 800, capped at 400. A boost of 1000,
    // the default setting, leaves the volume as it is.
    EXPECT_EQ(app::inputGainPercent(100, 8000), 400);
    EXPECT_EQ(app::inputGainPercent(-5, 1000), 0);
    EXPECT_EQ(app::outputVolumePercent(250), 200);
    EXPECT_EQ(app::outputVolumePercent(-1), 0);
}

}  // namespace
