/*
 * Keeps a list of unanswered requests and drives them by the time passed in: start() records and
 * sends, tick() resends or gives up, and complete() ends the matching entry. There is no timer
 * here, so the caller must run tick() by nextDue(). Callbacks may re-enter the object, so what
 * they need is copied or moved out of the entry first.
 */
#include "media/rtc/ice/transactions.h"

#include <algorithm>

namespace rtc::ice {

void StunTransactions::start(const TransactionId& id, const Address& peer, Bytes request, SendFn send,
                             DoneFn done, TimePoint now, const RetryPolicy& policy) {
    // Keeps ids unique in the list: a restart drops the old entry without a callback.
    cancel(id);
    Entry e;
    e.id = id;
    e.peer = peer;
    e.request = std::move(request);
    e.send = std::move(send);
    e.done = std::move(done);
    e.policy = policy;
    e.sends = 1;
    e.rto = std::min(policy.firstRto, policy.maxRto);
    e.due = now + e.rto;
    // Copies, since the send may change entries_. The entry is stored before sending so that a
    // response arriving inside the call finds it.
    SendFn first = e.send;
    Bytes bytes = e.request;
    entries_.push_back(std::move(e));
    first(bytes);
}

bool StunTransactions::complete(const StunMessage& response, const Address& from) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.id == response.transactionId && e.peer == from; });
    if (it == entries_.end()) return false;
    DoneFn done = std::move(it->done);
    entries_.erase(it);
    if (done) done(&response);
    return true;
}

void StunTransactions::cancel(const TransactionId& id) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; }),
        entries_.end());
}

bool StunTransactions::pending(const TransactionId& id) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
}

void StunTransactions::tick(TimePoint now) {
    std::vector<TransactionId> due;
    for (const Entry& e : entries_) {
        if (e.due <= now) due.push_back(e.id);
    }
    // Callbacks may start or cancel transactions, so each is looked up again.
    for (const TransactionId& id : due) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
        // The entry is gone, or an earlier callback restarted it with a later due time.
        if (it == entries_.end() || it->due > now) continue;
        if (it->sends >= it->policy.maxSends) {
            DoneFn done = std::move(it->done);
            entries_.erase(it);
            if (done) done(nullptr);
            continue;
        }
        ++it->sends;
        // With the default policy and punctual ticks, sends fall at 0, 500, 1500, 3100, 4700, 6300
        // and 7900 ms, and the null callback at 9500 ms.
        it->rto = std::min(it->rto * 2, it->policy.maxRto);
        it->due = now + it->rto;
        SendFn send = it->send;
        Bytes bytes = it->request;
        send(bytes);
    }
}

TimePoint StunTransactions::nextDue() const {
    TimePoint next = TimePoint::max();
    for (const Entry& e : entries_) next = std::min(next, e.due);
    return next;
}

}  // namespace rtc::ice
