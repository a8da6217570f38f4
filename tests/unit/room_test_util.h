// A room session on fakes: requests are recorded and answered by the test,
// posted tasks wait until the test runs them, the tick count is the test's,
// and every hook the session fires is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/net.h"
#include "core/settings.h"
#include "room/room_session.h"

// Natively no picture is decoded: a "bitmap" keeps the bytes it came from.
namespace vcl {
struct Bitmap {
    std::string bytes;
};
}  // namespace vcl

namespace roomtest {

struct Request {
    std::string method;
    std::string path;
    std::string body;
    net::RequestOptions options;
    net::ReplyHandler handler;
    net::AliveToken alive;
    bool answered = false;
};

class FakeRoom {
public:
    std::vector<Request> requests;
    std::vector<app::Task> tasks;
    std::uint64_t tick = 100000;
    bool ready = true;
    std::map<std::string, std::string> environment;
    std::map<std::wstring, std::string> files;

    std::vector<std::string> sounds;
    std::vector<std::pair<std::wstring, std::wstring>> boxes;
    std::vector<std::pair<int, bool>> strips;  // attempt, just appeared; hidden as -1
    std::vector<app::OutboxLine> unsent;
    std::vector<std::wstring> composed;
    std::vector<std::string> opened;  // ids of conversations given a tab
    std::vector<app::Conversation*> unread;
    int leaves = 0;
    int pollTimerKills = 0;
    int composerUpdates = 0;
    int userListRefreshes = 0;
    int chatResets = 0;
    int flashes = 0;
    int viewerClosings = 0;
    bool foreground = true;
    bool atBottom = true;

    std::unique_ptr<app::RoomSession> room;

    FakeRoom() : saved_(app::g_settings) {
        room = std::make_unique<app::RoomSession>(services());
        bind(*room);
        app::Session s;
        s.sessionId = "own-1";
        s.roomKey = "us1002";
        s.username = "Tester";
        s.clientId = "0123456789abcdef0123456789abcdef";
        s.roomDisplayName = L"Coffee Corner";
        room->setSession(s);
        room->shown = true;
    }
    ~FakeRoom() { app::g_settings = saved_; }
    FakeRoom(const FakeRoom&) = delete;
    FakeRoom& operator=(const FakeRoom&) = delete;

    app::RoomServices services() {
        app::RoomServices s;
        s.get = [this](const std::string& path, net::ReplyHandler handler, net::AliveToken alive) {
            requests.push_back({"GET", path, {}, {}, std::move(handler), std::move(alive)});
        };
        s.post = [this](const std::string& path, const std::string& body, net::ReplyHandler handler,
                        net::AliveToken alive) {
            requests.push_back({"POST", path, body, {}, std::move(handler), std::move(alive)});
        };
        s.startRequest = [this](const std::string& method, const std::string& path, const std::string& body,
                                const net::RequestOptions& options, net::ReplyHandler handler,
                                net::AliveToken alive) {
            requests.push_back({method, path, body, options, std::move(handler), std::move(alive)});
        };
        s.isReady = [this] { return ready; };
        s.postToUi = [this](app::Task task) { tasks.push_back(std::move(task)); };
        s.tickCount = [this] { return tick; };
        s.decodeImage = [](const std::string& bytes) {
            return bytes == "not a picture" ? app::BitmapPtr()
                                            : std::make_shared<vcl::Bitmap>(vcl::Bitmap{bytes});
        };
        s.readFile = [this](const std::wstring& path, std::size_t maxBytes, std::string& out) {
            out.clear();
            auto it = files.find(path);
            if (it == files.end()) return app::FileRead::Missing;
            if (it->second.size() > maxBytes) return app::FileRead::TooLarge;
            out = it->second;
            return app::FileRead::Ok;
        };
        s.localTime = [](const std::string& iso) {
            return iso.size() >= 16 ? app::utf8ToWide(iso.substr(11, 5)) : std::wstring(L"12:00");
        };
        s.environment = [this](const char* name) {
            auto it = environment.find(name);
            return it == environment.end() ? std::wstring() : app::utf8ToWide(it->second);
        };
        s.networkCountry = [] { return std::string("SA"); };
        return s;
    }

    void bind(app::RoomSession& r) {
        app::RoomHooks& h = r.hooks;
        h.playSound = [this](const std::string& name) { sounds.push_back(name); };
        h.showMessageBox = [this](const std::wstring& text, const std::wstring& caption) {
            boxes.emplace_back(text, caption);
        };
        h.reconnectStrip = [this](bool shown, int attempt, bool appeared) {
            strips.emplace_back(shown ? attempt : -1, appeared);
        };
        h.unsentLines = [this](const std::vector<app::OutboxLine>& lines) {
            unsent.insert(unsent.end(), lines.begin(), lines.end());
        };
        h.setComposerText = [this](const std::wstring& text) { composed.push_back(text); };
        h.conversationOpened = [this](app::Conversation& c) { opened.push_back(c.id); };
        h.markUnread = [this](app::Conversation* c) { unread.push_back(c); };
        h.leaveRoom = [this] { ++leaves; };
        h.killPollTimer = [this] { ++pollTimerKills; };
        h.updateComposer = [this] { ++composerUpdates; };
        h.refreshUserList = [this] { ++userListRefreshes; };
        h.resetChatMessages = [this] { ++chatResets; };
        h.startTabFlash = [this] { ++flashes; };
        h.closeCameraNotAllowed = [this] { ++viewerClosings; };
        h.isForeground = [this] { return foreground; };
        h.isChatAtBottom = [this] { return atBottom; };
    }

    // The requests not yet answered whose path begins with the prefix.
    std::vector<Request*> open(const std::string& prefix) {
        std::vector<Request*> found;
        for (Request& r : requests)
            if (!r.answered && r.path.rfind(prefix, 0) == 0) found.push_back(&r);
        return found;
    }
    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const Request& r : requests) n += r.path.rfind(prefix, 0) == 0;
        return n;
    }

    // Answers the oldest open request with that path prefix, as the REST
    // client would (nothing when its token was set to false).
    void answer(const std::string& prefix, const net::Reply& reply) {
        std::vector<Request*> found = open(prefix);
        ASSERT_FALSE(found.empty()) << "no open request for " << prefix;
        Request* r = found.front();
        r->answered = true;
        net::ReplyHandler handler = r->handler;
        if (handler && (!r->alive || *r->alive)) handler(reply);
    }
    void answer(const std::string& prefix, int status, const std::string& body) {
        answer(prefix, app::makeTestReply(status, body));
    }

    // Polls and answers the state request.
    void poll(int status, const std::string& body) {
        room->pollState();
        answer("/api/v1/room/state", status, body);
    }
    void poll(const net::Reply& reply) {
        room->pollState();
        answer("/api/v1/room/state", reply);
    }

    void runTasks() {
        while (!tasks.empty()) {
            std::vector<app::Task> now = std::move(tasks);
            tasks.clear();
            for (app::Task& t : now) t();
        }
    }

    // A first snapshot with no users and cursor 1, so that later events show.
    void enter() { poll(200, R"({"session":{},"users":[],"cursor":1})"); }

    // A later snapshot that carries these events (a JSON array).
    void events(const std::string& list) { poll(200, R"({"events":)" + list + R"(,"cursor":2})"); }

    const std::string& lastPath() const { return requests.back().path; }

private:
    app::Settings saved_;
};

// A JSON user object.
inline std::string user(const std::string& id, const std::string& name, const std::string& extra = {}) {
    return R"({"id":")" + id + R"(","username":")" + name + "\"" + (extra.empty() ? "" : "," + extra) + "}";
}

}  // namespace roomtest
