// The private-state report: the open private tabs by user id and the mode.
#include <gtest/gtest.h>

#include <string>

#include "profile/profile_services.h"
#include "room/open_room_records.h"
#include "tests/unit/room_test_util.h"

namespace {

using roomtest::FakeRoom;

constexpr char kPrivateState[] = "/api/v1/room/private-state";

// The body that a report sends now.
std::string reported(FakeRoom& f) {
    // The room must be open and have a session. Otherwise nothing is sent, and back() would show
    // an earlier request or, with none recorded, be undefined.
    app::postPrivateState(*f.room);
    return f.requests.back().body;
}

void open(FakeRoom& f, const std::string& id, const std::wstring& name) {
    app::UserRecord u;
    u.id = id;
    u.displayName = name;
    f.room->openConversation(u, true);
}

// Opening a tab sends a report by itself, so two openings make two requests before reported() is
// called. The quote in the second id must arrive escaped, and rejecting private chats turns the
// mode from 2 to 0 without dropping the tabs.
TEST(PrivateState, OpeningATabReportsTheIdsOfTheOpenTabs) {
    FakeRoom f;
    open(f, "u-1", L"Amal");
    open(f, "u\"2", L"Badr");
    ASSERT_EQ(f.count(kPrivateState), 2u);
    EXPECT_EQ(f.requests.back().body, R"({"sessionId":"own-1","mode":2,"tabs":["u-1","u\"2"]})");
    app::g_settings.rejectPrivate = true;
    EXPECT_EQ(reported(f), R"({"sessionId":"own-1","mode":0,"tabs":["u-1","u\"2"]})");
}

// The tab without an id and the one with the own id come first in the list, yet they use up none
// of the ten places: u1 to u10 are sent, u11 and u12 are left out.
TEST(PrivateState, AtMostTenOthersAreReported) {
    FakeRoom f;
    f.records().conversations().push_back(std::make_unique<app::Conversation>());  // no id
    f.records().conversations().push_back(std::make_unique<app::Conversation>());
    f.room->conversations().back()->id = "own-1";
    for (int i = 1; i <= 12; ++i) open(f, "u" + std::to_string(i), L"User " + std::to_wstring(i));
    EXPECT_EQ(
        reported(f),
        R"({"sessionId":"own-1","mode":2,"tabs":["u1","u2","u3","u4","u5","u6","u7","u8","u9","u10"]})");
    // With no tabs left a report still goes out with an empty list, which tells the server that
    // none are open.
    f.records().conversations().clear();
    EXPECT_EQ(reported(f), R"({"sessionId":"own-1","mode":2,"tabs":[]})");
}

TEST(PrivateState, NothingIsSentOnceClosedOrWithoutASession) {
    FakeRoom f;
    f.records().session().sessionId.clear();
    app::postPrivateState(*f.room);
    // The session is put back so that the closed room is the one reason left for the second call
    // to send nothing.
    f.records().session().sessionId = "own-1";
    f.room->closed_ = true;
    app::postPrivateState(*f.room);
    EXPECT_EQ(f.count(kPrivateState), 0u);
}

}  // namespace
