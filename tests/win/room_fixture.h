// A room window built from the program's pack without a service: requests
// are recorded with their reply handlers, posted tasks wait for runTasks,
// the tick count is the fixture's, and sounds and message boxes of the
// session layer are recorded instead of played or shown.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "forms/lang/translate.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "tests/win/program_pack.h"

namespace wintest {

struct SentRequest {
    std::string path;
    std::string body;
    net::ReplyHandler handler;
};

class RoomFixture : public ::testing::Test {
protected:
    // The room window whose session sounds and message boxes are recorded.
    class Window : public app::RoomWindow {
    public:
        explicit Window(RoomFixture& test) : test_(test) {}

    private:
        void emitSound(const std::string& name) override { test_.sounds.push_back(name); }
        void alertUser(const std::wstring& text, const std::wstring& caption) override {
            test_.boxes.emplace_back(text, caption);
        }
        RoomFixture& test_;
    };

    // The language, default settings, and the room window over that session
    // with the fixture's services; a failed build fails the test.
    void buildRoom(const app::Session& session, int language = app::kLanguageEnglish) {
        ASSERT_TRUE(wintest::indexProgramPack());
        app::setLanguage(language);
        app::g_settings = app::Settings();
        room = std::make_unique<Window>(*this);
        app::RoomServices& s = app::OpenRoomRecords(*room).services();
        s.post = [this](const std::string& path, const std::string& body, net::ReplyHandler handler,
                        net::AliveToken) {
            sent.push_back({path, body, std::move(handler)});
        };
        s.get = [](const std::string&, net::ReplyHandler, net::AliveToken) {};
        s.startRequest = [](const std::string&, const std::string&, const std::string&,
                            const net::RequestOptions&, net::ReplyHandler, net::AliveToken) {};
        s.isReady = [] { return true; };
        s.postToUi = [this](app::Task task) { tasks.push_back(std::move(task)); };
        s.tickCount = [this] { return tick; };
        room->setSession(session);
        room->openSession();
        ASSERT_TRUE(room->build());
    }
    void TearDown() override {
        if (room) room->closeSession();
        room.reset();
        app::g_settings = saved_;
        app::setLanguage(app::kLanguageEnglish);
    }
    // Runs the tasks posted so far (and not those they post).
    void runTasks() {
        std::vector<app::Task> pending;
        pending.swap(tasks);
        for (app::Task& task : pending) task();
    }
    std::vector<std::wstring> publicTexts() const {
        std::vector<std::wstring> out;
        for (const app::ChatMsg& line : room->publicLines()) out.push_back(line.text);
        return out;
    }
    std::size_t requestsTo(const std::string& path) const {
        std::size_t n = 0;
        for (const SentRequest& s : sent) n += s.path == path;
        return n;
    }
    static app::UserRecord user(const std::string& id, const std::wstring& name, int rank = 0) {
        app::UserRecord u;
        u.id = id;
        u.displayName = name;
        u.roleRank = rank;
        return u;
    }

    std::unique_ptr<app::RoomWindow> room;
    std::vector<SentRequest> sent;
    std::vector<app::Task> tasks;
    std::vector<std::string> sounds;
    std::vector<std::pair<std::wstring, std::wstring>> boxes;
    std::uint64_t tick = 1000000;

private:
    app::Settings saved_ = app::g_settings;
};

}  // namespace wintest
