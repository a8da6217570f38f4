#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "media/rtc/media_handler.h"
#include "media/rtc/media_util.h"

namespace rtc {

// The receiving side's RTCP for one remote stream (RFC 3550 section 6.4.2):
// follows the incoming RTP (sequence numbers, losses, jitter) and the
// sender's reports, sends a receiver report with this side's CNAME once a
// second while packets arrive, and sends a picture loss indication on
// requestKeyframe. Incoming RTCP is consumed; RTP passes on. Outgoing
// messages (the application's own RTCP) pass untouched.
class RtcpReceivingSession final : public MediaHandler {
public:
    explicit RtcpReceivingSession(impl::MediaClock clock = impl::systemMediaClock());

    void media(const Description::Media& description) override;
    void incoming(message_vector& messages, const message_callback& send) override;
    // False while the remote SSRC is unknown (no packet yet and none announced).
    bool requestKeyframe(const message_callback& send) override;

private:
    void startStream(uint32_t ssrc, uint16_t sequence);
    void countPacket(uint16_t sequence, uint32_t timestamp, int64_t nowUs);
    binary makeReport(int64_t nowUs);

    const impl::MediaClock mClock;
    const uint32_t mLocalSsrc;
    const std::string mCname;

    std::mutex mMutex;
    uint32_t mClockRate = 0;
    uint32_t mAnnouncedSsrc = 0;
    bool mReceiving = false;
    uint32_t mRemoteSsrc = 0;
    uint16_t mBaseSequence = 0;
    uint16_t mMaxSequence = 0;
    uint32_t mCycles = 0;
    uint32_t mReceived = 0;
    uint32_t mExpectedPrior = 0;
    uint32_t mReceivedPrior = 0;
    // Interarrival jitter in timestamp units, times 16 (RFC 3550 A.8).
    uint32_t mJitter16 = 0;
    bool mHaveTransit = false;
    int32_t mLastTransit = 0;
    uint32_t mLastSr = 0;
    int64_t mLastSrArrivalUs = 0;
    int64_t mLastReportUs = 0;
};

}  // namespace rtc
