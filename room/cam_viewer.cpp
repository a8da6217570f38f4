/*
 * Turns the RTP packets of one camera track into pictures and asks the sender for repairs. onRtp,
 * driven by packets, and tick, driven by time, follow the same path: feed the depacketizer, decode
 * the frames it releases, decide whether a key frame is wanted, and gather the feedback. That part
 * runs under the lock; send follows once the lock is gone. A serial number ties decoding to
 * takePicture, so a reader copies a picture only when it has changed.
 */
#include "room/cam_viewer.h"

#include <utility>

#include "media/video/nack.h"
#include "media/voice/clock.h"
#include "media/voice/log.h"

namespace app {
namespace {

constexpr std::int64_t kBadDecodeKeyFrameMs = 700;
constexpr std::int64_t kNoPictureKeyFrameMs = 1500;
constexpr std::int64_t kStatsMs = 2000;
// The sender SSRC of the viewer's NACK packets.
constexpr std::uint32_t kNackSenderSsrc = 1;

std::int64_t steadyMs() {
    return static_cast<std::int64_t>(voice::monotonicMs());
}

// True when `last` is 0 (never) or at least `interval` before `now`.
bool olderThan(std::int64_t last, std::int64_t now, std::int64_t interval) {
    return last == 0 || now - last >= interval;
}

int payloadType(const std::uint8_t* data, std::uint32_t length) {
    // The low seven bits of the second RTP byte are the payload type and the top bit is the
    // marker: 0xE0 gives 96.
    return length < 2 ? 0 : data[1] & 0x7F;
}

}  // namespace

CamViewer::CamViewer(std::shared_ptr<VideoRoute> route, std::string identity, MonotonicClock clock)
    : route_(std::move(route)), identity_(std::move(identity)), clock_(clock ? std::move(clock) : steadyMs) {
    // A failure to open isn't fatal here: the result is kept, and onRtp drops its packets while it
    // is false.
    decoderOpen_ = decoder_.open();
}

CamViewer::~CamViewer() {
    if (route_) route_->removeExpiredSink(identity_);
}

void CamViewer::setTrack(const std::string& mid) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (mid != mid_) {
            mid_ = mid;
            depacketizer_.reset();
        }
        // The request below counts as the latest one, so the waits of 700 and 1500 ms start again
        // from here.
        lastKeyFrameRequestMs_ = clock_();
    }
    // Sent without the lock: std::mutex can't be taken twice by one thread, so a route that called
    // back into the viewer would deadlock.
    if (route_) route_->requestKeyFrame(mid);
}

void CamViewer::onRtp(const std::string& mid, const std::uint8_t* data, std::uint32_t length) {
    Feedback feedback;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!decoderOpen_) return;
        // A packet under another mid moves the viewer to that track, as setTrack does, but asks
        // for no key frame by itself.
        if (mid != mid_) {
            mid_ = mid;
            depacketizer_.reset();
        }
        if (++stats_.packets == 1)
            camLog("viewer first rtp len=" + std::to_string(length) + " pt=" +
                   std::to_string(payloadType(data, length)));
        const std::int64_t now = clock_();
        cam::Vp8Depacketizer::Output out;
        depacketizer_.push(data, length, now, out);
        bool failed = false;
        decodeFrames(out.frames, true, failed);
        // The depacketizer's own request passes at once, while failed decodes ask only 700 ms
        // after the last request, so a run of bad frames causes no flood. With a request at 5000,
        // a bad frame at 5400 asks for nothing and one at 5700 does.
        const bool keyFrame =
            out.keyFrameRequested || (failed && olderThan(lastKeyFrameRequestMs_, now, kBadDecodeKeyFrameMs));
        // Copied under the lock, because another thread may change mid_ before send runs.
        feedback.mid = mid_;
        gatherFeedback(keyFrame, out, now, feedback);
    }
    send(feedback);
}

void CamViewer::tick() {
    Feedback feedback;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (mid_.empty()) return;
        const std::int64_t now = clock_();
        cam::Vp8Depacketizer::Output out;
        depacketizer_.tick(now, out);
        bool failed = false;
        decodeFrames(out.frames, false, failed);
        // Until the first picture is decoded, a request goes out again each time 1500 ms have
        // passed without one.
        const bool keyFrame = out.keyFrameRequested ||
                              (stats_.decoded == 0 && olderThan(lastKeyFrameRequestMs_, now, kNoPictureKeyFrameMs));
        feedback.mid = mid_;
        gatherFeedback(keyFrame, out, now, feedback);
        if (olderThan(lastStatsMs_, now, kStatsMs)) {
            camLog("viewer stats pkts=" + std::to_string(stats_.packets) + " framesIn=" +
                   std::to_string(stats_.framesIn) + " decoded=" + std::to_string(stats_.decoded) +
                   " badDec=" + std::to_string(stats_.badDecodes) + " pli=" + std::to_string(stats_.keyFrameRequests));
            // 0 stands for "never" in olderThan, so a clock reading of 0 is stored as 1.
            lastStatsMs_ = now == 0 ? 1 : now;
        }
    }
    send(feedback);
}

bool CamViewer::takePicture(cam::Picture& picture, std::uint32_t& serial) {
    std::lock_guard<std::mutex> guard(lock_);
    // The width test covers a caller whose serial differs although nothing has been decoded yet.
    if (pictureSerial_ == serial || picture_.width <= 0) return false;
    picture = picture_;
    serial = pictureSerial_;
    return true;
}

CamViewer::Stats CamViewer::stats() {
    std::lock_guard<std::mutex> guard(lock_);
    return stats_;
}

// Decodes in order into the one picture_, so the last good frame remains; each good frame moves
// the serial on by one. With `counted` false, framesIn and badDecodes stay as they are while
// decoded still grows. `failed` is set but never cleared, so the caller must start it at false.
void CamViewer::decodeFrames(const std::vector<cam::EncodedFrame>& frames, bool counted, bool& failed) {
    for (const cam::EncodedFrame& frame : frames) {
        if (counted) ++stats_.framesIn;
        // A failed decode leaves the last picture as it was; a good one is at
        // least 1 x 1.
        if (!decoder_.decode(frame.data.data(), frame.data.size(), picture_)) {
            failed = true;
            if (counted) ++stats_.badDecodes;
            continue;
        }
        if (stats_.decoded == 0)
            camLog("viewer first picture " + std::to_string(picture_.width) + "x" + std::to_string(picture_.height));
        ++pictureSerial_;
        ++stats_.decoded;
    }
}

void CamViewer::gatherFeedback(bool keyFrame, const cam::Vp8Depacketizer::Output& out, std::int64_t now,
                               Feedback& feedback) {
    if (keyFrame) {
        lastKeyFrameRequestMs_ = now == 0 ? 1 : now;
        ++stats_.keyFrameRequests;
        feedback.keyFrame = true;
    }
    if (!out.nacks.empty()) {
        feedback.nack = cam::buildNackPacket(kNackSenderSsrc, out.ssrc, out.nacks);
        // An empty packet is neither counted here nor sent by send.
        if (!feedback.nack.empty()) ++stats_.nackPackets;
    }
}

void CamViewer::send(const Feedback& feedback) {
    if (!route_ || feedback.mid.empty()) return;
    if (feedback.keyFrame) route_->requestKeyFrame(feedback.mid);
    if (!feedback.nack.empty()) route_->sendRtcp(feedback.mid, feedback.nack);
}

}  // namespace app
