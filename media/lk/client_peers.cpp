// The two peer connections of a media connection: publishing local tracks
// with our offers, receiving remote tracks from the server's offers, and the
// candidates of both.
#include <algorithm>
#include <exception>

#include "media/lk/client_impl.h"
#include "media/lk/vp8_packetizer.h"

namespace lk {

namespace {

// Both payload types lie in the dynamic range 96 to 127, so it is the SDP that ties them to a
// codec. The number in the description and the one in the packetizer config must be the same.
constexpr int kOpusPayloadType = 111;
constexpr int kVp8PayloadType = 96;
constexpr uint32_t kAudioClock = 48000;
constexpr uint32_t kVideoClock = 90000;
constexpr const char* kOpusProfile = "minptime=10;useinbandfec=1";
constexpr size_t kNackHistory = 512;
// Counted in audio packets: with packets of 20 ms, 50 of them make one report per second.
constexpr uint32_t kReportEvery = 50;
constexpr unsigned kPacketLogEvery = 1000;

using State = rtc::PeerConnection::State;

// Disconnected is left out on purpose of the rule: such a connection may still recover, while
// these two states are final for our use.
bool ended(State s) {
    return s == State::Failed || s == State::Closed;
}

// A library callback's way back to the Impl: null when it is gone or closing.
std::shared_ptr<Client::Impl> lockAlive(const std::weak_ptr<Client::Impl>& weak) {
    std::shared_ptr<Client::Impl> self = weak.lock();
    return self && !self->closing ? self : nullptr;
}

// For teardown and best-effort calls, where a failure changes nothing for the caller. Exceptions
// not derived from std::exception still pass through.
template <typename F>
void swallow(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

}  // namespace

rtc::Configuration Client::Impl::makeRtcConfig(bool forSubscriber) const {
    rtc::Configuration c;
    c.iceServers = iceServers;
    c.forceMediaTransport = true;
    // The publisher negotiates only when publishTrack asks for an offer. The subscriber answers by
    // itself once a remote offer is set, and onOffer relies on that.
    c.disableAutoNegotiation = !forSubscriber;
    return c;
}

// Library threads call these handlers, so they only copy what they need and queue the sending for
// the worker. They hold the Impl weakly because it owns the connection.
void Client::Impl::hookSignalling(rtc::PeerConnection& pc, Target target) {
    std::weak_ptr<Impl> weak = weak_from_this();
    bool toPublisher = target == Target::Publisher;
    pc.onLocalCandidate([weak, target](rtc::Candidate c) {
        if (auto self = lockAlive(weak)) self->post([c, target](Impl& s) { s.sendTrickle(c, target); });
    });
    pc.onLocalDescription([weak, toPublisher](rtc::Description d) {
        auto wanted = toPublisher ? rtc::Description::Type::Offer : rtc::Description::Type::Answer;
        auto self = lockAlive(weak);
        // The publisher lets only offers through and the subscriber only answers; a description of
        // another type is not sent to the server.
        if (!self || d.type() != wanted) return;
        self->post([sdp = d.generateSdp(), toPublisher](Impl& s) {
            if (toPublisher) {
                s.sendOffer(sdp);
            } else {
                s.sendAnswer(sdp);
            }
        });
    });
}

// A live connection is reused, so further tracks are added to it. One that has failed or closed is
// replaced, and the wanted flags stay, since the user has not withdrawn anything.
void Client::Impl::ensurePublisher() {
    if (publisher && !ended(publisher->state())) return;
    if (publisher) resetPublisher(true);
    publisher = std::make_shared<rtc::PeerConnection>(makeRtcConfig(false));
    publisherRemoteSet = false;
    hookSignalling(*publisher, Target::Publisher);
    std::weak_ptr<Impl> weak = weak_from_this();
    publisher->onStateChange([weak](State state) {
        auto self = lockAlive(weak);
        if (!self) return;
        self->log("publisher state " + std::to_string(static_cast<int>(state)));
        // The loss of the publisher does not end the session: each wanted kind is reported through
        // onPublishFailed, and a new publication builds a new connection.
        if (ended(state)) self->post([](Impl& s) { s.reportPublisherLost(); });
    });
}

// Taking mediaMutex waits for a send in progress, so a sender never sees half of these fields
// released. Tracks are only let go here; closing the connection is left to the caller.
void Client::Impl::dropLocalMedia() {
    std::lock_guard<std::mutex> lock(mediaMutex);
    audioTrack.reset();
    videoTrack.reset();
    audioConfig.reset();
    videoConfig.reset();
    audioReporter.reset();
    videoPacketizer.reset();
    audioOpen = false;
    videoOpen = false;
}

void Client::Impl::resetPublisher(bool keepWanted) {
    dropLocalMedia();
    // Moved aside first, so that the members already describe a clean start when the old
    // connection is closed at the end.
    std::shared_ptr<rtc::PeerConnection> old = std::move(publisher);
    publisher.reset();
    // Candidates still waiting were meant for the old connection and are of no use to the next
    // one.
    publisherCandidates.clear();
    publisherRemoteSet = false;
    // Mids need to be unique only within one connection, so the count starts over. offerCounter is
    // not reset, and offer ids keep rising over the whole session.
    midCounter = 0;
    if (!keepWanted) audioWanted = videoWanted = false;
    if (old) {
        // Handlers go before the close, so that the Closed state of the discarded connection does
        // not raise reportPublisherLost.
        swallow([&] {
            old->resetCallbacks();
            old->close();
        });
    }
}

void Client::Impl::publishTrack(const PendingPublication& publication) {
    bool video = publication.kind == Kind::Video;
    // midCounter counts each track added to this connection, also those unpublished since. At 24
    // the connection is replaced, but only while the other kind has no track, because the reset
    // would cut that one off. With audio gone, the publication after "v24" becomes "v1"; with
    // audio live it becomes "v25".
    if (publisher && midCounter >= kMaxMids) {
        bool otherAbsent;
        {
            std::lock_guard<std::mutex> lock(mediaMutex);
            otherAbsent = !(video ? audioTrack : videoTrack);
        }
        if (otherAbsent) resetPublisher(true);
    }
    ensurePublisher();
    ++midCounter;
    // Audio and video share the counter: audio followed by video gives "a1" and "v2".
    std::string mid = (video ? "v" : "a") + std::to_string(midCounter);
    std::string cname = "zuna-" + randomHex(8);
    std::string streamId = "zuna-" + randomHex(6);
    uint32_t ssrc = randomSsrc();

    std::shared_ptr<rtc::Track> track;
    std::shared_ptr<rtc::RtpPacketizationConfig> config;
    std::shared_ptr<rtc::RtcpSrReporter> reporter;
    std::shared_ptr<Vp8Packetizer> packetizer;
    std::weak_ptr<Impl> weak = weak_from_this();
    if (video) {
        rtc::Description::Video description(mid, rtc::Description::Direction::SendOnly);
        description.addVP8Codec(kVp8PayloadType);
        // The cid goes into the SDP as the track id. sendOffer reads it back from there to tell
        // the server which mid carries which requested track.
        description.addSSRC(ssrc, cname, streamId, publication.cid);
        track = publisher->addTrack(description);
        // This one config object is shared by the packetizer, the sender reports and sendVideo,
        // which writes each frame's timestamp into it.
        config = std::make_shared<rtc::RtpPacketizationConfig>(ssrc, cname, kVp8PayloadType, kVideoClock);
        packetizer = std::make_shared<Vp8Packetizer>(config);
        packetizer->addToChain(std::make_shared<rtc::RtcpSrReporter>(config));
        packetizer->addToChain(std::make_shared<rtc::RtcpNackResponder>(kNackHistory));
        packetizer->addToChain(std::make_shared<rtc::PliHandler>([weak] {
            auto self = lockAlive(weak);
            // Runs on a library thread and goes through callOut, so that close() waits for it.
            if (self && self->callbacks.onKeyFrameRequest) self->callOut(self->callbacks.onKeyFrameRequest);
        }));
        track->setMediaHandler(packetizer);
    } else {
        rtc::Description::Audio description(mid, rtc::Description::Direction::SendOnly);
        description.addOpusCodec(kOpusPayloadType, std::string(kOpusProfile));
        description.addSSRC(ssrc, cname, streamId, publication.cid);
        track = publisher->addTrack(description);
        config = std::make_shared<rtc::RtpPacketizationConfig>(ssrc, cname, kOpusPayloadType, kAudioClock);
        auto audioPacketizer = std::make_shared<rtc::AudioRtpPacketizer<kAudioClock>>(config);
        // Kept in a variable of its own, unlike the video one, because sendAudio asks it for
        // reports by packet count.
        reporter = std::make_shared<rtc::RtcpSrReporter>(config);
        audioPacketizer->addToChain(reporter);
        track->setMediaHandler(audioPacketizer);
    }
    track->onOpen([weak, video] {
        auto self = lockAlive(weak);
        if (!self) return;
        (video ? self->videoOpen : self->audioOpen) = true;
        // The open flag is set at once on the library thread, so that media can flow, while
        // onPublished has to run on the worker and is queued.
        self->post([video](Impl& s) {
            if (s.callbacks.onPublished) s.callbacks.onPublished(video ? Kind::Video : Kind::Audio);
        });
    });
    {
        // Filled in before the offer is made, so the track cannot open before the senders have
        // what they need.
        std::lock_guard<std::mutex> lock(mediaMutex);
        if (video) {
            videoTrack = track;
            videoConfig = config;
            videoPacketizer = packetizer;
        } else {
            audioTrack = track;
            audioConfig = config;
            audioReporter = reporter;
            // The new config has its own start timestamp, so the sample count begins again at zero
            // with it.
            audioSamples = 0;
            audioPackets = 0;
        }
    }
    // Makes the library produce the offer, which comes back through onLocalDescription and ends in
    // sendOffer.
    publisher->setLocalDescription(rtc::Description::Type::Offer);
}

void Client::Impl::sendOffer(const std::string& sdp) {
    // Raised before use, so the first offer has id 1.
    ++offerCounter;
    log("publisher offer id=" + std::to_string(offerCounter) + " | " + summarizeSdp(sdp));
    MidTrackIds mids;
    for (const SdpMedia& m : parseSdpMedia(sdp)) {
        // A section without a mid or a track id cannot be matched to a requested track and is left
        // out of the list, though it stays in the SDP.
        if (!m.mid.empty() && !m.trackId.empty()) mids.emplace_back(m.mid, m.trackId);
    }
    sendSignal(writeOfferRequest(sdp, offerCounter, mids));
}

void Client::Impl::onAnswer(const std::string& sdp) {
    if (!publisher || sdp.empty()) return;
    log("publisher answer | " + summarizeSdp(sdp));
    try {
        publisher->setRemoteDescription(rtc::Description(sdp, rtc::Description::Type::Answer));
    } catch (const std::exception& e) {
        log(std::string("publisher answer rejected: ") + e.what());
        // publisherRemoteSet is not touched, so after a first answer is refused, candidates go on
        // being queued for a later one.
        return;
    }
    // From here onTrickle adds candidates directly. The earlier ones are flushed within the same
    // worker task, so no newer candidate can overtake them.
    publisherRemoteSet = true;
    flushCandidates(*publisher, publisherCandidates);
}

// Built on the first offer and kept for the whole session. Unlike a lost publisher, a failed
// subscriber ends the session.
void Client::Impl::ensureSubscriber() {
    if (subscriber) return;
    subscriber = std::make_shared<rtc::PeerConnection>(makeRtcConfig(true));
    hookSignalling(*subscriber, Target::Subscriber);
    std::weak_ptr<Impl> weak = weak_from_this();
    subscriber->onStateChange([weak](State state) {
        auto self = lockAlive(weak);
        if (!self) return;
        self->log("subscriber state " + std::to_string(static_cast<int>(state)));
        if (state == State::Failed) self->post([](Impl& s) { s.fail("subscriber-failed"); });
    });
    subscriber->onTrack([weak](std::shared_ptr<rtc::Track> track) {
        if (auto self = lockAlive(weak)) self->onRemoteTrack(std::move(track));
    });
}

void Client::Impl::onOffer(const std::string& sdp, uint32_t id) {
    if (sdp.empty()) return;
    ensureSubscriber();
    // The answer is sent by a later task, which takes the offer id and the media list from these
    // members.
    subscriberOfferId = id;
    subscriberMedia = parseSdpMedia(sdp);
    log("subscriber offer id=" + std::to_string(id) + " media=" + std::to_string(subscriberMedia.size()) +
        summarizeSdp(sdp));
    try {
        // Setting the offer is enough: the library creates the answer by itself, and the hook
        // passes it to sendAnswer.
        subscriber->setRemoteDescription(rtc::Description(sdp, rtc::Description::Type::Offer));
    } catch (const std::exception& e) {
        log(std::string("subscriber offer rejected: ") + e.what());
        return;
    }
    subscriberRemoteSet = true;
    flushCandidates(*subscriber, subscriberCandidates);
}

void Client::Impl::sendAnswer(const std::string& sdp) {
    // Only the text sent to the server is rewritten; the library keeps the description it
    // generated.
    std::string munged = rewriteSdp(sdp, {"opus"}, {"VP8"});
    log("subscriber answer id=" + std::to_string(subscriberOfferId) + summarizeSdp(munged));
    sendSignal(writeAnswerRequest(munged, subscriberOfferId));
    // Tracks are told to the user only after the answer has been handed to the socket.
    announceRemoteTracks();
}

// Compares the last offer with what was announced and reports only differences. A mid that gains a
// track sid calls onTrack with it, the same offer again calls nothing, and a mid that turns
// inactive calls onTrack with empty identity and sid.
void Client::Impl::announceRemoteTracks() {
    for (const SdpMedia& m : subscriberMedia) {
        if (m.mid.empty() || (m.kind != "audio" && m.kind != "video")) continue;
        Kind kind = m.kind == "video" ? Kind::Video : Kind::Audio;
        // The direction is the server's view, taken from its offer: what it sends is what we
        // receive.
        bool sending = m.direction == "sendonly" || m.direction == "sendrecv";
        std::string trackSid = !m.portZero && sending ? m.trackId : std::string();
        auto seen = announced.find(m.mid);
        // A mid not seen before counts as empty, so a section that never carried a track is not
        // reported as gone.
        if ((seen == announced.end() ? std::string() : seen->second) == trackSid) continue;
        announced[m.mid] = trackSid;
        std::string owner;
        if (!trackSid.empty()) {
            auto byTrack = trackOwners.find(trackSid);
            if (byTrack != trackOwners.end()) {
                owner = byTrack->second;
            } else {
                // Fallback when no participant listed this track: the stream id up to the '|' is
                // looked up as a participant sid, so "P1|x" gives "P1". Without a '|', find
                // returns npos and the whole id is used. If this fails too, the track is announced
                // with an empty identity.
                auto byParticipant = participantIdentities.find(m.streamId.substr(0, m.streamId.find('|')));
                if (byParticipant != participantIdentities.end()) owner = byParticipant->second;
            }
        }
        if (callbacks.onTrack) callbacks.onTrack(m.mid, owner, trackSid, kind);
    }
}

// Runs on a library thread, so it must not touch the worker's maps; the track is stored by a task
// at the end.
void Client::Impl::onRemoteTrack(std::shared_ptr<rtc::Track> track) {
    std::string mid = track->mid();
    std::string type = track->description().type();
    bool video = type == "video";
    log("remote track mid=" + mid + " " + type);
    if (video) {
        try {
            track->setMediaHandler(std::make_shared<rtc::RtcpReceivingSession>());
        } catch (const std::exception& e) {
            log(std::string("video receiving session failed: ") + e.what());
        }
    }
    // Held by pointer because an atomic cannot be copied, while a handler kept in a std::function
    // must be copyable.
    auto count = std::make_shared<std::atomic<unsigned>>(0);
    std::weak_ptr<Impl> weak = weak_from_this();
    Kind kind = video ? Kind::Video : Kind::Audio;
    track->onMessage([weak, mid, kind, count](rtc::binary packet) {
        auto self = lockAlive(weak);
        if (!self || !self->callbacks.onMedia) return;
        // The whole step runs under the gate, so close() waits until onMedia is done with the
        // packet. The pointer passed on is good only during that call.
        self->callOut([&] {
            unsigned n = ++*count;
            // Logs packet 1, then 1000, 2000 and so on.
            if (n == 1 || n % kPacketLogEvery == 0) {
                self->log("rtp mid=" + mid + " packets=" + std::to_string(n) +
                          " len=" + std::to_string(packet.size()));
            }
            self->callbacks.onMedia(mid, kind, reinterpret_cast<const uint8_t*>(packet.data()),
                                    static_cast<unsigned>(packet.size()));
        });
    });
    post([mid, track](Impl& s) { s.remoteTracks[mid] = track; });
}

void Client::Impl::sendTrickle(const rtc::Candidate& candidate, Target target) {
    sendSignal(writeTrickleRequest(candidateToJson(candidate.candidate(), candidate.mid()), target));
}

void Client::Impl::onTrickle(const std::string& candidateInit, Target target) {
    RemoteCandidate c;
    // Text that does not parse as a candidate is dropped without an error.
    if (!candidateFromJson(candidateInit, c)) return;
    // One string holds both parts, mid first: mid "0" is stored as "0", a line feed and the
    // candidate.
    std::string entry = c.mid + "\n" + c.candidate;
    bool toPublisher = target == Target::Publisher;
    rtc::PeerConnection* pc = toPublisher ? publisher.get() : subscriber.get();
    bool remoteSet = toPublisher ? publisherRemoteSet : subscriberRemoteSet;
    // Candidates may come before the offer or answer they belong to. Until that description is set
    // they wait in the queue of their own side.
    if (pc && remoteSet) {
        addRemoteCandidate(*pc, entry);
    } else {
        (toPublisher ? publisherCandidates : subscriberCandidates).push_back(std::move(entry));
    }
}

void Client::Impl::addRemoteCandidate(rtc::PeerConnection& pc, const std::string& entry) {
    size_t lf = entry.find('\n');
    std::string mid = entry.substr(0, lf);
    std::string candidate = entry.substr(lf + 1);
    // A candidate without a mid goes to the first media section. Both callers have set the remote
    // description by now, so there is one to look in.
    if (mid.empty()) {
        std::optional<rtc::Description> remote = pc.remoteDescription();
        if (remote && remote->mediaCount() > 0) mid = remote->media(0).mid();
    }
    pc.addRemoteCandidate(rtc::Candidate(candidate, mid));
}

void Client::Impl::flushCandidates(rtc::PeerConnection& pc, std::vector<std::string>& queued) {
    std::vector<std::string> entries;
    // The queue is emptied before the loop, so an entry that fails is not tried again on the next
    // flush.
    entries.swap(queued);
    // A candidate the library refuses is logged; those after it still go in.
    for (const std::string& entry : entries) {
        try {
            addRemoteCandidate(pc, entry);
        } catch (const std::exception& e) {
            log(std::string("error: ") + e.what());
        }
    }
}

// Stops one kind and leaves the publisher connection up, so the other kind goes on undisturbed. No
// new offer is made here.
void Client::Impl::unpublish(Kind kind) {
    bool video = kind == Kind::Video;
    std::shared_ptr<rtc::Track> track;
    {
        std::lock_guard<std::mutex> lock(mediaMutex);
        if (video) {
            // Taken out under the lock but closed further down without it, so that sends of the
            // other kind need not wait for the close.
            track = std::move(videoTrack);
            videoTrack.reset();
            videoConfig.reset();
            videoPacketizer.reset();
            videoOpen = false;
        } else {
            track = std::move(audioTrack);
            audioTrack.reset();
            audioConfig.reset();
            audioReporter.reset();
            audioOpen = false;
        }
    }
    (video ? videoWanted : audioWanted) = false;
    // Requests still waiting for the server go as well; otherwise its reply would publish a track
    // that is no longer wanted.
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [kind](const PendingPublication& p) { return p.kind == kind; }),
                  pending.end());
    if (track) {
        swallow([&] {
            track->resetCallbacks();
            track->close();
        });
    }
}

void Client::Impl::requestKeyFrame(const std::string& mid) {
    // A mid may be unknown because the task that stores its track has not run yet. The request is
    // then ignored.
    auto it = remoteTracks.find(mid);
    if (it != remoteTracks.end()) swallow([&] { it->second->requestKeyframe(); });
}

void Client::Impl::sendRtcp(const std::string& mid, const std::vector<uint8_t>& packet) {
    auto it = remoteTracks.find(mid);
    if (it == remoteTracks.end() || !it->second->isOpen()) return;
    swallow([&] { it->second->send(reinterpret_cast<const std::byte*>(packet.data()), packet.size()); });
}

bool Client::Impl::sendAudio(const uint8_t* data, size_t length, uint32_t samples) {
    // A cheap exit without the lock. The flag is tested again under mediaMutex, since unpublish or
    // a reset may have come in between.
    if (!audioOpen) return false;
    std::lock_guard<std::mutex> lock(mediaMutex);
    if (!audioOpen || !audioTrack || !audioConfig || !audioTrack->isOpen()) return false;
    try {
        // The clock is the number of samples sent before this packet: packets of 960 samples get
        // offsets 0, 960 and 1920. The cast lets the sum wrap at 32 bits, as RTP timestamps do.
        audioConfig->timestamp = audioConfig->startTimestamp + static_cast<uint32_t>(audioSamples);
        // Advanced before the send, so a packet that fails leaves a gap in time instead of
        // shifting the ones after it.
        audioSamples += samples;
        // The count is tested before it is raised, so packets 0, 50 and 100 ask for a report, the
        // very first one included.
        if (audioReporter && audioPackets++ % kReportEvery == 0) audioReporter->setNeedsToReport();
        audioTrack->send(reinterpret_cast<const std::byte*>(data), length);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Client::Impl::sendVideo(const uint8_t* data, size_t length, uint32_t rtpTimestamp) {
    if (!videoOpen) return false;
    std::lock_guard<std::mutex> lock(mediaMutex);
    if (!videoOpen || !videoTrack || !videoConfig || !videoTrack->isOpen()) return false;
    try {
        // The caller supplies the frame's time, so no count is kept here. At 30 frames a second it
        // grows by 3000 per frame, on top of the config's start value.
        videoConfig->timestamp = videoConfig->startTimestamp + rtpTimestamp;
        videoTrack->send(reinterpret_cast<const std::byte*>(data), length);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace lk
