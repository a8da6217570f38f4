/*
 * Wraps libvpx for live VP8, one frame in and one result out per call. Each class keeps a codec
 * context and an open flag: open() closes whatever was running before it sets up anew, and encode
 * or decode refuses to work until it has succeeded. The encoder copies its packets out for the
 * caller; the decoder checks sizes both before and after decoding, then converts the frame to
 * BGRA.
 */
#include "media/video/vp8.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

#include "media/video/convert.h"

namespace cam {

namespace {

constexpr std::size_t kKeyFrameHeaderBytes = 10;
constexpr std::uint8_t kKeyFrameStartCode[] = {0x9D, 0x01, 0x2A};
// The size fields hold 14 bits; the two above them are a scaling hint and must not leak into the
// size.
constexpr unsigned kSideMask = 0x3FFF;

bool withinBound(int side) {
    return side >= 1 && side <= kMaxDecodedSide;
}

// Destroys an open encoder or decoder context and marks it closed.
void destroy(vpx_codec_ctx_t& codec, bool& open) {
    // The flag makes repeated closing harmless, and libvpx never gets a context that was not
    // initialised.
    if (!open) return;
    vpx_codec_destroy(&codec);
    codec = vpx_codec_ctx_t{};
    open = false;
}

}  // namespace

// Reads the uncompressed start of a VP8 frame: a clear lowest bit marks a key frame, the start
// code follows the 3-byte tag, then come two little-endian sizes. Bytes 80 42 read as 0x4280,
// masked to 0x0280, which is 640. A size of 0 passes here, so callers must check the range.
bool readKeyFrameSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    if (!data || size < kKeyFrameHeaderBytes || (data[0] & 1) != 0) return false;
    if (!std::equal(std::begin(kKeyFrameStartCode), std::end(kKeyFrameStartCode), data + 3)) return false;
    width = static_cast<int>((data[6] | data[7] << 8) & kSideMask);
    height = static_cast<int>((data[8] | data[9] << 8) & kSideMask);
    return true;
}

// The context exists from construction on, because close() dereferences it even when nothing was
// opened.
Vp8Encoder::Vp8Encoder()
    : codec_(std::make_unique<vpx_codec_ctx_t>()), config_(std::make_unique<vpx_codec_enc_cfg_t>()) {}

Vp8Encoder::~Vp8Encoder() {
    close();
}

bool Vp8Encoder::open(int width, int height, int fps, int kbps) {
    close();
    // Odd sizes are refused because the chroma planes are exactly half the width and height.
    if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0 || fps < 1 || kbps < 1) return false;
    vpx_codec_enc_cfg_t& cfg = *config_;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) return false;
    cfg.g_threads = 1;
    cfg.g_w = static_cast<unsigned>(width);
    cfg.g_h = static_cast<unsigned>(height);
    // Timestamps and durations count in milliseconds.
    cfg.g_timebase = {1, 1000};
    cfg.g_error_resilient = 0;
    cfg.g_pass = VPX_RC_ONE_PASS;
    // Without lookahead a frame's packet is ready right after its own encode call, which encode()
    // relies on.
    cfg.g_lag_in_frames = 0;
    // No frame is dropped to hold the bitrate; a dropped one would leave encode() with no bytes
    // and look like a failure.
    cfg.rc_dropframe_thresh = 0;
    cfg.rc_end_usage = VPX_CBR;
    cfg.rc_target_bitrate = static_cast<unsigned>(kbps);
    cfg.rc_min_quantizer = 3;
    cfg.rc_max_quantizer = 50;
    cfg.rc_undershoot_pct = 90;
    cfg.rc_overshoot_pct = 15;
    cfg.rc_buf_sz = 1000;
    cfg.rc_buf_initial_sz = 600;
    cfg.rc_buf_optimal_sz = 600;
    cfg.kf_mode = VPX_KF_AUTO;
    cfg.kf_min_dist = 0;
    // At 30 frames a second a key frame comes at least every 300 frames, or ten seconds.
    cfg.kf_max_dist = static_cast<unsigned>(fps * 10);
    if (vpx_codec_enc_init(codec_.get(), vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) return false;
    vpx_codec_control(codec_.get(), VP8E_SET_CPUUSED, -6);
    vpx_codec_control(codec_.get(), VP8E_SET_TOKEN_PARTITIONS, VP8_ONE_TOKENPARTITION);
    vpx_codec_control(codec_.get(), VP8E_SET_NOISE_SENSITIVITY, 0);
    vpx_codec_control(codec_.get(), VP8E_SET_STATIC_THRESHOLD, 0);
    // Set only after the codec is initialised, so a failed open leaves the encoder closed.
    open_ = true;
    fps_ = fps;
    width_ = width;
    height_ = height;
    return true;
}

void Vp8Encoder::close() {
    destroy(*codec_, open_);
}

// Encodes one packed I420 picture of the opened size. `ptsMs` must grow from call to call, as
// libvpx requires. On false, `out` is empty and `keyFrame` is false.
bool Vp8Encoder::encode(const std::uint8_t* i420, std::size_t length, bool forceKeyFrame, std::int64_t ptsMs,
                        std::vector<std::uint8_t>& out, bool& keyFrame) {
    out.clear();
    keyFrame = false;
    if (!open_ || !i420 || length < i420Bytes(width_, height_)) return false;
    vpx_image_t image;
    // The image only points at the caller's bytes; alignment 1 matches rows without gaps. The cast
    // is needed because the wrapper takes a mutable pointer, though the encoder only reads.
    if (!vpx_img_wrap(&image, VPX_IMG_FMT_I420, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                      1, const_cast<std::uint8_t*>(i420)))
        return false;
    const unsigned long duration = static_cast<unsigned long>(1000 / std::max(fps_, 1));
    if (vpx_codec_encode(codec_.get(), &image, ptsMs, duration, forceKeyFrame ? VPX_EFLAG_FORCE_KF : 0,
                         VPX_DL_REALTIME) != VPX_CODEC_OK)
        return false;
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(codec_.get(), &iter)) {
        if (packet->kind != VPX_CODEC_CX_FRAME_PKT) continue;
        const auto* bytes = static_cast<const std::uint8_t*>(packet->data.frame.buf);
        // The packet's memory belongs to the codec and lasts only until its next call, so it is
        // copied.
        out.insert(out.end(), bytes, bytes + packet->data.frame.sz);
        // This reports what the encoder chose, so a key frame it inserted by itself is flagged
        // too.
        if (packet->data.frame.flags & VPX_FRAME_IS_KEY) keyFrame = true;
    }
    return !out.empty();
}

Vp8Decoder::Vp8Decoder() : codec_(std::make_unique<vpx_codec_ctx_t>()) {}

Vp8Decoder::~Vp8Decoder() {
    close();
}

bool Vp8Decoder::open() {
    close();
    vpx_codec_dec_cfg_t cfg{};
    cfg.threads = 1;
    if (vpx_codec_dec_init(codec_.get(), vpx_codec_vp8_dx(), &cfg, 0) != VPX_CODEC_OK) return false;
    open_ = true;
    return true;
}

void Vp8Decoder::close() {
    destroy(*codec_, open_);
}

// Decodes one whole frame; `picture` is left untouched on false. A frame marked as not shown also
// gives false, although the decoder's state has moved on.
bool Vp8Decoder::decode(const std::uint8_t* data, std::size_t size, Picture& picture) {
    if (!open_ || !data || size == 0 || size > std::numeric_limits<unsigned>::max()) return false;
    const bool keyFrame = (data[0] & 1) == 0;
    int declaredWidth = 0;
    int declaredHeight = 0;
    // A key frame's declared size is checked first, before the decoder can allocate buffers for
    // it. Other frames carry no size and skip this.
    if (keyFrame && !(readKeyFrameSize(data, size, declaredWidth, declaredHeight) &&
                      withinBound(declaredWidth) && withinBound(declaredHeight)))
        return false;
    if (vpx_codec_decode(codec_.get(), data, static_cast<unsigned>(size), nullptr, 0) != VPX_CODEC_OK)
        return false;
    vpx_codec_iter_t iter = nullptr;
    const vpx_image_t* image = vpx_codec_get_frame(codec_.get(), &iter);
    if (!image || image->fmt != VPX_IMG_FMT_I420) return false;
    const int width = static_cast<int>(image->d_w);
    const int height = static_cast<int>(image->d_h);
    // Checks the size actually produced, which also covers frames that declared none.
    if (!withinBound(width) || !withinBound(height)) return false;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // The decoder's planes may be padded, so each goes with its own stride, while the output rows
    // are packed.
    i420ToBgra(image->planes[VPX_PLANE_Y], image->stride[VPX_PLANE_Y], image->planes[VPX_PLANE_U],
               image->stride[VPX_PLANE_U], image->planes[VPX_PLANE_V], image->stride[VPX_PLANE_V], width,
               height, picture.pixels.data(), width * 4);
    return true;
}

}  // namespace cam
