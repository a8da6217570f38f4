// One state poll applied by the room session, without a window: a reply of
// 500 users and 200 events of mixed types, parsed and dispatched into the
// session's records and chat lines, and its share of the 900 ms poll interval.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_util.h"
#include "core/json.h"
#include "room/open_room_records.h"
#include "room/room_session.h"

namespace {

// Builds one JSON state reply and applies it over and over to a single room session, timing the
// parse and the apply together. stateReply assembles the text from userObject and event, and
// fixture() keeps it, so each iteration parses the same bytes. The session is made once per
// benchmark call and kept across iterations, so what it retains from earlier polls is there for
// later ones. main then turns the time of one iteration into a share of the poll interval.
const char* const kNames[] = {
    "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF",
    "\xD8\xB9\xD9\x84\xD9\x8A",
    "\xD8\xB3\xD8\xA7\xD8\xB1\xD8\xA9",
    "Sam",
    "Lina",
    "Omar",
    "Maya",
    "Yusuf",
    "Rania",
    "Karim",
};
const char* const kRoles[] = {"member", "member", "guest", "guest", "admin", "moderator", "master"};
// text() draws with below(12), which has to match the number of entries. Some words carry bracket
// or caret markers, so the messages are not all plain text.
const char* const kWords[] = {"hello", "everyone",   "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
                              "how",   "are",        "you",
                              "[e12]", "^B^nice^B^", "song",
                              "mic",   "tester",     "\xF0\x9F\x98\x80"};
constexpr int kUsers = 500;
constexpr int kEvents = 200;
// Used both as the session's own id and as the addressee of the private messages; the two have to
// agree for those messages to be addressed to this user.
constexpr char kOwnId[] = "own-session";

std::string userId(int i) {
    return "u" + std::to_string(i);
}

// Only the id and the username go through quoteJson; the other strings come from literals and
// numbers that need no escaping. User 12 may become id "u12" with username "Sam 12".
std::string userObject(benchutil::Random& r, int i) {
    std::string out = "{\"id\":" + app::quoteJson(userId(i));
    out += ",\"username\":" + app::quoteJson(std::string(kNames[r.below(10)]) + " " + std::to_string(i));
    out += ",\"role\":\"" + std::string(kRoles[r.below(7)]) + "\"";
    out += ",\"avatar\":" + std::to_string(r.below(55)) + ",\"status\":" + std::to_string(r.below(8));
    // The number runs from 100000 to 899999, so it always has six digits, and decimal digits are
    // valid hex digits too.
    out += ",\"color\":\"#" + std::to_string(100000 + r.below(800000)) + "\"";
    // The std::string is needed because the literal and the result of the conditional are both
    // character pointers, which cannot be added.
    out += std::string(",\"cameraPublishing\":") + (r.chance(10) ? "true" : "false");
    out += ",\"sourceFlags\":\"" + std::string(r.chance(20) ? "r2" : "") + "\"";
    out += ",\"profilePhotoUrl\":\"" + (r.chance(40) ? "/uploads/p" + std::to_string(i) + ".png" : "") + "\"";
    out += ",\"nameStyle\":" + std::to_string(r.below(5)) + ",\"profileMood\":\"back soon\"";
    out += ",\"identity\":{\"kind\":\"" + std::string(r.chance(50) ? "registered" : "") + "\"}";
    out += std::string(",\"permissions\":{\"sendText\":true,\"sendVoice\":") +
           (r.chance(70) ? "true" : "false") + ",\"sendPrivate\":true}}";
    return out;
}

std::string text(benchutil::Random& r) {
    std::string out;
    // n is drawn once, in the initialiser, so the length stays fixed while the words are drawn: 2
    // to 13 of them.
    for (int i = 0, n = 2 + static_cast<int>(r.below(12)); i < n; ++i)
        out += (i ? " " : "") + std::string(kWords[r.below(12)]);
    return out;
}

std::string event(benchutil::Random& r, int n) {
    // Built before the switch, so its draw is made even for a typing event, which does not use it.
    // The id belongs to a listed user, but the name is made from the event number and need not
    // match the list.
    const std::string from = "{\"id\":" + app::quoteJson(userId(static_cast<int>(r.below(kUsers)))) +
                             ",\"username\":\"Sam " + std::to_string(n) +
                             "\",\"avatar\":4,\"color\":\"#206F69\"}";
    // The minute stays between 10 and 59, so it needs no zero padding: event 49 gives 59 and event
    // 50 starts again at 10. The leading comma lets the cases append this after their last member.
    const std::string at = ",\"at\":\"2024-03-05T10:" + std::to_string(10 + n % 50) + ":00Z\"";
    // Values 0 to 5 pick one special kind each; 6 to 9 fall to the default, so about four events
    // in ten are ordinary public messages.
    switch (r.below(10)) {
        case 0:
            // The event number serves as the user number here. It stays below kEvents, and so
            // within the listed users as long as kEvents is not above kUsers.
            return "{\"type\":\"typing\",\"fromUserId\":" + app::quoteJson(userId(n)) + ",\"typing\":true}";
        case 1:
            return "{\"type\":\"presence\",\"action\":\"" + std::string(r.chance(50) ? "joined" : "left") +
                   "\",\"user\":" + from + at + "}";
        case 2:
            return "{\"type\":\"message\",\"private\":true,\"toUserId\":\"" + std::string(kOwnId) +
                   "\",\"from\":" + from + ",\"text\":" + app::quoteJson(text(r)) + at + "}";
        case 3:
            return "{\"type\":\"moderation\",\"action\":\"muteText\",\"actor\":" + from +
                   ",\"user\":{\"id\":\"u7\",\"username\":\"Lina\"}" + at + "}";
        case 4:
            return "{\"type\":\"image\",\"from\":" + from + ",\"imagePath\":\"/uploads/i" +
                   std::to_string(n) + ".png\"" + at + "}";
        case 5:
            return "{\"type\":\"message\",\"serverBroadcast\":true,\"from\":" + from + ",\"text\":\"News\"" +
                   at + "}";
        default:
            return "{\"type\":\"message\",\"from\":" + from + ",\"text\":" + app::quoteJson(text(r)) +
                   ",\"textColor\":\"#FF0010\",\"textBold\":" + (r.chance(20) ? "true" : "false") + at + "}";
    }
}

// A state reply of 500 users and 200 events.
std::string stateReply() {
    benchutil::Random r;
    std::string out = "{\"ok\":true,\"session\":{\"role\":\"member\",\"color\":\"#206F69\",\"avatar\":4,";
    out += "\"identity\":{\"kind\":\"registered\"},\"permissions\":{\"sendText\":true}},";
    out += "\"room\":{\"name\":\"Coffee Corner\",\"color\":\"#6F4E37\",\"settings\":{\"title\":\"Coffee\",";
    out +=
        "\"roomLockMode\":\"open\",\"whoCanTalk\":\"all\",\"whoCanStartPrivate\":\"all\",\"welcome\":\"Hi "
        "%name%\"}},";
    out += "\"users\":[";
    for (int i = 0; i < kUsers; ++i) out += (i ? "," : "") + userObject(r, i);
    out += "],\"voice\":{\"open\":true,\"holderId\":\"u3\",\"holderName\":\"Sam\",\"remainingSeconds\":60,";
    out += "\"queue\":[{\"id\":\"u4\"},{\"id\":\"u5\"}],\"duplex\":[]},\"gateRequests\":[],\"events\":[";
    for (int i = 0; i < kEvents; ++i) out += (i ? "," : "") + event(r, i);
    out += "],\"cursor\":123456}";
    return out;
}

const std::string& fixture() {
    static const std::string reply = stateReply();
    return reply;
}

app::RoomServices quietServices() {
    app::RoomServices s;
    // A constant answer keeps time-zone conversion out of the measurement.
    s.localTime = [](const std::string& iso) { return std::wstring(L"10:00"); };
    return s;
}

// The own user's room; each reply is applied as one after the first
// snapshot, so that its events are dispatched.
std::unique_ptr<app::RoomSession> enteredRoom() {
    auto room = std::make_unique<app::RoomSession>(quietServices());
    // Has to be set before the first reply is applied, since the private messages in it name this
    // id.
    app::OpenRoomRecords(*room).session().sessionId = kOwnId;
    app::OpenRoomRecords(*room).session().username = "Tester";
    return room;
}

void BM_ApplyStatePoll(benchmark::State& state) {
    auto room = enteredRoom();
    for (auto _ : state) {
        // A new tree for each iteration, so its construction and release count towards the cost of
        // a poll.
        app::JsonValue body;
        if (!app::parseJson(fixture(), body)) state.SkipWithError("parseJson failed");
        room->applyState(body, false);
        benchmark::DoNotOptimize(room->publicLines().size());
    }
    // Read after the loop, so these show the session's final state and not a figure per poll.
    state.counters["lines"] = static_cast<double>(room->publicLines().size());
    state.counters["conversations"] = static_cast<double>(room->conversations().size());
}
BENCHMARK(BM_ApplyStatePoll)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("state reply: %zu bytes, %d users, %d events\n", fixture().size(), kUsers, kEvents);
    benchutil::TimeKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ns = reporter.nanoseconds("BM_ApplyStatePoll");
    // With a 900 ms interval, 9,000,000 ns prints as 9.000 ms and 9 / 900 * 100 = 1.00 %. The line
    // is left out when no time was recorded.
    if (ns > 0)
        std::printf("one poll applied: %.3f ms, %.2f %% of the %u ms poll interval (target under 2 %%)\n",
                    ns / 1e6, ns / 1e6 / app::kStatePollMs * 100.0, app::kStatePollMs);
    benchmark::Shutdown();
    return 0;
}
