/*
 * Checks the ICE building blocks that need no network: addresses, candidate lines and the priority
 * formulas. Address text is parsed and written back in one canonical form. Candidate lines are
 * parsed into an IceCandidate, whose host stays text until address() turns it into an Address, and
 * formatCandidate writes them out again. The priority tests compare computed values with numbers
 * worked out from the standard formulas.
 */
#include "media/rtc/ice/candidate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace rtc::ice;

// IPv6 text is written in lower case without leading zeros, and the longest run of zero groups
// becomes "::", the first one if two are equal. A single zero group stays, as in
// "1:0:3:4:5:6:7:8". In "2001:db8::1:0:0:0:1" the "::" stands for one group, so the three zeros
// after the 1 are shortened instead. An IPv4 tail fills two groups, which is why seven groups
// before it are too many, and it stays dotted after "::ffff:" but not after "64:ff9b::".
TEST(IceAddress, ParsesAndWritesCanonicalText) {
    const struct {
        const char* in;
        const char* out;  // nullptr: rejected
    } cases[] = {
        {"192.0.2.1", "192.0.2.1"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"::", "::"},
        {"::1", "::1"},
        {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"2001:db8::1:0:0:0:1", "2001:db8:0:1::1"},
        {"2001:0db8:0000:0000:0000:ff00:0042:8329", "2001:db8::ff00:42:8329"},
        {"fe80::", "fe80::"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {"1:0:3:4:5:6:7:8", "1:0:3:4:5:6:7:8"},
        {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
        {"64:ff9b::192.0.2.33", "64:ff9b::c000:221"},
        {"256.0.0.1", nullptr},
        {"1.2.3", nullptr},
        {"1.2.3.4.5", nullptr},
        {"01.2.3.4", nullptr},
        {"1.2.3.4 ", nullptr},
        {"", nullptr},
        {"host.local", nullptr},
        {"1:2:3:4:5:6:7", nullptr},
        {"1:2:3:4:5:6:7:8:9", nullptr},
        {"1::2::3", nullptr},
        {":1::2", nullptr},
        {"1::2:", nullptr},
        {"12345::", nullptr},
        {"fe80::1%eth0", nullptr},
        {"1:2:3:4:5:6:7:1.2.3.4", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Address a;
        ASSERT_EQ(Address::parse(c.in, 9, a), c.out != nullptr);
        if (c.out) {
            EXPECT_EQ(a.hostText(), c.out);
            Address back;
            // Written text must parse to an equal address, so the canonical form loses nothing.
            ASSERT_TRUE(Address::parse(a.hostText(), 9, back));
            EXPECT_EQ(back, a);
        }
    }
    Address v6;
    ASSERT_TRUE(Address::parse("::1", 3478, v6));
    // The brackets keep the port's colon apart from those of the address.
    EXPECT_EQ(v6.text(), "[::1]:3478");
    EXPECT_TRUE(v6.isLoopback());
    EXPECT_EQ(Address::v4(127, 0, 0, 1, 5).text(), "127.0.0.1:5");
    EXPECT_EQ(Address{}.text(), "-");
}

// The same object is parsed into again and again, so a new line must not leave fields of the line
// before it.
TEST(IceCandidateText, ParsesWhatBrowsersWrite) {
    IceCandidate c;
    ASSERT_TRUE(parseCandidate(
        "candidate:842163049 1 udp 1677729535 203.0.113.9 46154 typ srflx raddr 192.168.1.20 rport 46154 "
        "generation 0 ufrag sk8F network-id 1 network-cost 10",
        c));
    EXPECT_EQ(c.foundation, "842163049");
    EXPECT_EQ(c.component, 1);
    EXPECT_TRUE(c.isUdp());
    EXPECT_EQ(c.priority, 1677729535u);
    EXPECT_EQ(c.host, "203.0.113.9");
    EXPECT_EQ(c.port, 46154);
    EXPECT_EQ(c.type, CandidateType::ServerReflexive);
    EXPECT_EQ(c.relatedHost, "192.168.1.20");
    EXPECT_EQ(c.relatedPort, 46154);
    EXPECT_EQ(c.extension("ufrag"), "sk8F");
    EXPECT_EQ(c.extension("network-cost"), "10");
    EXPECT_EQ(c.extension("absent"), "");
    Address a;
    ASSERT_TRUE(c.address(a));
    EXPECT_EQ(a, Address::v4(203, 0, 113, 9, 46154));

    ASSERT_TRUE(parseCandidate("a=candidate:1 1 UDP 2122260223 2001:db8::5 5000 typ host\r\n", c));
    EXPECT_EQ(c.host, "2001:db8::5");
    EXPECT_EQ(c.type, CandidateType::Host);
    // The first line had set a related address, so this shows that parsing clears it.
    EXPECT_TRUE(c.relatedHost.empty());

    ASSERT_TRUE(parseCandidate("candidate:3 1 tcp 1518280447 192.0.2.4 9 typ host tcptype active", c));
    EXPECT_FALSE(c.isUdp());
    EXPECT_EQ(c.extension("tcptype"), "active");

    ASSERT_TRUE(parseCandidate("candidate:4 1 udp 2122260223 9b36eaac-bb2e-49bb.local 60000 typ host", c));
    // A .local name is a valid candidate host, but it has to be resolved first, so address() fails
    // while parsing succeeds.
    EXPECT_FALSE(c.address(a));

    ASSERT_TRUE(parseCandidate("2 1 udp 16777215 198.51.100.1 3478 typ relay raddr 0.0.0.0 rport 0", c));
    EXPECT_EQ(c.type, CandidateType::Relayed);
}

// The numeric limits are a component from 1 to 256, a priority of 32 bits and ports up to 65535.
// raddr and rport must come together and once, extensions need a value for their name, and a
// foundation has at most 32 characters; the last case has 33.
TEST(IceCandidateText, RejectsMalformedText) {
    const char* cases[] = {
        "",
        "candidate:",
        "candidate:1 1 udp 100 192.0.2.1 5000",
        "candidate:1 1 udp 100 192.0.2.1 5000 typ",
        "candidate:1 1 udp 100 192.0.2.1 5000 type host",
        "candidate:1 1 udp 100 192.0.2.1 5000 typ unknown",
        "candidate:1 0 udp 100 192.0.2.1 5000 typ host",
        "candidate:1 257 udp 100 192.0.2.1 5000 typ host",
        "candidate:1 1 udp 4294967296 192.0.2.1 5000 typ host",
        "candidate:1 1 udp -5 192.0.2.1 5000 typ host",
        "candidate:1 1 udp 100 192.0.2.1 65536 typ host",
        "candidate:1 1 udp 100 192.0.2.1 50x0 typ host",
        "candidate:1 1 udp 100 192.0.2.1 5000 typ host generation",
        "candidate:1 1 udp 100 192.0.2.1 5000 typ srflx raddr 192.0.2.2 rport 99999",
        "candidate:1 1 udp 100 192.0.2.1 5000 typ srflx raddr 192.0.2.2",
        "candidate:1 1 udp 100 192.0.2.1 5000 typ srflx rport 5",
        "candidate:1 1 udp 100 192.0.2.1 5000 typ srflx raddr 192.0.2.2 rport 5 raddr 192.0.2.3",
        "candidate:1 1 udp 100 192.0.2.1 5000 typ host name va\rlue",
        "candidate:1 1 udp 100 192.0.2.1\t5000 typ host",
        "candidate:f*o 1 udp 100 192.0.2.1 5000 typ host",
        "candidate:123456789012345678901234567890123 1 udp 100 192.0.2.1 5000 typ host",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        IceCandidate c;
        EXPECT_FALSE(parseCandidate(text, c));
    }
    // Forty pairs are well formed one by one, so it is their amount that has to be refused.
    std::string many = "candidate:1 1 udp 100 192.0.2.1 5000 typ host";
    for (int i = 0; i < 40; ++i) many += " k v";
    IceCandidate c;
    EXPECT_FALSE(parseCandidate(many, c));
}

// The text must come back unchanged, including the case of "UDP" or "udp" and the order of the
// extensions.
TEST(IceCandidateText, RoundTrips) {
    const char* cases[] = {
        "candidate:1 1 UDP 2122260223 192.0.2.1 5000 typ host",
        "candidate:2 1 UDP 1686052607 203.0.113.9 46154 typ srflx raddr 192.168.1.20 rport 46154",
        "candidate:3 1 udp 41885439 198.51.100.1 50000 typ relay raddr 203.0.113.9 rport 46154 generation 0",
        "candidate:a+/Z 1 udp 1845501695 2001:db8::1 1 typ prflx",
        "candidate:5 1 tcp 1518280447 192.0.2.4 9 typ host tcptype active generation 0 ufrag x network-id 2",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        IceCandidate c;
        ASSERT_TRUE(parseCandidate(text, c));
        EXPECT_EQ(formatCandidate(c), text);
    }
}

// The type preference fills the top byte, the local preference the next two, and 256 minus the
// component the lowest. For a host candidate that is 126 * 2^24 + 65535 * 2^8 + 255 = 2130706431;
// component 2 gives one less, and component 256 adds 0.
TEST(IcePriority, CandidateFormula) {
    const struct {
        CandidateType type;
        std::uint32_t localPreference;
        std::uint16_t component;
        std::uint32_t expected;
    } cases[] = {
        {CandidateType::Host, 65535, 1, 2130706431u},
        {CandidateType::Host, 65535, 2, 2130706430u},
        {CandidateType::PeerReflexive, 65535, 1, 1862270975u},
        {CandidateType::ServerReflexive, 65535, 1, 1694498815u},
        {CandidateType::Relayed, 65535, 1, 16777215u},
        {CandidateType::Host, 0, 1, 2113929471u},
        {CandidateType::Relayed, 0, 256, 0u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(candidatePriority(typePreference(c.type), c.localPreference, c.component), c.expected);
    }
}

// The smaller priority goes into the upper 32 bits, twice the larger one is added, and 1 more if
// the controlling side has the larger. The second and third rows swap the sides and so differ by
// that 1.
TEST(IcePriority, PairFormula) {
    const struct {
        std::uint32_t controlling;
        std::uint32_t controlled;
        std::uint64_t expected;
    } cases[] = {
        {2130706431u, 2130706431u, (2130706431ull << 32) + 2 * 2130706431ull},
        {2130706431u, 16777215u, (16777215ull << 32) + 2 * 2130706431ull + 1},
        {16777215u, 2130706431u, (16777215ull << 32) + 2 * 2130706431ull},
        {0, 0, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, (0xFFFFFFFFull << 32) + 2 * 0xFFFFFFFFull},
    };
    for (const auto& c : cases) EXPECT_EQ(pairPriority(c.controlling, c.controlled), c.expected);
    // The pair with the better worse candidate wins, and the controlling
    // side's better candidate breaks a tie.
    EXPECT_GT(pairPriority(1000, 900), pairPriority(5000, 800));
    // Both pairs come to 800 * 2^32 + 1800, and the left one gets the extra 1.
    EXPECT_GT(pairPriority(900, 800), pairPriority(800, 900));
}

}  // namespace
