// The checklist of the ICE agent: pairs, connectivity checks, answers to the
// peer's checks, role conflicts, nomination and consent freshness.
#include <algorithm>

#include "media/rtc/ice/agent.h"
#include "media/rtc/ice/stun_crypto.h"

namespace rtc::ice {
namespace {

const RetryPolicy kCheckPolicy{};
// A consent check gives up before the next one is due.
const RetryPolicy kConsentPolicy{Millis(500), Millis(1600), 4};

// The random bytes form a number from 0 to 65535, and the remainder by 2001 adds 0 to 2000 ms to
// the base. Bytes 0x12 and 0x34 give 4660, remainder 658, so 4658 ms.
Millis consentInterval() {
    std::uint8_t r[2] = {};
    randomBytes(r, sizeof r);
    // 4 to 6 seconds: 5 s with +-20% jitter.
    return Millis(4000 + (r[0] << 8 | r[1]) % 2001);
}

}  // namespace

// Ids stay valid when pairs_ is sorted or shrinks, while pointers and indexes into it do not. That
// is why callbacks, triggered_ and selected_ hold ids and look the pair up here.
IceAgent::Pair* IceAgent::findPair(int id) {
    for (Pair& p : pairs_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

IceAgent::Pair* IceAgent::findPair(int local, int remote) {
    for (Pair& p : pairs_) {
        if (p.local == local && p.remote == remote) return &p;
    }
    return nullptr;
}

// The pair formula wants the controlling agent's priority first, so the arguments swap with the
// role and both agents get the same number. With local 7 and remote 5 the controlling side
// computes 5 * 2^32 + 14 + 1, and the controlled side, whose local is 5 and remote 7, passes (7,
// 5) as well.
void IceAgent::computePriority(Pair& p) const {
    std::uint32_t l = locals_[static_cast<std::size_t>(p.local)].candidate.priority;
    std::uint32_t r = remotes_[static_cast<std::size_t>(p.remote)].candidate.priority;
    p.priority = role_ == IceRole::Controlling ? pairPriority(l, r) : pairPriority(r, l);
}

// Highest priority first; runChecks and bestValidPair rely on this order and take the first match.
// Pairs of equal priority keep their order. Sorting moves the elements, so a Pair pointer taken
// before may name another pair afterwards.
void IceAgent::sortPairs() {
    std::stable_sort(pairs_.begin(), pairs_.end(),
                     [](const Pair& a, const Pair& b) { return a.priority > b.priority; });
}

// Adds the pair of two candidates unless it exists already or the two cannot be paired, so
// repeating a call does no harm. It may erase one pair and sorts the list, so callers look their
// pair up afterwards.
void IceAgent::formPairs(int local, int remote) {
    const LocalCandidate& l = locals_[static_cast<std::size_t>(local)];
    const RemoteCandidate& r = remotes_[static_cast<std::size_t>(remote)];
    // Same address family, and loopback only with loopback (RFC 8445 6.1.2.2, 5.1.1.1).
    if (!l.pairable || l.dead || r.withdrawn || l.address.family != r.address.family ||
        l.address.isLoopback() != r.address.isLoopback() || findPair(local, remote)) {
        return;
    }
    Pair p;
    p.id = nextPairId_++;
    p.local = local;
    p.remote = remote;
    p.foundation = l.candidate.foundation + ":" + r.candidate.foundation;
    computePriority(p);
    // One pair per foundation is checked first; the others wait for it.
    bool sameFoundationActive = std::any_of(pairs_.begin(), pairs_.end(), [&](const Pair& q) {
        return q.foundation == p.foundation &&
               (q.state == PairState::Waiting || q.state == PairState::InProgress);
    });
    // A frozen pair is released when a pair of its foundation succeeds, or taken by runChecks when
    // no pair is Waiting. If the earlier pairs of the foundation have all finished, the new one
    // starts as Waiting.
    p.state = sameFoundationActive ? PairState::Frozen : PairState::Waiting;
    if (pairs_.size() >= kMaxPairs) {
        // Full: the new pair replaces the lowest unused one when it is better.
        auto victim = std::find_if(pairs_.rbegin(), pairs_.rend(), [&](const Pair& q) {
            // The search runs from the low end of the sorted list, so the first match is the
            // cheapest loss. The selected pair, working pairs and pairs with a running check are
            // never given up.
            return q.id != selected_ && !q.inFlight && q.state != PairState::Succeeded;
        });
        // On equal priority the old pair stays. The new pair is then not listed, which callers
        // notice because findPair returns null.
        if (victim == pairs_.rend() || victim->priority >= p.priority) return;
        int victimId = victim->id;
        // A leftover id would keep triggered_ non-empty, and both anyPairPending and checksPending
        // read that as work to do.
        triggered_.erase(std::remove(triggered_.begin(), triggered_.end(), victimId), triggered_.end());
        // A reverse iterator's base() points one element further on, so stepping it once first
        // makes base() name the victim itself.
        pairs_.erase(std::next(victim).base());
    }
    pairs_.push_back(p);
    sortPairs();
}

// The remote candidate leaves the checklist (unless the selected pair uses
// it); its index stays taken.
void IceAgent::withdrawRemote(int remote) {
    // Pairs refer to remotes_ by index, so the entry is only marked and not erased; erasing it
    // would shift the indexes in other pairs. formPairs refuses marked entries.
    const Pair* chosen = findPair(selected_);
    if (chosen && chosen->remote == remote) return;
    remotes_[static_cast<std::size_t>(remote)].withdrawn = true;
    log("remote candidate withdrawn: " + remotes_[static_cast<std::size_t>(remote)].address.text());
    auto gone = [&](const Pair& p) { return p.remote == remote; };
    for (const Pair& p : pairs_) {
        if (!gone(p)) continue;
        // The running transaction and the queued id go first, while the pair still exists to name
        // them.
        if (p.inFlight) transactions_.cancel(p.transaction);
        triggered_.erase(std::remove(triggered_.begin(), triggered_.end(), p.id), triggered_.end());
    }
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), gone), pairs_.end());
}

// Returns the new index in remotes_, or -1 when the table is full. The priority is the one the
// peer put in its request. The random foundation makes it unlikely that pairs of this candidate
// are frozen behind those of another.
int IceAgent::addPeerReflexive(const Address& from, std::uint32_t priority) {
    if (remotes_.size() >= kMaxRemoteCandidates) return -1;
    IceCandidate c;
    c.foundation = randomIceChars(8);
    c.priority = priority;
    c.host = from.hostText();
    c.port = from.port;
    c.type = CandidateType::PeerReflexive;
    remotes_.push_back(RemoteCandidate{c, from});
    log("peer-reflexive candidate " + from.text());
    return static_cast<int>(remotes_.size()) - 1;
}

// The answer repeats the request's transaction id, by which the peer matches it. With sign false
// the key is empty and encode leaves out MESSAGE-INTEGRITY; handleRequest does this until the
// request has proved that it knows our password.
void IceAgent::respondError(Via via, const Address& to, const StunMessage& request, int code, bool sign) {
    StunMessage r(StunClass::Error, request.method, request.transactionId);
    r.addErrorCode(code, code == stun_error::kRoleConflict       ? "Role Conflict"
                         : code == stun_error::kUnauthorized     ? "Unauthorized"
                         : code == stun_error::kUnknownAttribute ? "Unknown Attribute"
                                                                 : "Bad Request");
    if (code == stun_error::kUnknownAttribute) r.addUnknownAttributes(request.unknownRequired());
    Bytes bytes = r.encode(sign ? std::string_view(localPassword_) : std::string_view());
    sendVia(via, to, bytes.data(), bytes.size());
}

void IceAgent::handleRequest(Via via, const Address& from, const StunMessage& m) {
    // A path that belongs to no local candidate gets no answer at all.
    int local = localFor(via);
    if (local < 0) return;
    std::string username = m.getString(stun_attr::kUsername);
    std::size_t colon = username.find(':');
    if (!m.hasIntegrity() || colon == std::string::npos) {
        respondError(via, from, m, stun_error::kBadRequest, false);
        return;
    }
    // USERNAME is "receiver:sender", so only the part before the colon must be ours. For
    // "abcd:wxyz" the colon is at 4 and "abcd" is compared with localUfrag_. The digest is keyed
    // with our own password.
    if (username.compare(0, colon, localUfrag_) != 0 || !m.checkIntegrity(localPassword_)) {
        respondError(via, from, m, stun_error::kUnauthorized, false);
        return;
    }
    if (!m.unknownRequired().empty()) {
        respondError(via, from, m, stun_error::kUnknownAttribute, true);
        return;
    }
    // PRIORITY is required because it becomes the candidate's priority if the sender's address is
    // new to us.
    std::uint32_t priority = 0;
    if (!m.getU32(stun_attr::kPriority, priority)) {
        respondError(via, from, m, stun_error::kBadRequest, true);
        return;
    }
    // Role conflict: the larger tie-breaker keeps (or takes) the controlling role.
    std::uint64_t theirs = 0;
    // With both sides controlling, our 9 against their 7 returns the error and the peer has to
    // switch; our 7 against their 9 makes us controlled and the request goes on to a normal
    // answer. On a tie the controlling side keeps its role.
    if (role_ == IceRole::Controlling && m.getU64(stun_attr::kIceControlling, theirs)) {
        if (tieBreaker_ >= theirs) {
            respondError(via, from, m, stun_error::kRoleConflict, true);
            return;
        }
        switchRole(IceRole::Controlled);
    } else if (role_ == IceRole::Controlled && m.getU64(stun_attr::kIceControlled, theirs)) {
        // The mirror case: with both sides controlled, the larger tie-breaker, or a tie, makes us
        // controlling.
        if (tieBreaker_ < theirs) {
            respondError(via, from, m, stun_error::kRoleConflict, true);
            return;
        }
        switchRole(IceRole::Controlling);
    }
    // The answer is sent before any pairing, so the peer's check succeeds even when our tables are
    // full and no pair comes of it. It carries the peer's address as seen from here.
    StunMessage response(StunClass::Success, StunMethod::Binding, m.transactionId);
    response.addAddress(stun_attr::kXorMappedAddress, from);
    Bytes bytes = response.encode(localPassword_);
    sendVia(via, from, bytes.data(), bytes.size());

    int remote = findRemote(from);
    if (remote < 0) remote = addPeerReflexive(from, priority);
    if (remote < 0) return;
    formPairs(local, remote);
    // Looked up only now, since formPairs may have moved or replaced elements. Null means that no
    // pair could be formed.
    Pair* p = findPair(local, remote);
    if (!p) return;
    // The role is read after any switch above, and only the controlled side obeys the flag. The
    // growing counter records the order of nominations: a working pair is selected at once,
    // another one when its own check succeeds in onCheckResponse.
    bool useCandidate = role_ == IceRole::Controlled && m.has(stun_attr::kUseCandidate);
    if (useCandidate) p->remoteNomination = ++nominationCounter_;
    // A check in progress goes on: its answer is on the way.
    if (p->state == PairState::Succeeded) {
        if (useCandidate) select(*p);
    } else if (p->state != PairState::InProgress) {
        // This also revives a Failed pair and lets a Frozen one skip its wait, as the peer has
        // just shown that its packets reach us.
        triggerCheck(*p);
    }
}

// The state must be Waiting, because runChecks drops queued ids in other states. An id is queued
// once however many requests arrive, and it stays queued while the remote password is still
// unknown.
void IceAgent::triggerCheck(Pair& p) {
    p.state = PairState::Waiting;
    if (std::find(triggered_.begin(), triggered_.end(), p.id) == triggered_.end()) triggered_.push_back(p.id);
}

// The counterpart of handleRequest: the peer's ufrag comes first and the peer's password signs.
// PRIORITY is what the peer should give us if it sees an unknown address, hence the peer-reflexive
// type: local preference 65535 gives 110 * 2^24 + 65535 * 256 + 255 = 1862270975.
Bytes IceAgent::buildCheck(const Pair& p, const TransactionId& id, bool nominate) const {
    StunMessage m(StunClass::Request, StunMethod::Binding, id);
    m.addString(stun_attr::kUsername, remoteUfrag_ + ":" + localUfrag_);
    m.addU32(stun_attr::kPriority,
             candidatePriority(kPeerReflexivePreference,
                               locals_[static_cast<std::size_t>(p.local)].localPreference, 1));
    if (role_ == IceRole::Controlling) {
        m.addU64(stun_attr::kIceControlling, tieBreaker_);
        if (nominate) m.addFlag(stun_attr::kUseCandidate);
    } else {
        m.addU64(stun_attr::kIceControlled, tieBreaker_);
    }
    return m.encode(remotePassword_);
}

void IceAgent::sendCheck(Pair& p, bool nominate) {
    // A pair has one check at a time, since p.transaction can remember only one id.
    if (p.inFlight) transactions_.cancel(p.transaction);
    TransactionId id = newTransactionId();
    Bytes bytes = buildCheck(p, id, nominate);
    // A nominating check runs on a pair that already works. It stays Succeeded meanwhile, so
    // bestValidPair still finds it.
    if (p.state != PairState::Succeeded) p.state = PairState::InProgress;
    p.inFlight = true;
    p.transaction = id;
    // The role in force at sending is kept, so that a late role conflict answer can be told from a
    // current one.
    p.checkRole = role_;
    p.nominating = nominate;
    checksSent_ = true;
    // The callbacks get copies and the pair's id, not the reference, because pairs_ can be
    // reordered before the answer comes.
    Via via = locals_[static_cast<std::size_t>(p.local)].via;
    Address to = remotes_[static_cast<std::size_t>(p.remote)].address;
    int pairId = p.id;
    transactions_.start(
        id, to, std::move(bytes), [this, via, to](const Bytes& b) { sendVia(via, to, b.data(), b.size()); },
        [this, pairId](const StunMessage* r) { onCheckResponse(pairId, r); }, now_(), kCheckPolicy);
}

// Ends a check; r is null when no answer came. A pair that has left the list since is ignored.
void IceAgent::onCheckResponse(int pairId, const StunMessage* r) {
    Pair* p = findPair(pairId);
    if (!p) return;
    p->inFlight = false;
    // The flag is cleared on every outcome. Left set, it would stop maybeNominate from ever
    // nominating again.
    bool nominating = p->nominating;
    p->nominating = false;
    const LocalCandidate& local = locals_[static_cast<std::size_t>(p->local)];
    if (!r || !(currentVia_ == local.via) || !r->hasIntegrity()) {
        // No answer, an answer on another path, or an unsigned one.
        p->state = PairState::Failed;
        log("pair " + local.address.text() + " -> " +
            remotes_[static_cast<std::size_t>(p->remote)].address.text() + " failed");
        return;
    }
    if (r->cls == StunClass::Error) {
        if (r->errorCode() == stun_error::kRoleConflict) {
            // Switch only if the role has not changed since this check was sent. With two checks
            // sent as controlling and both answered with a conflict, the first makes us controlled
            // and the second finds checkRole different, so the role does not flip back.
            if (p->checkRole == role_) {
                switchRole(role_ == IceRole::Controlling ? IceRole::Controlled : IceRole::Controlling);
            }
            if (p->state != PairState::Succeeded) triggerCheck(*p);
            return;
        }
        p->state = PairState::Failed;
        return;
    }
    TimePoint now = now_();
    p->state = PairState::Succeeded;
    // TimePoint::max() stands for "no valid pair yet". Only the first success is recorded, and
    // maybeNominate counts its waiting time from it.
    if (firstValidAt_ == TimePoint::max()) firstValidAt_ = now;
    for (Pair& q : pairs_) {
        // One working pair suggests that others of the same foundation work too, so they no longer
        // wait.
        if (q.state == PairState::Frozen && q.foundation == p->foundation) q.state = PairState::Waiting;
    }
    // An answered check on the selected pair proves consent as well as a consent check does.
    if (p->id == selected_) lastConsent_ = now;
    // The controlling side selects only through its own nominating check. The controlled side
    // selects if the peer nominated this pair before our check was answered.
    if ((nominating && role_ == IceRole::Controlling) ||
        (role_ == IceRole::Controlled && p->remoteNomination)) {
        select(*p);
    }
}

// Swapping the roles swaps the arguments of the pair formula, so all priorities are computed again
// and the order is restored.
void IceAgent::switchRole(IceRole role) {
    if (role == role_) return;
    role_ = role;
    log(role == IceRole::Controlling ? "role conflict: now controlling" : "role conflict: now controlled");
    for (Pair& p : pairs_) computePriority(p);
    sortPairs();
}

void IceAgent::select(Pair& p) {
    // Selecting the same pair again changes nothing, so repeated nominations do not restart the
    // consent clock.
    if (selected_ == p.id) return;
    Pair* current = findPair(selected_);
    // The controlled agent follows the peer's latest nomination.
    if (current && role_ == IceRole::Controlled && p.remoteNomination < current->remoteNomination) return;
    selected_ = p.id;
    TimePoint now = now_();
    lastConsent_ = now;
    nextConsent_ = now + consentInterval();
    log("selected " + formatCandidate(locals_[static_cast<std::size_t>(p.local)].candidate) + " -> " +
        formatCandidate(remotes_[static_cast<std::size_t>(p.remote)].candidate));
}

// The list is sorted by falling priority, so the first match is the best one.
const IceAgent::Pair* IceAgent::bestValidPair() const {
    for (const Pair& p : pairs_) {
        if (p.state == PairState::Succeeded && !locals_[static_cast<std::size_t>(p.local)].dead) return &p;
    }
    return nullptr;
}

// True while any pair could still succeed. inFlight is tested apart from the state because a pair
// under nomination is Succeeded with a check running.
bool IceAgent::anyPairPending() const {
    return !triggered_.empty() || std::any_of(pairs_.begin(), pairs_.end(), [](const Pair& p) {
        return p.inFlight || p.state == PairState::Frozen || p.state == PairState::Waiting ||
               p.state == PairState::InProgress;
    });
}

// Follows the choices of runChecks: after a selection only triggered checks remain to be sent.
bool IceAgent::checksPending() const {
    if (remotePassword_.empty() || failed_ || closed_) return false;
    if (!triggered_.empty()) return true;
    return !selected_ && std::any_of(pairs_.begin(), pairs_.end(), [](const Pair& p) {
        return p.state == PairState::Frozen || p.state == PairState::Waiting;
    });
}

void IceAgent::service() {
    if (closed_) return;
    TimePoint now = now_();
    lastService_ = now;
    // Transactions run first, so that the steps below see the pair states left by any check that
    // ends here. updateState comes last and sees the result of the whole round.
    transactions_.tick(now);
    for (std::size_t i = 0; i < relays_.size(); ++i) relays_[i].client->tick();
    if (!failed_) {
        runChecks(now);
        maybeNominate(now);
        runConsent(now);
        checkFailure(now);
    }
    updateState();
}

// Sends at most one check per call, at least kTa apart: triggered pairs first, then the best
// Waiting pair, then the best Frozen one. The time moves on only when a check is sent, so a new
// pair need not wait after an idle spell.
void IceAgent::runChecks(TimePoint now) {
    if (remotePassword_.empty() || now < nextCheckAt_) return;
    Pair* next = nullptr;
    while (!next && !triggered_.empty()) {
        Pair* p = findPair(triggered_.front());
        triggered_.pop_front();
        // Ids of pairs removed or already checked since they were queued are passed over.
        if (p && p->state == PairState::Waiting) next = p;
    }
    if (!next && !selected_) {
        for (Pair& p : pairs_) {
            if (p.state == PairState::Waiting) {
                next = &p;
                break;
            }
        }
    }
    // Frozen pairs are tried when nothing is Waiting, even if no pair of their foundation has
    // succeeded; otherwise they could wait forever.
    if (!next && !selected_) {
        for (Pair& p : pairs_) {
            if (p.state == PairState::Frozen) {
                next = &p;
                break;
            }
        }
    }
    if (!next) return;
    sendCheck(*next, false);
    nextCheckAt_ = now + kTa;
}

// Nominates by sending a second check, with the flag, on a pair that already works. Selection
// follows only when that check is answered.
void IceAgent::maybeNominate(TimePoint now) {
    if (role_ != IceRole::Controlling || selected_ || remotePassword_.empty()) return;
    if (std::any_of(pairs_.begin(), pairs_.end(), [](const Pair& p) { return p.nominating; })) return;
    const Pair* best = bestValidPair();
    if (!best) return;
    // Better pairs still being checked get a moment before the best valid one is nominated.
    bool betterPending = std::any_of(pairs_.begin(), pairs_.end(), [&](const Pair& p) {
        return p.priority > best->priority &&
               (p.state == PairState::Frozen || p.state == PairState::Waiting ||
                p.state == PairState::InProgress);
    });
    if (betterPending && now < firstValidAt_ + kNominationWait) return;
    sendCheck(*findPair(best->id), true);
}

void IceAgent::runConsent(TimePoint now) {
    if (!selected_) return;
    // Expiry is tested before the send time, so no further check goes out on a path whose consent
    // has run out.
    if (now - lastConsent_ >= kConsentTimeout) {
        failed_ = true;
        log("consent expired");
        return;
    }
    if (now < nextConsent_) return;
    nextConsent_ = now + consentInterval();
    Pair* p = findPair(selected_);
    if (!p) return;
    // The consent check has its own transaction and leaves the pair's state and inFlight alone. A
    // lost one therefore does not fail the pair; lastConsent_ just grows older.
    transactions_.cancel(consentTransaction_);
    consentTransaction_ = newTransactionId();
    Via via = locals_[static_cast<std::size_t>(p->local)].via;
    Address to = remotes_[static_cast<std::size_t>(p->remote)].address;
    transactions_.start(
        consentTransaction_, to, buildCheck(*p, consentTransaction_, false),
        [this, via, to](const Bytes& b) { sendVia(via, to, b.data(), b.size()); },
        [this](const StunMessage* r) { onConsentResponse(r); }, now, kConsentPolicy);
}

void IceAgent::onConsentResponse(const StunMessage* r) {
    Pair* p = findPair(selected_);
    // Anything but a signed success leaves lastConsent_ as it was, so one missed answer is
    // harmless while a later one arrives before the timeout.
    if (!r || !p || r->cls != StunClass::Success || !r->hasIntegrity()) return;
    if (currentVia_ == locals_[static_cast<std::size_t>(p->local)].via) lastConsent_ = now_();
}

// Gives up only when checking has begun, local gathering is finished and no pair is selected,
// valid or unfinished.
void IceAgent::checkFailure(TimePoint now) {
    // A valid pair waiting for the controlling agent's nomination is not a failure.
    if (selected_ || checkingSince_ == TimePoint::max() || !gatheringDone_ || anyPairPending() ||
        bestValidPair()) {
        return;
    }
    // A peer that answered our first checks before it had our description
    // checks us once it has it, which brings a failed pair back.
    if (now - checkingSince_ >= (remoteGatheringDone_ ? kRemoteDoneGrace : kFailTimeout)) {
        failed_ = true;
        log("no candidate pair works");
    }
}

}  // namespace rtc::ice
