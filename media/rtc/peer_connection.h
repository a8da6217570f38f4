#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "media/rtc/candidate.h"
#include "media/rtc/configuration.h"
#include "media/rtc/description.h"
#include "media/rtc/track.h"

namespace rtc {

namespace impl {
class PeerConnectionImpl;
}

// One WebRTC peer connection: audio and video tracks bundled on one ICE and
// DTLS-SRTP transport. Members may be called from any thread; callbacks run
// on the layer's I/O thread without any lock of the connection held, so they
// may call the connection and its tracks. A remote section that is not audio
// or video (a data channel) is answered rejected.
class PeerConnection final {
public:
    enum class State : int {
        New = 0,
        Connecting = 1,
        Connected = 2,
        Disconnected = 3,
        Failed = 4,
        Closed = 5
    };
    enum class GatheringState : int { New = 0, InProgress = 1, Complete = 2 };

    PeerConnection();
    // Throws std::runtime_error when the certificate or the I/O thread
    // cannot be made.
    explicit PeerConnection(Configuration config);
    // Closes the connection; no callback runs once it has returned.
    ~PeerConnection();
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    // Ends the transport and every track; the state becomes Closed.
    void close();

    State state() const;
    GatheringState gatheringState() const;

    // The local description with the candidates gathered so far; nothing
    // before the first one was made.
    std::optional<Description> localDescription() const;
    std::optional<Description> remoteDescription() const;

    // Makes the local offer (Offer, or Unspec without a remote offer) or the
    // answer to the remote offer (Answer, or Unspec after a remote offer),
    // reports it through onLocalDescription and starts gathering. Throws
    // std::logic_error when the type does not fit the offers and answers so far or the
    // connection is closed.
    void setLocalDescription(Description::Type type = Description::Type::Unspec);
    // The peer's offer or answer (type Unspec: taken as the one the exchange
    // expects). After an offer, unless auto-negotiation is disabled,
    // the answer follows by itself. Throws std::invalid_argument when the
    // description lacks ICE credentials or the DTLS fingerprint, or its
    // sections do not fit the local ones; std::logic_error when its type does
    // not fit the exchange so far or the connection is closed.
    void setRemoteDescription(Description description);
    // A trickled candidate of the peer. Throws std::logic_error before the
    // remote description is set; a candidate the transport cannot use
    // (another protocol, an unresolved name) is dropped with a log line.
    void addRemoteCandidate(Candidate candidate);

    // Adds a local media section (or replaces the one with the same mid) and
    // gives its track; the next local offer or answer carries it. Throws
    // std::logic_error when the connection is closed.
    std::shared_ptr<Track> addTrack(Description::Media description);

    void onLocalDescription(std::function<void(Description description)> callback);
    void onLocalCandidate(std::function<void(Candidate candidate)> callback);
    void onStateChange(std::function<void(State state)> callback);
    void onGatheringStateChange(std::function<void(GatheringState state)> callback);
    // A track that a remote offer brought, before its first packet.
    void onTrack(std::function<void(std::shared_ptr<Track> track)> callback);
    // Drops every callback; one already running finishes.
    void resetCallbacks();

private:
    std::shared_ptr<impl::PeerConnectionImpl> impl_;
};

}  // namespace rtc
