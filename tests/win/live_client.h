// The program's own REST client against the local chat service, for the
// tests that a script of tests/program or tests/media runs beside a service
// it started: the client's set-up and a room login through it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/endpoints.h"
#include "core/net.h"
#include "core/settings.h"
#include "forms/lang/translate.h"
#include "lobby/login_logic.h"
#include "tests/win/program_pack.h"
#include "tests/win/service_util.h"
#include "tests/win/win_test_util.h"

namespace wintest {

// Indexes the program's pack, sets `language` and fresh settings with a fixed
// client id, points the REST client at `url` and resets the service's state.
// A failure names the step that failed.
inline ::testing::AssertionResult startLiveClient(const std::string& url, int language) {
    if (!indexProgramPack()) return ::testing::AssertionFailure() << "the program's pack is missing";
    app::setLanguage(language);
    app::g_settings = app::Settings();
    app::g_settings.clientId = "0123456789abcdef0123456789abcdef";
    if (!net::init()) return ::testing::AssertionFailure() << "the REST client did not start";
    if (!net::setServer(url)) return ::testing::AssertionFailure() << "the REST client refused " << url;
    control(url, "POST", "/__test/reset");
    return ::testing::AssertionSuccess();
}

// Logs a room in through the REST client with the login `body`: the session
// of the reply with the settings' client id. A failed login fails the test
// and gives a session without an id.
inline app::Session loginThroughClient(const std::string& body) {
    net::Reply reply;
    bool done = false;
    net::post(app::kRoomLoginPath, body, [&](const net::Reply& r) {
        reply = r;
        done = true;
    });
    app::Session session;
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_TRUE(reply.ok()) << reply.body;
    if (!reply.ok()) return session;
    app::fillSessionFromLogin(reply.json, session);
    session.clientId = app::g_settings.clientId;
    return session;
}

}  // namespace wintest
