#include "media/rtc/peer_connection.h"

#include <stdexcept>

namespace rtc {

namespace impl {
class PeerConnectionImpl {};
}  // namespace impl

PeerConnection::PeerConnection() : PeerConnection(Configuration{}) {}

PeerConnection::PeerConnection(Configuration) {
    throw std::runtime_error("Peer connections are not available");
}

PeerConnection::~PeerConnection() = default;

void PeerConnection::close() {}

PeerConnection::State PeerConnection::state() const {
    return State::Closed;
}

PeerConnection::GatheringState PeerConnection::gatheringState() const {
    return GatheringState::New;
}

std::optional<Description> PeerConnection::localDescription() const {
    return std::nullopt;
}

std::optional<Description> PeerConnection::remoteDescription() const {
    return std::nullopt;
}

void PeerConnection::setLocalDescription(Description::Type) {
    throw std::logic_error("Peer connection is closed");
}

void PeerConnection::setRemoteDescription(Description) {
    throw std::logic_error("Peer connection is closed");
}

void PeerConnection::addRemoteCandidate(Candidate) {
    throw std::logic_error("Peer connection is closed");
}

std::shared_ptr<Track> PeerConnection::addTrack(Description::Media) {
    throw std::logic_error("Peer connection is closed");
}

void PeerConnection::onLocalDescription(std::function<void(Description)>) {}
void PeerConnection::onLocalCandidate(std::function<void(Candidate)>) {}
void PeerConnection::onStateChange(std::function<void(State)>) {}
void PeerConnection::onGatheringStateChange(std::function<void(GatheringState)>) {}
void PeerConnection::onTrack(std::function<void(std::shared_ptr<Track>)>) {}
void PeerConnection::resetCallbacks() {}

}  // namespace rtc
