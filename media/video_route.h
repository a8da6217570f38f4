// The room's router of received camera video: which remote video track (by
// the SDP mid of the voice connection) belongs to which participant, and
// which viewer waits for that participant. One per room window, shared with
// the talk controller and the camera viewers. Thread-safe: the lock is never
// held while a viewer or the client is called.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lk {
class Client;
}

namespace app {

// A user's camera joins the media room as the user's id followed by this.
constexpr char kCameraIdentitySuffix[] = ":camera";

// A viewer of one participant's camera.
struct VideoSink {
    virtual ~VideoSink() = default;
    // The mid that now carries the participant's camera.
    virtual void setTrack(const std::string& mid) = 0;
    // One RTP packet of that track; on the media library's thread.
    virtual void onRtp(const std::string& mid, const std::uint8_t* data, std::uint32_t length) = 0;
};

struct VideoRoute {
    // The voice connection's new client; all mids are forgotten.
    void setClient(std::shared_ptr<lk::Client> client);
    // The voice connection's client went away; all mids are forgotten.
    void clearClient();
    // Registers the viewer of `identity` (replacing an earlier one) and
    // tells it the mid when one is known. The route keeps no viewer alive.
    void addSink(const std::string& identity, const std::shared_ptr<VideoSink>& sink);
    void removeSink(const std::string& identity);
    // Erases the identity's registration only when its viewer has gone: a
    // viewer's destructor, which may run on a media thread after a newer
    // viewer of the same identity registered.
    void removeExpiredSink(const std::string& identity);
    // A remote video track announced under `mid`; an empty identity unbinds it.
    void onTrack(const std::string& mid, const std::string& identity);
    // A received video packet, handed to the viewer of the mid's participant
    // or dropped.
    void onVideo(const std::string& mid, const std::uint8_t* data, std::uint32_t length);
    // Feedback toward the sender of the mid's track; dropped without a client.
    void requestKeyFrame(const std::string& mid);
    void sendRtcp(const std::string& mid, std::vector<std::uint8_t> packet);

    std::mutex lock;
    std::shared_ptr<lk::Client> client;
    std::map<std::string, std::string> identityByMid;
    std::map<std::string, std::string> midByIdentity;
    std::map<std::string, std::weak_ptr<VideoSink>> sinks;  // by identity
};

}  // namespace app
