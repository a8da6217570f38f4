/*
 * Hands received video packets to the viewer of the participant who sends them, and carries key
 * frame requests and RTCP the other way. onTrack keeps two maps, mid to identity and back, while
 * sinks are keyed by identity, so a viewer and its track may turn up in either order. Calls that
 * reach a viewer or the client copy a shared_ptr under the lock and use it after the block.
 */
#include "media/video_route.h"

#include <utility>

#include "media/lk/client.h"
#include "media/voice/log.h"

namespace app {

void VideoRoute::setClient(std::shared_ptr<lk::Client> newClient) {
    std::lock_guard<std::mutex> guard(lock);
    // The swap leaves the old client in the parameter, which outlives the guard, so a last release
    // runs its destructor without the lock.
    client.swap(newClient);
    identityByMid.clear();
    midByIdentity.clear();
}

void VideoRoute::clearClient() {
    setClient(nullptr);
}

void VideoRoute::addSink(const std::string& identity, const std::shared_ptr<VideoSink>& sink) {
    std::string mid;
    {
        std::lock_guard<std::mutex> guard(lock);
        sinks[identity] = sink;
        const auto found = midByIdentity.find(identity);
        if (found != midByIdentity.end()) mid = found->second;
    }
    if (sink && !mid.empty()) sink->setTrack(mid);
}

void VideoRoute::removeSink(const std::string& identity) {
    std::lock_guard<std::mutex> guard(lock);
    sinks.erase(identity);
}

void VideoRoute::removeExpiredSink(const std::string& identity) {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = sinks.find(identity);
    if (found != sinks.end() && found->second.expired()) sinks.erase(found);
}

void VideoRoute::onTrack(const std::string& mid, const std::string& identity) {
    std::shared_ptr<VideoSink> sink;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto old = identityByMid.find(mid);
        if (old != identityByMid.end()) {
            const auto back = midByIdentity.find(old->second);
            // The identity may have moved on: if it went from mid 1 to mid 2, unbinding mid 1 must
            // leave its entry for mid 2.
            if (back != midByIdentity.end() && back->second == mid) midByIdentity.erase(back);
            identityByMid.erase(old);
        }
        if (identity.empty()) return;
        identityByMid[mid] = identity;
        midByIdentity[identity] = mid;
        const auto found = sinks.find(identity);
        if (found != sinks.end()) sink = found->second.lock();
    }
    camLog("video track " + mid + " -> " + voiceIdTag(identity));
    if (sink) sink->setTrack(mid);
}

void VideoRoute::onVideo(const std::string& mid, const std::uint8_t* data, std::uint32_t length) {
    std::shared_ptr<VideoSink> sink;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto identity = identityByMid.find(mid);
        if (identity == identityByMid.end()) return;
        const auto found = sinks.find(identity->second);
        if (found == sinks.end()) return;
        // The strong reference keeps the viewer alive through onRtp. It is declared outside the
        // block, so a viewer destroyed here can call removeExpiredSink without deadlocking.
        sink = found->second.lock();
    }
    if (sink) sink->onRtp(mid, data, length);
}

void VideoRoute::requestKeyFrame(const std::string& mid) {
    std::shared_ptr<lk::Client> current;
    {
        std::lock_guard<std::mutex> guard(lock);
        current = client;
    }
    if (current) current->requestKeyFrame(mid);
}

void VideoRoute::sendRtcp(const std::string& mid, std::vector<std::uint8_t> packet) {
    std::shared_ptr<lk::Client> current;
    {
        std::lock_guard<std::mutex> guard(lock);
        current = client;
    }
    if (current) current->sendRtcp(mid, std::move(packet));
}

}  // namespace app
