/*
 * Counts the RTP packets of each outgoing batch and, when a report is due or was requested,
 * appends a sender report and CNAME to that same batch, behind the packets it describes. The
 * counters cover the reporter's whole life and are not reset by a report.
 */
#include "media/rtc/rtcp_sr_reporter.h"

#include <stdexcept>

#include "media/rtc/rtp/rtcp.h"
#include "media/rtc/rtp/rtp.h"

namespace rtc {

namespace {

constexpr int64_t kReportIntervalUs = 1000000;

}  // namespace

RtcpSrReporter::RtcpSrReporter(std::shared_ptr<RtpPacketizationConfig> rtpConfig, impl::MediaClock clock)
    : rtpConfig(std::move(rtpConfig)), mClock(std::move(clock)) {
    // The parameter of the same name hides the member and has already been moved from, so the
    // check must go through this.
    if (!this->rtpConfig) throw std::invalid_argument("Sender reporter without a configuration");
}

void RtcpSrReporter::setNeedsToReport() {
    mNeedsToReport = true;
}

void RtcpSrReporter::outgoing(message_vector& messages, const message_callback& send) {
    bool sent = false;
    for (const message_ptr& message : messages) {
        impl::RtpHeader header;
        if (message->type == Message::Control ||
            !impl::parseRtpHeader(message->data(), message->size(), header)) {
            continue;
        }
        ++mPacketCount;
        mOctetCount += static_cast<uint32_t>(header.payloadSize);
        mLastTimestamp = header.timestamp;
        sent = true;
    }
    // A batch without RTP leaves a pending request set for the next one that has some.
    if (!sent) return;
    impl::MediaTime now = mClock();
    bool due = !mReported || now.monotonicUs - mLastReportUs >= kReportIntervalUs;
    // The exchange comes first so that a report that is due anyway also uses up the request;
    // otherwise an extra report would follow the next batch.
    if (!mNeedsToReport.exchange(false) && !due) return;

    impl::RtcpSenderReport report;
    report.ssrc = rtpConfig->ssrc;
    report.ntpTime = now.ntp;
    // The report goes out right behind the packets, so their timestamp is
    // the media time of this wall-clock moment.
    report.rtpTimestamp = mLastTimestamp;
    report.packetCount = mPacketCount;
    report.octetCount = mOctetCount;
    binary compound;
    impl::appendSenderReport(compound, report);
    impl::appendSdesCname(compound, rtpConfig->ssrc, rtpConfig->cname);
    messages.push_back(make_message(std::move(compound), Message::Control));
    mReported = true;
    mLastReportUs = now.monotonicUs;
}

}  // namespace rtc
