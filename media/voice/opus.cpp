/*
 * Wraps libopus for the voice path: open leaves an encoder with its whole table of settings
 * applied or none at all, while a decoder, once created, is kept until destruction. A call without
 * a handle returns OPUS_INVALID_STATE, which is negative like libopus's own errors, so one sign
 * check covers both.
 */
#include "media/voice/opus.h"

#include <opus.h>

#include "media/voice/dsp.h"

namespace voice {

const std::array<OpusSetting, 7> kEncoderSettings = {{
    {OPUS_SET_BITRATE_REQUEST, 40000},
    {OPUS_SET_VBR_REQUEST, 1},
    {OPUS_SET_COMPLEXITY_REQUEST, 9},
    {OPUS_SET_SIGNAL_REQUEST, OPUS_SIGNAL_VOICE},
    {OPUS_SET_INBAND_FEC_REQUEST, 1},
    {OPUS_SET_PACKET_LOSS_PERC_REQUEST, 8},
    {OPUS_SET_DTX_REQUEST, 0},
}};

Encoder::~Encoder() {
    close();
}

bool Encoder::open() {
    // A second open replaces the encoder, so the old handle must be destroyed before encoder_ is
    // overwritten.
    close();
    int error = OPUS_OK;
    encoder_ = opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (!encoder_ || error != OPUS_OK) {
        close();
        return false;
    }
    for (const OpusSetting& s : kEncoderSettings) {
        if (opus_encoder_ctl(encoder_, s.request, static_cast<opus_int32>(s.value)) != OPUS_OK) {
            close();
            return false;
        }
    }
    return true;
}

void Encoder::close() {
    if (encoder_) opus_encoder_destroy(encoder_);
    encoder_ = nullptr;
}

int Encoder::encode(const std::int16_t* pcm, int samples, std::uint8_t* out, int capacity) {
    if (!encoder_) return OPUS_INVALID_STATE;
    return opus_encode(encoder_, pcm, samples, out, capacity);
}

Decoder::~Decoder() {
    if (decoder_) opus_decoder_destroy(decoder_);
}

bool Decoder::open() {
    // The decoder carries prediction state between packets, so opening again must not replace it.
    if (decoder_) return true;
    int error = OPUS_OK;
    decoder_ = opus_decoder_create(kSampleRate, 1, &error);
    if (decoder_ && error != OPUS_OK) {
        opus_decoder_destroy(decoder_);
        decoder_ = nullptr;
    }
    return decoder_ != nullptr;
}

int Decoder::decode(const std::uint8_t* data, std::size_t length, std::int16_t* out, int maxSamples,
                    bool fec) {
    if (!decoder_) return OPUS_INVALID_STATE;
    // A null packet tells libopus that a frame was lost; the length is then passed as 0 whatever
    // the caller gave.
    return opus_decode(decoder_, data, data ? static_cast<opus_int32>(length) : 0, out, maxSamples,
                       fec ? 1 : 0);
}

}  // namespace voice
