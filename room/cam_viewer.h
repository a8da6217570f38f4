// The viewer of one other user's camera: the room's video route hands it the
// RTP packets of that user's camera track; it puts the VP8 frames back
// together, decodes them, asks the sender for key frames and lost packets
// through the route, and keeps the newest picture for the viewer window,
// which takes it on its timer. onRtp and setTrack may run on the media
// library's threads; everything else on the UI thread. The viewer's lock
// guards its state; feedback leaves through the route after it is released.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/video/depacketizer.h"
#include "media/video/picture.h"
#include "media/video/vp8.h"
#include "media/video_route.h"

namespace app {

// Milliseconds of a monotonic clock.
using MonotonicClock = std::function<std::int64_t()>;

class CamViewer : public VideoSink {
public:
    // What the viewer counted since it was made.
    struct Stats {
        std::uint32_t packets = 0;
        std::uint32_t framesIn = 0;
        std::uint32_t decoded = 0;
        std::uint32_t badDecodes = 0;
        std::uint32_t keyFrameRequests = 0;
        std::uint32_t nackPackets = 0;
    };

    // Watches `identity` (a user id followed by ":camera"); the decoder is
    // opened here. The caller registers the viewer with the route. Without a
    // clock, the steady clock.
    CamViewer(std::shared_ptr<VideoRoute> route, std::string identity, MonotonicClock clock = {});
    // Takes the identity's registration out of the route, unless a newer
    // viewer of the identity has taken it.
    ~CamViewer() override;
    CamViewer(const CamViewer&) = delete;
    CamViewer& operator=(const CamViewer&) = delete;

    void setTrack(const std::string& mid) override;
    void onRtp(const std::string& mid, const std::uint8_t* data, std::uint32_t length) override;

    // The time-driven pass, every 100 ms once a track is known: losses, key
    // frames awaited, frames completed by time, the statistics line.
    void tick();
    // Copies the newest picture out when its serial differs from `serial`
    // (which then takes the new one); false when there is nothing new.
    bool takePicture(cam::Picture& picture, std::uint32_t& serial);

    const std::string& identity() const { return identity_; }
    bool decoderOpen() const { return decoderOpen_; }
    Stats stats();

private:
    // Feedback gathered under the lock, sent after it.
    struct Feedback {
        std::string mid;
        bool keyFrame = false;
        std::vector<std::uint8_t> nack;
    };
    void decodeFrames(const std::vector<cam::EncodedFrame>& frames, bool counted, bool& failed);
    // Notes a key-frame request and the NACK packet of `out` into `feedback`.
    void gatherFeedback(bool keyFrame, const cam::Vp8Depacketizer::Output& out, std::int64_t now,
                        Feedback& feedback);
    void send(const Feedback& feedback);

    std::shared_ptr<VideoRoute> route_;
    const std::string identity_;
    MonotonicClock clock_;
    std::mutex lock_;
    cam::Vp8Depacketizer depacketizer_;
    cam::Vp8Decoder decoder_;
    cam::Picture picture_;
    std::uint32_t pictureSerial_ = 0;
    std::string mid_;
    std::int64_t lastKeyFrameRequestMs_ = 0;
    std::int64_t lastStatsMs_ = 0;
    Stats stats_;
    bool decoderOpen_ = false;
};

}  // namespace app
