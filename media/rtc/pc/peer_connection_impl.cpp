/*
 * Runs the offer/answer exchange of one peer connection and routes packets between its tracks and
 * a single transport. Setting a description moves exchange_ between Stable, LocalOffer and
 * RemoteOffer, creates the transport on first need and hands it the peer's parameters. Transport
 * events come back through weak references on the loop thread, and packets are matched to tracks
 * by SSRC, then by payload type. mutex_ guards the negotiation and routing state. Application
 * callbacks fire through post() with neither mutex held, since on the loop thread they run at once
 * and may call back into this object.
 */
#include "media/rtc/pc/peer_connection_impl.h"

#include <algorithm>
#include <stdexcept>

#include "media/rtc/global.h"
#include "media/rtc/media_util.h"
#include "media/rtc/rtp/rtcp.h"
#include "media/rtc/rtp/rtp.h"
#include "media/rtc/sdp/answer.h"

namespace rtc::impl {
namespace {

// Sections of other types get no track from a remote offer and take no part in packet routing.
bool isMediaSection(const Description::Media& m) {
    return m.type() == "audio" || m.type() == "video";
}

// Our DTLS role for the peer's a=setup: the answerer of an actpass offer
// takes the client's part (RFC 5763 section 5).
DtlsRole roleFor(std::optional<Description::Role> remote) {
    // An actpass offer, a passive peer or a missing attribute makes us the client; makeLocal()
    // then answers with Active.
    return remote == Description::Role::Active ? DtlsRole::Server : DtlsRole::Client;
}

// Every SSRC an RTCP packet names: its senders' and those it reports on or asks about.
std::vector<uint32_t> rtcpSsrcs(const RtcpCompound& c) {
    // Duplicates are kept, as onPacket() adds a track only once. A sender report from 10 with a
    // block about 20 gives 10 and 20.
    std::vector<uint32_t> out;
    for (const auto& sr : c.senderReports) {
        out.push_back(sr.ssrc);
        for (const auto& b : sr.reports) out.push_back(b.ssrc);
    }
    for (const auto& rr : c.receiverReports) {
        out.push_back(rr.ssrc);
        for (const auto& b : rr.reports) out.push_back(b.ssrc);
    }
    // Feedback is matched by the stream it is about, which onPacket() can find in localSsrcs_ when
    // we send that stream.
    for (const auto& n : c.nacks) out.push_back(n.mediaSsrc);
    for (const auto& k : c.keyframeRequests) out.push_back(k.mediaSsrc);
    return out;
}

}  // namespace

// The certificate is made in an initialiser because the member is const. A failure there throws
// before the loop pointer is checked, and either exception leaves no object behind.
PeerConnectionImpl::PeerConnectionImpl(Configuration config)
    : config_(std::move(config)), loop_(IoLoop::shared()), certificate_([] {
          std::string error;
          auto certificate = Certificate::generate(&error);
          if (!certificate) throw std::runtime_error("Cannot make the DTLS certificate: " + error);
          return certificate;
      }()) {
    if (!loop_) throw std::runtime_error("The I/O thread cannot start");
}

// Calls the transport directly rather than close(), whose post() needs shared_from_this(), and
// that throws once the last owner is gone.
PeerConnectionImpl::~PeerConnectionImpl() {
    if (transport_) transport_->close();
}

// The change runs with callbackMutex_ held, so it must not call setCallback() or post() itself:
// the mutex is not recursive.
void PeerConnectionImpl::setCallback(const std::function<void(Callbacks&)>& change) {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    change(callbacks_);
}

// Callers must not hold mutex_: on the loop thread the callback runs before this returns and may
// call a method that locks it. The queued work holds only a weak reference, so it neither keeps
// the object alive nor fires after its end.
void PeerConnectionImpl::post(std::function<void(const Callbacks&)> fire) {
    std::weak_ptr<PeerConnectionImpl> weak = shared_from_this();
    auto run = [weak, fire] {
        auto self = weak.lock();
        if (!self) return;
        Callbacks callbacks;
        {
            std::lock_guard<std::mutex> lock(self->callbackMutex_);
            // The copy lets the callback run unlocked, so it may replace callbacks itself. It is
            // taken when the work runs, not when it was posted, so callbacks cleared in between do
            // not fire.
            callbacks = self->callbacks_;
        }
        fire(callbacks);
    };
    if (loop_->onLoopThread()) {
        run();
    } else {
        loop_->post(run);
    }
}

// A second call returns early. The transport and tracks are closed after mutex_ is released,
// because a transport handler running on the loop thread may need that mutex to finish.
void PeerConnectionImpl::close() {
    std::shared_ptr<MediaTransport> transport;
    std::map<std::string, std::shared_ptr<Track>> tracks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
        closed_ = true;
        // With transport_ empty, sendMedia() returns false from here on; a send that already took
        // its own reference still has a valid object.
        transport = std::move(transport_);
        tracks = tracks_;
    }
    if (transport) transport->close();
    for (auto& t : tracks) t.second->close();
    // onTransportState() ignores events once closed_ is set, so Closed is reported from here.
    if (state_.exchange(State::Closed) != State::Closed) {
        post([](const Callbacks& c) {
            if (c.stateChange) c.stateChange(State::Closed);
        });
    }
}

std::optional<Description> PeerConnectionImpl::localDescription() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return local_;
}

std::optional<Description> PeerConnectionImpl::remoteDescription() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return remote_;
}

// Adds or replaces the local section of a mid and returns its track. Nothing is negotiated here:
// the section reaches the peer with the next setLocalDescription().
std::shared_ptr<Track> PeerConnectionImpl::addTrack(Description::Media description) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) throw std::logic_error("Peer connection is closed");
    std::string mid = description.mid();
    if (mid.empty()) throw std::invalid_argument("A track needs a mid");
    auto same = std::find_if(sections_.begin(), sections_.end(),
                             [&](const Description::Media& m) { return m.mid() == mid; });
    // Replacing in place keeps the section's m-line position, which must stay the same across
    // offers.
    if (same == sections_.end()) {
        sections_.push_back(description);
    } else {
        *same = description;
    }
    // Marks the section as the application's, so that a remote offer with the same mid makes no
    // second track and an answer includes this section.
    ownMids_.insert(mid);
    auto& track = tracks_[mid];
    // A live track keeps its object, so pointers the application holds stay valid; a closed one is
    // replaced by a new track.
    if (track && !track->isClosed()) {
        track->setDescription(description);
    } else {
        track = std::make_shared<Track>(description);
    }
    for (uint32_t ssrc : description.ssrcs()) localSsrcs_[ssrc] = mid;
    return track;
}

// Under mutex_. The ICE role counts only on the first call: Controlling if we offered first,
// Controlled if the peer did. Later negotiations reuse the transport.
void PeerConnectionImpl::ensureTransport(ice::IceRole role) {
    if (transport_) return;
    // The transport is owned by this object, so strong references in its callbacks would form a
    // cycle and neither would be destroyed.
    std::weak_ptr<PeerConnectionImpl> weak = shared_from_this();
    MediaTransport::Callbacks cb;
    cb.onLocalCandidate = [weak](const ice::IceCandidate& c) {
        if (auto self = weak.lock()) self->onLocalCandidate(c);
    };
    cb.onGatheringDone = [weak] {
        if (auto self = weak.lock()) self->onGatheringDone();
    };
    cb.onStateChange = [weak](MediaTransport::State s) {
        if (auto self = weak.lock()) self->onTransportState(s);
    };
    cb.onPacket = [weak](message_ptr packet) {
        if (auto self = weak.lock()) self->onPacket(std::move(packet));
    };
    transport_ = std::make_shared<MediaTransport>(loop_, config_, certificate_, role, std::move(cb));
}

// Under mutex_: the local offer or answer from the sections, with the
// transport's attributes and the candidates gathered so far.
Description PeerConnectionImpl::makeLocal(Description::Type type) {
    Description d(type);
    std::vector<std::string> bundle;
    if (type == Description::Type::Answer) {
        // The answer is built from the remote offer and only the sections that addTrack() made.
        std::vector<Description::Media> own;
        for (const auto& m : sections_) {
            if (ownMids_.count(m.mid())) own.push_back(m);
        }
        d = answerDescription(*remote_, own);
        // The answer's sections replace ours, so a later offer repeats the agreed m-line order,
        // including sections that came from the peer.
        sections_.clear();
        for (size_t i = 0; i < d.mediaCount(); ++i) sections_.push_back(d.media(i));
        // dtlsRole_ was settled by applyRemoteTransport() when the offer was set, so the attribute
        // matches the part the transport plays.
        d.setRole(dtlsRole_ == DtlsRole::Client ? Description::Role::Active : Description::Role::Passive);
    } else {
        for (const auto& m : sections_) {
            d.addMedia(m);
            // A rejected section still takes its place in the offer but stays out of the bundle.
            if (!m.isRejected()) bundle.push_back(m.mid());
        }
        d.setBundleMids(bundle);
        d.setRole(Description::Role::ActPass);
    }
    d.setIceAttributes(transport_->localUfrag(), transport_->localPassword());
    d.setFingerprint({kFingerprintAlgorithm, certificate_->fingerprint()});
    // Gathering starts only once, so a later description must repeat the candidates already found.
    for (const Candidate& c : localCandidates_) d.addCandidate(c);
    if (gatheringDone_) d.endCandidates();
    // Rebuilt from nothing, so that SSRCs of replaced sections stop attracting RTCP.
    localSsrcs_.clear();
    for (const auto& m : sections_) {
        for (uint32_t ssrc : m.ssrcs()) localSsrcs_[ssrc] = m.mid();
    }
    return d;
}

// Makes the description and moves exchange_ under mutex_, then does everything that may run
// callbacks after releasing it. Unspec becomes an answer when a remote offer is pending and an
// offer otherwise; offering again from LocalOffer is allowed.
void PeerConnectionImpl::setLocalDescription(Description::Type type) {
    Description made(Description::Type::Unspec);
    std::shared_ptr<MediaTransport> gatherOn;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) throw std::logic_error("Peer connection is closed");
        if (type == Description::Type::Unspec)
            type = exchange_ == Exchange::RemoteOffer ? Description::Type::Answer : Description::Type::Offer;
        if (type == Description::Type::Offer) {
            if (exchange_ == Exchange::RemoteOffer)
                throw std::logic_error("An offer cannot follow a remote offer");
            ensureTransport(ice::IceRole::Controlling);
            made = makeLocal(type);
            exchange_ = Exchange::LocalOffer;
        } else if (type == Description::Type::Answer) {
            if (exchange_ != Exchange::RemoteOffer)
                throw std::logic_error("There is no remote offer to answer");
            made = makeLocal(type);
            exchange_ = Exchange::Stable;
        } else {
            throw std::logic_error("Only offers and answers are made");
        }
        local_ = made;
        // Only the first local description starts gathering. local_ is already set by then, so
        // onLocalCandidate() has a description to add to.
        if (!gatherStarted_) gatherOn = transport_;
        gatherStarted_ = true;
    }
    // Posted before gather() is called, as the peer needs the description before it can use
    // candidates.
    post([made](const Callbacks& c) {
        if (c.localDescription) c.localDescription(made);
    });
    if (gatherOn) {
        setGathering(GatheringState::InProgress);
        gatherOn->gather();
    }
    // An answer completes the exchange, and on a renegotiation the transport may be connected
    // already. After an offer the tracks wait for the peer's answer.
    if (type == Description::Type::Answer) openTracks();
}

// Under mutex_: the peer's credentials, fingerprint, role and candidates to the transport.
void PeerConnectionImpl::applyRemoteTransport(const Description& remote) {
    // The role is fixed by the first remote description, since the DTLS session outlives
    // renegotiations; a different a=setup later has no effect.
    if (!dtlsRoleSet_) {
        dtlsRole_ = roleFor(remote.role());
        dtlsRoleSet_ = true;
    }
    // The optionals are dereferenced unchecked: setRemoteDescription() has refused descriptions
    // without credentials or fingerprint.
    transport_->setRemote(*remote.iceUfrag(), *remote.icePwd(), remote.fingerprint()->value, dtlsRole_);
    for (const Candidate& c : remote.candidates()) {
        ice::IceCandidate parsed;
        // A candidate that does not parse is skipped, and the rest still count.
        if (ice::parseCandidate(c.candidate(), parsed)) transport_->addRemoteCandidate(parsed);
    }
    if (remote.candidatesEnded()) transport_->setRemoteGatheringDone();
}

// Credentials and fingerprint are checked before the lock, so a description refused there changes
// nothing. New tracks are gathered in a list and announced after mutex_ is released.
void PeerConnectionImpl::setRemoteDescription(Description description) {
    if (!description.iceUfrag() || !description.icePwd())
        throw std::invalid_argument("The remote description has no ICE credentials");
    auto fingerprint = description.fingerprint();
    if (!fingerprint || asciiLower(fingerprint->algorithm) != kFingerprintAlgorithm ||
        !parseFingerprint(fingerprint->value))
        throw std::invalid_argument("The remote description has no usable sha-256 fingerprint");
    std::vector<std::shared_ptr<Track>> added;
    bool autoAnswer = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) throw std::logic_error("Peer connection is closed");
        Description::Type type = description.type();
        // Mirrors the local side: an untyped description is the answer if we have offered,
        // otherwise an offer.
        if (type == Description::Type::Unspec)
            type = exchange_ == Exchange::LocalOffer ? Description::Type::Answer : Description::Type::Offer;
        description.hintType(type);
        if (type == Description::Type::Offer) {
            if (exchange_ == Exchange::LocalOffer)
                throw std::logic_error("A remote offer cannot follow a local offer");
            ensureTransport(ice::IceRole::Controlled);
            for (size_t i = 0; i < description.mediaCount(); ++i) {
                const Description::Media& m = description.media(i);
                // Mids of our own already have a track from addTrack(), so those are not announced
                // to the application as new.
                if (!isMediaSection(m) || m.isRejected() || ownMids_.count(m.mid())) continue;
                auto& track = tracks_[m.mid()];
                if (track && !track->isClosed()) {
                    track->setDescription(m);
                } else {
                    track = std::make_shared<Track>(m);
                    added.push_back(track);
                }
            }
            exchange_ = Exchange::RemoteOffer;
            autoAnswer = !config_.disableAutoNegotiation;
        } else if (type == Description::Type::Answer) {
            if (exchange_ != Exchange::LocalOffer)
                throw std::logic_error("There is no local offer to answer");
            // Checked before exchange_ changes, so after this exception the offer still stands and
            // another answer can be set.
            for (size_t i = 0; i < description.mediaCount(); ++i) {
                const Description::Media& m = description.media(i);
                if (!local_->findMedia(m.mid()))
                    throw std::invalid_argument("The answer has a section the offer has not: " + m.mid());
            }
            exchange_ = Exchange::Stable;
        } else {
            throw std::logic_error("Only offers and answers are taken");
        }
        // remote_ must be stored before updateRouting(), which reads it.
        remote_ = description;
        applyRemoteTransport(description);
        updateRouting();
    }
    // On the loop thread these callbacks run here, before the automatic answer is made; from
    // another thread they are only queued, and the answer does not wait for them.
    for (auto& track : added) {
        post([track](const Callbacks& c) {
            if (c.track) c.track(track);
        });
    }
    if (autoAnswer) {
        setLocalDescription(Description::Type::Answer);
    } else {
        // Opens tracks after an answer. After an offer left to the application it does nothing, as
        // exchange_ is still RemoteOffer.
        openTracks();
    }
}

// Throws when closed or before a remote description, but only logs a candidate it cannot parse. A
// stored remote_ implies that transport_ exists.
void PeerConnectionImpl::addRemoteCandidate(const Candidate& candidate) {
    std::shared_ptr<MediaTransport> transport;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) throw std::logic_error("Peer connection is closed");
        if (!remote_) throw std::logic_error("The remote description is not set");
        transport = transport_;
    }
    ice::IceCandidate parsed;
    if (!ice::parseCandidate(candidate.candidate(), parsed)) {
        log(LogLevel::Warning, "pc: remote candidate not understood: " + candidate.candidate());
        return;
    }
    transport->addRemoteCandidate(parsed);
}

// Under mutex_: which section an incoming packet belongs to, from the
// remote sections' SSRCs and the payload types that only one section uses.
void PeerConnectionImpl::updateRouting() {
    // Example: if section 0 uses types 96 and 111 and section 1 uses 96, then 96 is ambiguous and
    // dropped, while 111 leads to section 0.
    std::map<int, std::string> types;
    std::set<int> shared;
    for (size_t i = 0; i < remote_->mediaCount(); ++i) {
        const Description::Media& m = remote_->media(i);
        if (!isMediaSection(m) || m.isRejected()) continue;
        // Entries are added or overwritten but not cleared, so SSRCs learned in onPacket() survive
        // a renegotiation.
        for (uint32_t ssrc : m.ssrcs()) remoteSsrcs_[ssrc] = m.mid();
        for (int pt : m.payloadTypes()) {
            if (!types.emplace(pt, m.mid()).second && types[pt] != m.mid()) shared.insert(pt);
        }
    }
    for (int pt : shared) types.erase(pt);
    payloadTypes_ = std::move(types);
}

// Opens the negotiated tracks once the transport is connected.
void PeerConnectionImpl::openTracks() {
    // Connection and negotiation can finish in either order, so both paths call this and the later
    // one finds both conditions met.
    if (state_ != State::Connected) return;
    std::vector<std::shared_ptr<Track>> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_ || !remote_ || exchange_ != Exchange::Stable) return;
        for (auto& t : tracks_) {
            const Description::Media* m = remote_->findMedia(t.first);
            // Tracks already open are left alone, which makes repeated calls after each
            // negotiation harmless to them.
            if (m && !m->isRejected() && !t.second->isOpen() && !t.second->isClosed())
                ready.push_back(t.second);
        }
    }
    // The tracks get a weak sink, since this object owns them through tracks_.
    std::weak_ptr<TrackSink> sink = std::static_pointer_cast<TrackSink>(shared_from_this());
    auto open = [ready, sink] {
        for (auto& track : ready) track->open(sink);
    };
    if (loop_->onLoopThread()) {
        open();
    } else {
        loop_->post(open);
    }
}

void PeerConnectionImpl::onTransportState(MediaTransport::State s) {
    // The cast needs both State enums to list their values in the same order; a change to one must
    // be made in the other.
    auto state = static_cast<State>(s);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
    }
    // Stored before openTracks(), which returns unless state_ is Connected. A repeated state is
    // not reported twice.
    if (state_.exchange(state) == state) return;
    // The tracks open first, so that a connected peer connection has open tracks.
    if (state == State::Connected) openTracks();
    post([state](const Callbacks& c) {
        if (c.stateChange) c.stateChange(state);
    });
}

void PeerConnectionImpl::onLocalCandidate(const ice::IceCandidate& c) {
    std::optional<Candidate> candidate;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_ || !local_) return;
        // All sections share one transport, so the first section's mid stands for the bundle; it
        // is empty when there are no sections.
        std::string mid = local_->mediaCount() ? local_->media(0).mid() : std::string();
        candidate.emplace(ice::formatCandidate(c), mid);
        // Kept twice: localCandidates_ feeds later descriptions, while local_ is what
        // localDescription() returns now.
        localCandidates_.push_back(*candidate);
        local_->addCandidate(*candidate);
    }
    post([candidate](const Callbacks& cb) {
        if (cb.localCandidate) cb.localCandidate(*candidate);
    });
}

void PeerConnectionImpl::onGatheringDone() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
        // Remembered for makeLocal(), so later descriptions also say that the candidates are
        // complete.
        gatheringDone_ = true;
        if (local_) local_->endCandidates();
    }
    setGathering(GatheringState::Complete);
}

void PeerConnectionImpl::setGathering(GatheringState s) {
    // The exchange makes sure that one change of state gives one callback.
    if (gathering_.exchange(s) == s) return;
    post([s](const Callbacks& c) {
        if (c.gatheringStateChange) c.gatheringStateChange(s);
    });
}

// Loop thread: an RTP packet to the track of its section, an RTCP packet to
// every track whose SSRCs it names (to all when it names none of them).
void PeerConnectionImpl::onPacket(message_ptr packet) {
    std::vector<std::shared_ptr<Track>> targets;
    bool rtcp = isRtcp(packet->data(), packet->size());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
        // Adds a track once even if several SSRCs lead to it, and passes over a mid without a
        // track.
        auto trackOf = [&](const std::string& mid) {
            auto t = tracks_.find(mid);
            if (t != tracks_.end() && std::find(targets.begin(), targets.end(), t->second) == targets.end())
                targets.push_back(t->second);
        };
        if (rtcp) {
            RtcpCompound compound;
            parseRtcp(packet->data(), packet->size(), compound);
            for (uint32_t ssrc : rtcpSsrcs(compound)) {
                // An SSRC may be the peer's, as in its sender reports, or ours, as in a NACK, so
                // both maps are tried.
                auto r = remoteSsrcs_.find(ssrc);
                if (r != remoteSsrcs_.end()) trackOf(r->second);
                auto l = localSsrcs_.find(ssrc);
                if (l != localSsrcs_.end()) trackOf(l->second);
            }
            if (targets.empty()) {
                for (auto& t : tracks_) targets.push_back(t.second);
            }
        } else {
            RtpHeader header;
            if (!parseRtpHeader(packet->data(), packet->size(), header)) return;
            auto r = remoteSsrcs_.find(header.ssrc);
            if (r == remoteSsrcs_.end()) {
                auto p = payloadTypes_.find(header.payloadType);
                if (p == payloadTypes_.end()) return;
                // Learns an unannounced SSRC from its payload type. If 111 belongs to section 0
                // alone, the first packet of SSRC 5 with type 111 binds 5 to section 0, and later
                // ones skip the type lookup. A type that is unknown or shared drops the packet.
                r = remoteSsrcs_.emplace(header.ssrc, p->second).first;
            }
            trackOf(r->second);
        }
    }
    // Delivery happens after mutex_ is released, as a track may respond by sending through
    // sendMedia(), which locks it.
    for (size_t i = 0; i < targets.size(); ++i) {
        // Each track gets a message of its own: with three targets the first two get new ones and
        // the last takes the original, so a single target costs no copy.
        targets[i]->incoming(i + 1 == targets.size() ? packet : make_message(*packet, packet->type));
    }
}

// The lock covers only taking the reference, so sending does not hold up negotiation. False also
// when there is no transport yet or it was closed.
bool PeerConnectionImpl::sendMedia(message_ptr packet) {
    std::shared_ptr<MediaTransport> transport;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        transport = transport_;
    }
    return transport && transport->send(std::move(packet));
}

}  // namespace rtc::impl
