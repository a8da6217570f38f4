/*
 * Fixes the text format of votes and the arithmetic on their results. Fields are separated by ^;
 * and the tests cover which characters may be typed, how packets are built and parsed, and which
 * malformed ones are ignored. The tally tests show who is counted and how often. The last test
 * scales counts whose sum no longer fits a 32-bit integer.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "admin/vote_packets.h"

namespace {

using app::VotePacket;

// The characters of the separator are excluded, so typed text can't split a field in two.
TEST(VotePackets, TheAllowedSetHasNoSeparatorMarkupOrLineBreak) {
    const std::wstring& allowed = app::voteAllowedChars();
    EXPECT_EQ(allowed.size(), 169u);
    for (wchar_t c : std::wstring(L"^;\"&'/<>[\\]\n\r"))
        EXPECT_EQ(allowed.find(c), std::wstring::npos) << static_cast<int>(c);
    for (wchar_t c : std::wstring(L"aZ09 ?!\x0621\x064A\x0669\x2026\x00F7"))
        EXPECT_NE(allowed.find(c), std::wstring::npos) << static_cast<int>(c);
}

// The result is the index of the first refused character, or npos if there is none. The text with
// a NUL is built with an explicit length, as it would otherwise end at the NUL and look valid.
TEST(VotePackets, RefusedCharactersAreFoundWhereTheyAre) {
    const struct {
        std::wstring text;
        std::size_t at;
    } cases[] = {
        {L"Which colour?", std::wstring::npos},
        {L"A;B", 1},
        {L"^Up", 0},
        {L"two\nlines", 3},
        {std::wstring(L"nul\0x", 5), 3},
        {L"\x0645\x0627\x0630\x0627\x061F", std::wstring::npos},
    };
    for (const auto& c : cases) EXPECT_EQ(app::refusedVoteChar(c.text), c.at);
}

TEST(VotePackets, AQuestionNeedsFiveCharactersAndThreeOptions) {
    EXPECT_FALSE(app::voteCanSend(L"Four", {L"a", L"b", L"c"}));
    EXPECT_TRUE(app::voteCanSend(L"Five?", {L"a", L"b", L"c"}));
    EXPECT_FALSE(app::voteCanSend(L"Five?", {L"a", L"", L"c"}));
}

TEST(VotePackets, PacketsAreWrittenAsTheRoomReadsThem) {
    EXPECT_EQ(app::buildVoteQuestion("42", true, L"Which?", {L"Red", L"Green", L"Blue"}),
              L"VTMG42%AO%^;Which?^;Red^;Green^;Blue");
    EXPECT_EQ(app::buildVoteResult("42", L"Which?", {L"Red", L"Green", L"Blue"}, {3, 0, 12}),
              L"VTMG42^;Which?^;Red^;3^;Green^;0^;Blue^;12");
    // Options are numbered from 0, so 1 becomes the letter B.
    EXPECT_EQ(app::buildVoteAnswer(1), L"VTRTB");

    VotePacket q = app::parseVotePacket(L"VTMG42%AO%^;Which?^;Red^;Green^;Blue");
    EXPECT_EQ(q.kind, VotePacket::Kind::Question);
    EXPECT_EQ(q.askerId, "42");
    EXPECT_TRUE(q.adminsOnly);
    EXPECT_EQ(q.options[2], L"Blue");
    // Eight fields make a result: the id, the question and three pairs of option and count. Five
    // make a question.
    VotePacket r = app::parseVotePacket(L"VTMG42^;Which?^;Red^;3^;Green^;0^;Blue^;12");
    EXPECT_EQ(r.kind, VotePacket::Kind::Result);
    EXPECT_FALSE(r.adminsOnly);
    EXPECT_EQ(r.counts, (app::VoteCounts{3, 0, 12}));
    EXPECT_EQ(r.options[1], L"Green");
}

TEST(VotePackets, MalformedRoomPacketsAreIgnored) {
    for (const wchar_t* text : {
             L"VTMG42^;Q?^;a^;b",                       // four fields
             L"VTMG42^;Q?^;a^;b^;c^;d",                 // six fields
             L"VTRTA",                                  // an answer is not a room packet
             L"XXMG42^;Q?^;a^;b^;c",                    // not a vote
             L"VTMG42^;Q?^;a^;-1^;b^;0^;c^;0",          // negative count
             L"VTMG42^;Q?^;a^;^;b^;0^;c^;0",            // empty count
             L"VTMG42^;Q?^;a^;1234567890^;b^;0^;c^;0",  // ten digits
         }) {
        EXPECT_EQ(app::parseVotePacket(text).kind, VotePacket::Kind::Ignored) << text;
    }
    std::int32_t n = -1;
    // Nine digits are the most a count may have. The largest such number fits in 32 bits, whereas
    // ten digits could overflow.
    EXPECT_TRUE(app::parseVoteCount(L"999999999", n));
    EXPECT_EQ(n, 999999999);
    // Empty fields are kept, including the one after a final separator, so a missing value still
    // shows in the field count.
    EXPECT_EQ(app::splitVoteFields(L"a^;^;b^;"), (std::vector<std::wstring>{L"a", L"", L"b", L""}));
}

// A voter's first valid answer stands, and repeats are refused. A refused answer doesn't use up
// the vote: u2 fails with an unknown letter and with one letter too many, then is counted for C.
TEST(VotePackets, EachVoterCountsOnceAndOnlyWithAWellFormedAnswer) {
    app::VoteTally tally;
    EXPECT_TRUE(app::countVoteAnswer(tally, "u1", 1, L"VTRTB"));
    EXPECT_FALSE(app::countVoteAnswer(tally, "u1", 1, L"VTRTB"));
    EXPECT_FALSE(app::countVoteAnswer(tally, "u1", 1, L"VTRTA")) << "a voter's later answer";
    EXPECT_FALSE(app::countVoteAnswer(tally, "u2", 1, L"VTRTD"));
    EXPECT_FALSE(app::countVoteAnswer(tally, "u2", 1, L"VTRTAA"));
    EXPECT_TRUE(app::countVoteAnswer(tally, "u2", 1, L"VTRTC"));
    EXPECT_EQ(tally.counts, (app::VoteCounts{0, 1, 1}));
}

// With adminsOnly set, an answer at level 1 is refused and one at level 2 is counted.
TEST(VotePackets, AQuestionToAdministratorsCountsOnlyTheirAnswers) {
    app::VoteTally tally;
    tally.adminsOnly = true;
    EXPECT_FALSE(app::countVoteAnswer(tally, "member", 1, L"VTRTA"));
    EXPECT_TRUE(app::countVoteAnswer(tally, "admin", 2, L"VTRTA"));
    EXPECT_EQ(tally.counts, (app::VoteCounts{1, 0, 0}));
    EXPECT_EQ(tally.voters.count("member"), 0u) << "a refused member may not block a later count";
}

// The maximum is the sum of the counts, but at least 1 and at most INT32_MAX. Up to that limit the
// positions equal the counts. One vote beyond it, at 2147483648, they are scaled down and rounded
// down: 999999999 becomes 999999998. Three equal counts of 999999999 each get a third of
// INT32_MAX, 715827882.
TEST(VotePackets, BarsScaleASumPastTheIntRange) {
    const struct {
        app::VoteCounts counts;
        std::int32_t max;
        app::VoteCounts positions;
    } cases[] = {
        {{0, 0, 0}, 1, {0, 0, 0}},
        {{3, 0, 12}, 15, {3, 0, 12}},
        {{999999999, 999999999, 147483649}, INT32_MAX, {999999999, 999999999, 147483649}},
        {{999999999, 999999999, 147483650}, INT32_MAX, {999999998, 999999998, 147483649}},
        {{999999999, 999999999, 999999999}, INT32_MAX, {715827882, 715827882, 715827882}},
        {{999999999, 0, 999999999}, 1999999998, {999999999, 0, 999999999}},
    };
    for (const auto& c : cases) {
        const app::VoteBars bars = app::voteBars(c.counts);
        EXPECT_EQ(bars.max, c.max) << c.counts[2];
        EXPECT_EQ(bars.positions, c.positions) << c.counts[2];
    }
    // The largest counts the parser accepts add up to 2999999997, so a packet from the room can
    // reach the scaled case.
    const VotePacket r = app::parseVotePacket(L"VTMG42^;Q?^;a^;999999999^;b^;999999999^;c^;999999999");
    ASSERT_EQ(r.kind, VotePacket::Kind::Result);
    EXPECT_EQ(app::voteBars(r.counts).max, INT32_MAX);
}

}  // namespace
