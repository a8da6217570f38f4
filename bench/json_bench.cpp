// Parsing speed of a room-state reply: app::parseJson against RapidJSON's DOM
// parser on the same text, then their ratio.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/bench_util.h"
#include "core/json.h"

namespace {

// Builds one synthetic chat-room reply as JSON text, then times app::parseJson and RapidJSON on
// it, and member lookups on a tree parsed beforehand. The append helpers write a comma before the
// key, so an object has to be opened with its first member before they are used; userObject and
// roomStateFixture build on them. One random generator is passed by reference through the
// builders, so an added or moved draw changes the text that follows it. fixture() keeps the
// finished text for the whole run, which gives both parsers the same bytes, and main divides their
// times at the end.
const char* const kArabicNames[] = {
    "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF",          // محمد
    "\xD8\xB9\xD9\x84\xD9\x8A",                  // علي
    "\xD9\x81\xD8\xA7\xD8\xB7\xD9\x85\xD8\xA9",  // فاطمة
    "\xD8\xB3\xD8\xA7\xD8\xB1\xD8\xA9",          // سارة
    "\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF",          // أحمد
    "\xD9\x86\xD9\x88\xD8\xB1",                  // نور
};
const char* const kLatinNames[] = {"Sam", "Lina", "Omar", "Maya", "Yusuf", "Rania", "Karim", "Dana"};
// Repeats act as weights: three of the seven entries are "member", so about three users in seven
// get that role. The below(7) in userObject has to match the number of entries.
const char* const kRoles[] = {"member", "member", "member", "guest", "admin", "moderator", "master"};
const char* const kMoods[] = {
    "",
    "",
    "Listening \xF0\x9F\x8E\xB5",
    "\xD8\xA7\xD9\x84\xD8\xAD\xD9\x85\xD8\xAF \xD9\x84\xD9\x84\xD9\x87",
    "back in 5",
    "Good \"vibes\" only",
};
// messageText draws with below(15): a word added here stays unused until that bound grows, and a
// removed one would let the index run past the end.
const char* const kWords[] = {
    "hello",
    "everyone",
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
    "how",
    "are",
    "you",
    "\xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7",
    "nice",
    "song",
    "mic",
    "please",
    "lol",
    "\xF0\x9F\x98\x80",
    "welcome",
    "back",
};

std::string hexColor(benchutil::Random& r) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s = "#";
    for (int i = 0; i < 6; ++i) s += kHex[r.below(16)];
    return s;
}

// Both value literals begin with the quote that closes the key, so "camera" with true gives
// ,"camera":true. The key is written unescaped.
void appendBool(std::string& out, const char* key, bool value) {
    out += ",\"";
    out += key;
    out += value ? "\":true" : "\":false";
}

void appendString(std::string& out, const char* key, const std::string& value) {
    out += ",\"";
    out += key;
    out += "\":";
    // quoteJson supplies the surrounding quotes as well as the escapes, so none are added here.
    out += app::quoteJson(value);
}

void appendNumber(std::string& out, const char* key, long long value) {
    out += ",\"";
    out += key;
    out += "\":";
    out += std::to_string(value);
}

std::string userObject(benchutil::Random& r, int id) {
    std::string name = r.chance(40) ? kArabicNames[r.below(6)] : kLatinNames[r.below(8)];
    // The suffix repeats among users while the username does not: id 1007 gives 1007 % 97 = 37,
    // but its username is user1007.
    name += " " + std::to_string(id % 97);
    std::string out = "{\"id\":" + std::to_string(id);
    appendString(out, "username", "user" + std::to_string(id));
    appendString(out, "displayName", name);
    const char* role = kRoles[r.below(7)];
    appendString(out, "role", role);
    appendNumber(out, "avatar", r.below(45));
    appendNumber(out, "status", r.below(4));
    appendString(out, "color", hexColor(r));
    appendBool(out, "canSendText", r.chance(95));
    appendBool(out, "canSendPrivate", r.chance(80));
    appendBool(out, "canSendVoice", r.chance(60));
    appendBool(out, "camera", r.chance(10));
    appendString(out, "identityKind", r.chance(70) ? "registered" : "guest");
    appendBool(out, "fromAndroid", r.chance(30));
    // The version number is drawn only for users with a photo, so users take different numbers of
    // draws. The others get an empty string, not a missing key.
    appendString(out, "profilePhotoUrl",
                 r.chance(50) ? "https://cdn.zuna.example/photos/" + std::to_string(id) +
                                    ".jpg?v=" + std::to_string(r.below(9))
                              : std::string());
    appendNumber(out, "nameStyle", r.below(5));
    appendString(out, "mood", kMoods[r.below(6)]);
    out += '}';
    return out;
}

std::string messageText(benchutil::Random& r) {
    std::string text;
    // below(14) gives 0 to 13, so a message has 2 to 15 words.
    int words = 2 + r.below(14);
    for (int i = 0; i < words; ++i) {
        if (i) text += ' ';
        text += kWords[r.below(15)];
    }
    // JSON strings cannot hold a raw newline, so this makes quoteJson write an escape that the
    // parsers then have to undo.
    if (r.chance(10)) text += "\n:)";
    return text;
}

// A room-state reply of 500 users and 200 events.
std::string roomStateFixture() {
    benchutil::Random r;
    std::string out = "{\"ok\":true,\"session\":{\"sessionId\":\"9f1c2a7e4b3d48a6b0e5c1d2f3a4b5c6\",";
    out += "\"roomKey\":\"arabic-lounge\",\"role\":\"member\",\"clientId\":\"c-58213\",\"expiresIn\":3600}";
    out += ",\"room\":{\"id\":412,\"key\":\"arabic-lounge\",\"name\":\"\xD8\xB5\xD8\xA7\xD9\x84\xD8\xA9 ";
    // The doubled backslash leaves \/ in the JSON text, an optional escape that a parser must turn
    // back into a plain slash.
    out +=
        "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\",\"topic\":\"Welcome \\/ "
        "\xD8\xA3\xD9\x87\xD9\x84\xD8\xA7\",";
    out += "\"userCount\":500,\"locked\":false,\"voiceSeconds\":120,\"maxMessageLength\":500}";
    out += ",\"users\":[";
    for (int i = 0; i < 500; ++i) {
        if (i) out += ',';
        out += userObject(r, 1000 + i * 7);
    }
    out += "],\"events\":[";
    const char* const kTypes[] = {"message", "message", "message", "join", "leave", "status", "notice"};
    for (int i = 0; i < 200; ++i) {
        if (i) out += ',';
        out += "{\"id\":" + std::to_string(880000 + i);
        appendString(out, "type", kTypes[r.below(7)]);
        appendString(out, "text", messageText(r));
        // The id is one of those in the user list, 1000 to 1000 + 499 * 7 = 4493, but the other
        // fields are drawn afresh and need not match that user's record.
        out += ",\"from\":" + userObject(r, 1000 + static_cast<int>(r.below(500)) * 7);
        // The longest result, such as 2024-03-05T23:59:59.999Z, takes 24 characters and the
        // terminator, so it fits.
        char time[40];
        std::snprintf(time, sizeof time, "2024-03-05T%02u:%02u:%02u.%03uZ", r.below(24), r.below(60),
                      r.below(60), r.below(1000));
        appendString(out, "time", time);
        if (r.chance(20)) appendNumber(out, "fontSize", 10 + r.below(8));
        out += '}';
    }
    out += "],\"voiceQueue\":[";
    for (int i = 0; i < 6; ++i) {
        if (i) out += ',';
        out += "{\"userId\":" + std::to_string(1000 + r.below(500) * 7) +
               ",\"since\":1709634030.25,\"speaking\":" + (i == 0 ? "true" : "false") + "}";
    }
    // The cursor is beyond the range of a 32-bit integer, so the reply also exercises wide
    // numbers.
    out += "],\"cursor\":1709634031512,\"serverTime\":\"2024-03-05T10:20:31.512Z\",\"pollMs\":900}";
    return out;
}

const std::string& fixture() {
    static const std::string text = roomStateFixture();
    return text;
}

void BM_ParseJson(benchmark::State& state) {
    const std::string& text = fixture();
    for (auto _ : state) {
        // Declared inside the loop, so that freeing the whole tree is timed along with building
        // it; the RapidJSON benchmark does the same with its document.
        app::JsonValue value;
        if (!app::parseJson(text, value)) state.SkipWithError("parseJson failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_ParseJson);

void BM_RapidJsonDom(benchmark::State& state) {
    const std::string& text = fixture();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        if (doc.HasParseError()) state.SkipWithError("rapidjson failed");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_RapidJsonDom);

// Reading every user record the way the room window does: member lookups.
void BM_ReadUsers(benchmark::State& state) {
    app::JsonValue value;
    if (!app::parseJson(fixture(), value)) {
        state.SkipWithError("parseJson failed");
        return;
    }
    // Points into value, which therefore has to outlive the loop.
    const app::JsonValue* users = value.find("users");
    for (auto _ : state) {
        // The sum means nothing in itself; it uses the result of each lookup so that the compiler
        // cannot drop the calls.
        std::size_t total = 0;
        for (const app::JsonValue& u : users->items) {
            total += u.getInt("id") + u.getString("username").size() + u.getString("displayName").size() +
                     u.getString("role").size() + u.getInt("avatar") + u.getBool("camera") +
                     u.getString("color").size() + u.getString("mood").size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadUsers);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // This first call builds the text, before any benchmark runs.
    std::printf("room-state fixture: %zu bytes\n", fixture().size());
    benchutil::TimeKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.nanoseconds("BM_ParseJson");
    double theirs = reporter.nanoseconds("BM_RapidJsonDom");
    // A ratio above 1 means parseJson is slower: 300 ns against 200 ns prints 1.50. Without both
    // times there is nothing to divide, and the line is left out.
    if (ours > 0 && theirs > 0) std::printf("parseJson/rapidjson ratio: %.2f\n", ours / theirs);
    benchmark::Shutdown();
    return 0;
}
