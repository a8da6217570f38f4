/*
 * Turns packets that arrive late, out of order or with gaps into one mix. push files each packet
 * in its speaker's map under a 64-bit number that does not wrap; mix lets each speaker decode
 * until n samples are ready and sums them. A speaker starts once depth_ packets are stored, then
 * nextSeq_ steps through the numbers and a missing one is recovered, concealed or skipped. Running
 * dry stops the speaker, and a packet soon afterwards deepens its buffer. SpeakerMix's mutex
 * covers all of this state.
 */
#include "media/voice/jitter.h"

#include <algorithm>

#include "media/voice/dsp.h"

namespace voice {

namespace {
// A jump beyond this many numbers either way restarts the stream.
constexpr std::uint32_t kMaxSeqJump = 1000;
// Stored packets beyond depth + 11 trim the buffer to depth + 2.
constexpr int kOverflowOverDepth = 11;
constexpr int kTrimOverDepth = 2;
constexpr int kSkipGap = 9;
constexpr int kMaxMisses = 2;
constexpr std::int64_t kQuickReturnMs = 400;
constexpr int kDepthStep = 2;
constexpr int kFramesPerDepthDrop = 1500;
constexpr std::int64_t kSpeakerTimeoutMs = 4000;

// Milliseconds from `then` to `now`; negative when the clocks of two threads
// were read in the other order.
std::int64_t elapsed(std::uint64_t now, std::uint64_t then) {
    // With now 100 and then 105 the cast gives -5; left unsigned, it would be a huge age and time
    // the speaker out.
    return static_cast<std::int64_t>(now - then);
}
}  // namespace

// Widens a 16-bit number by its signed distance from the highest one: after 65535, a 2 is 3 ahead
// and becomes 65538.
std::int64_t Speaker::extend(std::uint16_t seq) {
    if (highestSeq_ < 0) return seq;
    const std::uint32_t d = static_cast<std::uint16_t>(seq - highestRaw_);
    // The offset lets one comparison test both directions: 5 back is 65531, which maps to 995 and
    // passes, while 5000 ahead maps to 6000 and restarts.
    if (((d + kMaxSeqJump) & 0xFFFF) > 2 * kMaxSeqJump) {
        packets_.clear();
        playing_ = false;
        pcm_.clear();
        nextSeq_ = -1;
        // Numbering goes on above the old stream, so push takes this packet as the newest.
        return highestSeq_ + 1;
    }
    return highestSeq_ + static_cast<std::int16_t>(d);
}

void Speaker::push(std::uint16_t seq, const std::uint8_t* data, std::size_t length, std::uint64_t nowMs) {
    lastPacketMs_ = nowMs;
    // A packet within 400 ms of an underrun suggests delay rather than a pause in speech, so the
    // depth grows, from 3 to 5, 7 and then 8. Clearing the mark lets each underrun count once.
    if (!playing_ && underrunMs_ != 0) {
        if (elapsed(nowMs, underrunMs_) < kQuickReturnMs && depth_ < kMaxDepth) {
            goodFrames_ = 0;
            depth_ = std::min(depth_ + kDepthStep, kMaxDepth);
        }
        underrunMs_ = 0;
    }
    const std::int64_t number = extend(seq);
    if (number > highestSeq_) {
        highestSeq_ = number;
        highestRaw_ = seq;
    }
    // Its turn has passed; before playing starts, an older packet can still take its place in the
    // map.
    if (playing_ && number < nextSeq_) return;
    packets_[number].assign(data, data + length);
    // Limits the delay after a burst: at depth 3 the 15th packet trims the buffer to the newest 5.
    // nextSeq_ moves along, or the dropped numbers would be treated as losses.
    if (static_cast<int>(packets_.size()) > depth_ + kOverflowOverDepth) {
        while (static_cast<int>(packets_.size()) > depth_ + kTrimOverDepth) packets_.erase(packets_.begin());
        nextSeq_ = packets_.begin()->first;
    }
}

void Speaker::advanceTo(std::int64_t next) {
    nextSeq_ = next;
    packets_.erase(packets_.begin(), packets_.lower_bound(next));
}

bool Speaker::decodeInto(const std::vector<std::uint8_t>* packet, int maxSamples, bool fec, int& counter) {
    std::int16_t out[kMaxDecodeSamples];
    const int made = packet ? decoder_.decode(packet->data(), packet->size(), out, maxSamples, fec)
                            : decoder_.decode(nullptr, 0, out, maxSamples, false);
    if (made <= 0) {
        ++counts_.failed;
        // The packet pointer may lead into packets_, and this call can erase its entry, so it must
        // not be used afterwards.
        advanceTo(nextSeq_ + 1);
        return false;
    }
    pcm_.insert(pcm_.end(), out, out + made);
    ++counter;
    return true;
}

void Speaker::decode(std::size_t n, std::uint64_t nowMs) {
    const int frame = static_cast<int>(kFrameSamples);
    while (pcm_.size() < n) {
        if (!playing_) {
            if (static_cast<int>(packets_.size()) < depth_) return;
            playing_ = true;
            nextSeq_ = packets_.begin()->first;
            missCount_ = 0;
        }
        const auto due = packets_.find(nextSeq_);
        if (due != packets_.end()) {
            // Moved out first because advanceTo erases the map entry.
            const std::vector<std::uint8_t> packet = std::move(due->second);
            advanceTo(nextSeq_ + 1);
            missCount_ = 0;
            // Good frames are counted only above the minimum depth; 1500 of them, 30 s at 20 ms
            // each, take one step off the delay.
            if (decodeInto(&packet, kMaxDecodeSamples, false, counts_.normal) && depth_ > kMinDepth &&
                ++goodFrames_ >= kFramesPerDepthDrop) {
                --depth_;
                goodFrames_ = 0;
            }
        } else if (!packets_.empty()) {
            // advanceTo keeps every buffered packet newer than nextSeq.
            const auto oldest = packets_.begin();
            // With 10 due and 13 the oldest, 10 and 11 are concealed and 12 is rebuilt from 13; if
            // the oldest were 19, playback would jump straight to it.
            const std::int64_t gap = oldest->first - nextSeq_;
            if (gap >= kSkipGap) {
                ++counts_.skipped;
                advanceTo(oldest->first);
            } else if (gap == 1) {
                // nextSeq_ now equals the oldest packet's number, so that packet stays stored: it
                // yields the lost frame here and its own frame on the next pass.
                advanceTo(nextSeq_ + 1);
                decodeInto(&oldest->second, frame, true, counts_.recovered);
            } else {
                advanceTo(nextSeq_ + 1);
                decodeInto(nullptr, frame, false, counts_.concealed);
            }
        } else {
            // Two concealed frames bridge an empty buffer; the third miss stops playback until
            // depth_ packets are stored again.
            if (++missCount_ > kMaxMisses) {
                playing_ = false;
                underrunMs_ = nowMs;
                return;
            }
            advanceTo(nextSeq_ + 1);
            decodeInto(nullptr, frame, false, counts_.concealed);
        }
    }
}

std::size_t Speaker::takeInto(std::int32_t* sum, std::size_t n) {
    const std::size_t count = std::min(n, pcm_.size());
    for (std::size_t i = 0; i < count; ++i) sum[i] += pcm_[i];
    pcm_.erase(pcm_.begin(), pcm_.begin() + count);
    return count;
}

void Speaker::silence() {
    packets_.clear();
    pcm_.clear();
    playing_ = false;
}

std::vector<std::int64_t> Speaker::buffered() const {
    std::vector<std::int64_t> numbers;
    for (const auto& entry : packets_) numbers.push_back(entry.first);
    return numbers;
}

void SpeakerMix::push(const std::string& key, std::uint16_t seq, const std::uint8_t* data, std::size_t length,
                      std::uint64_t nowMs) {
    if (length == 0 || length > kMaxPacketBytes) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<Speaker>& speaker = speakers_[key];
    if (!speaker) {
        speaker = std::make_unique<Speaker>();
        if (!speaker->open()) {
            // The lookup has already inserted a null entry, which mix would dereference if it
            // stayed.
            speakers_.erase(key);
            return;
        }
    }
    speaker->push(seq, data, length, nowMs);
}

void SpeakerMix::mix(std::int16_t* out, std::size_t n, std::uint64_t nowMs, bool muted, int volumePercent) {
    std::vector<std::int32_t> sum(n, 0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = speakers_.begin(); it != speakers_.end();) {
            Speaker& speaker = *it->second;
            if (elapsed(nowMs, speaker.lastPacketMs()) > kSpeakerTimeoutMs) {
                it = speakers_.erase(it);
                continue;
            }
            if (muted) {
                speaker.silence();
            } else {
                speaker.decode(n, nowMs);
                // A speaker with fewer than n samples leaves the rest of the sum untouched, which
                // amounts to silence.
                speaker.takeInto(sum.data(), n);
            }
            ++it;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t v = sum[i];
        // Scaling comes before clipping, so a sum of 40000 at 50 percent gives an undistorted
        // 20000.
        if (volumePercent != 100) v = v * volumePercent / 100;
        out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
    }
}

void SpeakerMix::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    speakers_.clear();
}

std::size_t SpeakerMix::speakerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return speakers_.size();
}

bool SpeakerMix::inspect(const std::string& key, const std::function<void(const Speaker&)>& look) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = speakers_.find(key);
    if (it == speakers_.end()) return false;
    // The mutex is held here and is not recursive, so the callback must not call back into this
    // SpeakerMix.
    look(*it->second);
    return true;
}

}  // namespace voice
