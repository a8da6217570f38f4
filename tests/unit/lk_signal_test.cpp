/*
 * Checks the signalling messages in both directions, along with the URL, log and JSON helpers
 * around them. Requests are compared with exact bytes. Responses are built with Msg, which appends
 * protobuf fields in call order, and are then read by readSignalResponse into a list in wire
 * order. Tests therefore choose order, repetition and damage freely, and look at which entries
 * survive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/lk/proto.h"
#include "media/lk/signal.h"

namespace {

// Each int is cut to one byte, so 0xFF and 0 can be listed as they appear on the wire.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// A message built field by field, raw bytes in their place, for the reader tests.
struct Msg {
    // The encoded fields so far. Calls only append, so a field number may repeat or come out of
    // order.
    std::string data;
    // A fresh writer encodes just this field. Returning *this lets calls be chained, also on a
    // temporary.
    Msg& str(uint32_t field, std::string_view value) {
        lk::ProtoWriter w;
        w.writeBytes(field, value);
        data += w.bytes();
        return *this;
    }
    Msg& num(uint32_t field, uint64_t value) {
        lk::ProtoWriter w;
        w.writeVarintField(field, value);
        data += w.bytes();
        return *this;
    }
    // A nested message is encoded like a string: tag, length, bytes. The inner bytes are copied
    // now, so changes to inner afterwards have no effect here.
    Msg& sub(uint32_t field, const Msg& inner) { return str(field, inner.data); }
    // Adds no tag or length, which makes room for malformed input.
    Msg& raw(const std::string& b) {
        data += b;
        return *this;
    }
    std::string out() const { return data; }
};

// Returns the message by value, so a test can append further fields such as state, tracks or
// permission.
Msg participant(const std::string& sid, const std::string& identity) {
    Msg p;
    p.str(1, sid).str(2, identity);
    return p;
}

// 0x22 is field 4 with a length, and 22 counts the bytes after it. The audio call passes 320 and
// 240, yet no size fields (0x20, 0x28) appear; the video call writes both, even when they are 0.
TEST(LkSignal, AddTrackRequestsCarrySizeOnlyForVideo) {
    EXPECT_EQ(lk::writeAddTrackRequest("c1", lk::Kind::Audio, 320, 240),
              bytes({0x22, 22,  0x0A, 2,   'c', '1', 0x12, 10, 'm',  'i', 'c',  'r',
                     'o',  'p', 'h',  'o', 'n', 'e', 0x18, 0,  0x40, 2,   0x68, 1}));
    EXPECT_EQ(lk::writeAddTrackRequest("c1", lk::Kind::Video, 0, 0),
              bytes({0x22, 22,  0x0A, 2, 'c',  '1', 0x12, 6, 'c',  'a', 'm',  'e',
                     'r',  'a', 0x18, 1, 0x20, 0,   0x28, 0, 0x40, 1,   0x68, 1}));
    // A negative size is widened with its sign: ten bytes.
    std::string negative = lk::writeAddTrackRequest("c", lk::Kind::Video, -1, 240);
    EXPECT_NE(negative.find(bytes({0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})),
              std::string::npos);
}

TEST(LkSignal, OfferAnswerTrickleAndPingRequests) {
    std::string offer = lk::writeOfferRequest("v=0", 1, {{"a1", "zuna-a-1"}, {"v2", "t"}});
    // Each pair becomes a submessage of its own in field 4. For the first, "a1" takes 4 bytes with
    // its tag and length and "zuna-a-1" takes 10, which gives the 14.
    EXPECT_EQ(offer, bytes({0x0A, 39,  0x0A, 5,   'o',  'f', 'f',  'e', 'r',  0x12, 3,    'v', '=', '0',
                            0x18, 1,   0x22, 14,  0x0A, 2,   'a',  '1', 0x12, 8,    'z',  'u', 'n', 'a',
                            '-',  'a', '-',  '1', 0x22, 7,   0x0A, 2,   'v',  '2',  0x12, 1,   't'}));
    EXPECT_EQ(lk::writeAnswerRequest("x", 300),
              bytes({0x12, 14, 0x0A, 6, 'a', 'n', 's', 'w', 'e', 'r', 0x12, 1, 'x', 0x18, 0xAC, 0x02}));
    EXPECT_EQ(lk::writeTrickleRequest("{}", lk::Target::Subscriber),
              bytes({0x1A, 6, 0x0A, 2, '{', '}', 0x10, 1}));
    // One timestamp goes out in two forms: as a bare varint in field 14 (0x70), and inside a
    // submessage in field 16, whose tag 130 needs two bytes, 0x82 0x01.
    auto [ping, pingReq] = lk::writePingRequests(300);
    EXPECT_EQ(ping, bytes({0x70, 0xAC, 0x02}));
    EXPECT_EQ(pingReq, bytes({0x82, 0x01, 3, 0x08, 0xAC, 0x02}));
}

// The local participant (field 2) and the others (field 3) land in one list, told apart by the
// local flag. hasPermission records whether field 11 was there at all, so its absence differs from
// a refusal.
TEST(LkSignal, JoinResponseIsReadWithParticipantsServersAndPings) {
    Msg local = participant("PA_me", "u1");
    local.num(3, 1).sub(11, Msg().num(1, 1).num(2, 1));
    Msg other = participant("PA_o", "u2");
    other.sub(4, Msg().str(1, "TR_1").str(2, "mic")).sub(4, Msg().str(1, "TR_2"));
    Msg ice;
    // Field 1 appears twice and adds a URL each time; both share the one username and credential.
    ice.str(1, "turn:127.0.0.1:3478?transport=udp").str(1, "stun:127.0.0.1").str(2, "user").str(3, "pw");
    Msg join;
    // Fields 10 and 11 carry seconds, read below as 20000 ms for the timeout and 5000 ms for the
    // interval.
    join.str(1, "room").sub(2, local).sub(3, other).sub(5, ice).num(6, 1).num(10, 20).num(11, 5);
    std::vector<lk::Response> rs = lk::readSignalResponse(Msg().sub(1, join).out());
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_EQ(rs[0].kind, lk::ResponseKind::Join);
    const lk::JoinResponse& j = rs[0].join;
    ASSERT_EQ(j.participants.size(), 2u);
    EXPECT_TRUE(j.participants[0].local);
    EXPECT_EQ(j.participants[0].identity, "u1");
    EXPECT_EQ(j.participants[0].sid, "PA_me");
    EXPECT_EQ(j.participants[0].state, 1u);
    EXPECT_TRUE(j.participants[0].hasPermission);
    EXPECT_TRUE(j.participants[0].canPublish);
    EXPECT_FALSE(j.participants[1].local);
    EXPECT_EQ(j.participants[1].trackSids, (std::vector<std::string>{"TR_1", "TR_2"}));
    EXPECT_FALSE(j.participants[1].hasPermission);
    ASSERT_EQ(j.iceServers.size(), 1u);
    EXPECT_EQ(j.iceServers[0].urls.size(), 2u);
    EXPECT_EQ(j.iceServers[0].username, "user");
    EXPECT_EQ(j.iceServers[0].credential, "pw");
    EXPECT_TRUE(j.hasSubscriberPrimary && j.subscriberPrimary);
    EXPECT_EQ(j.pingTimeoutMs, 20000u);
    EXPECT_EQ(j.pingIntervalMs, 5000u);
}

// 4294967 s is the last value that fits, as 4294967000 ms; one second more would exceed
// 4294967295. 0x100000014 is cut to its low 32 bits first, leaving 20 s.
TEST(LkSignal, PingSecondsBecomeMillisecondsWithoutOverflow) {
    struct Case {
        uint64_t seconds;
        uint32_t ms;
    } const cases[] = {
        {0, 0},
        {15, 15000},
        {4294967, 4294967000u},
        {4294968, UINT32_MAX},      // past 32 bits: clamped, not wrapped
        {0x1'0000'0014ull, 20000},  // only the low 32 bits count
        {UINT32_MAX, UINT32_MAX},
    };
    for (const Case& c : cases) {
        std::vector<lk::Response> rs = lk::readSignalResponse(Msg().sub(1, Msg().num(10, c.seconds)).out());
        ASSERT_EQ(rs.size(), 1u);
        EXPECT_TRUE(rs[0].join.hasPingTimeout);
        EXPECT_EQ(rs[0].join.pingTimeoutMs, c.ms) << c.seconds;
    }
}

// Protobuf senders commonly omit a false bool, so a permission without field 2 has to read as a
// refusal and not as unknown.
TEST(LkSignal, PermissionWithoutCanPublishCountsAsPresentAndFalse) {
    Msg p = participant("PA", "u");
    p.sub(11, Msg().num(1, 1));
    auto rs = lk::readSignalResponse(Msg().sub(5, Msg().sub(1, p)).out());
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_EQ(rs[0].kind, lk::ResponseKind::Update);
    ASSERT_EQ(rs[0].participants.size(), 1u);
    EXPECT_TRUE(rs[0].participants[0].hasPermission);
    EXPECT_FALSE(rs[0].participants[0].canPublish);
}

TEST(LkSignal, EveryHandledResponseKindIsReadInOrder) {
    Msg m;
    m.sub(2, Msg().str(1, "answer").str(2, "sdp-a"));
    // The offer id is cut to its low 32 bits, so 0x100000007 is read as 7.
    m.sub(3, Msg().str(1, "offer").str(2, "sdp-o").num(3, 0x1'0000'0007ull));
    m.sub(4, Msg().str(1, "{\"candidate\":\"c\"}").num(2, 7));
    m.sub(6, Msg().str(1, "zuna-a-1").sub(2, Msg().str(1, "TR")));
    m.sub(8, Msg().num(1, 1));
    m.sub(20, Msg().num(1, 5));  // pong: skipped
    m.num(18, 5);                // a varint field: skipped
    // Field 4 is placed after field 5 on purpose: requestField has to hold the one read last, not
    // the highest number.
    m.sub(22, Msg().num(1, 9).num(2, 2).str(3, "no").sub(5, Msg().str(1, "cid")).num(4, 1));
    auto rs = lk::readSignalResponse(m.out());
    // Eight fields went in. The pong and the varint field leave no entry behind, so the indexes
    // below skip over them.
    ASSERT_EQ(rs.size(), 6u);
    EXPECT_EQ(rs[0].kind, lk::ResponseKind::Answer);
    EXPECT_EQ(rs[0].sdp, "sdp-a");
    EXPECT_EQ(rs[1].kind, lk::ResponseKind::Offer);
    EXPECT_EQ(rs[1].sdp, "sdp-o");
    EXPECT_EQ(rs[1].offerId, 7u);
    EXPECT_EQ(rs[2].kind, lk::ResponseKind::Trickle);
    EXPECT_EQ(rs[2].target, lk::Target::Subscriber) << "any non-zero target is the subscriber";
    EXPECT_EQ(rs[3].kind, lk::ResponseKind::TrackPublished);
    EXPECT_EQ(rs[3].cid, "zuna-a-1");
    EXPECT_EQ(rs[4].kind, lk::ResponseKind::Leave);
    EXPECT_EQ(rs[5].kind, lk::ResponseKind::RequestResponse);
    EXPECT_EQ(rs[5].request.reason, 2u);
    EXPECT_EQ(rs[5].request.message, "no");
    EXPECT_EQ(rs[5].request.requestField, 4u) << "the last field of 4 or more";
    EXPECT_TRUE(rs[5].request.addTrack);
}

TEST(LkSignal, MalformedInputKeepsWhatCameBefore) {
    // A group-start field ends the message; the update before it stays.
    Msg m;
    m.sub(5, Msg().sub(1, participant("P", "u")));
    m.raw(bytes({(9 << 3) | 3}));
    // This leave message is intact, but it follows the group start, so it does not appear in the
    // result.
    m.sub(8, Msg());
    auto rs = lk::readSignalResponse(m.out());
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].kind, lk::ResponseKind::Update);

    // A bad nested participant ends only its own loop.
    Msg bad;
    // Field 4 announces 50 bytes and none follow. The identity read before it is kept, and since
    // the outer length is still right, the reader carries on with the next participant and then
    // with the leave message.
    bad.str(2, "u").raw(bytes({(4 << 3) | 2, 50}));
    Msg update;
    update.str(1, bad.out()).sub(1, participant("P2", "u2"));
    rs = lk::readSignalResponse(Msg().sub(5, update).sub(8, Msg()).out());
    ASSERT_EQ(rs.size(), 2u);
    ASSERT_EQ(rs[0].participants.size(), 2u);
    EXPECT_EQ(rs[0].participants[0].identity, "u");
    EXPECT_EQ(rs[0].participants[1].identity, "u2");
    EXPECT_EQ(rs[1].kind, lk::ResponseKind::Leave);

    EXPECT_TRUE(lk::readSignalResponse(Msg().sub(20, Msg().num(1, 1)).out()).empty()) << "pong";
    EXPECT_TRUE(lk::readSignalResponse("").empty());
}

// Trailing slashes are removed, all of them, and "/rtc" is added unless the address already ends
// in it. The bare word "rtc" has no slash before it, so it is not taken for the path and becomes
// "rtc/rtc".
TEST(LkSignal, JoinUrlAndEncoding) {
    struct Case {
        const char* server;
        const char* token;
        bool autoSubscribe;
        const char* expected;
    } const cases[] = {
        {"wss://m.example/rtc/", "a+b/c", true,
         "wss://m.example/rtc?access_token=a%2Bb%2Fc&protocol=15&sdk=cpp&version=0.1.0&os=windows&auto_"
         "subscribe=1&adaptive_stream=0"},
        {"ws://127.0.0.1:7880", "t", false,
         "ws://127.0.0.1:7880/rtc?access_token=t&protocol=15&sdk=cpp&version=0.1.0&os=windows&auto_"
         "subscribe=0&adaptive_stream=0"},
        {"ws://h/lk//", "t", true,
         "ws://h/lk/rtc?access_token=t&protocol=15&sdk=cpp&version=0.1.0&os=windows&auto_subscribe=1&"
         "adaptive_stream=0"},
        {"rtc", "", true,
         "rtc/rtc?access_token=&protocol=15&sdk=cpp&version=0.1.0&os=windows&auto_subscribe=1&adaptive_"
         "stream=0"},
    };
    for (const Case& c : cases) EXPECT_EQ(lk::joinUrl(c.server, c.token, c.autoSubscribe), c.expected);
    // Letters, digits and - _ . ~ stay as they are. Other bytes become % and two upper-case hex
    // digits, one byte at a time, so the accented letter gives %C3%A9.
    EXPECT_EQ(lk::urlEncode("Az09-_.~ =&%\xC3\xA9"), "Az09-_.~%20%3D%26%25%C3%A9");
}

// Every token in the text is replaced, not just the first. The value runs up to an ampersand, a
// space or a quote, so the text around it survives, and an empty value gets no stars.
TEST(LkSignal, TokensAreRedactedFromLogText) {
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"error connecting ws://h/rtc?access_token=ab%2Bc.d&protocol=15",
         "error connecting ws://h/rtc?access_token=***&protocol=15"},
        {"access_token=x access_token=y", "access_token=*** access_token=***"},
        {"\"wss://h/rtc?access_token=eyJ.x_y-z\"", "\"wss://h/rtc?access_token=***\""},
        {"no token here", "no token here"},
        {"access_token=", "access_token="},
    };
    for (const Case& c : cases) EXPECT_EQ(lk::redactToken(c.in), c.out);
}

TEST(LkSignal, CandidateJsonBothWays) {
    // A leading "a=" is stripped, and an empty mid is sent as "0".
    EXPECT_EQ(lk::candidateToJson("a=candidate:1 1 UDP 2 127.0.0.1 5000 typ host", ""),
              "{\"candidate\":\"candidate:1 1 UDP 2 127.0.0.1 5000 typ host\",\"sdpMid\":\"0\","
              "\"sdpMLineIndex\":0}");
    // Quotes in the candidate are escaped, so they cannot end the JSON string early.
    EXPECT_EQ(lk::candidateToJson("candidate:\"q\"", "a1"),
              "{\"candidate\":\"candidate:\\\"q\\\"\",\"sdpMid\":\"a1\",\"sdpMLineIndex\":0}");

    struct Case {
        const char* json;
        bool ok;
        const char* candidate;
        const char* mid;
    } const cases[] = {
        {"{\"candidate\":\"candidate:1\",\"sdpMid\":\"1\",\"sdpMLineIndex\":3}", true, "candidate:1", "1"},
        {"{\"candidate\":\"candidate:1\",\"usernameFragment\":\"u\"}", true, "candidate:1", ""},
        {"{\"candidate\":\"\",\"sdpMid\":\"0\"}", false, "", ""},
        {"{\"sdpMid\":\"0\"}", false, "", ""},
        {"{\"candidate\":", false, "", ""},
    };
    // An empty or missing candidate fails just like broken JSON. A missing sdpMid is accepted and
    // leaves mid empty.
    for (const Case& c : cases) {
        lk::RemoteCandidate rc;
        EXPECT_EQ(lk::candidateFromJson(c.json, rc), c.ok) << c.json;
        // After a failure the contents of rc are not looked at; only the return value counts.
        if (!c.ok) continue;
        EXPECT_EQ(rc.candidate, c.candidate);
        EXPECT_EQ(rc.mid, c.mid);
    }
}

// The list is flattened to one entry per URL, in order, each with the credentials of its server.
// From the first server only the UDP URL remains: the one with transport=tcp and the turns: one
// are dropped. The stun: URL needs no transport parameter to be kept.
TEST(LkSignal, OnlyUdpTurnAndStunServersAreUsed) {
    std::vector<lk::IceServerInfo> join = {
        {{"turn:127.0.0.1:3478?transport=udp", "turn:127.0.0.1:3478?transport=tcp", "turns:127.0.0.1:5349"},
         "u",
         "p"},
        {{"stun:127.0.0.1:3478"}, "", ""},
    };
    std::vector<lk::IceServerUrl> used = lk::usableIceServers(join);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0].url, "turn:127.0.0.1:3478?transport=udp");
    EXPECT_EQ(used[0].username, "u");
    EXPECT_EQ(used[0].credential, "p");
    EXPECT_EQ(used[1].url, "stun:127.0.0.1:3478");
    EXPECT_EQ(used[1].username, "");
}

}  // namespace
