#pragma once
// What stands behind rtc::PeerConnection: the offer/answer exchange, the
// tracks of the media sections, and the packets between them and the one
// bundled transport.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "media/rtc/dtls/certificate.h"
#include "media/rtc/pc/media_transport.h"
#include "media/rtc/peer_connection.h"

namespace rtc::impl {

class PeerConnectionImpl final : public TrackSink, public std::enable_shared_from_this<PeerConnectionImpl> {
public:
    using State = PeerConnection::State;
    using GatheringState = PeerConnection::GatheringState;

    // Throws std::runtime_error when the certificate or the I/O thread cannot be made.
    explicit PeerConnectionImpl(Configuration config);
    ~PeerConnectionImpl() override;

    void close();
    State state() const { return state_; }
    GatheringState gatheringState() const { return gathering_; }
    std::optional<Description> localDescription() const;
    std::optional<Description> remoteDescription() const;
    void setLocalDescription(Description::Type type);
    void setRemoteDescription(Description description);
    void addRemoteCandidate(const Candidate& candidate);
    std::shared_ptr<Track> addTrack(Description::Media description);

    struct Callbacks {
        std::function<void(Description)> localDescription;
        std::function<void(Candidate)> localCandidate;
        std::function<void(State)> stateChange;
        std::function<void(GatheringState)> gatheringStateChange;
        std::function<void(std::shared_ptr<Track>)> track;
    };
    // Changes one callback under the callback lock.
    void setCallback(const std::function<void(Callbacks&)>& change);

    bool sendMedia(message_ptr packet) override;

private:
    enum class Exchange { Stable, LocalOffer, RemoteOffer };

    void ensureTransport(ice::IceRole role);
    Description makeLocal(Description::Type type);
    void applyRemoteTransport(const Description& remote);
    void updateRouting();
    void openTracks();
    void onTransportState(MediaTransport::State state);
    void onLocalCandidate(const ice::IceCandidate& candidate);
    void onGatheringDone();
    void onPacket(message_ptr packet);
    void setGathering(GatheringState state);
    // Runs fire with the callbacks on the loop thread (at once when already there).
    void post(std::function<void(const Callbacks&)> fire);

    const Configuration config_;
    const std::shared_ptr<IoLoop> loop_;
    const std::shared_ptr<Certificate> certificate_;

    mutable std::mutex mutex_;  // everything below up to the callbacks
    bool closed_ = false;
    std::shared_ptr<MediaTransport> transport_;
    DtlsRole dtlsRole_ = DtlsRole::Client;
    bool dtlsRoleSet_ = false;
    bool gatherStarted_ = false;
    bool gatheringDone_ = false;
    Exchange exchange_ = Exchange::Stable;
    std::optional<Description> local_;
    std::optional<Description> remote_;
    std::vector<Candidate> localCandidates_;
    // The local view of every section in m-line order, and the mids that
    // addTrack made (the others came from remote offers).
    std::vector<Description::Media> sections_;
    std::set<std::string> ownMids_;
    std::map<std::string, std::shared_ptr<Track>> tracks_;
    std::map<uint32_t, std::string> remoteSsrcs_;  // announced or learned sender SSRC -> mid
    std::map<int, std::string> payloadTypes_;      // payload type of one section only -> mid
    std::map<uint32_t, std::string> localSsrcs_;

    std::atomic<State> state_{State::New};
    std::atomic<GatheringState> gathering_{GatheringState::New};

    mutable std::mutex callbackMutex_;
    Callbacks callbacks_;
};

}  // namespace rtc::impl
