// The receive side of voice playback, free of any device: one reorder buffer
// and Opus decoder per speaker with a depth that adapts to underruns, loss
// concealment, and the mix of all speakers with the user's volume and mute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/voice/opus.h"

namespace voice {

// How a speaker's frames were made since it was created.
struct DecodeCounts {
    int normal = 0;
    // Rebuilt from the next packet's error-correction data.
    int recovered = 0;
    // Made up by the decoder's loss concealment.
    int concealed = 0;
    // Gaps of 9 or more numbers passed over at once.
    int skipped = 0;
    // Packets the decoder rejected.
    int failed = 0;
};

// One remote voice. Not thread-safe: SpeakerMix holds it under its mutex.
// Times are a monotonic millisecond clock.
class Speaker {
public:
    static constexpr int kMinDepth = 3;
    static constexpr int kMaxDepth = 8;

    // Creates the decoder; false when that fails.
    bool open() { return decoder_.open(); }
    // Stores one packet under its extended sequence number (a jump of more
    // than 1000 either way starts the stream afresh); late packets are dropped.
    void push(std::uint16_t seq, const std::uint8_t* data, std::size_t length, std::uint64_t nowMs);
    // Decodes until `n` samples are ready, or until the speaker waits for its
    // buffer to fill or stops on its third miss in a row.
    void decode(std::size_t n, std::uint64_t nowMs);
    // Adds up to `n` ready samples into `sum` and removes them; returns how many.
    std::size_t takeInto(std::int32_t* sum, std::size_t n);
    // Drops buffered packets and ready samples; playing starts again only
    // once the buffer has filled anew.
    void silence();

    bool playing() const { return playing_; }
    int depth() const { return depth_; }
    std::int64_t nextSeq() const { return nextSeq_; }
    std::int64_t highestSeq() const { return highestSeq_; }
    std::uint64_t lastPacketMs() const { return lastPacketMs_; }
    std::size_t readySamples() const { return pcm_.size(); }
    // The extended numbers of the buffered packets, oldest first.
    std::vector<std::int64_t> buffered() const;
    const DecodeCounts& counts() const { return counts_; }

private:
    std::int64_t extend(std::uint16_t seq);
    // Moves nextSeq on and drops every packet it has passed.
    void advanceTo(std::int64_t next);
    // Decodes into the ready samples and counts the frame in `counter`; a
    // failure skips one more number and returns false.
    bool decodeInto(const std::vector<std::uint8_t>* packet, int maxSamples, bool fec, int& counter);

    Decoder decoder_;
    std::map<std::int64_t, std::vector<std::uint8_t>> packets_;
    std::int64_t highestSeq_ = -1;
    std::uint16_t highestRaw_ = 0;
    std::int64_t nextSeq_ = -1;
    bool playing_ = false;
    int missCount_ = 0;
    std::vector<std::int16_t> pcm_;
    std::uint64_t lastPacketMs_ = 0;
    int depth_ = kMinDepth;
    std::uint64_t underrunMs_ = 0;
    int goodFrames_ = 0;
    DecodeCounts counts_;
};

// The speakers of one room: the receive path pushes packets, the playback
// thread mixes; both may call at once.
class SpeakerMix {
public:
    // One received Opus payload of the speaker `key`; empty payloads and
    // payloads over kMaxPacketBytes are ignored, and so is the packet when a
    // new speaker's decoder cannot be made.
    void push(const std::string& key, std::uint16_t seq, const std::uint8_t* data, std::size_t length,
              std::uint64_t nowMs);
    // Fills `out` with `n` samples: every speaker's next samples summed, scaled
    // by `volumePercent` and clipped. Speakers silent for over 4000 ms are
    // removed; while `muted` every speaker's buffer is dropped.
    void mix(std::int16_t* out, std::size_t n, std::uint64_t nowMs, bool muted, int volumePercent);
    // Removes every speaker.
    void clear();

    std::size_t speakerCount() const;
    // Runs `look` on the speaker under the lock; false when there is none.
    bool inspect(const std::string& key, const std::function<void(const Speaker&)>& look) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Speaker>> speakers_;
};

}  // namespace voice
