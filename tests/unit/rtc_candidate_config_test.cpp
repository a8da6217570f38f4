/*
 * Checks how the text of ICE candidates and of STUN and TURN server URLs is read by the types an
 * application hands them to. Accepted text is compared with what the object then reports; refused
 * text has to make the constructor throw std::invalid_argument, so no half-read object is left to
 * use.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "media/rtc/candidate.h"
#include "media/rtc/configuration.h"

namespace {

using rtc::IceServer;

const char* const kHost = "1467250027 1 udp 2122260223 127.0.0.1 51234 typ host generation 0";

// The prefix and the line end may be present or missing, and the result is the same: candidate()
// starts with "candidate:" and the string conversion puts "a=" before it. The mid is kept beside
// the text and is empty when not given.
TEST(RtcCandidate, AcceptsEveryWrittenForm) {
    const std::string forms[] = {
        std::string("a=candidate:") + kHost,
        std::string("candidate:") + kHost,
        std::string(kHost),
        std::string("a=candidate:") + kHost + "\r\n",
    };
    for (const std::string& text : forms) {
        SCOPED_TRACE(text);
        rtc::Candidate c(text, "0");
        EXPECT_EQ(c.candidate(), std::string("candidate:") + kHost);
        EXPECT_EQ(std::string(c), std::string("a=candidate:") + kHost);
        EXPECT_EQ(c.mid(), "0");
    }
    EXPECT_EQ(rtc::Candidate(kHost).mid(), "");
    rtc::Candidate relay("candidate:3 1 udp 16777215 10.0.0.1 50000 typ relay raddr 0.0.0.0 rport 0", "a1");
    EXPECT_EQ(relay.mid(), "a1");
}

// Besides missing fields, this covers a port above 65535, a component that is not a number and a
// negative priority.
TEST(RtcCandidate, RejectsTextWithoutTheCandidateFields) {
    const std::string cases[] = {
        "",
        "candidate:",
        "a=candidate:1 1 udp 2122260223 127.0.0.1 51234 host",
        "candidate:1 1 udp 2122260223 127.0.0.1 51234 type host",
        "candidate:1 1 udp 2122260223 127.0.0.1 port typ host",
        "candidate:1 1 udp 2122260223 127.0.0.1 65536 typ host",
        "candidate:1 one udp 2122260223 127.0.0.1 5000 typ host",
        "candidate:1 1 udp -5 127.0.0.1 5000 typ host",
        "candidate:1 1 udp 2122260223 127.0.0.1 5000 typ",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // The variable needs its name: without it, the statement would declare a new variable
        // called text instead of converting the string.
        EXPECT_THROW(rtc::Candidate c(text), std::invalid_argument);
    }
}

// Without a port, stun and turn use 3478 and turns uses 5349. The scheme may be in capitals, and
// the brackets around an IPv6 address are not part of the host name.
TEST(RtcIceServer, ReadsStunAndTurnUrls) {
    struct Case {
        std::string url;
        std::string host;
        uint16_t port;
        IceServer::Type type;
        IceServer::RelayType relay;
    };
    using T = IceServer::Type;
    using R = IceServer::RelayType;
    const Case cases[] = {
        {"stun:stun.example.org", "stun.example.org", 3478, T::Stun, R::TurnUdp},
        {"stun:127.0.0.1:19302", "127.0.0.1", 19302, T::Stun, R::TurnUdp},
        {"STUN:[::1]:3479", "::1", 3479, T::Stun, R::TurnUdp},
        {"turn:turn.example.org:3478?transport=udp", "turn.example.org", 3478, T::Turn, R::TurnUdp},
        {"turn:turn.example.org?transport=tcp", "turn.example.org", 3478, T::Turn, R::TurnTcp},
        {"turn:[2001:db8::1]", "2001:db8::1", 3478, T::Turn, R::TurnUdp},
        {"turns:turn.example.org", "turn.example.org", 5349, T::Turn, R::TurnTls},
        {"turns:turn.example.org:443?transport=tcp", "turn.example.org", 443, T::Turn, R::TurnTls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        IceServer server(c.url);
        EXPECT_EQ(server.hostname, c.host);
        EXPECT_EQ(server.port, c.port);
        EXPECT_EQ(server.type, c.type);
        // STUN has no relay, so the relay column of those rows is filler and is not compared.
        if (c.type == T::Turn) {
            EXPECT_EQ(server.relayType, c.relay);
        }
        EXPECT_TRUE(server.username.empty());
    }
}

// A port must be a whole number from 1 to 65535, a query is accepted for TURN alone, and turns
// cannot be combined with udp. Credentials inside the URL are refused too.
TEST(RtcIceServer, RejectsUrlsItCannotUse) {
    const std::string cases[] = {
        "",
        "stun.example.org",
        "http://example.org",
        "stuns:stun.example.org",
        "stun:",
        "stun::3478",
        "stun:host:0",
        "stun:host:65536",
        "stun:host:34x",
        "stun:host?transport=udp",
        "turn:host?transport=sctp",
        "turn:host?foo=bar",
        "turns:host?transport=udp",
        "turn:user:pass@host",
        "turn:[::1",
        "turn:[::1]x",
        "turn:ho st",
    };
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        EXPECT_THROW(IceServer server(url), std::invalid_argument);
    }
}

}  // namespace
