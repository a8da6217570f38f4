/*
 * Rebuilds VP8 frames from RTP packets that may come late, twice or not at all. An accepted packet
 * is stored under a 64-bit sequence number that does not wrap; frames are then cut from the front
 * of the store, and what remains is searched for holes. A hole leads first to repeat requests and
 * in the end to a jump to a later frame start. Nothing below nextSeq_ stays stored, so the
 * position and the store must move together. After a break, complete delta frames are discarded
 * until a key frame arrives.
 */
#include "media/video/depacketizer.h"

#include <iterator>

#include "media/rtc/rtp/rtp.h"

namespace cam {

namespace {

// A sequence number further than this from the highest one seen starts a new stream.
constexpr std::int64_t kMaxSequenceJump = 3000;
// Missing numbers one loss scan looks at.
constexpr std::size_t kMaxScanned = 64;
// A hole is asked for once it is this old, again after the repeat interval,
// and at most this often; it is given up after kGiveUpMs.
constexpr std::int64_t kNackDelayMs = 8;
constexpr std::int64_t kNackRepeatMs = 45;
constexpr int kMaxNacks = 6;
// Six requests take at least 8 + 5 * 45 = 233 ms, which leaves the last one some 200 ms to be
// answered before the hole is given up.
constexpr std::int64_t kGiveUpMs = 450;
// Key-frame requests: never closer together than the first, repeated after
// the second while a key frame is awaited.
constexpr std::int64_t kKeyFrameThrottleMs = 700;
constexpr std::int64_t kKeyFrameRepeatMs = 1000;

// Payload types 72..76 are RTCP packet types 200..204 seen through the marker bit.
bool looksLikeRtcp(std::uint8_t second) {
    const unsigned type = second & 0x7F;
    return type >= 72 && type <= 76;
}

// The time as a non-zero mark (0 means "never").
std::int64_t mark(std::int64_t nowMs) {
    return nowMs == 0 ? 1 : nowMs;
}

}  // namespace

bool parseVp8Descriptor(const std::uint8_t* payload, std::size_t length, std::size_t& descriptorLength,
                        bool& frameStart) {
    if (!payload || length < 2) return false;
    std::size_t n = 1;
    if (payload[0] & 0x80) {
        n = 2;
        const std::uint8_t flags = payload[1];
        // A picture ID takes one byte, or two when its top bit is set. With both optional bytes
        // below, the longest descriptor is 4 + 1 + 1 = 6 bytes.
        if (flags & 0x80) {
            if (length < 3) return false;
            n = (payload[2] & 0x80) ? 4 : 3;
        }
        if (flags & 0x40) ++n;
        if (flags & 0x30) ++n;
        // Leaves at least one byte of data, which push() relies on when it reads p.payload[0].
        if (n >= length) return false;
    }
    descriptorLength = n;
    frameStart = (payload[0] & 0x17) == 0x10;
    return true;
}

void Vp8Depacketizer::push(const std::uint8_t* data, std::size_t length, std::int64_t nowMs, Output& out) {
    rtc::impl::RtpHeader header;
    if (!data || !rtc::impl::parseRtpHeader(reinterpret_cast<const std::byte*>(data), length, header) ||
        looksLikeRtcp(data[1]) || header.payloadSize == 0)
        return;
    const std::uint8_t* payload = data + header.payloadOffset;
    std::size_t descriptor = 0;
    bool frameStart = false;
    if (!parseVp8Descriptor(payload, header.payloadSize, descriptor, frameStart)) return;

    // Has to come before the sequence arithmetic, as the numbers of another SSRC bear no relation
    // to highestSeq_.
    if (header.ssrc != ssrc_) {
        reset();
        ssrc_ = header.ssrc;
    }
    out.ssrc = ssrc_;
    std::int64_t seq = header.sequence;
    if (initialized_) {
        // The signed 16-bit difference unwraps the number: after 65535 a packet 0 gives +1 and is
        // stored as 65536, while a late 65534 gives -1.
        const auto delta =
            static_cast<std::int16_t>(header.sequence - static_cast<std::uint16_t>(highestSeq_));
        if (delta < -kMaxSequenceJump || delta > kMaxSequenceJump)
            reset();
        else
            seq = highestSeq_ + delta;
    }
    if (!initialized_) {
        initialized_ = true;
        nextSeq_ = highestSeq_ = seq;
    }
    if (seq > highestSeq_) highestSeq_ = seq;
    if (seq < nextSeq_ || packets_.count(seq)) return;

    Packet& p = packets_[seq];
    p.rtpTimestamp = header.timestamp;
    p.marker = header.marker;
    p.frameStart = frameStart;
    p.payload.assign(payload + descriptor, payload + header.payloadSize);
    // In VP8 a zero lowest bit in a frame's first byte marks a key frame; packets further into the
    // frame do not carry that byte.
    p.keyFrame = frameStart && (p.payload[0] & 0x01) == 0;
    assembleFrames(nowMs, out);
    scanLosses(nowMs, out);
}

void Vp8Depacketizer::tick(std::int64_t nowMs, Output& out) {
    scanLosses(nowMs, out);
    // A zero time means that no request was made yet: this pass only repeats one.
    if (waitingForKeyFrame_ && lastKeyFrameRequestMs_ != 0) {
        const std::int64_t since = nowMs - lastKeyFrameRequestMs_;
        if (since < 0 || since >= kKeyFrameRepeatMs) requestKeyFrame(nowMs, out);
    }
    out.ssrc = ssrc_;
}

void Vp8Depacketizer::reset() {
    packets_.clear();
    nackRecords_.clear();
    initialized_ = false;
    nextSeq_ = highestSeq_ = 0;
    lossSinceMs_ = 0;
    waitingForKeyFrame_ = true;
}

// Works from nextSeq_ until a packet is missing or the frame is unfinished. A pass that continues
// has moved nextSeq_ forward, so the loop ends.
void Vp8Depacketizer::assembleFrames(std::int64_t nowMs, Output& out) {
    for (;;) {
        auto first = packets_.find(nextSeq_);
        if (first == packets_.end()) break;
        if (!first->second.frameStart) {
            // With its start gone, the rest of a frame is useless and is dropped packet by packet.
            packets_.erase(first);
            ++nextSeq_;
            waitForKeyFrame(nowMs, out);
            continue;
        }
        // Walks the frame: a gap means it is not complete yet; another
        // timestamp means the frame lost its marker packet.
        const std::uint32_t timestamp = first->second.rtpTimestamp;
        std::size_t total = 0;
        auto it = first;
        bool complete = false, broken = false;
        for (std::int64_t seq = nextSeq_; it != packets_.end() && it->first == seq; ++it, ++seq) {
            if (it->second.rtpTimestamp != timestamp) {
                broken = true;
                break;
            }
            total += it->second.payload.size();
            if (it->second.marker) {
                complete = true;
                break;
            }
        }
        if (broken) {
            // If 10 and 11 have no marker and 12 has another timestamp, 10 and 11 are dropped and
            // 12 is tried as the next start.
            nextSeq_ = it->first;
            packets_.erase(packets_.begin(), it);
            waitForKeyFrame(nowMs, out);
            continue;
        }
        if (!complete) break;
        EncodedFrame frame;
        frame.keyFrame = first->second.keyFrame;
        frame.rtpTimestamp = timestamp;
        frame.data.reserve(total);
        const auto end = std::next(it);
        for (auto p = first; p != end; ++p)
            frame.data.insert(frame.data.end(), p->second.payload.begin(), p->second.payload.end());
        // Taken from the iterator before the erase below invalidates it.
        nextSeq_ = it->first + 1;
        packets_.erase(packets_.begin(), end);
        lossSinceMs_ = 0;
        // A delta frame builds on earlier pictures that are not available, so it is used up but
        // not delivered.
        if (waitingForKeyFrame_ && !frame.keyFrame) {
            requestKeyFrame(nowMs, out);
            continue;
        }
        waitingForKeyFrame_ = false;
        out.frames.push_back(std::move(frame));
    }
    nackRecords_.erase(nackRecords_.begin(), nackRecords_.lower_bound(nextSeq_));
}

void Vp8Depacketizer::scanLosses(std::int64_t nowMs, Output& out) {
    if (packets_.empty() || !initialized_) {
        lossSinceMs_ = 0;
        return;
    }
    std::vector<std::int64_t> missing;
    const std::int64_t highestStored = packets_.rbegin()->first;
    auto stored = packets_.lower_bound(nextSeq_);
    for (std::int64_t seq = nextSeq_; seq < highestStored && missing.size() < kMaxScanned; ++seq) {
        if (stored != packets_.end() && stored->first == seq)
            ++stored;
        else
            missing.push_back(seq);
    }
    if (missing.empty()) {
        lossSinceMs_ = 0;
    } else {
        // One clock serves all open holes. The scan that finds the first hole just starts it, so
        // the request needs a later call at least 8 ms on; a hole that opens while the clock runs
        // may be asked for at once.
        if (lossSinceMs_ == 0) lossSinceMs_ = mark(nowMs);
        if (nowMs - lossSinceMs_ >= kNackDelayMs) {
            for (std::int64_t seq : missing) {
                NackRecord& r = nackRecords_[seq];
                if (r.count >= kMaxNacks) continue;
                if (r.count > 0 && nowMs - r.lastSentMs < kNackRepeatMs) continue;
                out.nacks.push_back(static_cast<std::uint16_t>(seq));
                ++r.count;
                r.lastSentMs = nowMs;
            }
        }
    }
    // The cap holds with or without a hole: a sender that never ends its
    // frame must not grow the store without end.
    if (packets_.size() > kMaxStored || (lossSinceMs_ != 0 && nowMs - lossSinceMs_ > kGiveUpMs))
        skipAhead(nowMs, out);
}

void Vp8Depacketizer::skipAhead(std::int64_t nowMs, Output& out) {
    // Strictly after nextSeq_, since that packet may itself start the frame that cannot be
    // finished. The store is not empty here, because scanLosses() returns early on an empty one.
    auto start = packets_.upper_bound(nextSeq_);
    while (start != packets_.end() && !start->second.frameStart) ++start;
    if (start != packets_.end()) {
        nextSeq_ = start->first;
        packets_.erase(packets_.begin(), start);
    } else {
        nextSeq_ = packets_.rbegin()->first + 1;
        packets_.clear();
    }
    lossSinceMs_ = 0;
    nackRecords_.clear();
    waitForKeyFrame(nowMs, out);
    // Packets from the new start on may already form whole frames; with the wait set, the first
    // one delivered is a key frame.
    assembleFrames(nowMs, out);
}

void Vp8Depacketizer::requestKeyFrame(std::int64_t nowMs, Output& out) {
    const std::int64_t since = nowMs - lastKeyFrameRequestMs_;
    // A negative difference, from a clock that went back, lets the request through instead of
    // blocking it.
    if (lastKeyFrameRequestMs_ != 0 && since >= 0 && since < kKeyFrameThrottleMs) return;
    lastKeyFrameRequestMs_ = mark(nowMs);
    out.keyFrameRequested = true;
}

void Vp8Depacketizer::waitForKeyFrame(std::int64_t nowMs, Output& out) {
    waitingForKeyFrame_ = true;
    requestKeyFrame(nowMs, out);
}

}  // namespace cam
