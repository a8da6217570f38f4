#include "media/rtc/ice/agent.h"

#include <gtest/gtest.h>

#include <map>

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

// Two gathering agents that signal their credentials and candidates to each
// other after 10 ms.
struct Peers {
    Sim::Peer& a;
    Sim::Peer& b;
};
Peers signalledPeers(Sim& sim, IceAgent::Config ca, IceAgent::Config cb,
                     const std::vector<Address>& ha = {kA}, const std::vector<Address>& hb = {kB}) {
    Sim::Peer& a = sim.addPeer("a", std::move(ca), ha);
    Sim::Peer& b = sim.addPeer("b", std::move(cb), hb);
    a.agent->gather();
    b.agent->gather();
    sim.signal(a, b, 10ms, 10ms);
    sim.signal(b, a, 10ms, 10ms);
    return Peers{a, b};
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
    a.agent->gather();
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

IceCandidate parsed(const std::string& text) {
    IceCandidate c;
    EXPECT_TRUE(parseCandidate(text, c)) << text;
    return c;
}

std::string hostCandidate(const Address& a, const std::string& extensions = "") {
    return "candidate:9 1 udp 2122260223 " + a.hostText() + " " + std::to_string(a.port) + " typ host" +
           extensions;
}

// The answerer has the offer's credentials and candidates before it has any
// socket (as when it opens them only with its answer), and the offerer never
// hears the answerer's candidates: only the answerer's checks can connect,
// from the pairs it forms with the candidates it held.
TEST(IceAgent, UsesCandidatesThatCameBeforeGathering) {
    const struct {
        const char* name;
        Millis credentials;
        Millis candidates;
    } cases[] = {
        {"credentials first", 10ms, 30ms},
        {"candidates first", 30ms, 10ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim sim;
        Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlled), {});
        Sim::Peer& b = sim.addPeer("b", config(IceRole::Controlling), {kB});
        b.agent->gather();
        sim.signal(b, a, c.credentials, c.candidates);
        sim.signal(a, b, 10ms, 10ms, false);
        sim.advance(200ms);
        EXPECT_EQ(a.agent->state(), IceState::New);
        sim.addSocket(a, kA);
        a.agent->gather();
        ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 3s));
        IceCandidate local, remote;
        ASSERT_TRUE(a.agent->selectedPair(local, remote));
        EXPECT_EQ(remote.type, CandidateType::Host);
        EXPECT_EQ(remote.host, "10.0.0.2");
        expectDataBothWays(sim, a, b);
    }
}

// Candidates that name a ufrag are held until the credentials come and then
// dropped when they name another one; later ones are refused at once.
TEST(IceAgent, KeepsOnlyCandidatesOfTheRemoteUfrag) {
    Sim sim;
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlling), {});
    const struct {
        Address address;
        const char* ufrag;  // empty: none named
        bool beforeCredentials;
        bool checked;
    } cases[] = {
        {Address::v4(10, 0, 0, 3, 6000), "old", true, false},
        {Address::v4(10, 0, 0, 4, 6000), "cur", true, true},
        {Address::v4(10, 0, 0, 5, 6000), "", true, true},
        {Address::v4(10, 0, 0, 6, 6000), "cur", false, true},
        {Address::v4(10, 0, 0, 7, 6000), "old", false, false},
    };
    std::map<Address, int> checks;
    for (const auto& c : cases) {
        sim.attach(c.address, [&checks, at = c.address](const Address&, const Bytes&) { ++checks[at]; });
    }
    auto add = [&](bool beforeCredentials) {
        for (const auto& c : cases) {
            if (c.beforeCredentials != beforeCredentials) continue;
            std::string ufrag = *c.ufrag ? std::string(" ufrag ") + c.ufrag : "";
            EXPECT_EQ(a.agent->addRemoteCandidate(parsed(hostCandidate(c.address, ufrag))),
                      c.beforeCredentials || c.checked)
                << c.address.text();
        }
    };
    add(true);
    sim.addSocket(a, kA);
    a.agent->gather();
    a.agent->setRemoteCredentials("cur", "remote-password-123456789");
    add(false);
    sim.advance(2s);
    for (const auto& c : cases) EXPECT_EQ(checks[c.address] > 0, c.checked) << c.address.text();
}

// Loopback pairs only with loopback: a check never goes between a loopback
// address and another one, whichever sockets each side has.
TEST(IceAgent, PairsLoopbackOnlyWithLoopback) {
    const Address loA = Address::v4(127, 0, 0, 1, 5000);
    const Address loB = Address::v4(127, 0, 0, 1, 6000);
    const struct {
        const char* name;
        std::vector<Address> a;
        std::vector<Address> b;
        const char* selected;  // A's local address
    } cases[] = {
        {"a without loopback", {kA}, {loB, kB}, "10.0.0.1"},
        {"b without loopback", {loA, kA}, {kB}, "10.0.0.1"},
        {"only loopback in common", {loA}, {loB, kB}, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim sim;
        int mixed = 0;
        sim.drop = [&](const Address& from, const Address& to, const Bytes&) {
            mixed += from.isLoopback() != to.isLoopback();
            return false;
        };
        const Peers peers =
            signalledPeers(sim, config(IceRole::Controlling), config(IceRole::Controlled), c.a, c.b);
        Sim::Peer& a = peers.a;
        Sim::Peer& b = peers.b;
        ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 3s));
        sim.advance(2s);
        EXPECT_EQ(mixed, 0);
        IceCandidate local, remote;
        ASSERT_TRUE(a.agent->selectedPair(local, remote));
        EXPECT_EQ(local.host, c.selected);
        expectMirroredPairs(a, b);
        expectDataBothWays(sim, a, b);
    }
}

// The remote's first candidate leads nowhere; its second comes 8 s later,
// with end-of-candidates, while the first pair is still being checked. The
// checklist grows with it; the agent fails only once that pair has failed
// as well.
TEST(IceAgent, FailsOnlyOnceEveryPairHasFailed) {
    for (bool reachable : {true, false}) {
        SCOPED_TRACE(reachable);
        Sim sim;
        sim.drop = [&](const Address&, const Address& to, const Bytes&) { return !reachable && to == kB; };
        Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlling), {kA});
        Sim::Peer& b = sim.addPeer("b", config(IceRole::Controlled), {kB});
        a.agent->gather();
        b.agent->gather();
        sim.signal(a, b, 0ms, 0ms, false);
        a.agent->setRemoteCredentials(b.agent->localUfrag(), b.agent->localPassword());
        EXPECT_TRUE(a.agent->addRemoteCandidate(parsed(hostCandidate(Address::v4(10, 9, 9, 9, 7000)))));
        const TimePoint start = sim.now();
        sim.after(8s, [&] {
            EXPECT_TRUE(a.agent->addRemoteCandidate(parsed(hostCandidate(kB))));
            a.agent->setRemoteGatheringDone();
        });
        sim.advance(11s);
        if (reachable) {
            EXPECT_TRUE(a.connected() && b.connected());
            expectDataBothWays(sim, a, b);
            sim.advance(30s);
            EXPECT_FALSE(a.reached(IceState::Failed));
            continue;
        }
        EXPECT_EQ(a.agent->state(), IceState::Checking);
        ASSERT_TRUE(sim.runUntil([&] { return a.agent->state() == IceState::Failed; }, 20s));
        EXPECT_GE(sim.now() - start, 17s);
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
        const Peers peers = signalledPeers(sim, config(c.role, c.a), config(c.role, c.b));
        Sim::Peer& a = peers.a;
        Sim::Peer& b = peers.b;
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
    const Peers peers = signalledPeers(sim, config(IceRole::Controlling), config(IceRole::Controlled));
    Sim::Peer& a = peers.a;
    Sim::Peer& b = peers.b;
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
    const Peers peers = signalledPeers(sim, config(IceRole::Controlling), config(IceRole::Controlled));
    Sim::Peer& a = peers.a;
    Sim::Peer& b = peers.b;
    ASSERT_TRUE(sim.runUntil(
        [&] { return a.agent->state() == IceState::Failed && b.agent->state() == IceState::Failed; }, 15s));
    EXPECT_EQ(a.states, (std::vector<IceState>{IceState::Checking, IceState::Failed}));
    EXPECT_FALSE(a.sendText("x"));
}

// The answerer has the offer with its end-of-candidates, but the offerer
// refuses checks (401, unsigned) until our answer reaches it a second later:
// its own checks then bring the failed pair back instead of a failure.
TEST(IceAgent, WaitsForThePeerThatRefusedChecksBeforeItHadTheAnswer) {
    Sim sim;
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlled), {kA});
    Sim::Peer& b = sim.addPeer("b", config(IceRole::Controlling), {kB});
    const TimePoint answered = sim.now() + 1000ms;
    int refused = 0;
    sim.drop = [&](const Address& from, const Address& to, const Bytes& data) {
        StunMessage request;
        if (from != kA || to != kB || sim.now() >= answered ||
            !parseStun(data.data(), data.size(), request) || request.cls != StunClass::Request)
            return false;
        StunMessage refusal(StunClass::Error, request.method, request.transactionId);
        refusal.addErrorCode(stun_error::kUnauthorized, "Unauthorized");
        Bytes bytes = refusal.encode();
        sim.after(5ms, [&a, bytes] { a.agent->receive(1, kB, bytes.data(), bytes.size()); });
        ++refused;
        return true;
    };
    a.agent->gather();
    b.agent->gather();
    sim.signal(b, a, 10ms, 10ms);
    sim.signal(a, b, 1000ms, 1000ms);
    ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 10s));
    EXPECT_GT(refused, 0);
    EXPECT_FALSE(a.reached(IceState::Failed));
    expectDataBothWays(sim, a, b);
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

// Checks from a stranger: each wrong one gets its error, a good one a signed
// answer carrying the address it came from.
TEST(IceAgent, AnswersChecksByTheRules) {
    Sim sim;
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlled, 500), {kA});
    a.agent->gather();
    const Address probe = Address::v4(10, 0, 0, 9, 9000);
    std::vector<StunMessage> answers;
    sim.attach(probe, [&](const Address&, const Bytes& data) {
        StunMessage m;
        ASSERT_TRUE(parseStun(data.data(), data.size(), m));
        answers.push_back(m);
    });
    const std::string ufrag = a.agent->localUfrag();
    const std::string password = a.agent->localPassword();
    enum Flaw {
        None,
        NoIntegrity,
        NoUsername,
        OtherUfrag,
        WrongPassword,
        UnknownRequired,
        NoPriority,
        Conflict,
        TakesControl,
    };
    const struct {
        Flaw flaw;
        int code;  // 0: success
        bool signedAnswer;
    } cases[] = {
        {None, 0, true},          {NoIntegrity, 400, false},   {NoUsername, 400, false},
        {OtherUfrag, 401, false}, {WrongPassword, 401, false}, {UnknownRequired, 420, true},
        {NoPriority, 400, true},  {Conflict, 487, true},  // controlled as well, with a larger tie-breaker
        {TakesControl, 0, true},  // controlled as well, with a smaller one: the agent takes control
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flaw);
        StunMessage check(StunClass::Request, StunMethod::Binding, newTransactionId());
        if (c.flaw != NoUsername)
            check.addString(stun_attr::kUsername, (c.flaw == OtherUfrag ? "zzzz" : ufrag) + ":peer");
        if (c.flaw != NoPriority) check.addU32(stun_attr::kPriority, 1862270975u);
        if (c.flaw == UnknownRequired) check.addString(0x0031, "?");
        bool controlled = c.flaw == Conflict || c.flaw == TakesControl;
        check.addU64(controlled ? stun_attr::kIceControlled : stun_attr::kIceControlling,
                     c.flaw == Conflict ? 900 : 100);
        Bytes bytes = check.encode(c.flaw == NoIntegrity     ? std::string()
                                   : c.flaw == WrongPassword ? password + "x"
                                                             : password);
        answers.clear();
        sim.send(probe, kA, bytes.data(), bytes.size());
        sim.advance(20ms);
        ASSERT_EQ(answers.size(), 1u);
        const StunMessage& answer = answers[0];
        EXPECT_EQ(answer.transactionId, check.transactionId);
        EXPECT_EQ(answer.errorCode(), c.code);
        EXPECT_EQ(answer.cls, c.code ? StunClass::Error : StunClass::Success);
        EXPECT_EQ(answer.checkIntegrity(password), c.signedAnswer);
        EXPECT_TRUE(answer.hasFingerprint());
        if (c.code == 0) {
            Address mapped;
            ASSERT_TRUE(answer.getAddress(stun_attr::kXorMappedAddress, mapped));
            EXPECT_EQ(mapped, probe);
        }
        if (c.code == 420) {
            EXPECT_EQ(answer.getUnknownAttributes(), std::vector<std::uint16_t>{0x0031});
        }
        EXPECT_EQ(a.agent->role(), c.flaw == TakesControl ? IceRole::Controlling : IceRole::Controlled);
    }
}

// Server-reflexive candidates from a STUN server; an unreachable server ends
// gathering only when its request gives up.
TEST(IceAgent, GathersServerReflexiveCandidates) {
    const Address server = Address::v4(198, 51, 100, 1, 3478);
    const Address silent = Address::v4(198, 51, 100, 2, 3478);
    const Address mapped = Address::v4(203, 0, 113, 5, 40000);
    Sim sim;
    IceAgent::Config c = config(IceRole::Controlling);
    c.servers.push_back(IceServerAddress{IceServerAddress::Kind::Stun, server, "", ""});
    c.servers.push_back(IceServerAddress{IceServerAddress::Kind::Stun, silent, "", ""});
    Sim::Peer& a = sim.addPeer("a", c, {kA});
    sim.attach(server, [&](const Address& from, const Bytes& data) {
        StunMessage request;
        ASSERT_TRUE(parseStun(data.data(), data.size(), request));
        EXPECT_EQ(from, kA);
        StunMessage response(StunClass::Success, StunMethod::Binding, request.transactionId);
        response.addAddress(stun_attr::kXorMappedAddress, mapped);
        Bytes b = response.encode();
        sim.send(server, from, b.data(), b.size());
    });
    a.agent->gather();
    ASSERT_TRUE(sim.runUntil([&] { return a.candidates.size() == 2; }, 1s));
    const IceCandidate& srflx = a.candidates[1];
    EXPECT_EQ(srflx.type, CandidateType::ServerReflexive);
    EXPECT_EQ(srflx.host, "203.0.113.5");
    EXPECT_EQ(srflx.port, 40000);
    EXPECT_EQ(srflx.relatedHost, "10.0.0.1");
    EXPECT_EQ(srflx.relatedPort, 5000);
    EXPECT_EQ(srflx.priority, candidatePriority(kServerReflexivePreference, 65535 - 1, 1));
    EXPECT_FALSE(a.gatheringDone);
    TimePoint start = sim.now();
    ASSERT_TRUE(sim.runUntil([&] { return a.gatheringDone; }, 20s));
    EXPECT_GE(sim.now() - start, 9s);
    EXPECT_EQ(a.candidates.size(), 2u);
}

TEST(IceAgent, ConnectsOverIpv6) {
    Address a6, b6;
    ASSERT_TRUE(Address::parse("2001:db8::1", 5000, a6));
    ASSERT_TRUE(Address::parse("2001:db8::2", 6000, b6));
    Sim sim;
    const Peers peers =
        signalledPeers(sim, config(IceRole::Controlling), config(IceRole::Controlled), {a6}, {kB, b6});
    Sim::Peer& a = peers.a;
    Sim::Peer& b = peers.b;
    ASSERT_TRUE(sim.runUntil([&] { return a.connected() && b.connected(); }, 2s));
    IceCandidate local, remote;
    ASSERT_TRUE(b.agent->selectedPair(local, remote));
    EXPECT_EQ(local.host, "2001:db8::2");
    expectDataBothWays(sim, a, b);
}

// A peer cannot grow the agent's lists without bound, by signalling or by checks.
TEST(IceAgent, BoundsRemoteCandidates) {
    Sim sim;
    Sim::Peer& a = sim.addPeer("a", config(IceRole::Controlled), {kA, kA2});
    a.agent->gather();
    a.agent->setRemoteCredentials("peer", "peer-password-0123456789");
    int accepted = 0;
    for (int i = 0; i < 100; ++i) {
        IceCandidate c;
        ASSERT_TRUE(
            parseCandidate("candidate:1 1 udp 2122260223 10.1.0." + std::to_string(i) + " 6000 typ host", c));
        accepted += a.agent->addRemoteCandidate(c);
    }
    EXPECT_EQ(accepted, 64);
    // Checks from yet more addresses are still answered.
    int answers = 0;
    const Address stranger = Address::v4(10, 2, 0, 1, 7000);
    sim.attach(stranger, [&](const Address&, const Bytes&) { ++answers; });
    StunMessage check(StunClass::Request, StunMethod::Binding, newTransactionId());
    check.addString(stun_attr::kUsername, a.agent->localUfrag() + ":peer");
    check.addU32(stun_attr::kPriority, 1862270975u);
    check.addU64(stun_attr::kIceControlling, 5);
    Bytes bytes = check.encode(a.agent->localPassword());
    sim.send(stranger, kA, bytes.data(), bytes.size());
    sim.advance(20s);
    EXPECT_GE(answers, 1);
    EXPECT_EQ(a.agent->state(), IceState::Checking);
}
