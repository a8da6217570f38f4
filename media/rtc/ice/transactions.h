#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "media/rtc/ice/stun.h"

namespace rtc::ice {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Millis = std::chrono::milliseconds;
// The injected clock of the sans-IO parts.
using NowFn = std::function<TimePoint()>;

// Retransmission of a request over UDP: sent at once, again after rto,
// 2 rto, ... (capped at maxRto), and given up one capped rto after the
// last of maxSends transmissions.
struct RetryPolicy {
    Millis firstRto{500};
    Millis maxRto{1600};
    int maxSends = 7;
};

// Outstanding STUN requests: retransmits them and matches responses by
// transaction id and source address.
class StunTransactions {
public:
    using SendFn = std::function<void(const Bytes&)>;
    // `response` is null when the transaction timed out or was abandoned.
    using DoneFn = std::function<void(const StunMessage* response)>;

    // Sends the request now through `send` and keeps retransmitting it until
    // a response from `peer` arrives or the policy gives up.
    void start(const TransactionId& id, const Address& peer, Bytes request, SendFn send, DoneFn done,
               TimePoint now, const RetryPolicy& policy = {});
    // Hands a response to its transaction; false when no transaction to that
    // peer has this id (the response is then not ours).
    bool complete(const StunMessage& response, const Address& from);
    // Forgets a transaction without calling it back.
    void cancel(const TransactionId& id);
    // Forgets every transaction without calling back.
    void clear() { entries_.clear(); }
    bool pending(const TransactionId& id) const;
    std::size_t size() const { return entries_.size(); }

    // Retransmits what is due and ends what has timed out (their DoneFn gets null).
    void tick(TimePoint now);
    // When tick() next has work; TimePoint::max() when nothing is pending.
    TimePoint nextDue() const;

private:
    struct Entry {
        TransactionId id;
        Address peer;
        Bytes request;
        SendFn send;
        DoneFn done;
        RetryPolicy policy;
        int sends = 0;
        Millis rto{0};
        TimePoint due;
    };
    std::vector<Entry> entries_;
};

}  // namespace rtc::ice
