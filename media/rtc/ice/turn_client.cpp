/*
 * Runs one allocation on a TURN server and relays datagrams through it, with no socket or timer of
 * its own: packets leave through callbacks_.send, arrive through receive(), and time advances in
 * tick(). allocate() first asks without credentials, the server's 401 supplies realm and nonce for
 * the key, and a successful second answer makes the client Ready. sendTo() then moves a peer from
 * queueing, through a permission and Send indications, to a bound channel. Requests that await an
 * answer go through request(), and their callbacks look permissions and channels up again because
 * the vectors may have changed meanwhile.
 */
#include "media/rtc/ice/turn_client.h"

#include <algorithm>

#include "media/rtc/ice/stun_crypto.h"

namespace rtc::ice {
namespace {

// UDP's protocol number, 17, fills the top byte; the other three are reserved and stay zero.
constexpr std::uint32_t kUdpTransport = 17u << 24;
constexpr std::uint32_t kDefaultLifetime = 600;  // seconds
// Permissions last 300 seconds in TURN and channel bindings 600, so both refresh times leave a
// minute to spare.
constexpr auto kPermissionRefresh = std::chrono::seconds(240);
constexpr auto kChannelRefresh = std::chrono::seconds(540);
// Counted per permission, so the ports of one host share these eight places.
constexpr std::size_t kMaxQueuedPerPeer = 8;
constexpr std::size_t kMaxPermissions = 64;
constexpr std::size_t kMaxPayload = 65000;

// TURN permissions cover an IP address whatever the port, so they are stored and compared with
// port 0.
Address hostOnly(const Address& a) {
    Address h = a;
    h.port = 0;
    return h;
}

std::string describeError(const StunMessage* response) {
    if (!response) return "no response";
    std::string reason;
    int code = response->errorCode(&reason);
    return code ? std::to_string(code) + " " + reason : "malformed response";
}

}  // namespace

TurnClient::TurnClient(Config config, Callbacks callbacks, NowFn now)
    : config_(std::move(config)), callbacks_(std::move(callbacks)), now_(std::move(now)) {}

void TurnClient::allocate() {
    if (state_ != State::Idle) return;
    state_ = State::Allocating;
    // key_ is still empty here, so the request goes out without credentials and a 401 is the
    // expected answer.
    request(
        StunMethod::Allocate, [](StunMessage& m) { m.addU32(stun_attr::kRequestedTransport, kUdpTransport); },
        [this](const StunMessage* r) { onAllocateResponse(r); });
}

// Sends a request under a fresh transaction id and passes the response, or null on timeout, to
// done. The callback holds copies of fill and done, so a stale-nonce error can rebuild the whole
// message with the new nonce; staleRetries bounds how often that happens before the error reaches
// done.
void TurnClient::request(StunMethod method, const Fill& fill, const Done& done, int staleRetries) {
    StunMessage m(StunClass::Request, method, newTransactionId());
    fill(m);
    Bytes bytes = encodeAuthenticated(m);
    transactions_.start(
        m.transactionId, config_.server, std::move(bytes), [this](const Bytes& b) { callbacks_.send(b); },
        [this, method, fill, done, staleRetries](const StunMessage* r) {
            // A stale nonce is replaced and the request made again.
            if (r && r->cls == StunClass::Error && r->errorCode() == stun_error::kStaleNonce &&
                staleRetries > 0 && r->has(stun_attr::kNonce) && !key_.empty()) {
                nonce_ = r->getString(stun_attr::kNonce);
                request(method, fill, done, staleRetries - 1);
                return;
            }
            done(r);
        },
        now_());
}

Bytes TurnClient::encodeAuthenticated(StunMessage& m) const {
    if (key_.empty()) return m.encode();
    m.addString(stun_attr::kUsername, config_.username);
    m.addString(stun_attr::kRealm, realm_);
    m.addString(stun_attr::kNonce, nonce_);
    return m.encode(key_);
}

void TurnClient::onAllocateResponse(const StunMessage* r) {
    if (state_ != State::Allocating) return;
    // The empty-key test admits one challenge: a 401 to the authenticated request falls through to
    // fail() instead of looping.
    if (r && r->cls == StunClass::Error && r->errorCode() == stun_error::kUnauthorized && key_.empty() &&
        r->has(stun_attr::kRealm) && r->has(stun_attr::kNonce)) {
        realm_ = r->getString(stun_attr::kRealm);
        nonce_ = r->getString(stun_attr::kNonce);
        key_ = longTermKey(config_.username, realm_, config_.password);
        request(
            StunMethod::Allocate,
            [](StunMessage& m) { m.addU32(stun_attr::kRequestedTransport, kUdpTransport); },
            [this](const StunMessage* again) { onAllocateResponse(again); });
        return;
    }
    Address relayed;
    if (!r || r->cls != StunClass::Success || !r->getAddress(stun_attr::kXorRelayedAddress, relayed)) {
        fail("allocate failed: " + describeError(r));
        return;
    }
    relayed_ = relayed;
    r->getAddress(stun_attr::kXorMappedAddress, mapped_);
    std::uint32_t lifetime = kDefaultLifetime;
    r->getU32(stun_attr::kLifetime, lifetime);
    // Refreshes a minute early, or at half time for short lifetimes: 600 gives 540, 100 gives 50,
    // and 1 gives 0, which is raised to 1 second.
    std::uint32_t refreshIn = lifetime > 120 ? lifetime - 60 : lifetime / 2;
    refreshAt_ = now_() + std::chrono::seconds(std::max<std::uint32_t>(refreshIn, 1));
    state_ = State::Ready;
    if (callbacks_.onReady) callbacks_.onReady(relayed_, mapped_);
}

void TurnClient::onRefreshResponse(const StunMessage* r) {
    if (state_ != State::Ready) return;
    // A timeout or an error ends the client, since the allocation can no longer be counted on.
    if (!r || r->cls != StunClass::Success) {
        fail("refresh failed: " + describeError(r));
        return;
    }
    std::uint32_t lifetime = kDefaultLifetime;
    r->getU32(stun_attr::kLifetime, lifetime);
    std::uint32_t refreshIn = lifetime > 120 ? lifetime - 60 : lifetime / 2;
    refreshAt_ = now_() + std::chrono::seconds(std::max<std::uint32_t>(refreshIn, 1));
}

// Can run inside a transaction's callback. StunTransactions has by then moved that callback out
// and erased its entry, so clear() does not destroy the running function.
void TurnClient::fail(const std::string& reason) {
    state_ = State::Failed;
    transactions_.clear();
    permissions_.clear();
    channels_.clear();
    refreshAt_ = TimePoint::max();
    if (callbacks_.onFailed) callbacks_.onFailed(reason);
}

// True means the datagram was consumed, even if dropped; false leaves it for the caller to try
// elsewhere. ChannelData starts with a byte from 0x40 to 0x4F, which cannot be confused with STUN,
// whose top two bits are 0.
bool TurnClient::receive(const std::uint8_t* data, std::size_t length) {
    if (state_ == State::Idle || state_ == State::Closed || state_ == State::Failed) return false;
    std::uint16_t number = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0;
    if (parseChannelData(data, length, number, payload, payloadLength)) {
        Channel* c = findChannel(number);
        if (!c || c->failed) return false;
        Address peer = c->peer;
        if (callbacks_.onData) callbacks_.onData(peer, payload, payloadLength);
        return true;
    }
    StunMessage m;
    if (!parseStun(data, length, m)) return false;
    if (m.cls == StunClass::Indication) {
        Address peer;
        const StunAttribute* d = m.find(stun_attr::kData);
        if (m.method != StunMethod::Data || !d || !m.getAddress(stun_attr::kXorPeerAddress, peer))
            return false;
        if (!hasPermission(peer)) return true;  // not a peer we opened the allocation to
        if (callbacks_.onData) callbacks_.onData(peer, d->value.data(), d->value.size());
        return true;
    }
    if (m.cls == StunClass::Request || !transactions_.pending(m.transactionId)) return false;
    // Successes of authenticated requests must carry our integrity; errors
    // may lack it (challenges cannot have it) but must not carry a wrong one.
    if (!key_.empty() && (m.hasIntegrity() ? !m.checkIntegrity(key_) : m.cls == StunClass::Success)) {
        // The transaction stays pending, so retransmission goes on and a valid answer can still
        // complete it.
        return true;
    }
    transactions_.complete(m, config_.server);
    return true;
}

TurnClient::Permission* TurnClient::findPermission(const Address& peer) {
    Address host = hostOnly(peer);
    for (Permission& p : permissions_) {
        if (p.host == host) return &p;
    }
    return nullptr;
}

TurnClient::Channel* TurnClient::findChannel(const Address& peer) {
    for (Channel& c : channels_) {
        if (c.peer == peer) return &c;
    }
    return nullptr;
}

TurnClient::Channel* TurnClient::findChannel(std::uint16_t number) {
    for (Channel& c : channels_) {
        if (c.number == number) return &c;
    }
    return nullptr;
}

// bound stays set while a refresh is under way, so data keeps using the channel meanwhile.
bool TurnClient::hasChannel(const Address& peer) const {
    return std::any_of(channels_.begin(), channels_.end(),
                       [&](const Channel& c) { return c.peer == peer && c.bound; });
}

bool TurnClient::hasPermission(const Address& peer) const {
    Address host = hostOnly(peer);
    return std::any_of(permissions_.begin(), permissions_.end(),
                       [&](const Permission& p) { return p.host == host && p.installed; });
}

// Tries a bound channel, then a Send indication under an installed permission, else the queue of
// the host's permission. True means sent or queued, not delivered; false means refused for state,
// size, address family, the permission limit or a full queue.
bool TurnClient::sendTo(const Address& peer, const std::uint8_t* data, std::size_t length) {
    if (state_ != State::Ready || length > kMaxPayload || peer.family != relayed_.family) return false;
    if (hasChannel(peer)) {
        Bytes framed = encodeChannelData(findChannel(peer)->number, data, length);
        callbacks_.send(framed);
        return true;
    }
    Permission* p = findPermission(peer);
    if (p && p->installed) {
        sendIndication(peer, data, length);
        // An entry left by a failed bind also counts as found, so the bind is not retried with
        // each datagram.
        if (!findChannel(peer)) bindChannel(peer);
        return true;
    }
    if (!p) {
        if (permissions_.size() >= kMaxPermissions) return false;
        permissions_.push_back(Permission{});
        p = &permissions_.back();
        p->host = hostOnly(peer);
    }
    if (p->queue.size() >= kMaxQueuedPerPeer) return false;
    p->queue.emplace_back(peer, Bytes(data, data + length));
    if (!p->requesting) requestPermission(*p);
    return true;
}

void TurnClient::sendIndication(const Address& peer, const std::uint8_t* data, std::size_t length) {
    StunMessage m(StunClass::Indication, StunMethod::Send, newTransactionId());
    m.addAddress(stun_attr::kXorPeerAddress, peer);
    m.addBytes(stun_attr::kData, data, length);
    callbacks_.send(m.encode({}, false));
}

void TurnClient::requestPermission(Permission& permission) {
    permission.requesting = true;
    // The callback takes the host by value and searches with it, as the reference may no longer be
    // valid when the answer comes.
    Address host = permission.host;
    request(
        StunMethod::CreatePermission,
        [host](StunMessage& m) { m.addAddress(stun_attr::kXorPeerAddress, host); },
        [this, host](const StunMessage* r) {
            Permission* p = findPermission(host);
            if (!p || state_ != State::Ready) return;
            p->requesting = false;
            if (!r || r->cls != StunClass::Success) {
                // The peer stays unreachable; a later send asks again.
                permissions_.erase(permissions_.begin() + (p - permissions_.data()));
                return;
            }
            p->installed = true;
            p->refreshAt = now_() + kPermissionRefresh;
            std::vector<std::pair<Address, Bytes>> queued;
            // Emptied into a local first, since sendTo() may change permissions_. With installed
            // now set, the first datagram to a peer goes out as an indication and starts its
            // channel bind.
            queued.swap(p->queue);
            for (const auto& q : queued) sendTo(q.first, q.second.data(), q.second.size());
        });
}

// Creates or renews a binding. An existing entry keeps its number and a new one takes the next;
// when the numbers run out, nothing is requested and the peer stays on indications.
void TurnClient::bindChannel(const Address& peer) {
    Channel* c = findChannel(peer);
    if (!c) {
        if (!isChannelNumber(nextChannel_)) return;
        channels_.push_back(Channel{});
        c = &channels_.back();
        c->peer = peer;
        c->number = nextChannel_++;
    }
    c->requesting = true;
    std::uint16_t number = c->number;
    request(
        StunMethod::ChannelBind,
        [peer, number](StunMessage& m) {
            // The number sits in the upper 16 bits and the rest is reserved: 0x4001 becomes
            // 0x40010000.
            m.addU32(stun_attr::kChannelNumber, static_cast<std::uint32_t>(number) << 16);
            m.addAddress(stun_attr::kXorPeerAddress, peer);
        },
        [this, peer](const StunMessage* r) {
            Channel* ch = findChannel(peer);
            if (!ch || state_ != State::Ready) return;
            ch->requesting = false;
            if (!r || r->cls != StunClass::Success) {
                // Send indications keep working without the channel.
                ch->failed = true;
                ch->bound = false;
                return;
            }
            ch->bound = true;
            ch->refreshAt = now_() + kChannelRefresh;
            // A channel binding also refreshes the peer's permission.
            if (Permission* p = findPermission(peer)) p->refreshAt = now_() + kPermissionRefresh;
        });
}

void TurnClient::tick() {
    if (state_ != State::Allocating && state_ != State::Ready) return;
    TimePoint now = now_();
    transactions_.tick(now);
    // A timeout handled in the line above may have called fail().
    if (state_ != State::Ready) return;
    if (now >= refreshAt_) {
        // Parked until onRefreshResponse() sets a new time, so later ticks do not send a second
        // refresh.
        refreshAt_ = TimePoint::max();
        request(
            StunMethod::Refresh, [](StunMessage& m) { m.addU32(stun_attr::kLifetime, kDefaultLifetime); },
            [this](const StunMessage* r) { onRefreshResponse(r); });
    }
    for (std::size_t i = 0; i < permissions_.size(); ++i) {
        Permission& p = permissions_[i];
        if (p.installed && !p.requesting && now >= p.refreshAt) requestPermission(p);
    }
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        Channel& c = channels_[i];
        if (c.bound && !c.requesting && now >= c.refreshAt) bindChannel(Address(c.peer));
    }
}

TimePoint TurnClient::nextTick() const {
    if (state_ != State::Allocating && state_ != State::Ready) return TimePoint::max();
    TimePoint next = std::min(transactions_.nextDue(), refreshAt_);
    for (const Permission& p : permissions_) {
        // An entry with a request under way is timed by nextDue(); its refreshAt may already be
        // past and would wake the caller at once, over and over.
        if (p.installed && !p.requesting) next = std::min(next, p.refreshAt);
    }
    for (const Channel& c : channels_) {
        if (c.bound && !c.requesting) next = std::min(next, c.refreshAt);
    }
    return next;
}

void TurnClient::close() {
    if (state_ == State::Ready) {
        // Lifetime 0 asks the server to drop the allocation. This request is sent once, outside
        // transactions_, so no answer is awaited and nothing is retransmitted.
        StunMessage m(StunClass::Request, StunMethod::Refresh, newTransactionId());
        m.addU32(stun_attr::kLifetime, 0);
        callbacks_.send(encodeAuthenticated(m));
    }
    state_ = State::Closed;
    transactions_.clear();
    permissions_.clear();
    channels_.clear();
    refreshAt_ = TimePoint::max();
}

}  // namespace rtc::ice
