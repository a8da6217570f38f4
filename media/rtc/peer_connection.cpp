/*
 * Forwards the public peer connection API to a shared implementation object. The implementation is
 * held by shared_ptr because it hands out weak references to itself for work on the loop thread.
 * Callback setters each replace one entry of its callback set, under its lock.
 */
#include "media/rtc/peer_connection.h"

#include "media/rtc/pc/peer_connection_impl.h"

namespace rtc {

PeerConnection::PeerConnection() : PeerConnection(Configuration{}) {}

PeerConnection::PeerConnection(Configuration config)
    : impl_(std::make_shared<impl::PeerConnectionImpl>(std::move(config))) {}

// The callbacks are cleared before closing, so the Closed state is not reported to an owner that
// is going away. Call close() first to receive it.
PeerConnection::~PeerConnection() {
    impl_->setCallback([](impl::PeerConnectionImpl::Callbacks& c) { c = {}; });
    impl_->close();
}

void PeerConnection::close() {
    impl_->close();
}

PeerConnection::State PeerConnection::state() const {
    return impl_->state();
}

PeerConnection::GatheringState PeerConnection::gatheringState() const {
    return impl_->gatheringState();
}

std::optional<Description> PeerConnection::localDescription() const {
    return impl_->localDescription();
}

std::optional<Description> PeerConnection::remoteDescription() const {
    return impl_->remoteDescription();
}

void PeerConnection::setLocalDescription(Description::Type type) {
    impl_->setLocalDescription(type);
}

void PeerConnection::setRemoteDescription(Description description) {
    impl_->setRemoteDescription(std::move(description));
}

void PeerConnection::addRemoteCandidate(Candidate candidate) {
    impl_->addRemoteCandidate(candidate);
}

std::shared_ptr<Track> PeerConnection::addTrack(Description::Media description) {
    return impl_->addTrack(std::move(description));
}

// This and the setters below may capture by reference and move the argument, because setCallback()
// runs the change before it returns. An empty function turns the callback off.
void PeerConnection::onLocalDescription(std::function<void(Description description)> callback) {
    impl_->setCallback(
        [&](impl::PeerConnectionImpl::Callbacks& c) { c.localDescription = std::move(callback); });
}

void PeerConnection::onLocalCandidate(std::function<void(Candidate candidate)> callback) {
    impl_->setCallback(
        [&](impl::PeerConnectionImpl::Callbacks& c) { c.localCandidate = std::move(callback); });
}

void PeerConnection::onStateChange(std::function<void(State state)> callback) {
    impl_->setCallback([&](impl::PeerConnectionImpl::Callbacks& c) { c.stateChange = std::move(callback); });
}

void PeerConnection::onGatheringStateChange(std::function<void(GatheringState state)> callback) {
    impl_->setCallback(
        [&](impl::PeerConnectionImpl::Callbacks& c) { c.gatheringStateChange = std::move(callback); });
}

void PeerConnection::onTrack(std::function<void(std::shared_ptr<Track> track)> callback) {
    impl_->setCallback([&](impl::PeerConnectionImpl::Callbacks& c) { c.track = std::move(callback); });
}

// Work that has already copied the callbacks may still fire one after this returns; work still
// queued finds them empty.
void PeerConnection::resetCallbacks() {
    impl_->setCallback([](impl::PeerConnectionImpl::Callbacks& c) { c = {}; });
}

}  // namespace rtc
