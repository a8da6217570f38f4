// The room's "vote" events: which reach the answer collectors, which reach
// the vote windows as a question or a result, and which are dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/admin_services.h"
#include "admin/vote_packets.h"
#include "core/json.h"
#include "room/open_room_records.h"
#include "room/room_session.h"

namespace {

// The id the test room takes as its own; events addressed to it or sent by it are treated
// specially.
constexpr char kOwn[] = "own";

// Overrides the two calls that onVoteMessage ends in and records their arguments, so a test can
// see which way an event went. An event that is dropped leaves the vectors empty.
class VoteRoom : public app::RoomSession {
public:
    VoteRoom() : app::RoomSession(app::RoomServices()) { session_.sessionId = kOwn; }

    void voteAnswerArrived(const app::UserRecord& sender, const std::wstring& text) override {
        // Narrows character by character, which is enough for the ASCII answers used here.
        answers.push_back(sender.id + ":" + std::string(text.begin(), text.end()));
    }
    void votePacketArrived(const app::UserRecord& asker, const app::VotePacket& packet) override {
        packets.push_back(packet);
        askers.push_back(asker.id);
    }

    using app::RoomSession::closed_;

    std::vector<std::string> answers;
    std::vector<app::VotePacket> packets;
    std::vector<std::string> askers;
};

app::JsonValue voteEvent(const std::string& fromId, const std::string& role, const std::string& text,
                         const std::string& toUserId = "", bool isPrivate = false) {
    // The sender's id and role go into the JSON as they are, so they must not contain quotes or
    // backslashes. The text and recipient are quoted properly.
    std::string json = R"({"type":"vote","from":{"id":")" + fromId + R"(","username":"u","role":")" + role +
                       R"("},"text":)" + app::quoteJson(text);
    // An empty recipient leaves the field out altogether, which is how an event to the whole room
    // looks.
    if (!toUserId.empty()) json += R"(,"toUserId":)" + app::quoteJson(toUserId);
    if (isPrivate) json += R"(,"private":true)";
    json += "}";
    app::JsonValue value;
    EXPECT_TRUE(app::parseJson(json, value)) << json;
    return value;
}

// An event addressed to the own id goes to the collectors whatever its text, even if it reads as a
// question. One for somebody else, or a private one without a recipient, is dropped. The rest must
// parse as a question of five fields or a result of eight, come from another user, and carry that
// sender's id after VTMG. With %AO% in the first field it also needs an administrator at this end.
TEST(VoteMessages, EachEventGoesWhereItBelongs) {
    enum Where { Nowhere, Collectors, Windows };
    struct Case {
        const char* name;
        const char* ownRole;
        app::JsonValue event;
        Where where;
    };
    const Case cases[] = {
        {"question", "member", voteEvent("42", "admin", "VTMG42^;Which?^;Red^;Green^;Blue"), Windows},
        {"result", "member", voteEvent("42", "admin", "VTMG42^;Which?^;Red^;7^;Green^;0^;Blue^;1"), Windows},
        {"answer to me", "admin", voteEvent("7", "member", "VTRTA", kOwn), Collectors},
        {"private answer to me", "admin", voteEvent("7", "member", "VTRTB", kOwn, true), Collectors},
        {"answer to another", "admin", voteEvent("7", "member", "VTRTA", "someone"), Nowhere},
        {"private without recipient", "admin", voteEvent("7", "member", "VTRTA", "", true), Nowhere},
        {"addressed question", "admin", voteEvent("42", "admin", "VTMG42^;Which?^;a^;b^;c", kOwn),
         Collectors},
        {"own question", "admin", voteEvent(kOwn, "admin", "VTMGown^;Which?^;a^;b^;c"), Nowhere},
        {"asker is not the sender", "member", voteEvent("42", "admin", "VTMG43^;Which?^;a^;b^;c"), Nowhere},
        {"admins only at a member", "member", voteEvent("42", "admin", "VTMG42%AO%^;Which?^;a^;b^;c"),
         Nowhere},
        {"admins only at an admin", "admin", voteEvent("42", "admin", "VTMG42%AO%^;Which?^;a^;b^;c"),
         Windows},
        {"four fields", "member", voteEvent("42", "admin", "VTMG42^;Which?^;a^;b"), Nowhere},
        {"count of ten digits", "member",
         voteEvent("42", "admin", "VTMG42^;Which?^;a^;1234567890^;b^;0^;c^;1"), Nowhere},
        {"negative count", "member", voteEvent("42", "admin", "VTMG42^;Which?^;a^;-1^;b^;0^;c^;1"), Nowhere},
        {"not a question", "member", voteEvent("42", "admin", "VTRTA"), Nowhere},
        {"no sender", "member", voteEvent("", "admin", "VTMG^;Which?^;a^;b^;c"), Nowhere},
    };
    for (const Case& c : cases) {
        // A new room for each case keeps the recorded calls and known users of one from counting
        // in the next.
        VoteRoom room;
        // The role has to be set before the event arrives, because it decides whether a question
        // for administrators is shown.
        app::OpenRoomRecords(room).session().role = c.ownRole;
        app::onVoteMessage(room, c.event);
        // Both vectors are checked each time, so an event that went both ways would fail too.
        EXPECT_EQ(room.answers.size(), c.where == Collectors ? 1u : 0u) << c.name;
        EXPECT_EQ(room.packets.size(), c.where == Windows ? 1u : 0u) << c.name;
    }
}

TEST(VoteMessages, APacketArrivesReadAndItsSenderIsKnown) {
    VoteRoom room;
    app::OpenRoomRecords(room).session().role = "admin";
    app::onVoteMessage(room, voteEvent("42", "admin", "VTMG42%AO%^;Which?^;Red^;Green^;Blue"));
    app::onVoteMessage(room, voteEvent("7", "member", "VTRTC", kOwn));
    ASSERT_EQ(room.packets.size(), 1u);
    EXPECT_EQ(room.packets[0].kind, app::VotePacket::Kind::Question);
    EXPECT_TRUE(room.packets[0].adminsOnly);
    EXPECT_EQ(room.packets[0].question, L"Which?");
    EXPECT_EQ(room.packets[0].options[2], L"Blue");
    EXPECT_EQ(room.askers, std::vector<std::string>{"42"});
    EXPECT_EQ(room.answers, std::vector<std::string>{"7:VTRTC"});
    // Handling an event also enters its sender among the room's users, for a question and an
    // answer alike.
    EXPECT_EQ(room.usersById().count("42"), 1u);
    EXPECT_EQ(room.usersById().count("7"), 1u);
}

TEST(VoteMessages, AClosedRoomTakesNothing) {
    VoteRoom room;
    // The event is one that an open room would show. Once closed, the room must not even record
    // its sender.
    room.closed_ = true;
    app::onVoteMessage(room, voteEvent("42", "admin", "VTMG42^;Which?^;a^;b^;c"));
    EXPECT_TRUE(room.packets.empty());
    EXPECT_TRUE(room.usersById().empty());
}

}  // namespace
