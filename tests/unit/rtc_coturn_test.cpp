// The TURN client and the ICE agent against Debian's coturn, on loopback in a
// private network namespace (the test process unshares its own).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "media/rtc/ice/agent.h"
#include "media/rtc/ice/turn_client.h"
#include "tests/unit/rtc_private_network.h"

namespace {

using namespace rtc::ice;
using namespace std::chrono_literals;

// The port must match --listening-port in runServer(). Clients, agents and the readiness probe all
// send here.
const Address kTurnServer = Address::v4(127, 0, 0, 1, 3478);
const char kUser[] = "zuna";
const char kPassword[] = "relay-secret";

// A non-blocking IPv4 UDP socket on 127.0.0.1 with a kernel-chosen port.
class UdpSocket {
public:
    // Port 0 in the bind lets the kernel choose, and getsockname() then reads the chosen port back
    // into local_. A constructor cannot use ASSERT, so an error is recorded as a non-fatal failure
    // and the test carries on with a default local_; the descriptor, if one was opened, is still
    // closed by the destructor.
    UdpSocket() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof sa;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
            ADD_FAILURE() << "udp socket: " << std::strerror(errno);
            return;
        }
        // Loop drains a socket by calling receive() until it returns false. On a blocking
        // descriptor the last of those calls would hang instead.
        fcntl(fd_, F_SETFL, O_NONBLOCK);
        local_ = Address::v4(127, 0, 0, 1, ntohs(sa.sin_port));
    }
    ~UdpSocket() {
        if (fd_ >= 0) close(fd_);
    }
    // The object owns its descriptor, so a copy would close it twice. Loop also keeps plain
    // pointers to sockets.
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    int fd() const { return fd_; }
    const Address& local() const { return local_; }

    // The first four bytes of an Address are already in network order and are copied as they are,
    // while the port is in host order and needs htons(). The result of sendto() is ignored, so a
    // failed send looks to the test like a lost datagram and shows up as a timeout in runUntil().
    void sendTo(const Address& to, const std::uint8_t* data, std::size_t length) const {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(to.port);
        std::memcpy(&sa.sin_addr, to.bytes.data(), 4);
        sendto(fd_, data, length, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    void sendTo(const Address& to, const Bytes& data) const { sendTo(to, data.data(), data.size()); }

    // One waiting datagram; false when none.
    bool receive(Address& from, Bytes& data) const {
        // Larger than any UDP payload, so a datagram is never cut short.
        std::uint8_t buffer[65536];
        sockaddr_in sa{};
        socklen_t length = sizeof sa;
        ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sa), &length);
        // An empty datagram gives n == 0 and still counts as received, with empty data. Errors
        // other than "nothing waiting" also return false.
        if (n < 0) return false;
        from = Address::v4(0, 0, 0, 0, ntohs(sa.sin_port));
        std::memcpy(from.bytes.data(), &sa.sin_addr, 4);
        data.assign(buffer, buffer + n);
        return true;
    }

private:
    int fd_ = -1;
    Address local_;
};

// Sockets with what to do with their datagrams, things to tick, and a loop.
class Loop {
public:
    // Only the socket's address is stored, so the socket and everything the callback captures must
    // outlive the last runUntil(). Callbacks must not call watch() themselves, because that could
    // reallocate watched_ while runUntil() is iterating over it.
    void watch(const UdpSocket& socket, std::function<void(const Address&, const Bytes&)> onDatagram) {
        watched_.push_back({&socket, std::move(onDatagram)});
    }
    // `next` gives the time at which `tick` is due. It is asked afresh on each pass, so a timer
    // may move between passes.
    void tickWith(std::function<TimePoint()> next, std::function<void()> tick) {
        tickers_.push_back({std::move(next), std::move(tick)});
    }

    // Runs until `done` holds or `limit` has passed; the value of `done`.
    bool runUntil(const std::function<bool()>& done, Millis limit) {
        TimePoint deadline = Clock::now() + limit;
        // The condition is tested before the deadline, so one that became true during the last
        // wait still counts as success. It runs on every pass, which lets tests put repeated sends
        // or message delivery inside it.
        while (!done()) {
            TimePoint now = Clock::now();
            if (now >= deadline) return false;
            // Sleep ends at the earliest of the deadline, the next timer and 20 ms from now. The
            // 20 ms cap makes `done` run again even when no datagram arrives and no timer is due.
            TimePoint wake = std::min(deadline, now + 20ms);
            for (const Ticker& t : tickers_) wake = std::min(wake, t.next());
            std::vector<pollfd> fds;
            for (const Watched& w : watched_) fds.push_back(pollfd{w.socket->fd(), POLLIN, 0});
            // A timer already past gives a negative value, which poll() would take as "wait for
            // ever", so it is raised to 0 below. The cast drops fractions: 0.6 ms left becomes 0,
            // and the loop polls without sleeping until the timer is due.
            int timeout = static_cast<int>(std::chrono::duration_cast<Millis>(wake - now).count());
            poll(fds.data(), fds.size(), std::max(timeout, 0));
            for (const Watched& w : watched_) {
                Address from;
                Bytes data;
                while (w.socket->receive(from, data)) w.onDatagram(from, data);
            }
            for (const Ticker& t : tickers_) {
                // next() is asked again here, since the datagrams just handled may have moved the
                // timer.
                if (t.next() <= Clock::now()) t.tick();
            }
        }
        return true;
    }

private:
    struct Watched {
        const UdpSocket* socket;
        std::function<void(const Address&, const Bytes&)> onDatagram;
    };
    struct Ticker {
        std::function<TimePoint()> next;
        std::function<void()> tick;
    };
    std::vector<Watched> watched_;
    std::vector<Ticker> tickers_;
};

// Gives each test its own turnserver process, a scratch folder and a Loop. SetUp() returns only
// once the server has answered a request, so test bodies can allocate at once. If SetUp() fails
// part way, the body is skipped but TearDown() still runs, and so it checks pid_ and dir_ before
// using them.
class Coturn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rtc_test::enterPrivateNetwork())
            << "cannot make a network namespace: " << std::strerror(errno);
        const char* base = std::getenv("TEST_TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp/") + "coturn-XXXXXX";
        // mkdtemp() overwrites the X characters in place, which is why it gets the string's own
        // buffer and the name is kept only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        // The child never comes back from runServer(); returning would run the rest of the test a
        // second time in the forked process.
        if (pid_ == 0) runServer();
        ASSERT_TRUE(waitUntilAnswering()) << "turnserver did not answer; its log is " << dir_ << "/log";
    }

    // Stops the server; its folder (with its log) stays only when the test failed.
    void TearDown() override {
        // Zero means that there is no server to stop, and -1 that fork() failed. Passing -1 to
        // kill() would signal every process the caller may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int waited = 0;
            while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
                // Allows about two seconds for a clean exit, 39 sleeps of 50 ms, then kills the
                // server. The blocking waitpid() afterwards reaps it, so no zombie is left.
                if (++waited == 40) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, nullptr, 0);
                    break;
                }
                usleep(50000);
            }
        }
        if (!dir_.empty() && !HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    [[noreturn]] void runServer() {
        // If the test process dies before TearDown(), the kernel kills the server too. The setting
        // survives the exec below.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::string log = dir_ + "/log";
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        // argv holds pointers into these strings, so they must be named locals that live until
        // execvp(), not temporaries.
        std::string user = std::string("--user=") + kUser + ":" + kPassword;
        std::string pid = "--pidfile=" + dir_ + "/pid";
        std::string db = "--db=" + dir_ + "/db";
        // The user and realm feed the long-term credential check that RefusesWrongCredentials
        // relies on. Loopback peers have to be allowed explicitly because coturn refuses them by
        // default, and each peer in these tests is on 127.0.0.1. The list must end with a null
        // pointer.
        const char* argv[] = {"turnserver",
                              "-n",
                              "--listening-ip=127.0.0.1",
                              "--listening-port=3478",
                              "--relay-ip=127.0.0.1",
                              "--min-port=49152",
                              "--max-port=49999",
                              "--lt-cred-mech",
                              user.c_str(),
                              "--realm=zuna.test",
                              "--allow-loopback-peers",
                              "--no-tls",
                              "--no-dtls",
                              "--no-tcp",
                              "--no-cli",
                              "--log-file=stdout",
                              "--simple-log",
                              pid.c_str(),
                              db.c_str(),
                              nullptr};
        execvp("turnserver", const_cast<char**>(argv));
        // Reached only when execvp() fails, for instance because turnserver is not installed.
        // _Exit() skips exit handlers and buffered output inherited from the test process;
        // waitUntilAnswering() then sees the child gone and gives up early.
        std::_Exit(127);
    }

    // Binding requests until the server answers (5 s at most).
    bool waitUntilAnswering() {
        UdpSocket probe;
        // A Binding request needs no credentials, so it can test readiness on its own. The same
        // encoded bytes are sent each time, and the reply is not parsed: its arrival is enough.
        StunMessage request(StunClass::Request, StunMethod::Binding, newTransactionId());
        Bytes bytes = request.encode();
        TimePoint deadline = Clock::now() + 5s;
        while (Clock::now() < deadline) {
            probe.sendTo(kTurnServer, bytes);
            pollfd p{probe.fd(), POLLIN, 0};
            // The 100 ms wait also spaces the probes, giving roughly 50 tries in 5 s.
            if (poll(&p, 1, 100) > 0) return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                // This waitpid() has already reaped the child, so the id is cleared to keep
                // TearDown() from signalling or waiting for it again.
                pid_ = 0;
                return false;
            }
        }
        return false;
    }

    // Joins a client to a socket and to loop_: what the client sends goes to kTurnServer, and
    // datagrams and timers come back through the loop. The callbacks refer to `socket` and `got`,
    // and the loop keeps a raw pointer to the client, so all three must stay alive as long as the
    // loop runs.
    std::unique_ptr<TurnClient> makeClient(const UdpSocket& socket,
                                           std::vector<std::pair<Address, std::string>>& got,
                                           const std::string& password = kPassword) {
        TurnClient::Callbacks cb;
        cb.send = [&socket](const Bytes& b) { socket.sendTo(kTurnServer, b); };
        cb.onData = [&got](const Address& peer, const std::uint8_t* d, std::size_t n) {
            got.emplace_back(peer, std::string(d, d + n));
        };
        // failure_ is shared by all clients of a test, so it holds the latest reason only.
        cb.onFailed = [this](const std::string& reason) { failure_ = reason; };
        auto client = std::make_unique<TurnClient>(TurnClient::Config{kTurnServer, kUser, password},
                                                   std::move(cb), [] { return Clock::now(); });
        // Moving the unique_ptr out to the caller does not move the object, so this pointer stays
        // valid after the return.
        TurnClient* raw = client.get();
        loop_.watch(socket, [raw](const Address&, const Bytes& b) { raw->receive(b.data(), b.size()); });
        loop_.tickWith([raw] { return raw->nextTick(); }, [raw] { raw->tick(); });
        return client;
    }

    static bool has(const std::vector<std::pair<Address, std::string>>& got, const Address& peer,
                    const std::string& text) {
        return std::find(got.begin(), got.end(), std::make_pair(peer, text)) != got.end();
    }

    static bool send(TurnClient& client, const Address& peer, const std::string& text) {
        return client.sendTo(peer, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }

    std::string dir_;
    pid_t pid_ = 0;
    Loop loop_;
    std::string failure_;
};

TEST_F(Coturn, RelaysBetweenTwoAllocations) {
    UdpSocket sa, sb;
    std::vector<std::pair<Address, std::string>> gotA, gotB;
    auto a = makeClient(sa, gotA);
    auto b = makeClient(sb, gotB);
    a->allocate();
    b->allocate();
    ASSERT_TRUE(loop_.runUntil(
        [&] { return a->state() == TurnClient::State::Ready && b->state() == TurnClient::State::Ready; }, 5s))
        << failure_;
    // There is no address translation on loopback, so the address the server saw must be the
    // socket's own.
    EXPECT_EQ(a->mappedAddress(), sa.local());
    EXPECT_TRUE(a->relayedAddress().isLoopback());
    EXPECT_NE(a->relayedAddress(), b->relayedAddress());
    const Address ra = a->relayedAddress();
    const Address rb = b->relayedAddress();
    // Each side opens its permission by sending; the first datagrams may
    // arrive before the other side's permission and are then dropped.
    ASSERT_TRUE(loop_.runUntil(
        [&] {
            // The condition does the sending: each pass sends again whatever has not arrived yet,
            // so datagrams dropped for want of a permission are replaced. Duplicates do no harm,
            // as has() needs just one match.
            if (!has(gotB, ra, "from a")) send(*a, rb, "from a");
            if (!has(gotA, rb, "from b")) send(*b, ra, "from b");
            return has(gotB, ra, "from a") && has(gotA, rb, "from b");
        },
        5s));
    // By now data has crossed in both directions, so the two sends below are made once, with no
    // retry. A channel belongs to one peer, hence each side asks about the other's relayed
    // address.
    ASSERT_TRUE(loop_.runUntil([&] { return a->hasChannel(rb) && b->hasChannel(ra); }, 5s));
    send(*a, rb, "over a channel");
    send(*b, ra, "back over a channel");
    EXPECT_TRUE(loop_.runUntil(
        [&] { return has(gotB, ra, "over a channel") && has(gotA, rb, "back over a channel"); }, 5s));
    a->close();
    b->close();
}

TEST_F(Coturn, RelaysToAPlainSocket) {
    UdpSocket sa, plain;
    std::vector<std::pair<Address, std::string>> gotA;
    std::vector<std::pair<Address, std::string>> gotPlain;
    auto a = makeClient(sa, gotA);
    loop_.watch(plain, [&](const Address& from, const Bytes& b) {
        gotPlain.emplace_back(from, std::string(b.begin(), b.end()));
    });
    a->allocate();
    ASSERT_TRUE(loop_.runUntil([&] { return a->state() == TurnClient::State::Ready; }, 5s)) << failure_;
    // Nothing sends "hello" again, so this single call must be enough even though no permission
    // for the peer has been opened before it.
    send(*a, plain.local(), "hello");
    ASSERT_TRUE(loop_.runUntil([&] { return has(gotPlain, a->relayedAddress(), "hello"); }, 5s));
    const std::string reply = "reply";
    // The reply goes to the relayed address, not to sa. It is sent only after "hello" arrived,
    // when the permission for this peer must already exist.
    plain.sendTo(a->relayedAddress(), reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
    EXPECT_TRUE(loop_.runUntil([&] { return has(gotA, plain.local(), "reply"); }, 5s));
}

TEST_F(Coturn, RefusesWrongCredentials) {
    UdpSocket sa;
    std::vector<std::pair<Address, std::string>> got;
    auto a = makeClient(sa, got, "wrong");
    a->allocate();
    ASSERT_TRUE(loop_.runUntil([&] { return a->state() == TurnClient::State::Failed; }, 5s));
    // In TURN a first request without credentials is normally answered with 401 as a challenge, so
    // the client must treat that one as a prompt and fail only when its authenticated request is
    // refused too.
    EXPECT_NE(failure_.find("401"), std::string::npos) << failure_;
}

// Two agents that may only use relayed candidates meet through the server.
TEST_F(Coturn, AgentsConnectThroughRelays) {
    // The callbacks below capture a Side by reference, which works because the array never moves
    // its elements. The socket is declared before the agent, so the agent, whose send callback
    // uses it, is destroyed first.
    struct Side {
        UdpSocket socket;
        std::unique_ptr<IceAgent> agent;
        std::vector<std::string> received;
    };
    Side sides[2];
    // Stands in for signalling: each entry is the index of the receiving side and a candidate.
    // Agent 0 posts to 1 - 0 = 1, and agent 1 to 0. Queuing keeps one agent's callback from
    // calling straight into the other.
    std::vector<std::pair<int, IceCandidate>> mail;
    for (int i = 0; i < 2; ++i) {
        Side& s = sides[i];
        IceAgent::Config c;
        c.role = i == 0 ? IceRole::Controlling : IceRole::Controlled;
        // Both sockets are on loopback and could reach each other directly; this setting makes the
        // relayed path the one under test.
        c.relayOnly = true;
        c.servers.push_back(IceServerAddress{IceServerAddress::Kind::Turn, kTurnServer, kUser, kPassword});
        IceAgent::Callbacks cb;
        cb.send = [&s](IceAgent::SocketId, const Address& to, const std::uint8_t* d, std::size_t n) {
            s.socket.sendTo(to, d, n);
        };
        cb.onLocalCandidate = [&mail, i](const IceCandidate& c) { mail.emplace_back(1 - i, c); };
        cb.onData = [&s](const std::uint8_t* d, std::size_t n) { s.received.emplace_back(d, d + n); };
        s.agent = std::make_unique<IceAgent>(c, cb, [] { return Clock::now(); });
        // Socket id 1 is the same id passed to receive() below, which tells the agent where a
        // datagram came in. The send callback can ignore its id because each side has a single
        // socket.
        ASSERT_TRUE(s.agent->addHostSocket(1, s.socket.local()));
        IceAgent* agent = s.agent.get();
        loop_.watch(s.socket, [agent](const Address& from, const Bytes& b) {
            agent->receive(1, from, b.data(), b.size());
        });
        loop_.tickWith([agent] { return agent->nextTick(); }, [agent] { agent->tick(); });
    }
    // Each agent needs the other's credentials, so this waits until both exist. It comes before
    // gather() so that the credentials are in place when the first candidate is delivered.
    sides[0].agent->setRemoteCredentials(sides[1].agent->localUfrag(), sides[1].agent->localPassword());
    sides[1].agent->setRemoteCredentials(sides[0].agent->localUfrag(), sides[0].agent->localPassword());
    sides[0].agent->gather();
    sides[1].agent->gather();
    auto connected = [](const Side& s) {
        // Either state will do, since one side may already have moved on to Completed while the
        // other is still Connected.
        return s.agent->state() == IceState::Connected || s.agent->state() == IceState::Completed;
    };
    ASSERT_TRUE(loop_.runUntil(
        [&] {
            // Delivers candidates on each pass, including those gathered after earlier passes.
            // addRemoteCandidate() must not post to `mail` from inside this loop, as that could
            // invalidate the iteration.
            for (auto& m : mail) sides[m.first].agent->addRemoteCandidate(m.second);
            mail.clear();
            return connected(sides[0]) && connected(sides[1]);
        },
        10s));
    for (Side& s : sides) {
        IceCandidate local, remote;
        ASSERT_TRUE(s.agent->selectedPair(local, remote));
        EXPECT_EQ(local.type, CandidateType::Relayed);
        EXPECT_EQ(remote.type, CandidateType::Relayed);
    }
    const std::string ping = "ping", pong = "pong";
    EXPECT_TRUE(sides[0].agent->send(reinterpret_cast<const std::uint8_t*>(ping.data()), ping.size()));
    EXPECT_TRUE(sides[1].agent->send(reinterpret_cast<const std::uint8_t*>(pong.data()), pong.size()));
    EXPECT_TRUE(loop_.runUntil(
        [&] {
            auto got = [](const Side& s, const std::string& t) {
                return std::find(s.received.begin(), s.received.end(), t) != s.received.end();
            };
            return got(sides[1], ping) && got(sides[0], pong);
        },
        5s));
    for (Side& s : sides) s.agent->close();
}

}  // namespace
