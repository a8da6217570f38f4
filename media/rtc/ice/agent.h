#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/rtc/ice/candidate.h"
#include "media/rtc/ice/stun.h"
#include "media/rtc/ice/transactions.h"
#include "media/rtc/ice/turn_client.h"

namespace rtc::ice {

enum class IceRole : std::uint8_t { Controlling, Controlled };

enum class IceState : std::uint8_t { New, Checking, Connected, Completed, Failed, Disconnected, Closed };

const char* iceStateName(IceState state);

// A STUN or TURN server with a numeric address (the owner resolves names).
struct IceServerAddress {
    enum class Kind : std::uint8_t { Stun, Turn };
    Kind kind = Kind::Stun;
    Address address;
    std::string username;  // TURN only
    std::string password;  // TURN only
};

// A full ICE agent (RFC 8445) for one component over UDP, with trickle
// (RFC 8838), regular nomination, consent freshness (RFC 7675), gathering of
// host, server-reflexive and relayed (TURN) candidates. Sans-IO: the owner
// opens the UDP sockets and gives them by id, passes every datagram they
// receive to receive(), sends what the send callback asks, and calls tick()
// at nextTick() (which any call may move, so it is read again after each).
// Not thread-safe: every call must come from the owner's one thread. The send,
// onData and onLog callbacks run inside the call that caused them (onLog must
// not call the agent); onLocalCandidate, onGatheringDone and onStateChange run
// when that call is about to return, in order, and may call the agent again.
// No callback may destroy the agent.
class IceAgent {
public:
    using SocketId = int;

    struct Config {
        // The offerer starts controlling, the answerer controlled; a role
        // conflict may swap them.
        IceRole role = IceRole::Controlling;
        std::vector<IceServerAddress> servers;
        // Offer only relayed candidates (and pair only them).
        bool relayOnly = false;
        // 0 picks a random tie-breaker.
        std::uint64_t tieBreaker = 0;
    };

    struct Callbacks {
        // A datagram to send from the socket to the address.
        std::function<void(SocketId socket, const Address& to, const std::uint8_t* data, std::size_t length)>
            send;
        // A local candidate to signal to the peer.
        std::function<void(const IceCandidate& candidate)> onLocalCandidate;
        // Every local candidate has been reported (end-of-candidates).
        std::function<void()> onGatheringDone;
        std::function<void(IceState state)> onStateChange;
        // A datagram that is not STUN from the peer (DTLS, SRTP, ...).
        std::function<void(const std::uint8_t* data, std::size_t length)> onData;
        // A line for the library log (optional; it must not call the agent).
        std::function<void(const std::string& line)> onLog;
    };

    IceAgent(Config config, Callbacks callbacks, NowFn now);
    ~IceAgent();
    IceAgent(const IceAgent&) = delete;
    IceAgent& operator=(const IceAgent&) = delete;

    // Random credentials made at construction (8 and 24 ice-chars).
    const std::string& localUfrag() const { return localUfrag_; }
    const std::string& localPassword() const { return localPassword_; }
    IceRole role() const { return role_; }
    IceState state() const { return state_; }
    std::uint64_t tieBreaker() const { return tieBreaker_; }

    // Adds a bound UDP socket and its local address (with the bound port).
    // False after gather() or for a repeated socket id or an invalid address.
    bool addHostSocket(SocketId socket, const Address& local);
    // Replaces the configured STUN and TURN servers; false after gather().
    bool setServers(std::vector<IceServerAddress> servers);
    // Reports the host candidates and starts the server-reflexive and relayed
    // gathering; once.
    void gather();
    // The peer's ice-ufrag and ice-pwd. Checks start once they are known.
    // Candidates held so far that name another ufrag are dropped.
    void setRemoteCredentials(const std::string& ufrag, const std::string& password);
    // A trickled or signalled remote candidate, at any time: one that comes
    // before the credentials or before gather() is held and paired as local
    // candidates come. False when it is not usable here (not UDP component 1,
    // not an IP literal, another ufrag than the credentials', no local socket
    // of its family once gathering has started, too many candidates).
    bool addRemoteCandidate(const IceCandidate& candidate);
    // The peer signalled end-of-candidates.
    void setRemoteGatheringDone();
    // A datagram received on one of the sockets.
    void receive(SocketId socket, const Address& from, const std::uint8_t* data, std::size_t length);
    // Sends an application datagram on the selected pair (before selection on
    // the best pair that has passed its check), through TURN for a relayed
    // pair. False when there is no such pair or the datagram could not go.
    bool send(const std::uint8_t* data, std::size_t length);
    // Does what is due: retransmissions, paced checks, nomination, consent,
    // TURN refreshes, state changes.
    void tick();
    // When tick() next has work; TimePoint::max() when nothing is planned.
    TimePoint nextTick() const;
    // Deallocates TURN allocations (their last datagrams go out through send)
    // and stops; no callback follows. State becomes Closed.
    void close();

    // The selected pair's candidates; false when no pair is selected.
    bool selectedPair(IceCandidate& local, IceCandidate& remote) const;

private:
    static constexpr Millis kTa{50};                    // pacing of checks
    static constexpr Millis kNominationWait{1000};      // for better pairs before nominating
    static constexpr Millis kDisconnectedAfter{10000};  // without consent
    static constexpr Millis kConsentTimeout{30000};
    static constexpr Millis kFailTimeout{30000};  // checking without any pair left
    // After the remote's end-of-candidates, how long checks may still come
    // from a peer that had not yet got our description when ours failed.
    static constexpr Millis kRemoteDoneGrace{5000};
    static constexpr std::size_t kMaxRemoteCandidates = 64;
    static constexpr std::size_t kMaxPairs = 100;

    enum class PairState : std::uint8_t { Frozen, Waiting, InProgress, Succeeded, Failed };

    // Where a datagram comes in or goes out: a socket directly, or the
    // relayed address of one of the TURN allocations.
    struct Via {
        SocketId socket = -1;
        int relay = -1;
        bool operator==(const Via& o) const { return socket == o.socket && relay == o.relay; }
    };
    struct HostSocket {
        SocketId id;
        Address local;
        int index;
    };
    struct LocalCandidate {
        IceCandidate candidate;
        Address address;
        Via via;
        std::uint32_t localPreference = 0;
        bool pairable = false;  // host and relayed candidates form pairs
        bool dead = false;      // its allocation was lost
    };
    struct RemoteCandidate {
        IceCandidate candidate;
        Address address;
        bool withdrawn = false;  // it named another ufrag than the credentials'
    };
    struct Pair {
        int id = 0;
        int local = 0;
        int remote = 0;
        std::string foundation;
        std::uint64_t priority = 0;
        PairState state = PairState::Frozen;
        bool inFlight = false;
        TransactionId transaction{};
        IceRole checkRole = IceRole::Controlling;  // the role the in-flight check claimed
        bool nominating = false;                   // the in-flight check carries USE-CANDIDATE
        unsigned remoteNomination = 0;             // order of the peer's USE-CANDIDATE on it; 0 none
    };
    struct Relay {
        std::unique_ptr<TurnClient> client;
        SocketId socket;
        int socketIndex;
        int serverIndex;
        bool gathered = false;
    };
    struct Event {
        enum class Kind { Candidate, GatheringDone, State } kind;
        IceCandidate candidate;
        IceState state = IceState::New;
    };
    class Entry;

    // agent.cpp: candidates, demultiplexing, state.
    void startGathering(const HostSocket& socket);
    void addLocalCandidate(CandidateType type, const Address& address, const Address& related, Via via,
                           std::uint32_t localPreference, const std::string& foundationKey);
    void onRelayReady(int relay, const Address& relayed, const Address& mapped);
    void onRelayFailed(int relay, const std::string& reason);
    void gatherStep();
    std::string foundationFor(const std::string& key);
    void handleDatagram(Via via, const Address& from, const std::uint8_t* data, std::size_t length);
    bool sendVia(Via via, const Address& to, const std::uint8_t* data, std::size_t length);
    int localFor(Via via) const;
    int findRemote(const Address& address) const;
    void updateState();
    void setState(IceState state);
    void log(const std::string& line) const;
    void flushEvents();

    // agent_checks.cpp: the checklist and the checks.
    void formPairs(int local, int remote);
    void withdrawRemote(int remote);
    Pair* findPair(int id);
    Pair* findPair(int local, int remote);
    void computePriority(Pair& pair) const;
    void sortPairs();
    void handleRequest(Via via, const Address& from, const StunMessage& request);
    void respondError(Via via, const Address& to, const StunMessage& request, int code, bool sign);
    int addPeerReflexive(const Address& from, std::uint32_t priority);
    void triggerCheck(Pair& pair);
    void sendCheck(Pair& pair, bool nominate);
    Bytes buildCheck(const Pair& pair, const TransactionId& id, bool nominate) const;
    void onCheckResponse(int pairId, const StunMessage* response);
    void onConsentResponse(const StunMessage* response);
    void switchRole(IceRole role);
    void select(Pair& pair);
    void service();
    void runChecks(TimePoint now);
    void maybeNominate(TimePoint now);
    void runConsent(TimePoint now);
    void checkFailure(TimePoint now);
    bool checksPending() const;
    bool anyPairPending() const;
    const Pair* bestValidPair() const;

    Config config_;
    Callbacks callbacks_;
    NowFn now_;
    std::string localUfrag_;
    std::string localPassword_;
    std::string remoteUfrag_;
    std::string remotePassword_;
    IceRole role_;
    std::uint64_t tieBreaker_;
    IceState state_ = IceState::New;
    bool closed_ = false;

    std::vector<HostSocket> sockets_;
    std::vector<LocalCandidate> locals_;
    std::vector<RemoteCandidate> remotes_;
    std::vector<Pair> pairs_;  // highest priority first
    std::vector<Relay> relays_;
    std::map<std::string, int> foundations_;
    StunTransactions transactions_;
    std::deque<int> triggered_;
    int nextPairId_ = 1;
    unsigned nominationCounter_ = 0;

    bool gatheringStarted_ = false;
    bool gatheringDone_ = false;
    int pendingGathers_ = 0;
    bool remoteGatheringDone_ = false;

    TimePoint lastService_{};
    TimePoint nextCheckAt_{};
    TimePoint checkingSince_ = TimePoint::max();
    TimePoint firstValidAt_ = TimePoint::max();
    bool checksSent_ = false;
    bool failed_ = false;
    int selected_ = 0;  // pair id; 0 when none
    TimePoint lastConsent_{};
    TimePoint nextConsent_ = TimePoint::max();
    TransactionId consentTransaction_{};
    Via currentVia_;

    std::deque<Event> events_;
    int depth_ = 0;
};

}  // namespace rtc::ice
