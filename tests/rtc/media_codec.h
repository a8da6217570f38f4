#pragma once
// Real media for the browser calls of the interop driver: an Opus tone and
// a moving VP8 picture to send, and what the driver checks in the browser's
// packets (the loudness of its Opus, its VP8 key frames).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/rtc/rtp_packetizer.h"

struct OpusEncoder;
struct OpusDecoder;

namespace interop {

// 20 ms Opus packets of a 440 Hz tone, 48 kHz mono.
class ToneEncoder {
public:
    static constexpr int kFrameSamples = 960;
    ToneEncoder();
    ~ToneEncoder();
    ToneEncoder(const ToneEncoder&) = delete;
    ToneEncoder& operator=(const ToneEncoder&) = delete;
    // The next packet; empty when the encoder failed.
    rtc::binary next();

private:
    OpusEncoder* encoder_ = nullptr;
    uint64_t sample_ = 0;
};

// Decodes Opus payloads and counts the 20 ms frames above silence.
class OpusMeter {
public:
    OpusMeter();
    ~OpusMeter();
    OpusMeter(const OpusMeter&) = delete;
    OpusMeter& operator=(const OpusMeter&) = delete;
    void add(const std::byte* payload, size_t size);
    int packets() const { return packets_; }
    int loudFrames() const { return loud_; }

private:
    OpusDecoder* decoder_ = nullptr;
    int packets_ = 0;
    int loud_ = 0;
};

// VP8 frames of a moving 320x240 picture.
class Vp8Encoder {
public:
    Vp8Encoder();
    ~Vp8Encoder();
    Vp8Encoder(const Vp8Encoder&) = delete;
    Vp8Encoder& operator=(const Vp8Encoder&) = delete;
    bool ok() const { return ok_; }
    // The next frame (a key frame when asked or first); empty on failure.
    rtc::binary next(bool keyFrame);

private:
    struct State;
    std::unique_ptr<State> state_;
    bool ok_ = false;
};

// True when the RTP payload starts a VP8 key frame (RFC 7741: the start of
// partition 0 of a frame whose inverse key frame flag is clear).
bool startsVp8KeyFrame(const std::byte* payload, size_t size);

// Cuts VP8 frames into payloads of at most 1100 bytes behind a one-byte
// descriptor (S set on the first).
class Vp8Packetizer final : public rtc::RtpPacketizer {
public:
    using rtc::RtpPacketizer::RtpPacketizer;
    std::vector<rtc::binary> fragment(rtc::binary frame) override;
};

}  // namespace interop
