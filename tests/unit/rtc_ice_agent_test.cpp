#include "media/rtc/ice/agent.h"

#include <gtest/gtest.h>

#include "rtc_ice_sim.h"

namespace {

using namespace rtc::ice;
using rtc::ice::test::Sim;
using namespace std::chrono_literals;

const Address kA = Address::v4(10, 0, 0, 1, 5000);
const Address kA2 = Address::v4(10, 0, 1, 1, 5001);
const Address kB = Address::v4(10, 0, 0, 2, 6000);

IceAgent::Config config(IceRole role, std::uint64_t tieBreaker = 0) {
    IceAgent::Config c;
    c.role = role;
    c.tieBreaker = tieBreaker;
    return c;
}

// Both agents agree on one pair: A's local is B's remote and the other way round.
void expectMirroredPairs(const Sim::Peer& a, const Sim::Peer& b) {
    IceCandidate aLocal, aRemote, bLocal, bRemote;
    ASSERT_TRUE(a.agent->selectedPair(aLocal, aRemote));
    ASSERT_TRUE(b.agent->selectedPair(bLocal, bRemote));
    EXPECT_EQ(aLocal.host + ":" + std::to_string(aLocal.port),
              bRemote.host + ":" + std::to_string(bRemote.port));
    EXPECT_EQ(bLocal.host + ":" + std::to_string(bLocal.port),
              aRemote.host + ":" + std::to_string(aRemote.port));
}

void expectDataBothWays(Sim& sim, Sim::Peer& a, Sim::Peer& b) {
    EXPECT_TRUE(a.sendText("from a"));
    EXPECT_TRUE(b.sendText("from b"));
    sim.advance(50ms);
    EXPECT_TRUE(b.receivedText("from a"));
    EXPECT_TRUE(a.receivedText("from b"));
}

// The offerer controls; its description reaches the answerer first, and the
// answerer's checks reach the offerer before the answer does.
TEST(IceAgent, ConnectsInBothOfferDirections) {
    for (int offererIndex = 0; offererIndex < 2; ++offererIndex) {
        SCOPED_TRACE(offererIndex);
        Sim sim;
        Sim::Peer& a =
            sim.addPeer("a", config(offererIndex == 0 ? IceRole::Controlling : IceRole::Controlled), {kA});
        Sim::Peer& b =
            sim.addPeer("b", config(offererIndex == 1 ? IceRole::Controlling : IceRole::Controlled), {kB});
        Sim::Peer& offerer = offererIndex == 0 ? a : b;
        Sim::Peer& answerer = offererIndex == 0 ? b : a;
        a.agent->gather();
        b.agent->gather();
        sim.signal(offerer, answerer, 20ms, 20ms);
        sim.signal(answerer, offerer, 200ms, 200ms);
        ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 2s));
        sim.advance(300ms);
        EXPECT_EQ(a.agent->state(), IceState::Completed);
        EXPECT_EQ(b.agent->state(), IceState::Completed);
        EXPECT_EQ(offerer.states.front(), IceState::Checking);
        EXPECT_TRUE(offerer.reached(IceState::Connected));
        EXPECT_FALSE(a.reached(IceState::Failed) || b.reached(IceState::Failed));
        EXPECT_EQ(offerer.agent->role(), IceRole::Controlling);
        EXPECT_EQ(answerer.agent->role(), IceRole::Controlled);
        expectMirroredPairs(a, b);
        expectDataBothWays(sim, a, b);
    }
}

TEST(IceAgent, ReportsHostCandidatesThenGatheringDone) {
    Sim sim;
    Address v6;
    ASSERT_TRUE(Address::parse("2001:db8::1", 7000, v6));
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlling), {kA, v6});
    EXPECT_FALSE(a.agent->addHostSocket(1, kA2));  // id in use
    a.agent->gather();
    EXPECT_FALSE(a.agent->addHostSocket(9, kA2));  // too late
    ASSERT_EQ(a.candidates.size(), 2u);
    EXPECT_TRUE(a.gatheringDone);
    EXPECT_EQ(a.candidates[0].type, CandidateType::Host);
    EXPECT_EQ(a.candidates[0].host, "10.0.0.1");
    EXPECT_EQ(a.candidates[1].host, "2001:db8::1");
    EXPECT_GT(a.candidates[0].priority, a.candidates[1].priority);
    EXPECT_NE(a.candidates[0].foundation, a.candidates[1].foundation);
    EXPECT_EQ(a.agent->localUfrag().size(), 8u);
    EXPECT_EQ(a.agent->localPassword().size(), 24u);
}

TEST(IceAgent, RefusesCandidatesItCannotUse) {
    Sim sim;
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlling), {kA});
    a.agent->setRemoteCredentials("rUfr", "remote-password-123456789");
    const struct {
        const char* text;
        bool usable;
    } cases[] = {
        {"candidate:1 1 udp 2122260223 10.0.0.2 6000 typ host", true},
        {"candidate:1 1 udp 2122260223 10.0.0.2 6000 typ host", true},   // again: no harm
        {"candidate:2 2 udp 2122260222 10.0.0.2 6001 typ host", false},  // RTCP component
        {"candidate:3 1 tcp 1518280447 10.0.0.2 9 typ host tcptype active", false},
        {"candidate:4 1 udp 2122260223 2001:db8::2 6000 typ host", false},  // no IPv6 socket
        {"candidate:5 1 udp 2122260223 abc.local 6000 typ host", false},
        {"candidate:6 1 udp 2122260223 10.0.0.3 0 typ host", false},
        {"candidate:7 1 udp 2122260223 10.0.0.4 6000 typ host ufrag other", false},
        {"candidate:8 1 udp 2122260223 10.0.0.5 6000 typ host ufrag rUfr", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IceCandidate candidate;
        ASSERT_TRUE(parseCandidate(c.text, candidate));
        EXPECT_EQ(a.agent->addRemoteCandidate(candidate), c.usable);
    }
}

// Both agents think they control (or both that they are controlled); the
// larger tie-breaker ends up controlling and they connect.
TEST(IceAgent, ResolvesRoleConflicts) {
    const struct {
        IceRole role;
        std::uint64_t a;
        std::uint64_t b;
    } cases[] = {
        {IceRole::Controlling, 900, 100},
        {IceRole::Controlling, 100, 900},
        {IceRole::Controlled, 900, 100},
        {IceRole::Controlled, 100, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.role)) + " " + std::to_string(c.a));
        Sim sim;
        Sim::Peer& a = sim.addPeer("a", config(c.role, c.a), {kA});
        Sim::Peer& b = sim.addPeer("b", config(c.role, c.b), {kB});
        a.agent->gather();
        b.agent->gather();
        sim.signal(a, b, 10ms, 10ms);
        sim.signal(b, a, 10ms, 10ms);
        ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 3s));
        Sim::Peer& expected = c.a > c.b ? a : b;
        Sim::Peer& other = c.a > c.b ? b : a;
        EXPECT_EQ(expected.agent->role(), IceRole::Controlling);
        EXPECT_EQ(other.agent->role(), IceRole::Controlled);
        expectMirroredPairs(a, b);
        expectDataBothWays(sim, a, b);
    }
}

TEST(IceAgent, ConnectsDespiteLostPackets) {
    Sim sim;
    int count = 0;
    // The first four datagrams are lost, then every third one.
    sim.drop = [&](const Address&, const Address&, const Bytes&) { return ++count <= 4 || count % 3 == 0; };
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlling), {kA});
    Sim::Peer& b = sim.addPeer("b", config(IceRole::Controlled), {kB});
    a.agent->gather();
    b.agent->gather();
    sim.signal(a, b, 10ms, 10ms);
    sim.signal(b, a, 50ms, 50ms);
    ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 10s));
    EXPECT_GT(sim.dropped, 4);
    expectMirroredPairs(a, b);
}

// Candidates trickle in late, or before the credentials.
TEST(IceAgent, ConnectsWhateverArrivesFirst) {
    const struct {
        const char* name;
        Millis credentials;
        Millis candidates;
    } cases[] = {
        {"candidates 3 s late", 0ms, 3000ms},
        {"candidates before credentials", 1000ms, 0ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim sim;
        Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlling), {kA});
        Sim::Peer& b = sim.addPeer("b", config(IceRole::Controlled), {kB});
        a.agent->gather();
        b.agent->gather();
        sim.signal(a, b, c.credentials, c.candidates);
        sim.signal(b, a, c.credentials, c.candidates);
        sim.advance(std::min(c.credentials, c.candidates));
        EXPECT_FALSE(a.connected() || b.connected());
        ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 5s));
        EXPECT_FALSE(a.reached(IceState::Failed) || b.reached(IceState::Failed));
        expectDataBothWays(sim, a, b);
    }
}

// One side never hears the other's candidates: it learns the address from
// the checks as a peer-reflexive candidate.
TEST(IceAgent, LearnsPeerReflexiveCandidates) {
    for (IceRole role : {IceRole::Controlling, IceRole::Controlled}) {
        Sim sim;
        Sim::Peer& a = sim.addPeer("a", config(role), {kA});
        Sim::Peer& b = sim.addPeer(
            "b", config(role == IceRole::Controlling ? IceRole::Controlled : IceRole::Controlling), {kB});
        a.agent->gather();
        b.agent->gather();
        sim.signal(a, b, 10ms, 10ms);
        sim.signal(b, a, 10ms, 10ms, false);
        ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 3s));
        IceCandidate local, remote;
        ASSERT_TRUE(a.agent->selectedPair(local, remote));
        EXPECT_EQ(remote.type, CandidateType::PeerReflexive);
        EXPECT_EQ(remote.host, "10.0.0.2");
        EXPECT_EQ(remote.port, 6000);
        expectDataBothWays(sim, a, b);
    }
}

// A's better (first) address is unreachable: its pair fails, the other is
// nominated after the wait for better pairs.
TEST(IceAgent, SelectsTheBestPairThatWorks) {
    Sim sim;
    sim.drop = [](const Address& from, const Address& to, const Bytes&) { return from == kA2 || to == kA2; };
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlling), {kA2, kA});
    Sim::Peer& b = sim.addPeer("b", config(IceRole::Controlled), {kB});
    a.agent->gather();
    b.agent->gather();
    ASSERT_EQ(a.candidates.size(), 2u);
    EXPECT_GT(a.candidates[0].priority, a.candidates[1].priority);
    sim.signal(a, b, 10ms, 10ms);
    sim.signal(b, a, 10ms, 10ms);
    TimePoint start = sim.now();
    ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 5s));
    EXPECT_GE(sim.now() - start, 1000ms);
    IceCandidate local, remote;
    ASSERT_TRUE(a.agent->selectedPair(local, remote));
    EXPECT_EQ(local.host, "10.0.0.1");
    expectMirroredPairs(a, b);
}

TEST(IceAgent, KeepsConsentThenLosesIt) {
    Sim sim;
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlling), {kA});
    Sim::Peer& b = sim.addPeer("b", config(IceRole::Controlled), {kB});
    a.agent->gather();
    b.agent->gather();
    sim.signal(a, b, 10ms, 10ms);
    sim.signal(b, a, 10ms, 10ms);
    ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 2s));
    int before = sim.delivered;
    sim.advance(60s);
    EXPECT_TRUE(a.connected() && b.connected());
    EXPECT_FALSE(a.reached(IceState::Disconnected) || b.reached(IceState::Disconnected));
    // Consent checks flow both ways, about every 5 s from each side.
    EXPECT_GE(sim.delivered - before, 40);
    EXPECT_LE(sim.delivered - before, 70);

    sim.drop = [](const Address&, const Address&, const Bytes&) { return true; };
    TimePoint cut = sim.now();
    ASSERT_TRUE(sim.runUntil([&] { return a.agent->state() == IceState::Disconnected; }, 20s));
    EXPECT_GE(sim.now() - cut, 4s);
    EXPECT_LE(sim.now() - cut, 16s);
    ASSERT_TRUE(sim.runUntil([&] { return a.agent->state() == IceState::Failed; }, 30s));
    EXPECT_GE(sim.now() - cut, 24s);
    EXPECT_LE(sim.now() - cut, 30s + 100ms);
    EXPECT_FALSE(a.sendText("late"));
}

TEST(IceAgent, FailsWhenNoPairWorks) {
    Sim sim;
    sim.drop = [](const Address&, const Address&, const Bytes&) { return true; };
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlling), {kA});
    Sim::Peer& b = sim.addPeer("b", config(IceRole::Controlled), {kB});
    a.agent->gather();
    b.agent->gather();
    sim.signal(a, b, 10ms, 10ms);
    sim.signal(b, a, 10ms, 10ms);
    ASSERT_TRUE(sim.runUntil(
        [&] { return a.agent->state() == IceState::Failed && b.agent->state() == IceState::Failed; }, 15s));
    EXPECT_EQ(a.states, (std::vector<IceState>{IceState::Checking, IceState::Failed}));
    EXPECT_FALSE(a.sendText("x"));
}

// Without end-of-candidates the agent gives up 30 s after checking began.
TEST(IceAgent, FailsWithoutAnyCandidateAfterTimeout) {
    Sim sim;
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlled), {kA});
    a.agent->gather();
    a.agent->setRemoteCredentials("abcd", "remote-password-123456789");
    sim.advance(29s);
    EXPECT_EQ(a.agent->state(), IceState::New);
    sim.advance(2s);
    EXPECT_EQ(a.agent->state(), IceState::Failed);
}

TEST(IceAgent, DeliversDataOnlyFromKnownPairs) {
    Sim sim;
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlling), {kA});
    Sim::Peer& b = sim.addPeer("b", config(IceRole::Controlled), {kB});
    a.agent->gather();
    b.agent->gather();
    EXPECT_FALSE(a.sendText("too early"));
    sim.signal(a, b, 10ms, 10ms);
    sim.signal(b, a, 10ms, 10ms);
    ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 2s));
    const std::string stranger = "\x17\xfe\xfd stranger";
    sim.send(Address::v4(10, 9, 9, 9, 1), kA, reinterpret_cast<const std::uint8_t*>(stranger.data()),
             stranger.size());
    sim.advance(20ms);
    EXPECT_FALSE(a.receivedText(stranger));
    expectDataBothWays(sim, a, b);
}

}  // namespace
