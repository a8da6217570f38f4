/*
 * Makes the driver's synthetic sound and picture, and measures the Opus and VP8 payloads handed to
 * it. Each next() call draws one frame, encodes it at once and moves a running position on, so
 * successive packets form one continuous tone or motion. Video frames then go through fragment(),
 * which puts a short descriptor before each piece; startsVp8KeyFrame reads such descriptors,
 * longer forms included. A constructor that fails leaves its object usable: next() then returns an
 * empty binary, and the meter still counts packets but no loud ones.
 */
#include "tests/rtc/media_codec.h"

#include <opus.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <cmath>

namespace interop {
namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr size_t kMaxPiece = 1100;
// RMS of a frame above which it counts as sound (full scale is 32767).
constexpr double kLoudRms = 100.0;

}  // namespace

ToneEncoder::ToneEncoder() {
    int error = 0;
    encoder_ = opus_encoder_create(kRate, 1, OPUS_APPLICATION_AUDIO, &error);
}

ToneEncoder::~ToneEncoder() {
    if (encoder_) opus_encoder_destroy(encoder_);
}

rtc::binary ToneEncoder::next() {
    if (!encoder_) return {};
    opus_int16 pcm[kFrameSamples];
    // The position runs on across calls: 960 samples hold 8.8 periods of 440 Hz, so restarting at
    // zero would break the wave at every packet.
    for (int i = 0; i < kFrameSamples; ++i, ++sample_)
        pcm[i] = static_cast<opus_int16>(8000 * std::sin(2 * kPi * 440.0 * double(sample_) / kRate));
    unsigned char out[1500];
    int n = opus_encode(encoder_, pcm, kFrameSamples, out, sizeof out);
    if (n <= 0) return {};
    auto* b = reinterpret_cast<const std::byte*>(out);
    return rtc::binary(b, b + n);
}

OpusMeter::OpusMeter() {
    int error = 0;
    decoder_ = opus_decoder_create(kRate, 1, &error);
}

OpusMeter::~OpusMeter() {
    if (decoder_) opus_decoder_destroy(decoder_);
}

void OpusMeter::add(const std::byte* payload, size_t size) {
    ++packets_;
    if (!decoder_) return;
    // Room for 120 ms at 48 kHz, the longest an Opus packet can last.
    opus_int16 pcm[5760];
    int n = opus_decode(decoder_, reinterpret_cast<const unsigned char*>(payload),
                        static_cast<opus_int32>(size), pcm, 5760, 0);
    if (n <= 0) return;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += double(pcm[i]) * pcm[i];
    if (std::sqrt(sum / n) > kLoudRms) ++loud_;
}

struct Vp8Encoder::State {
    vpx_codec_ctx_t codec{};
    vpx_image_t image{};
    int64_t pts = 0;
};

Vp8Encoder::Vp8Encoder() : state_(std::make_unique<State>()) {
    vpx_codec_enc_cfg_t cfg;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) return;
    cfg.g_w = kWidth;
    cfg.g_h = kHeight;
    cfg.g_timebase.num = 1;
    cfg.g_timebase.den = 20;
    cfg.rc_target_bitrate = 300;
    cfg.g_error_resilient = 1;
    // Without lag the encoder returns a frame's data in the call that passed the frame in, which
    // next() relies on.
    cfg.g_lag_in_frames = 0;
    cfg.kf_max_dist = 100000;
    if (vpx_codec_enc_init(&state_->codec, vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) return;
    if (!vpx_img_alloc(&state_->image, VPX_IMG_FMT_I420, kWidth, kHeight, 1)) {
        // The codec is released here because ok_ stays false, and the destructor then frees
        // nothing.
        vpx_codec_destroy(&state_->codec);
        return;
    }
    ok_ = true;
}

Vp8Encoder::~Vp8Encoder() {
    if (!ok_) return;
    vpx_img_free(&state_->image);
    vpx_codec_destroy(&state_->codec);
}

rtc::binary Vp8Encoder::next(bool keyFrame) {
    if (!ok_) return {};
    vpx_image_t& img = state_->image;
    // The squares are 16 pixels wide and move 4 per frame: the top left pixel is 30 at pts 0 and
    // 220 at pts 4, where shift is 16.
    int shift = static_cast<int>(state_->pts * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            img.planes[0][y * img.stride[0] + x] =
                static_cast<unsigned char>(((x + shift) / 16 + y / 16) % 2 ? 220 : 30);
    }
    for (int p = 1; p < 3; ++p) {
        for (int y = 0; y < kHeight / 2; ++y) {
            for (int x = 0; x < kWidth / 2; ++x) img.planes[p][y * img.stride[p] + x] = 128;
        }
    }
    vpx_enc_frame_flags_t flags = keyFrame || state_->pts == 0 ? VPX_EFLAG_FORCE_KF : 0;
    if (vpx_codec_encode(&state_->codec, &img, state_->pts++, 1, flags, VPX_DL_REALTIME) != VPX_CODEC_OK)
        return {};
    rtc::binary frame;
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&state_->codec, &iter)) {
        if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
        auto* b = static_cast<const std::byte*>(pkt->data.frame.buf);
        frame.insert(frame.end(), b, b + pkt->data.frame.sz);
    }
    return frame;
}

// Walks the variable-length descriptor to the first byte of VP8 data. For 90 80 81 23 00 the
// extension byte announces a picture ID, whose high bit makes it two bytes long, so i ends at 4;
// that byte's low bit is clear and the answer is true.
bool startsVp8KeyFrame(const std::byte* payload, size_t size) {
    auto at = [&](size_t i) { return std::to_integer<unsigned>(payload[i]); };
    size_t i = 0;
    if (size < 1) return false;
    unsigned first = at(i++);
    bool start = first & 0x10;
    unsigned partition = first & 0x07;
    if (first & 0x80) {
        if (i >= size) return false;
        unsigned ext = at(i++);
        if (ext & 0x80) {
            if (i >= size) return false;
            i += at(i) & 0x80 ? 2 : 1;
        }
        if (ext & 0x40) ++i;
        if (ext & 0x30) ++i;
    }
    // The bound on i also covers the optional bytes skipped above without a check of their own.
    return start && partition == 0 && i < size && (at(i) & 0x01) == 0;
}

std::vector<rtc::binary> Vp8Packetizer::fragment(rtc::binary frame) {
    std::vector<rtc::binary> out;
    size_t offset = 0;
    // The body runs at least once, so an empty frame gives one payload holding just the
    // descriptor. A frame of 2500 bytes gives pieces of 1100, 1100 and 300.
    do {
        size_t piece = std::min(kMaxPiece, frame.size() - offset);
        rtc::binary payload;
        payload.reserve(piece + 1);
        payload.push_back(std::byte{static_cast<unsigned char>(offset == 0 ? 0x10 : 0x00)});
        payload.insert(payload.end(), frame.begin() + offset, frame.begin() + offset + piece);
        out.push_back(std::move(payload));
        offset += piece;
    } while (offset < frame.size());
    return out;
}

}  // namespace interop
