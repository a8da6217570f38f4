#pragma once

#include <functional>
#include <string>
#include <vector>

#include "media/rtc/ice/stun.h"
#include "media/rtc/ice/transactions.h"

namespace rtc::ice {

// A TURN client over UDP (RFC 8656), sans-IO: one allocation on one server,
// through the datagrams the owner carries to and from the server. Long-term
// credentials (the 401 challenge, 438 stale nonce), refreshes before expiry,
// permissions and channels made as peers are sent to, deallocation on close.
// Not thread-safe: every call and callback happens on the owner's thread, and
// callbacks run inside the call that caused them (they may call sendTo()).
class TurnClient {
public:
    enum class State { Idle, Allocating, Ready, Failed, Closed };

    struct Config {
        Address server;
        std::string username;
        std::string password;
    };

    struct Callbacks {
        // A datagram for the server.
        std::function<void(const Bytes& datagram)> send;
        // The allocation exists: the relayed address and the server-reflexive
        // address the server saw.
        std::function<void(const Address& relayed, const Address& mapped)> onReady;
        // The allocation could not be made, or was lost later.
        std::function<void(const std::string& reason)> onFailed;
        // A datagram a peer sent to the relayed address.
        std::function<void(const Address& peer, const std::uint8_t* data, std::size_t length)> onData;
    };

    TurnClient(Config config, Callbacks callbacks, NowFn now);

    // Starts the allocation (once; later calls do nothing).
    void allocate();
    // Takes a datagram that came from the server. False when it is not for
    // this client (not STUN or ChannelData, or an unknown transaction).
    bool receive(const std::uint8_t* data, std::size_t length);
    // Relays a datagram to a peer: as ChannelData once a channel is bound, as
    // a Send indication once the peer's permission is installed, and queued
    // (a few per peer) while the permission is being requested. False when the
    // allocation is not ready, the datagram is too large or the queue is full.
    bool sendTo(const Address& peer, const std::uint8_t* data, std::size_t length);
    // Refreshes and retransmits what is due.
    void tick();
    // When tick() next has work; TimePoint::max() when nothing is pending.
    TimePoint nextTick() const;
    // Deallocates (a Refresh with lifetime 0, sent once) and stops.
    void close();

    State state() const { return state_; }
    const Address& server() const { return config_.server; }
    const Address& relayedAddress() const { return relayed_; }
    const Address& mappedAddress() const { return mapped_; }
    // True when sendTo() to this peer goes out as ChannelData.
    bool hasChannel(const Address& peer) const;
    bool hasPermission(const Address& peer) const;

private:
    struct Permission {
        Address host;  // port 0
        bool installed = false;
        bool requesting = false;
        TimePoint refreshAt;
        std::vector<std::pair<Address, Bytes>> queue;
    };
    struct Channel {
        Address peer;
        std::uint16_t number = 0;
        bool bound = false;
        bool requesting = false;
        bool failed = false;
        TimePoint refreshAt;
    };
    using Fill = std::function<void(StunMessage&)>;
    using Done = std::function<void(const StunMessage* response)>;

    void request(StunMethod method, const Fill& fill, const Done& done, int staleRetries = 2);
    Bytes encodeAuthenticated(StunMessage& message) const;
    void onAllocateResponse(const StunMessage* response);
    void onRefreshResponse(const StunMessage* response);
    void requestPermission(Permission& permission);
    void bindChannel(const Address& peer);
    void fail(const std::string& reason);
    void sendIndication(const Address& peer, const std::uint8_t* data, std::size_t length);
    Permission* findPermission(const Address& peer);
    Channel* findChannel(const Address& peer);
    Channel* findChannel(std::uint16_t number);

    Config config_;
    Callbacks callbacks_;
    NowFn now_;
    State state_ = State::Idle;
    StunTransactions transactions_;
    std::string realm_;
    std::string nonce_;
    std::string key_;  // MD5 long-term key; empty before the challenge
    Address relayed_;
    Address mapped_;
    TimePoint refreshAt_ = TimePoint::max();
    std::vector<Permission> permissions_;
    std::vector<Channel> channels_;
    std::uint16_t nextChannel_ = 0x4000;
};

}  // namespace rtc::ice
