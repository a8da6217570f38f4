// The receive side of one viewed camera stream: RTP packets of the VP8
// payload format (RFC 7741) in arrival order, whole frames out in sending
// order, with the missing packets to ask for again (NACK) and the key-frame
// requests that a broken stream needs. It sends nothing itself: what it
// wants done comes back in an Output. Not thread-safe: the owner serialises
// every call. Times are the caller's monotonic milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace cam {

// One VP8 frame: its packets' payloads joined in order.
struct EncodedFrame {
    std::vector<std::uint8_t> data;
    bool keyFrame = false;
    std::uint32_t rtpTimestamp = 0;
};

// Reads the VP8 payload descriptor at the start of an RTP payload: its
// length, and whether the payload starts a frame (start bit, partition 0).
// False when the payload is shorter than 2 bytes or the descriptor leaves no
// byte after it.
bool parseVp8Descriptor(const std::uint8_t* payload, std::size_t length, std::size_t& descriptorLength,
                        bool& frameStart);

class Vp8Depacketizer {
public:
    // What one call wants done; the caller passes an empty one.
    struct Output {
        std::vector<EncodedFrame> frames;  // in assembly order
        std::vector<std::uint16_t> nacks;  // sequence numbers to request again
        bool keyFrameRequested = false;
        std::uint32_t ssrc = 0;  // the media SSRC for feedback
    };

    // Most packets held at once; one more makes the store skip ahead to the
    // next frame start, hole or no hole.
    static constexpr std::size_t kMaxStored = 600;

    // One received RTP packet. Packets that are not RTP, carry no payload or
    // no valid descriptor, come late or twice are dropped without a trace.
    void push(const std::uint8_t* data, std::size_t length, std::int64_t nowMs, Output& out);
    // The time-driven pass, every 100 ms or so: NACKs, giving up on a loss,
    // and the key-frame request repeated each second while one is awaited.
    void tick(std::int64_t nowMs, Output& out);
    // Forgets the stream's position (a new track); the SSRC and the time of
    // the last key-frame request stay.
    void reset();

    std::size_t storedPackets() const { return packets_.size(); }
    bool waitingForKeyFrame() const { return waitingForKeyFrame_; }

private:
    struct Packet {
        std::uint32_t rtpTimestamp = 0;
        bool marker = false;
        bool frameStart = false;
        bool keyFrame = false;
        std::vector<std::uint8_t> payload;
    };
    struct NackRecord {
        std::int64_t lastSentMs = 0;
        int count = 0;
    };

    void assembleFrames(std::int64_t nowMs, Output& out);
    void scanLosses(std::int64_t nowMs, Output& out);
    // Drops the store up to the next frame start after nextSeq (all of it
    // when there is none) and waits for a key frame.
    void skipAhead(std::int64_t nowMs, Output& out);
    // Raises a key-frame request unless one went out less than 700 ms ago.
    void requestKeyFrame(std::int64_t nowMs, Output& out);
    void waitForKeyFrame(std::int64_t nowMs, Output& out);

    std::map<std::int64_t, Packet> packets_;  // by unwrapped sequence number
    std::map<std::int64_t, NackRecord> nackRecords_;
    bool initialized_ = false;
    std::int64_t nextSeq_ = 0;
    std::int64_t highestSeq_ = 0;
    std::uint32_t ssrc_ = 0;
    bool waitingForKeyFrame_ = true;
    std::int64_t lossSinceMs_ = 0;
    std::int64_t lastKeyFrameRequestMs_ = 0;
};

}  // namespace cam
