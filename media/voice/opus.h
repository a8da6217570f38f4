// The Opus encoder and decoder of the voice path: 48 kHz mono, the encoder
// with the fixed settings of a push-to-talk voice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct OpusEncoder;
struct OpusDecoder;

namespace voice {

// Largest encoded packet the voice path makes or accepts.
constexpr std::size_t kMaxPacketBytes = 1500;
// Largest frame one decode may produce (120 ms).
constexpr int kMaxDecodeSamples = 5760;

// One opus_encoder_ctl setting: the request and its value.
struct OpusSetting {
    int request;
    int value;
};

// The encoder's settings in the order they are applied after creation:
// bitrate, VBR, complexity, signal, in-band FEC, expected loss, DTX.
extern const std::array<OpusSetting, 7> kEncoderSettings;

class Encoder {
public:
    Encoder() = default;
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Creates the encoder (48000 Hz, mono, VoIP) with kEncoderSettings; false
    // when creation or a setting fails (no encoder is then kept).
    bool open();
    bool isOpen() const { return encoder_ != nullptr; }
    void close();
    // Encodes one frame of `samples` samples into `out`; the packet's length,
    // or a negative Opus error (also when the encoder is not open).
    int encode(const std::int16_t* pcm, int samples, std::uint8_t* out, int capacity);
    // The raw handle, for reading settings back; null while closed.
    OpusEncoder* handle() const { return encoder_; }

private:
    OpusEncoder* encoder_ = nullptr;
};

class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Creates the decoder (48000 Hz, mono); false when that fails.
    bool open();
    // Decodes a packet (`data` null: conceals one lost frame) into at most
    // `maxSamples` samples; with `fec`, the frame before the packet from its
    // error-correction data. Returns the samples made or a negative Opus error.
    int decode(const std::uint8_t* data, std::size_t length, std::int16_t* out, int maxSamples, bool fec);

private:
    OpusDecoder* decoder_ = nullptr;
};

}  // namespace voice
