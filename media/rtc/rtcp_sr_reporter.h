#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/rtc/media_util.h"
#include "media/rtc/rtp_packetizer.h"

namespace rtc {

// Counts the outgoing RTP packets of a stream and follows them with an RTCP
// sender report and the stream's CNAME (RFC 3550 section 6.4.1): after the
// first packet, then once a second, and after the next packet whenever
// setNeedsToReport was called. Put it after the packetizer.
class RtcpSrReporter final : public MediaHandler {
public:
    explicit RtcpSrReporter(std::shared_ptr<RtpPacketizationConfig> rtpConfig,
                            impl::MediaClock clock = impl::systemMediaClock());

    // Any thread: the next outgoing packet is followed by a report.
    void setNeedsToReport();

    void outgoing(message_vector& messages, const message_callback& send) override;

    const std::shared_ptr<RtpPacketizationConfig> rtpConfig;

private:
    impl::MediaClock mClock;
    std::atomic<bool> mNeedsToReport{false};
    // Touched by outgoing only, on the sending thread.
    uint32_t mPacketCount = 0;
    uint32_t mOctetCount = 0;
    uint32_t mLastTimestamp = 0;
    bool mReported = false;
    int64_t mLastReportUs = 0;
};

}  // namespace rtc
