/*
 * Gathers local candidates, accepts remote ones, sorts incoming datagrams and derives the agent's
 * state. gather() turns each socket and server into candidates, and the answers come back through
 * receive() to the TURN clients or the STUN transactions. Locals and remotes are joined by
 * formPairs as either side grows, and send() uses the pair that results. Sockets, relays, locals
 * and remotes refer to each other by vector index, so entries are marked dead or withdrawn instead
 * of being removed. State, candidate and end-of-gathering reports are queued and delivered once
 * the outermost call is finished.
 */
#include "media/rtc/ice/agent.h"

#include <algorithm>

#include "media/rtc/ice/stun_crypto.h"

namespace rtc::ice {
namespace {

const RetryPolicy kGatherPolicy{};

// Local preference: sockets in the order given, then host before the
// candidates a server gave through that socket.
std::uint32_t localPreference(int socketIndex, int slot) {
    // Each socket owns a block of 16 values: socket 0 slot 0 gives 65535, socket 1 slot 2 gives
    // 65517. The caps keep the result positive, 1520 at the lowest, so the cast cannot wrap;
    // sockets or slots past a cap share a value.
    return static_cast<std::uint32_t>(65535 - std::min(socketIndex, 4000) * 16 - std::min(slot, 15));
}

}  // namespace

// Holds back the queued events until the outermost call returns.
class IceAgent::Entry {
public:
    // The depth counts nested entries, so a public method reached from a callback inside another
    // one does not deliver events while the outer call is still changing the vectors.
    explicit Entry(IceAgent& agent) : agent_(agent) { ++agent_.depth_; }
    ~Entry() {
        if (--agent_.depth_ == 0) agent_.flushEvents();
    }

private:
    IceAgent& agent_;
};

const char* iceStateName(IceState state) {
    switch (state) {
        case IceState::New:
            return "new";
        case IceState::Checking:
            return "checking";
        case IceState::Connected:
            return "connected";
        case IceState::Completed:
            return "completed";
        case IceState::Failed:
            return "failed";
        case IceState::Disconnected:
            return "disconnected";
        case IceState::Closed:
            return "closed";
    }
    return "?";
}

// The initializers read config_ and not the parameter, which has been moved from by then; this
// relies on config_ being declared before role_ and tieBreaker_.
IceAgent::IceAgent(Config config, Callbacks callbacks, NowFn now)
    : config_(std::move(config)),
      callbacks_(std::move(callbacks)),
      now_(std::move(now)),
      localUfrag_(randomIceChars(8)),
      localPassword_(randomIceChars(24)),
      role_(config_.role),
      tieBreaker_(config_.tieBreaker) {
    // Eight random bytes are shifted in to make 64 bits. Zero means "pick one" in the
    // configuration, so a random zero becomes 1.
    if (tieBreaker_ == 0) {
        std::uint8_t b[8] = {};
        randomBytes(b, sizeof b);
        for (std::uint8_t x : b) tieBreaker_ = tieBreaker_ << 8 | x;
        if (tieBreaker_ == 0) tieBreaker_ = 1;
    }
}

IceAgent::~IceAgent() = default;

bool IceAgent::addHostSocket(SocketId socket, const Address& local) {
    if (gatheringStarted_ || closed_ || !local.valid()) return false;
    if (std::any_of(sockets_.begin(), sockets_.end(), [&](const HostSocket& s) { return s.id == socket; })) {
        return false;
    }
    // The stored index equals the position in sockets_, which onRelayReady relies on to find the
    // base address again. It also ranks the sockets, the first added being preferred.
    sockets_.push_back(HostSocket{socket, local, static_cast<int>(sockets_.size())});
    return true;
}

bool IceAgent::setServers(std::vector<IceServerAddress> servers) {
    // Refused once gathering has begun, because local preferences are worked out from positions in
    // the server list.
    if (gatheringStarted_ || closed_) return false;
    config_.servers = std::move(servers);
    return true;
}

void IceAgent::gather() {
    Entry entry(*this);
    if (gatheringStarted_ || closed_) return;
    // Set before anything starts, since gatherStep() does nothing without it. With no usable
    // server nothing is pending, and the gatherStep() call below reports the end at once.
    gatheringStarted_ = true;
    for (const HostSocket& s : sockets_) startGathering(s);
    gatherStep();
    service();
}

void IceAgent::startGathering(const HostSocket& s) {
    // The callbacks below outlive this call, so they capture copies of the socket, addresses and
    // indexes, not references into sockets_ or the server list.
    SocketId socket = s.id;
    Address base = s.local;
    if (!config_.relayOnly) {
        // Slot 0 is the host candidate's; server i takes slot 1 + i, so a socket's host candidate
        // outranks the others in local preference. A relay of -1 in Via means the socket is used
        // directly.
        addLocalCandidate(CandidateType::Host, base, Address{}, Via{socket, -1}, localPreference(s.index, 0),
                          "host|" + base.hostText());
    }
    for (std::size_t i = 0; i < config_.servers.size(); ++i) {
        const IceServerAddress& server = config_.servers[i];
        Address to = server.address;
        // A socket can reach only servers of its own address family; the others are skipped
        // without being counted as pending.
        if (to.family != base.family) continue;
        int socketIndex = s.index;
        int serverIndex = static_cast<int>(i);
        if (server.kind == IceServerAddress::Kind::Stun) {
            if (config_.relayOnly) continue;
            // Counted before the request starts, so that the decrement in the completion callback
            // has something to match. Gathering ends when this count is back at zero.
            ++pendingGathers_;
            StunMessage m(StunClass::Request, StunMethod::Binding, newTransactionId());
            transactions_.start(
                m.transactionId, to, m.encode(),
                [this, socket, to](const Bytes& b) { callbacks_.send(socket, to, b.data(), b.size()); },
                [this, socket, to, base, socketIndex, serverIndex](const StunMessage* r) {
                    --pendingGathers_;
                    // A null or non-success response, or one without an address, yields no
                    // candidate but still counts as finished. A mapped address equal to the base
                    // means no translation took place, and the host candidate already covers it.
                    Address mapped;
                    if (r && r->cls == StunClass::Success &&
                        (r->getAddress(stun_attr::kXorMappedAddress, mapped) ||
                         r->getAddress(stun_attr::kMappedAddress, mapped)) &&
                        mapped != base) {
                        addLocalCandidate(CandidateType::ServerReflexive, mapped, base, Via{socket, -1},
                                          localPreference(socketIndex, 1 + serverIndex),
                                          "srflx|" + base.hostText() + "|" + to.hostText());
                    } else {
                        log("stun " + to.text() + ": no mapped address");
                    }
                    gatherStep();
                },
                now_(), kGatherPolicy);
            continue;
        }
        ++pendingGathers_;
        // This is the position the relay is about to take in relays_. The callbacks hold the index
        // because a pointer to the entry would dangle once the vector grows.
        int index = static_cast<int>(relays_.size());
        TurnClient::Callbacks cb;
        cb.send = [this, socket, to](const Bytes& b) { callbacks_.send(socket, to, b.data(), b.size()); };
        cb.onReady = [this, index](const Address& relayed, const Address& mapped) {
            onRelayReady(index, relayed, mapped);
        };
        cb.onFailed = [this, index](const std::string& reason) { onRelayFailed(index, reason); };
        // Data unwrapped by the allocation joins the same path as direct datagrams, but with the
        // relay's index in Via, so it is matched to the relayed candidate and not to the host one.
        cb.onData = [this, index, socket](const Address& peer, const std::uint8_t* data, std::size_t length) {
            handleDatagram(Via{socket, index}, peer, data, length);
        };
        Relay relay;
        relay.client = std::make_unique<TurnClient>(TurnClient::Config{to, server.username, server.password},
                                                    std::move(cb), now_);
        relay.socket = socket;
        relay.socketIndex = socketIndex;
        relay.serverIndex = serverIndex;
        relays_.push_back(std::move(relay));
        // Called only after the entry is stored, because the ready and failure callbacks look it
        // up in relays_ by index.
        relays_.back().client->allocate();
    }
}

// Numbers the keys from 1 in order of first use and gives a repeated key its earlier number. Keys
// join type, base host and, where there is one, server host, so candidates that share these share
// a foundation.
std::string IceAgent::foundationFor(const std::string& key) {
    auto it = foundations_.find(key);
    if (it == foundations_.end())
        it = foundations_.emplace(key, static_cast<int>(foundations_.size()) + 1).first;
    return std::to_string(it->second);
}

void IceAgent::addLocalCandidate(CandidateType type, const Address& address, const Address& related, Via via,
                                 std::uint32_t localPref, const std::string& foundationKey) {
    for (const LocalCandidate& l : locals_) {
        // The first candidate with an address wins; when two servers report the same mapped
        // address, only one candidate is signalled.
        if (l.address == address) return;
    }
    IceCandidate c;
    c.foundation = foundationFor(foundationKey);
    c.component = 1;
    c.transport = "UDP";
    c.priority = candidatePriority(typePreference(type), localPref, 1);
    c.host = address.hostText();
    c.port = address.port;
    c.type = type;
    if (related.valid()) {
        c.relatedHost = related.hostText();
        c.relatedPort = related.port;
    }
    LocalCandidate l;
    l.candidate = c;
    l.address = address;
    l.via = via;
    l.localPreference = localPref;
    // Checks for a reflexive candidate leave from its base socket, which the host candidate
    // already stands for, so pairing it too would only duplicate checks.
    l.pairable = type == CandidateType::Host || type == CandidateType::Relayed;
    locals_.push_back(l);
    log("local candidate " + formatCandidate(c));
    events_.push_back(Event{Event::Kind::Candidate, c, IceState::New});
    // Remotes may have arrived before this local candidate did, so the pairs are made up here. The
    // candidate must already be in locals_, as formPairs takes its index.
    if (l.pairable) {
        int local = static_cast<int>(locals_.size()) - 1;
        for (std::size_t r = 0; r < remotes_.size(); ++r) formPairs(local, static_cast<int>(r));
    }
}

void IceAgent::onRelayReady(int index, const Address& relayed, const Address& mapped) {
    Relay& r = relays_[static_cast<std::size_t>(index)];
    // The flag lets each relay lower the pending count once, whether it becomes ready or fails.
    if (!r.gathered) {
        r.gathered = true;
        --pendingGathers_;
    }
    const HostSocket& s = sockets_[static_cast<std::size_t>(r.socketIndex)];
    std::string server = r.client->server().hostText();
    std::uint32_t pref = localPreference(r.socketIndex, 1 + r.serverIndex);
    addLocalCandidate(CandidateType::Relayed, relayed, mapped, Via{r.socket, index}, pref,
                      "relay|" + s.local.hostText() + "|" + server);
    // The allocation answer also tells the mapped address, giving a reflexive candidate without a
    // separate STUN request. Its key has the same form as in startGathering, so a STUN server on
    // the same host leads to the same foundation.
    if (!config_.relayOnly && mapped.valid() && mapped != s.local) {
        addLocalCandidate(CandidateType::ServerReflexive, mapped, s.local, Via{r.socket, -1}, pref,
                          "srflx|" + s.local.hostText() + "|" + server);
    }
    gatherStep();
}

void IceAgent::onRelayFailed(int index, const std::string& reason) {
    Relay& r = relays_[static_cast<std::size_t>(index)];
    log("turn " + r.client->server().text() + ": " + reason);
    // A failure during gathering only completes the count, since no candidate came from this
    // relay. A later failure goes on to the clean-up below.
    if (!r.gathered) {
        r.gathered = true;
        --pendingGathers_;
        gatherStep();
        return;
    }
    // The allocation is gone: its candidate and pairs with it are dead.
    for (std::size_t l = 0; l < locals_.size(); ++l) {
        if (locals_[l].via.relay != index) continue;
        locals_[l].dead = true;
        for (Pair& p : pairs_) {
            if (p.local != static_cast<int>(l)) continue;
            // An outstanding check is cancelled so that no late answer or timeout acts on a pair
            // already marked Failed.
            if (p.inFlight) transactions_.cancel(p.transaction);
            p.inFlight = false;
            p.nominating = false;
            p.state = PairState::Failed;
            // Losing the relay under the selected pair fails the whole agent; there is no fallback
            // to another pair here. Pair ids start at 1, so a selected_ of 0 matches nothing.
            if (p.id == selected_) failed_ = true;
        }
    }
}

void IceAgent::gatherStep() {
    // gatheringDone_ makes this a one-time report, so it can be called after every step that may
    // have been the last.
    if (gatheringStarted_ && !gatheringDone_ && pendingGathers_ == 0) {
        gatheringDone_ = true;
        log("gathering done");
        events_.push_back(Event{Event::Kind::GatheringDone, {}, IceState::New});
    }
}

void IceAgent::setRemoteCredentials(const std::string& ufrag, const std::string& password) {
    Entry entry(*this);
    if (closed_) return;
    remoteUfrag_ = ufrag;
    remotePassword_ = password;
    for (std::size_t r = 0; r < remotes_.size(); ++r) {
        // Candidates accepted before the credentials were known could not be compared then, so
        // they are compared now. Those that name no ufrag are kept.
        std::string named = remotes_[r].candidate.extension("ufrag");
        if (!remotes_[r].withdrawn && !named.empty() && named != ufrag) withdrawRemote(static_cast<int>(r));
    }
    // Only the first call starts the clock; repeating the credentials does not push the failure
    // deadline back.
    if (checkingSince_ == TimePoint::max()) checkingSince_ = now_();
    service();
}

bool IceAgent::addRemoteCandidate(const IceCandidate& candidate) {
    Entry entry(*this);
    Address address;
    if (closed_ || candidate.component != 1 || !candidate.isUdp() || !candidate.address(address) ||
        address.port == 0) {
        return false;
    }
    std::string ufrag = candidate.extension("ufrag");
    if (!ufrag.empty() && !remoteUfrag_.empty() && ufrag != remoteUfrag_) return false;
    // Before gather() the sockets are not all known yet.
    if (gatheringStarted_ && std::none_of(sockets_.begin(), sockets_.end(), [&](const HostSocket& s) {
            return s.local.family == address.family;
        })) {
        return false;
    }
    // A known address returns true without a new entry, so a candidate signalled twice is harmless
    // and makes no second set of pairs.
    int existing = findRemote(address);
    if (existing >= 0) {
        // A signalled candidate replaces the peer-reflexive one learnt from a check.
        RemoteCandidate& r = remotes_[static_cast<std::size_t>(existing)];
        if (r.candidate.type == CandidateType::PeerReflexive &&
            candidate.type != CandidateType::PeerReflexive) {
            r.candidate = candidate;
            // Pair priority depends on the remote candidate's priority, which has just been
            // replaced, and pairs_ must be sorted again to stay highest first.
            for (Pair& p : pairs_) {
                if (p.remote == existing) computePriority(p);
            }
            sortPairs();
        }
        return true;
    }
    if (remotes_.size() >= kMaxRemoteCandidates) return false;
    remotes_.push_back(RemoteCandidate{candidate, address});
    int remote = static_cast<int>(remotes_.size()) - 1;
    for (std::size_t l = 0; l < locals_.size(); ++l) formPairs(static_cast<int>(l), remote);
    service();
    return true;
}

void IceAgent::setRemoteGatheringDone() {
    Entry entry(*this);
    if (closed_) return;
    remoteGatheringDone_ = true;
    service();
}

void IceAgent::receive(SocketId socket, const Address& from, const std::uint8_t* data, std::size_t length) {
    Entry entry(*this);
    if (closed_ || !data) return;
    if (std::none_of(sockets_.begin(), sockets_.end(), [&](const HostSocket& s) { return s.id == socket; })) {
        return;
    }
    for (Relay& r : relays_) {
        // Traffic from a TURN server's address goes to that allocation's client first, which
        // reports whether the datagram was its own.
        if (r.socket != socket || r.client->server() != from) continue;
        if (r.client->receive(data, length)) {
            service();
            return;
        }
        // Not the allocation's: a STUN server may share the address.
        if (!looksLikeStun(data, length)) return;
        break;
    }
    handleDatagram(Via{socket, -1}, from, data, length);
    service();
}

void IceAgent::handleDatagram(Via via, const Address& from, const std::uint8_t* data, std::size_t length) {
    if (looksLikeStun(data, length)) {
        StunMessage m;
        if (!parseStun(data, length, m)) return;
        if (m.cls == StunClass::Request) {
            // Binding is the one request method answered; requests of other methods are ignored.
            if (m.method == StunMethod::Binding) handleRequest(via, from, m);
            return;
        }
        if (m.cls == StunClass::Indication) return;
        // Answers to checks are signed with the peer's password.
        if (m.hasIntegrity() && (remotePassword_.empty() || !m.checkIntegrity(remotePassword_))) return;
        // Keeps the path the response came in by for the handlers that complete() runs, and only
        // for that long; afterwards it is back to no socket and no relay.
        currentVia_ = via;
        transactions_.complete(m, from);
        currentVia_ = Via{};
        return;
    }
    int local = localFor(via);
    int remote = findRemote(from);
    // Application data is passed on only when its path and its sender form a known pair, so
    // datagrams from unknown senders go nowhere. The pair need not be selected or have passed its
    // check yet.
    if (local < 0 || remote < 0 || !findPair(local, remote)) return;
    if (callbacks_.onData) callbacks_.onData(data, length);
}

bool IceAgent::send(const std::uint8_t* data, std::size_t length) {
    if (closed_ || failed_) return false;
    const Pair* p = selected_ ? findPair(selected_) : bestValidPair();
    if (!p) return false;
    return sendVia(locals_[static_cast<std::size_t>(p->local)].via,
                   remotes_[static_cast<std::size_t>(p->remote)].address, data, length);
}

bool IceAgent::sendVia(Via via, const Address& to, const std::uint8_t* data, std::size_t length) {
    // A relayed send reports what the TURN client says. The direct send callback returns nothing,
    // so that path always counts as sent.
    if (via.relay >= 0) return relays_[static_cast<std::size_t>(via.relay)].client->sendTo(to, data, length);
    callbacks_.send(via.socket, to, data, length);
    return true;
}

int IceAgent::localFor(Via via) const {
    for (std::size_t i = 0; i < locals_.size(); ++i) {
        const LocalCandidate& l = locals_[i];
        // A reflexive candidate shares its socket's Via with the host one; pairable tells them
        // apart. In relay-only mode no host candidate exists, so a direct path finds nothing and
        // its data is dropped.
        if (l.pairable && !l.dead && l.via == via) return static_cast<int>(i);
    }
    return -1;
}

int IceAgent::findRemote(const Address& address) const {
    for (std::size_t i = 0; i < remotes_.size(); ++i) {
        // Withdrawn entries are passed over, so the same address can be added again later as a
        // fresh candidate.
        if (!remotes_[i].withdrawn && remotes_[i].address == address) return static_cast<int>(i);
    }
    return -1;
}

void IceAgent::tick() {
    Entry entry(*this);
    service();
}

TimePoint IceAgent::nextTick() const {
    if (closed_) return TimePoint::max();
    TimePoint next = transactions_.nextDue();
    for (const Relay& r : relays_) next = std::min(next, r.client->nextTick());
    // After failure no checks, consent or nomination are planned, but TURN clients and open
    // transactions still need their timers.
    if (failed_) return next;
    if (checksPending()) next = std::min(next, nextCheckAt_);
    // A deadline counts until service() has run at or after it.
    auto deadline = [&](TimePoint at) {
        // Without this test a deadline already handled would keep returning a past time and the
        // owner would tick without pause. With consent last seen at 100 s, a service at 110 s
        // handles the disconnect mark, and the next of these two deadlines is 130 s.
        if (at > lastService_) next = std::min(next, at);
    };
    if (selected_) {
        deadline(nextConsent_);
        deadline(lastConsent_ + kDisconnectedAfter);
        deadline(lastConsent_ + kConsentTimeout);
    } else {
        if (role_ == IceRole::Controlling && firstValidAt_ != TimePoint::max()) {
            deadline(firstValidAt_ + kNominationWait);
        }
        if (checkingSince_ != TimePoint::max()) {
            // Both limits run from the moment the credentials came, not from the end-of-candidates
            // signal: 5 seconds once the remote is done, 30 seconds otherwise.
            deadline(checkingSince_ + (remoteGatheringDone_ ? kRemoteDoneGrace : kFailTimeout));
        }
    }
    return next;
}

void IceAgent::close() {
    if (closed_) return;
    // Set before the clients close. There is no Entry here and the state is assigned directly, so
    // neither a Closed event nor a queued one is delivered, and a flushEvents() loop that is
    // already running stops.
    closed_ = true;
    for (Relay& r : relays_) r.client->close();
    transactions_.clear();
    triggered_.clear();
    events_.clear();
    state_ = IceState::Closed;
}

bool IceAgent::selectedPair(IceCandidate& local, IceCandidate& remote) const {
    const Pair* p = nullptr;
    for (const Pair& q : pairs_) {
        if (q.id == selected_) p = &q;
    }
    if (!p) return false;
    local = locals_[static_cast<std::size_t>(p->local)].candidate;
    remote = remotes_[static_cast<std::size_t>(p->remote)].candidate;
    return true;
}

// Works the state out afresh from the flags: failure wins over a selected pair, and that over
// checks having been sent. Disconnected is therefore not final; once consent is renewed the next
// call gives Connected or Completed again.
void IceAgent::updateState() {
    if (closed_) return;
    IceState next = IceState::New;
    if (failed_) {
        next = IceState::Failed;
    } else if (selected_) {
        if (now_() - lastConsent_ >= kDisconnectedAfter) {
            next = IceState::Disconnected;
        } else {
            next = gatheringDone_ && remoteGatheringDone_ ? IceState::Completed : IceState::Connected;
        }
    } else if (checksSent_) {
        next = IceState::Checking;
    }
    // Completed is always reached through Connected.
    if (next == IceState::Completed && (state_ == IceState::New || state_ == IceState::Checking)) {
        setState(IceState::Connected);
    }
    setState(next);
}

void IceAgent::setState(IceState state) {
    // Repeated calls with the same state queue nothing. state() shows the new value at once,
    // before the callback hears of it.
    if (state == state_) return;
    state_ = state;
    log(std::string("state ") + iceStateName(state));
    events_.push_back(Event{Event::Kind::State, {}, state});
}

void IceAgent::log(const std::string& line) const {
    if (callbacks_.onLog) callbacks_.onLog("ice: " + line);
}

void IceAgent::flushEvents() {
    while (!events_.empty() && !closed_) {
        // The event is taken out of the queue before its callback runs, because the callback may
        // enter the agent again and flush the rest itself, or call close(), which empties the
        // queue.
        Event e = std::move(events_.front());
        events_.pop_front();
        switch (e.kind) {
            case Event::Kind::Candidate:
                if (callbacks_.onLocalCandidate) callbacks_.onLocalCandidate(e.candidate);
                break;
            case Event::Kind::GatheringDone:
                if (callbacks_.onGatheringDone) callbacks_.onGatheringDone();
                break;
            case Event::Kind::State:
                if (callbacks_.onStateChange) callbacks_.onStateChange(e.state);
                break;
        }
    }
}

}  // namespace rtc::ice
