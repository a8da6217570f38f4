/*
 * Carries media packets between two peers over UDP, with ICE for the path, DTLS for the keys and
 * SRTP for the encryption. Incoming datagrams go from a socket through the ICE agent to
 * onDatagram, which feeds DTLS or decrypts for onPacket; outgoing packets are encrypted in send
 * and handed to the agent. DTLS is created only after setRemote, and its keys make the SRTP
 * session. agentMutex_ guards the agent and deferred_, the queue of what the agent reports under
 * that lock; the loop thread runs the queue with the lock released. The timer and DTLS are handled
 * on the loop thread.
 */
#include "media/rtc/pc/media_transport.h"

#include <algorithm>

#include "media/rtc/global.h"
#include "media/rtc/net/ice_address.h"
#include "media/rtc/net/interfaces.h"
#include "media/rtc/rtp/rtp.h"

namespace rtc::impl {
namespace {

// Limits what a peer can make this side store before setRemote has run; further DTLS datagrams are
// dropped.
constexpr size_t kMaxEarlyDtls = 16;

// False, with a line in the log, for a server ICE cannot use here: turns:
// and TURN over TCP.
bool usableServer(const IceServer& s) {
    if (s.type == IceServer::Type::Turn && s.relayType != IceServer::RelayType::TurnUdp) {
        log(LogLevel::Info, "ice: skipping TURN server " + s.hostname + " (not over UDP)");
        return false;
    }
    return true;
}

}  // namespace

MediaTransport::MediaTransport(std::shared_ptr<IoLoop> loop, const Configuration& config,
                               std::shared_ptr<Certificate> certificate, ice::IceRole role,
                               Callbacks callbacks)
    : loop_(std::move(loop)),
      config_(config),
      certificate_(std::move(certificate)),
      callbacks_(std::move(callbacks)) {
    ice::IceAgent::Config agentConfig;
    agentConfig.role = role;
    agentConfig.relayOnly = config.iceTransportPolicy == Configuration::TransportPolicy::Relay;
    ice::IceAgent::Callbacks cb;
    // Called with agentMutex_ held: sends at once, everything else waits for drain.
    cb.send = [this](int socket, const ice::Address& to, const uint8_t* data, size_t length) {
        // An unknown socket id or an address that does not convert drops the datagram silently,
        // like a loss on the network.
        auto it = sockets_.find(socket);
        auto address = toSocketAddress(to);
        if (it != sockets_.end() && address) it->second->send(data, length, *address);
    };
    // Queued because the user's callback may call send(), which locks agentMutex_ again and would
    // deadlock if run from here.
    cb.onLocalCandidate = [this](const ice::IceCandidate& c) {
        deferred_.push_back([this, c] {
            if (callbacks_.onLocalCandidate) callbacks_.onLocalCandidate(c);
        });
    };
    cb.onGatheringDone = [this] {
        deferred_.push_back([this] {
            if (callbacks_.onGatheringDone) callbacks_.onGatheringDone();
        });
    };
    cb.onStateChange = [this](ice::IceState s) { deferred_.push_back([this, s] { onIceState(s); }); };
    // Copied because the task runs after the agent's call has returned, when the pointer may no
    // longer be valid.
    cb.onData = [this](const uint8_t* data, size_t length) {
        std::vector<uint8_t> copy(data, data + length);
        deferred_.push_back([this, copy = std::move(copy)]() mutable { onDatagram(std::move(copy)); });
    };
    cb.onLog = [](const std::string& line) { log(LogLevel::Debug, line); };
    agent_ = std::make_unique<ice::IceAgent>(agentConfig, std::move(cb), [] { return ice::Clock::now(); });
    ufrag_ = agent_->localUfrag();
    password_ = agent_->localPassword();
}

// Timers, posted tasks and socket handlers hold only weak pointers, so one that fires after this
// finds no object and does nothing.
MediaTransport::~MediaTransport() {
    for (auto& s : sockets_) s.second->close();
}

// The way into the agent for everything but sending and closing; loop thread only, without
// agentMutex_ held. The queue is swapped out under the lock and run after it, so tasks may enter
// the agent again. closed_ is tested inside the lock: close() sets it before taking the mutex, so
// no call reaches the agent after its close().
void MediaTransport::runAgent(const std::function<void(ice::IceAgent&)>& call) {
    Deferred later;
    {
        std::lock_guard<std::mutex> lock(agentMutex_);
        if (closed_) return;
        call(*agent_);
        later.swap(deferred_);
    }
    drain(later);
    schedule();
}

// A task may call close(), so the flag is read again before each one and the rest are dropped.
void MediaTransport::drain(Deferred& later) {
    for (auto& task : later) {
        if (closed_) return;
        task();
    }
}

// Loop thread: the timer follows the earliest of the agent's and DTLS's next work.
void MediaTransport::schedule() {
    if (closed_) return;
    int64_t now = IoLoop::nowMs();
    int64_t at = INT64_MAX;
    {
        std::lock_guard<std::mutex> lock(agentMutex_);
        ice::TimePoint next = agent_->nextTick();
        if (next != ice::TimePoint::max()) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - ice::Clock::now()).count();
            // Work already overdue counts as due now, not at a time in the past.
            at = now + std::max<int64_t>(0, left);
        }
    }
    if (dtls_) {
        if (auto left = dtls_->timeoutMs()) at = std::min(at, now + std::max<int64_t>(0, *left));
    }
    // A timer that is due sooner stays, since firing early only leads back here. With now at 1000,
    // ICE due in 250 ms and DTLS in 100, at is 1100: a timer set for 1050 is kept, one set for
    // 1200 is replaced.
    if (at == INT64_MAX || (timer_ && timerAt_ <= at)) return;
    if (timer_) loop_->cancelTimer(timer_);
    std::weak_ptr<MediaTransport> weak = shared_from_this();
    timerAt_ = at;
    timer_ = loop_->addTimer(
        at - now,
        [weak] {
            if (auto self = weak.lock()) self->onTimer();
        },
        failer());
}

void MediaTransport::onTimer() {
    // The timer has fired, so its id is spent; left in place, it would make schedule() believe
    // that a timer is still pending.
    timer_ = 0;
    if (closed_) return;
    if (dtls_) {
        auto left = dtls_->timeoutMs();
        if (left && *left <= 0) dtls_->handleTimeout();
    }
    // Also sets the next timer, as runAgent ends in schedule().
    runAgent([](ice::IceAgent& agent) { agent.tick(); });
}

void MediaTransport::gather() {
    std::weak_ptr<MediaTransport> weak = shared_from_this();
    loop_->post(
        [weak] {
            auto self = weak.lock();
            // gathering_ is never reset, so a second gather() does nothing.
            if (!self || self->closed_ || self->gathering_) return;
            self->gathering_ = true;
            self->resolveServers(0);
        },
        failer());
}

// Loop thread: looks the servers' names up one after another on the loop's
// resolver, from the one at `next`, then opens the sockets.
void MediaTransport::resolveServers(size_t next) {
    const std::vector<IceServer>& servers = config_.iceServers;
    while (next < servers.size() && !usableServer(servers[next])) ++next;
    // Reached at once when no server is usable; host sockets are opened all the same. For a list
    // of a TURN server over TCP and a STUN server, index 0 is skipped, 1 is resolved, and the call
    // with 2 ends here.
    if (next == servers.size()) {
        startSockets();
        return;
    }
    const IceServer& s = servers[next];
    std::weak_ptr<MediaTransport> weak = shared_from_this();
    loop_->resolve(s.hostname, s.port, Transport::Udp,
                   [weak, next](std::vector<SocketAddress> found, std::string error) {
                       auto self = weak.lock();
                       if (!self || self->closed_) return;
                       self->addServer(self->config_.iceServers[next], found, error);
                       self->resolveServers(next + 1);
                   });
}

void MediaTransport::addServer(const IceServer& s, const std::vector<SocketAddress>& found,
                               const std::string& error) {
    // A failed lookup costs only this server: the caller goes on to the next. A name with several
    // addresses adds one entry for each.
    if (found.empty()) log(LogLevel::Warning, "ice: server " + s.hostname + ": " + error);
    for (const SocketAddress& a : found) {
        ice::IceServerAddress server;
        server.kind = s.type == IceServer::Type::Turn ? ice::IceServerAddress::Kind::Turn
                                                      : ice::IceServerAddress::Kind::Stun;
        server.address = toIceAddress(a);
        server.username = s.username;
        server.password = s.password;
        servers_.push_back(server);
    }
}

void MediaTransport::startSockets() {
    if (closed_) return;
    std::weak_ptr<MediaTransport> weak = shared_from_this();
    std::vector<std::pair<int, ice::Address>> hosts;
    {
        // sockets_ is filled under the lock because the agent's send callback searches it, and
        // sendDatagram can trigger that from another thread.
        std::lock_guard<std::mutex> lock(agentMutex_);
        int id = 0;
        for (const SocketAddress& address : localHostAddresses(false)) {
            std::string error;
            auto socket = UdpSocket::open(loop_, address, &error);
            if (!socket) {
                // A failed address uses up no id: if the second of three fails, the others get 0
                // and 1.
                log(LogLevel::Warning, "ice: no socket on " + address.host() + ": " + error);
                continue;
            }
            sockets_[id] = socket;
            hosts.emplace_back(id, toIceAddress(socket->localAddress()));
            ++id;
        }
    }
    if (hosts.empty()) log(LogLevel::Error, "ice: no local address to gather from");
    for (auto& h : hosts) {
        int id = h.first;
        // Started after the lock is released, since the handler enters runAgent, which takes it.
        // The id tells the agent which socket a datagram came in on, and comes back in cb.send.
        sockets_.at(id)->start(
            [weak, id](const uint8_t* data, size_t size, const SocketAddress& from) {
                auto self = weak.lock();
                if (!self) return;
                ice::Address source = toIceAddress(from);
                self->runAgent([&](ice::IceAgent& agent) { agent.receive(id, source, data, size); });
            },
            failer());
    }
    // Servers and host sockets go in before gather(), so that gathering starts with the full set.
    runAgent([&](ice::IceAgent& agent) {
        agent.setServers(std::move(servers_));
        for (auto& h : hosts) agent.addHostSocket(h.first, h.second);
        agent.gather();
    });
}

// May be called again: new ICE credentials reach the agent each time, but the fingerprint and the
// DTLS role of the first call stay.
void MediaTransport::setRemote(const std::string& ufrag, const std::string& password,
                               const std::string& fingerprint, DtlsRole localRole) {
    std::weak_ptr<MediaTransport> weak = shared_from_this();
    loop_->post(
        [weak, ufrag, password, fingerprint, localRole] {
            auto self = weak.lock();
            if (!self || self->closed_) return;
            self->runAgent([&](ice::IceAgent& agent) { agent.setRemoteCredentials(ufrag, password); });
            if (self->remoteSet_) return;
            self->remoteSet_ = true;
            self->remoteFingerprint_ = fingerprint;
            self->dtlsRole_ = localRole;
            // ICE may have connected while remoteSet_ was still false, when startDtls() returned
            // at once; this call makes up for it.
            self->startDtls();
        },
        failer());
}

void MediaTransport::addRemoteCandidate(const ice::IceCandidate& candidate) {
    std::weak_ptr<MediaTransport> weak = shared_from_this();
    loop_->post(
        [weak, candidate] {
            auto self = weak.lock();
            if (!self) return;
            bool used = false;
            // Stays false when the transport is closed as well, as runAgent then skips the call.
            self->runAgent([&](ice::IceAgent& agent) { used = agent.addRemoteCandidate(candidate); });
            if (!used)
                log(LogLevel::Debug, "ice: remote candidate not used: " + ice::formatCandidate(candidate));
        },
        failer());
}

void MediaTransport::setRemoteGatheringDone() {
    std::weak_ptr<MediaTransport> weak = shared_from_this();
    loop_->post(
        [weak] {
            if (auto self = weak.lock())
                self->runAgent([](ice::IceAgent& agent) { agent.setRemoteGatheringDone(); });
        },
        failer());
}

// Maps the agent's state to the transport's. A working ICE path alone does not report Connected:
// the first time that comes from onDtlsState, once packets can be encrypted.
void MediaTransport::onIceState(ice::IceState s) {
    iceState_ = s;
    switch (s) {
        case ice::IceState::Checking:
            if (state_ == State::New) setState(State::Connecting);
            break;
        case ice::IceState::Connected:
        case ice::IceState::Completed:
            startDtls();
            // The path came back after an interruption. The DTLS session and its keys outlived it,
            // so no new handshake is needed.
            if (state_ == State::Disconnected && dtls_ && dtls_->state() == DtlsTransport::State::Connected)
                setState(State::Connected);
            break;
        case ice::IceState::Disconnected:
            if (state_ == State::Connected) setState(State::Disconnected);
            break;
        case ice::IceState::Failed:
            setState(State::Failed);
            break;
        default:
            break;
    }
}

// Loop thread: makes the DTLS transport once the peer is known; the client
// says hello once ICE has a pair, the server waits for the hello.
void MediaTransport::startDtls() {
    // Called from both setRemote and onIceState, in whichever order they come; each call does only
    // what has become possible.
    if (!remoteSet_ || closed_) return;
    bool iceUp = iceState_ == ice::IceState::Connected || iceState_ == ice::IceState::Completed;
    if (!dtls_) {
        dtls_ = std::make_unique<DtlsTransport>(certificate_, dtlsRole_, remoteFingerprint_);
        // Both callbacks are set before start(), which may already send or change state. They can
        // use a bare this because the object owns dtls_.
        dtls_->onSend = [this](const uint8_t* data, size_t size) { sendDatagram(data, size); };
        dtls_->onStateChange = [this](DtlsTransport::State s) { onDtlsState(s); };
        if (dtlsRole_ == DtlsRole::Server) {
            dtls_->start();
            // The peer's hello can overtake its description on the way here; replaying what was
            // kept spares a wait for its retransmission.
            std::vector<std::vector<uint8_t>> early;
            early.swap(earlyDtls_);
            for (auto& d : early) dtls_->receive(d.data(), d.size());
        }
    }
    // The test for New keeps a later ICE change from starting the handshake twice.
    if (dtlsRole_ == DtlsRole::Client && iceUp && dtls_->state() == DtlsTransport::State::New) dtls_->start();
    schedule();
}

void MediaTransport::onDtlsState(DtlsTransport::State s) {
    if (s == DtlsTransport::State::Connected) {
        std::string error;
        std::shared_ptr<SrtpSession> srtp = SrtpSession::create(dtls_->keys(), &error);
        if (!srtp) {
            log(LogLevel::Error, "srtp: " + error);
            setState(State::Failed);
            return;
        }
        {
            // Stored before Connected is reported, so a callback that sends at once finds the
            // session.
            std::lock_guard<std::mutex> lock(srtpMutex_);
            srtp_ = std::move(srtp);
        }
        log(LogLevel::Info, "dtls: connected");
        setState(State::Connected);
    } else if (s == DtlsTransport::State::Failed) {
        setState(State::Failed);
    } else if (s == DtlsTransport::State::Closed && state_ == State::Connected) {
        log(LogLevel::Info, "dtls: closed by the peer");
        setState(State::Closed);
    }
}

// Loop thread: one datagram of the peer that is not STUN, by its first byte
// (RFC 7983): 20..63 DTLS, 128..191 SRTP or SRTCP; anything else is dropped.
void MediaTransport::onDatagram(std::vector<uint8_t> datagram) {
    if (datagram.empty()) return;
    uint8_t first = datagram[0];
    if (first >= 20 && first <= 63) {
        if (dtls_) {
            dtls_->receive(datagram.data(), datagram.size());
            schedule();
        } else if (earlyDtls_.size() < kMaxEarlyDtls) {
            earlyDtls_.push_back(std::move(datagram));
        }
        return;
    }
    if (first < 128 || first > 191) return;
    // The copied pointer keeps the session alive while it decrypts outside the lock. Media that
    // arrives before the keys is dropped.
    std::shared_ptr<SrtpSession> srtp;
    {
        std::lock_guard<std::mutex> lock(srtpMutex_);
        srtp = srtp_;
    }
    if (!srtp) return;
    bool rtcp = isRtcp(reinterpret_cast<const std::byte*>(datagram.data()), datagram.size());
    // Decrypts in place, so the start and size are read again below. A packet that fails is
    // dropped without a state change.
    if (!(rtcp ? srtp->unprotectRtcp(datagram) : srtp->unprotectRtp(datagram))) return;
    auto* begin = reinterpret_cast<const std::byte*>(datagram.data());
    if (callbacks_.onPacket) callbacks_.onPacket(make_message(binary(begin, begin + datagram.size())));
}

// Reached from any thread through send(), and from DTLS on the loop thread. False when closed or
// when the agent does not send.
bool MediaTransport::sendDatagram(const uint8_t* data, size_t size) {
    bool sent = false;
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(agentMutex_);
        if (closed_) return false;
        sent = agent_->send(data, size);
        pending = !deferred_.empty();
    }
    // Sending may have queued events, which belong to the loop thread; an empty runAgent call
    // there drains them.
    if (pending) {
        std::weak_ptr<MediaTransport> weak = shared_from_this();
        loop_->post(
            [weak] {
                if (auto self = weak.lock()) self->runAgent([](ice::IceAgent&) {});
            },
            failer());
    }
    return sent;
}

bool MediaTransport::send(message_ptr packet) {
    if (!packet || closed_) return false;
    std::shared_ptr<SrtpSession> srtp;
    {
        std::lock_guard<std::mutex> lock(srtpMutex_);
        srtp = srtp_;
    }
    if (!srtp) return false;
    auto* begin = reinterpret_cast<const uint8_t*>(packet->data());
    // Encryption works on a copy, so the caller's packet stays as it was. The reserve leaves room
    // for what SRTP appends.
    std::vector<uint8_t> datagram(begin, begin + packet->size());
    datagram.reserve(datagram.size() + SrtpSession::kMaxTrailer);
    bool rtcp = isRtcp(packet->data(), packet->size());
    if (!(rtcp ? srtp->protectRtcp(datagram) : srtp->protectRtp(datagram))) return false;
    return sendDatagram(datagram.data(), datagram.size());
}

// Closed is final and a repeated state is not reported twice. After close() the state may still
// change, but the callback stays silent.
void MediaTransport::setState(State s) {
    if (state_ == s || state_ == State::Closed) return;
    state_ = s;
    if (!closed_ && callbacks_.onStateChange) callbacks_.onStateChange(s);
}

void MediaTransport::fail(const std::string& reason) {
    if (closed_) return;
    log(LogLevel::Error, "transport: failed: " + reason);
    setState(State::Failed);
}

// Given to the loop with each task, timer and socket, so that a failure there ends in
// State::Failed. The weak pointer keeps such a handler from holding the transport alive.
IoLoop::FailHandler MediaTransport::failer() {
    std::weak_ptr<MediaTransport> weak = shared_from_this();
    return [weak](const std::string& reason) {
        if (auto self = weak.lock()) self->fail(reason);
    };
}

void MediaTransport::close() {
    // The exchange lets just one caller through, whichever thread it is on. From here on send()
    // refuses packets and runAgent does nothing.
    if (closed_.exchange(true)) return;
    std::weak_ptr<MediaTransport> weak = shared_from_this();
    auto finish = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->timer_) self->loop_->cancelTimer(self->timer_);
        self->timer_ = 0;
        if (self->dtls_) self->dtls_->close();
        // Waits for a call still inside the agent on another thread. Tasks queued by the agent's
        // close() are discarded, and the sockets close last so that the agent can still send
        // through them.
        std::lock_guard<std::mutex> lock(self->agentMutex_);
        self->agent_->close();
        self->deferred_.clear();
        for (auto& s : self->sockets_) s.second->close();
    };
    // The posted task holds a strong pointer, so the shutdown runs even if the owner lets go right
    // after close(). If the loop does not take the task, the work is done on the calling thread.
    if (loop_->onLoopThread() || !loop_->post([self = shared_from_this(), finish] { finish(); })) finish();
}

}  // namespace rtc::impl
