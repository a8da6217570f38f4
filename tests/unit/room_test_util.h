// A room session on fakes: requests are recorded and answered by the test,
// posted tasks wait until the test runs them, the tick count is the test's,
// and every hook the session fires is recorded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/net.h"
#include "core/settings.h"
#include "room/open_room_records.h"
#include "room/room_session.h"

// Natively no picture is decoded: a "bitmap" keeps the bytes it came from
// and the box it was asked to fit.
namespace vcl {
// FakeRoom builds the session with services whose lambdas append to its requests and tasks, while
// RecordingSession overrides the hooks to append to its lists and counters. A test calls poll or a
// session method, then answers a request by path prefix, which runs the session's handler at once
// on the same thread. Work the session posts runs only when the test calls runTasks or runUntil.
// The fake owns the session, and the session and the lambdas point back at the fake. The global
// settings are saved on construction and restored on destruction.
struct Bitmap {
    std::string bytes;
    int maxWidth = 0;
    int maxHeight = 0;
};
}  // namespace vcl

namespace roomtest {

// One recorded request, with the handler and token kept so that a reply can be delivered later.
// Answered entries stay in the list, so it doubles as the history that count() reads.
struct Request {
    std::string method;
    std::string path;
    std::string body;
    net::RequestOptions options;
    net::ReplyHandler handler;
    net::AliveToken alive;
    bool answered = false;
};

// Declared early because the session below holds a reference to it.
class FakeRoom;

// The session of a FakeRoom: its hooks record into the fake.
class RecordingSession : public app::RoomSession {
public:
    RecordingSession(FakeRoom& fake, app::RoomServices services)
        : app::RoomSession(std::move(services)), fake_(fake) {}

    // The tests set the session's records directly.
    using app::RoomSession::closed_;
    using app::RoomSession::cursorKnown_;
    using app::RoomSession::failureCount_;
    using app::RoomSession::endMessage_;
    using app::RoomSession::voiceOpen_;
    using app::RoomSession::voiceDuplex_;
    using app::RoomSession::chatPaused_;
    using app::RoomSession::typing_;
    using app::RoomSession::ignored_;





    // The hooks are defined after FakeRoom, since their bodies need its complete type, and are
    // inline because they live in a header.
    void emitSound(const std::string& name) override;
    void alertUser(const std::wstring& text, const std::wstring& caption) override;
    void showStrip(bool shown, int attempt, bool justAppeared) override;
    void unsentLines(const std::vector<app::OutboxLine>& lines) override;
    void setComposerText(const std::wstring& text) override;
    void conversationOpened(app::Conversation& conversation) override;
    void conversationAvatarChanged(app::Conversation& conversation) override;
    void markUnread(app::Conversation* conversation) override;
    void leaveRoom() override;
    void killPollTimer() override;
    void updateComposer() override;
    void updateLegendIcons() override;
    void refreshTalkButton() override;
    void refreshUserList() override;
    void resetChatMessages() override;
    void chatMessagesChanged(bool full) override;
    void refreshChatImages() override;
    void startTabFlash() override;
    void closeCameraNotAllowed() override;
    bool isForeground() override;
    bool isChatAtBottom() override;
    void applyTheme(const app::JsonValue& room) override;

private:
    // Not owned. The fake holds the session, so it outlives this reference.
    FakeRoom& fake_;
};

class FakeRoom {
public:
    std::vector<Request> requests;
    // Guarded by tasksMutex: postToUi appends and runTasks takes the entries out.
    std::vector<app::Task> tasks;
    std::mutex tasksMutex;  // a media client's worker posts tasks too
    // Nothing in the fake advances this, so a wait runs out only when a test adds to it.
    std::uint64_t tick = 100000;
    bool ready = true;
    std::map<std::string, std::string> environment;
    // File contents by path. A path without an entry reads as a missing file.
    std::map<std::wstring, std::string> files;

    std::vector<std::string> sounds;
    std::vector<std::pair<std::wstring, std::wstring>> boxes;
    std::vector<std::pair<int, bool>> strips;  // attempt, just appeared; hidden as -1
    std::vector<app::OutboxLine> unsent;
    std::vector<std::wstring> composed;
    std::vector<std::string> opened;  // ids of conversations given a tab
    // Plain pointers as the hook received them, not owned by the fake.
    std::vector<app::Conversation*> unread;
    // The counters are not reset by enter(), so hook calls made while entering are included.
    int leaves = 0;
    int pollTimerKills = 0;
    int composerUpdates = 0;
    int userListRefreshes = 0;
    int chatResets = 0;
    int flashes = 0;
    int viewerClosings = 0;
    int legendUpdates = 0;
    int talkButtonRefreshes = 0;
    int chatImageRefreshes = 0;
    std::vector<std::string> themedRooms;  // the "color" of each room object the window got
    std::vector<bool> chatChanges;            // `full` of each change
    std::vector<std::int32_t> avatarChanges;  // the conversation's new avatar
    bool foreground = true;
    bool atBottom = true;
    // Where the unsent lines go besides `unsent`, when set.
    std::function<void(const std::vector<app::OutboxLine>&)> onUnsent;

    // Declared after the lists and counters, so the session is destroyed before them and hooks
    // fired during its teardown would still have somewhere to record.
    std::unique_ptr<RecordingSession> room;

    // saved_ is copied in the initializer list, before the body creates the session, so later
    // changes to the settings can be undone.
    FakeRoom() : saved_(app::g_settings) {
        room = std::make_unique<RecordingSession>(*this, services());
        app::Session s;
        // Tests use this id for the session's own user in events.
        s.sessionId = "own-1";
        s.roomKey = "us1002";
        s.username = "Tester";
        s.clientId = "0123456789abcdef0123456789abcdef";
        s.roomDisplayName = L"Coffee Corner";
        room->setSession(s);
        room->markShown();
    }
    // This body runs before the members are destroyed, so the session is torn down with the old
    // settings already back.
    ~FakeRoom() { app::g_settings = saved_; }
    // The session's records, for the tests to stage a room.
    app::OpenRoomRecords records() { return app::OpenRoomRecords(*room); }
    // A copy would leave the lambdas and the session pointing at the first fake.
    FakeRoom(const FakeRoom&) = delete;
    FakeRoom& operator=(const FakeRoom&) = delete;

    // The returned functions capture this, so they must not be called after the fake is gone.
    app::RoomServices services() {
        app::RoomServices s;
        // The handler is only stored, so no reply arrives while the session is still inside its
        // own call.
        s.get = [this](const std::string& path, net::ReplyHandler handler, net::AliveToken alive) {
            requests.push_back({"GET", path, {}, {}, std::move(handler), std::move(alive)});
        };
        s.post = [this](const std::string& path, const std::string& body, net::ReplyHandler handler,
                        net::AliveToken alive) {
            requests.push_back({"POST", path, body, {}, std::move(handler), std::move(alive)});
        };
        // Unlike get and post, this call records the request options for tests to check.
        s.startRequest = [this](const std::string& method, const std::string& path, const std::string& body,
                                const net::RequestOptions& options, net::ReplyHandler handler,
                                net::AliveToken alive) {
            requests.push_back({method, path, body, options, std::move(handler), std::move(alive)});
        };
        s.isReady = [this] { return ready; };
        s.postToUi = [this](app::Task task) {
            std::lock_guard<std::mutex> lock(tasksMutex);
            tasks.push_back(std::move(task));
        };
        s.tickCount = [this] { return tick; };
        // A picture's pixels take as many bytes as its bytes.
        s.decodeImage = [](const std::string& bytes, int maxWidth, int maxHeight) {
            // Only this exact text fails to decode. Other bytes, even none, give a bitmap.
            if (bytes == "not a picture") return app::DecodedPicture();
            return app::DecodedPicture{std::make_shared<vcl::Bitmap>(vcl::Bitmap{bytes, maxWidth, maxHeight}),
                                       bytes.size()};
        };
        s.readFile = [this](const std::wstring& path, std::size_t maxBytes, std::string& out) {
            // Cleared first, so a missing or too large file leaves no old content behind.
            out.clear();
            auto it = files.find(path);
            if (it == files.end()) return app::FileRead::Missing;
            // A file of exactly maxBytes is still read.
            if (it->second.size() > maxBytes) return app::FileRead::TooLarge;
            out = it->second;
            return app::FileRead::Ok;
        };
        s.localTime = [](const std::string& iso) {
            // Takes characters 11 to 15 of an ISO time, so a part T09:30:00 gives 09:30, with no
            // time zone conversion. Anything shorter than 16 characters gives 12:00.
            return iso.size() >= 16 ? app::utf8ToWide(iso.substr(11, 5)) : std::wstring(L"12:00");
        };
        s.environment = [this](const char* name) {
            auto it = environment.find(name);
            // An unset variable and one set to nothing look the same to the session.
            return it == environment.end() ? std::wstring() : app::utf8ToWide(it->second);
        };
        s.networkCountry = [] { return std::string("SA"); };
        return s;
    }

    // The requests not yet answered whose path begins with the prefix.
    std::vector<Request*> open(const std::string& prefix) {
        // The pointers lead into requests and become invalid as soon as another request is added.
        std::vector<Request*> found;
        for (Request& r : requests)
            if (!r.answered && r.path.rfind(prefix, 0) == 0) found.push_back(&r);
        return found;
    }
    // Counts answered requests too, so it is the total sent. Matching by prefix accepts a query
    // after the path, and the state path does not match the status path, which differs in its last
    // letters.
    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const Request& r : requests) n += r.path.rfind(prefix, 0) == 0;
        return n;
    }

    // Answers the oldest open request with that path prefix, as the REST
    // client would (nothing when its token was set to false).
    void answer(const std::string& prefix, const net::Reply& reply) {
        std::vector<Request*> found = open(prefix);
        // A fatal failure here returns from answer() only, so the calling test carries on.
        ASSERT_FALSE(found.empty()) << "no open request for " << prefix;
        Request* r = found.front();
        // Marked before the handler runs, so a nested answer() cannot pick the same request again.
        r->answered = true;
        // Copied because the handler may send a new request, which can move the vector's elements
        // and leave r dangling while the handler runs.
        net::ReplyHandler handler = r->handler;
        // A null token counts as alive. A dropped reply still uses up the request.
        if (handler && (!r->alive || *r->alive)) handler(reply);
    }
    void answer(const std::string& prefix, int status, const std::string& body) {
        answer(prefix, app::makeTestReply(status, body));
    }

    // Polls and answers the state request.
    void poll(int status, const std::string& body) {
        // The oldest open state request gets the reply, so one left unanswered earlier would
        // receive it instead of the new one.
        room->pollState();
        answer("/api/v1/room/state", status, body);
    }
    void poll(const net::Reply& reply) {
        room->pollState();
        answer("/api/v1/room/state", reply);
    }

    // Runs posted tasks until `done` or about `ms` passed.
    template <typename Done>
    bool runUntil(Done done, int ms = 10000) {
        // Sleeps in real time so that worker threads can post. The condition is tested before each
        // round and once more after the last sleep, and an ms below 10 runs no tasks at all.
        for (int i = 0; i < ms / 10 && !done(); ++i) {
            runTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    void runTasks() {
        for (;;) {
            std::vector<app::Task> now;
            {
                // The batch is swapped out under the lock but run without it, so a task may post
                // another without deadlock. The loop repeats until nothing is left, so a task that
                // keeps reposting itself would never let it return.
                std::lock_guard<std::mutex> lock(tasksMutex);
                now.swap(tasks);
            }
            if (now.empty()) return;
            for (app::Task& t : now) t();
        }
    }

    // A first snapshot with no users and cursor 1, so that later events show.
    void enter() { poll(200, R"({"session":{},"users":[],"cursor":1})"); }

    // A later snapshot that carries these events (a JSON array).
    void events(const std::string& list) { poll(200, R"({"events":)" + list + R"(,"cursor":2})"); }

    // Needs at least one request, and the reference holds only until the next one is recorded.
    const std::string& lastPath() const { return requests.back().path; }

private:
    app::Settings saved_;
};

inline void RecordingSession::emitSound(const std::string& name) {
    fake_.sounds.push_back(name);
}
inline void RecordingSession::alertUser(const std::wstring& text, const std::wstring& caption) {
    fake_.boxes.emplace_back(text, caption);
}
inline void RecordingSession::showStrip(bool shown, int attempt, bool justAppeared) {
    // A hidden strip is stored as -1 whatever attempt number came with it.
    fake_.strips.emplace_back(shown ? attempt : -1, justAppeared);
}
inline void RecordingSession::unsentLines(const std::vector<app::OutboxLine>& lines) {
    fake_.unsent.insert(fake_.unsent.end(), lines.begin(), lines.end());
    // Called after recording, so the callback already finds the lines in unsent.
    if (fake_.onUnsent) fake_.onUnsent(lines);
}
inline void RecordingSession::setComposerText(const std::wstring& text) {
    fake_.composed.push_back(text);
}
inline void RecordingSession::conversationOpened(app::Conversation& conversation) {
    fake_.opened.push_back(conversation.id);
}
inline void RecordingSession::conversationAvatarChanged(app::Conversation& conversation) {
    // The value is copied, so later avatar changes do not alter the record.
    fake_.avatarChanges.push_back(conversation.avatar);
}
inline void RecordingSession::markUnread(app::Conversation* conversation) {
    fake_.unread.push_back(conversation);
}
inline void RecordingSession::applyTheme(const app::JsonValue& room) {
    fake_.themedRooms.push_back(room.getString("color"));
}
inline void RecordingSession::leaveRoom() {
    ++fake_.leaves;
}
inline void RecordingSession::killPollTimer() {
    ++fake_.pollTimerKills;
}
inline void RecordingSession::updateComposer() {
    ++fake_.composerUpdates;
}
inline void RecordingSession::updateLegendIcons() {
    ++fake_.legendUpdates;
}
inline void RecordingSession::refreshTalkButton() {
    ++fake_.talkButtonRefreshes;
}
inline void RecordingSession::refreshUserList() {
    ++fake_.userListRefreshes;
}
inline void RecordingSession::resetChatMessages() {
    ++fake_.chatResets;
}
inline void RecordingSession::chatMessagesChanged(bool full) {
    fake_.chatChanges.push_back(full);
}
inline void RecordingSession::refreshChatImages() {
    ++fake_.chatImageRefreshes;
}
inline void RecordingSession::startTabFlash() {
    ++fake_.flashes;
}
inline void RecordingSession::closeCameraNotAllowed() {
    ++fake_.viewerClosings;
}
inline bool RecordingSession::isForeground() {
    return fake_.foreground;
}
inline bool RecordingSession::isChatAtBottom() {
    return fake_.atBottom;
}

// A JSON user object.
inline std::string user(const std::string& id, const std::string& name, const std::string& extra = {}) {
    // Id and name are inserted unescaped. The extra text is one or more complete JSON members
    // without a leading comma, which is added here only when there is something to join.
    return R"({"id":")" + id + R"(","username":")" + name + "\"" + (extra.empty() ? "" : "," + extra) + "}";
}

}  // namespace roomtest
