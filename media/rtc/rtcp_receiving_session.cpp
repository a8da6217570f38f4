/*
 * Sorts each incoming batch under one mutex: RTCP is read for sender reports and removed, while
 * RTP updates the sequence and jitter counters and is kept. After the batch is counted, a receiver
 * report is built from those counters if the interval has passed, and it is sent once the mutex is
 * released. A packet with a new SSRC restarts the counters, so one remote stream is followed at a
 * time.
 */
#include "media/rtc/rtcp_receiving_session.h"

#include <algorithm>
#include <cstdlib>

#include "media/rtc/rtp/rtcp.h"
#include "media/rtc/rtp/rtp.h"

namespace rtc {

namespace {

constexpr int64_t kReportIntervalUs = 1000000;
// Sequence jumps beyond these restart the statistics (RFC 3550 A.1).
constexpr int kMaxDropout = 3000;
constexpr int kMaxMisorder = 100;

std::string randomCname() {
    static const char digits[] = "0123456789abcdef";
    std::string cname = "zuna-";
    uint64_t bits = (static_cast<uint64_t>(impl::randomUint32()) << 32) | impl::randomUint32();
    for (int i = 0; i < 16; ++i, bits >>= 4) cname += digits[bits & 0xF];
    return cname;
}

// Zero is avoided because this class uses an SSRC of 0 to mean unknown.
uint32_t nonZeroSsrc() {
    uint32_t ssrc = impl::randomUint32();
    return ssrc == 0 ? 1 : ssrc;
}

}  // namespace

RtcpReceivingSession::RtcpReceivingSession(impl::MediaClock clock)
    : mClock(std::move(clock)), mLocalSsrc(nonZeroSsrc()), mCname(randomCname()) {}

void RtcpReceivingSession::media(const Description::Media& description) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<int> types = description.payloadTypes();
    auto map = types.empty() ? std::nullopt : description.rtpMap(types.front());
    // A rate of 0 (no payload type, no map or no positive rate) turns the jitter calculation off;
    // loss is still counted.
    mClockRate = map && map->clockRate > 0 ? static_cast<uint32_t>(map->clockRate) : 0;
    std::vector<uint32_t> ssrcs = description.ssrcs();
    mAnnouncedSsrc = ssrcs.empty() ? 0 : ssrcs.front();
}

// The caller holds mMutex. The first packet is not counted here; countPacket adds it afterwards.
void RtcpReceivingSession::startStream(uint32_t ssrc, uint16_t sequence) {
    mReceiving = true;
    mRemoteSsrc = ssrc;
    mBaseSequence = mMaxSequence = sequence;
    mCycles = mReceived = mExpectedPrior = mReceivedPrior = mJitter16 = 0;
    mHaveTransit = false;
}

void RtcpReceivingSession::countPacket(uint16_t sequence, uint32_t timestamp, int64_t nowUs) {
    // The signed 16-bit difference sees through the wrap: from 65534 to 2 it is 4, and since 2 is
    // below 65534 a cycle is added, giving the extended number 65538. Duplicates and packets less
    // than kMaxMisorder behind change no maximum and are only counted as received.
    auto delta = static_cast<int16_t>(static_cast<uint16_t>(sequence - mMaxSequence));
    if (delta > 0 && delta < kMaxDropout) {
        if (sequence < mMaxSequence) mCycles += 65536;
        mMaxSequence = sequence;
    } else if (delta <= -kMaxMisorder || delta >= kMaxDropout) {
        startStream(mRemoteSsrc, sequence);
    }
    ++mReceived;
    if (mClockRate == 0) return;
    int64_t rate = mClockRate;
    // Whole seconds and the remainder are scaled apart to keep the products small: 2.5 s at 90000
    // Hz gives 180000 + 45000 = 225000. The cast wraps at 32 bits as RTP timestamps do.
    auto arrival = static_cast<uint32_t>(nowUs / 1000000 * rate + nowUs % 1000000 * rate / 1000000);
    auto transit = static_cast<int32_t>(arrival - timestamp);
    if (mHaveTransit) {
        uint32_t d = static_cast<uint32_t>(std::abs(static_cast<int64_t>(transit) - mLastTransit));
        // Moves the average a sixteenth of the way towards d in integers. From 0, a d of 160
        // stores 160 (reported as 10); a following d of 0 takes off 10 and leaves 150.
        mJitter16 += d - ((mJitter16 + 8) >> 4);
    }
    mLastTransit = transit;
    mHaveTransit = true;
}

// Also closes the current interval by moving the prior counts forward, so call it only for a
// report that will be sent. The caller holds mMutex.
binary RtcpReceivingSession::makeReport(int64_t nowUs) {
    uint32_t extendedMax = mCycles + mMaxSequence;
    uint32_t expected = extendedMax - mBaseSequence + 1;
    uint32_t expectedInterval = expected - mExpectedPrior;
    uint32_t receivedInterval = mReceived - mReceivedPrior;
    mExpectedPrior = expected;
    mReceivedPrior = mReceived;
    int64_t lostInterval = static_cast<int64_t>(expectedInterval) - receivedInterval;

    impl::RtcpReportBlock block;
    block.ssrc = mRemoteSsrc;
    // Losses in this interval as a fraction of 256: 100 expected and 75 received give 25 * 256 /
    // 100 = 64. Duplicates can make the loss negative, which reports 0; a total loss would be 256
    // and is capped to fit the byte.
    block.fractionLost =
        expectedInterval == 0 || lostInterval <= 0
            ? 0
            : static_cast<uint8_t>(std::min<int64_t>((lostInterval << 8) / expectedInterval, 255));
    block.packetsLost = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(expected) - mReceived, -0x800000, 0x7FFFFF));
    block.highestSequence = extendedMax;
    block.jitter = mJitter16 >> 4;
    if (mLastSrArrivalUs != 0) {
        block.lastSr = mLastSr;
        // The delay is in units of 1/65536 second, so half a second becomes 32768.
        block.delaySinceLastSr = static_cast<uint32_t>((nowUs - mLastSrArrivalUs) * 65536 / 1000000);
    }
    impl::RtcpReceiverReport report{mLocalSsrc, {block}};
    binary compound;
    impl::appendReceiverReport(compound, report);
    impl::appendSdesCname(compound, mLocalSsrc, mCname);
    return compound;
}

void RtcpReceivingSession::incoming(message_vector& messages, const message_callback& send) {
    message_ptr report;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        int64_t nowUs = mClock().monotonicUs;
        message_vector kept;
        for (message_ptr& message : messages) {
            if (impl::isRtcp(message->data(), message->size())) {
                impl::RtcpCompound rtcp;
                impl::parseRtcp(message->data(), message->size(), rtcp);
                for (const impl::RtcpSenderReport& sr : rtcp.senderReports) {
                    if (!mReceiving || sr.ssrc != mRemoteSsrc) continue;
                    // The middle 32 bits of the NTP time: the low half of the seconds and the high
                    // half of the fraction, as lastSr expects.
                    mLastSr = static_cast<uint32_t>(sr.ntpTime >> 16);
                    mLastSrArrivalUs = nowUs;
                }
                continue;
            }
            impl::RtpHeader header;
            if (impl::parseRtpHeader(message->data(), message->size(), header)) {
                if (!mReceiving || header.ssrc != mRemoteSsrc) {
                    startStream(header.ssrc, header.sequence);
                    // The old stream's sender report must not be echoed for the new SSRC; 0 leaves
                    // both report fields at zero.
                    mLastSrArrivalUs = 0;
                    mLastReportUs = nowUs;
                }
                countPacket(header.sequence, header.timestamp, nowUs);
            }
            kept.push_back(std::move(message));
        }
        messages.swap(kept);
        if (mReceiving && nowUs - mLastReportUs >= kReportIntervalUs) {
            report = make_message(makeReport(nowUs), Message::Control);
            mLastReportUs = nowUs;
        }
    }
    if (report) send(report);
}

bool RtcpReceivingSession::requestKeyframe(const message_callback& send) {
    binary pli;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Before the first packet the announced SSRC lets a key frame be requested already.
        uint32_t media = mReceiving ? mRemoteSsrc : mAnnouncedSsrc;
        if (media == 0) return false;
        impl::appendPli(pli, mLocalSsrc, media);
    }
    send(make_message(std::move(pli), Message::Control));
    return true;
}

}  // namespace rtc
