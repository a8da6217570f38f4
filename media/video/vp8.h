// The VP8 encoder and decoder of the camera video, around libvpx: a
// real-time, one-thread encoder at a constant bit rate, and a decoder that
// hands out 32-bit pictures. Neither is thread-safe; the owner serialises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/video/picture.h"

struct vpx_codec_ctx;
struct vpx_codec_enc_cfg;

namespace cam {

class Vp8Encoder {
public:
    Vp8Encoder();
    ~Vp8Encoder();
    Vp8Encoder(const Vp8Encoder&) = delete;
    Vp8Encoder& operator=(const Vp8Encoder&) = delete;

    // Closes an open encoder, then opens one for width x height pictures at
    // `fps` frames a second and `kbps` kbit/s, a key frame at least every 10 s.
    // False, closed, for an odd or empty size, no frame rate or bit rate, or
    // when libvpx refuses the configuration.
    bool open(int width, int height, int fps, int kbps);
    void close();
    bool isOpen() const { return open_; }

    // Encodes one I420 picture of the opened size (`length` at least
    // i420Bytes of it), shown at `ptsMs`; `out` gets the frame and
    // `keyFrame` whether it is one. False, with `out` empty, when closed, for
    // a short or null picture, a failed encode or no output.
    bool encode(const std::uint8_t* i420, std::size_t length, bool forceKeyFrame, std::int64_t ptsMs,
                std::vector<std::uint8_t>& out, bool& keyFrame);

private:
    std::unique_ptr<vpx_codec_ctx> codec_;
    std::unique_ptr<vpx_codec_enc_cfg> config_;
    bool open_ = false;
    int fps_ = 15;
    int width_ = 0;
    int height_ = 0;
};

// The largest side of a picture the decoder takes, declared by a key frame or
// decoded: 4096 x 4096 costs libvpx about 56 MB, a camera sends 320 x 240.
constexpr int kMaxDecodedSide = 4096;

// The picture size a VP8 key frame declares in its header (RFC 6386 9.1:
// frame tag, start code 9d 01 2a, 14-bit width and height, the scale bits
// dropped). False for data that is not a key frame or is too short for it,
// or whose start code is wrong.
bool readKeyFrameSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

class Vp8Decoder {
public:
    Vp8Decoder();
    ~Vp8Decoder();
    Vp8Decoder(const Vp8Decoder&) = delete;
    Vp8Decoder& operator=(const Vp8Decoder&) = delete;

    // Opens a one-thread decoder, closing an open one first; false when
    // libvpx refuses.
    bool open();
    void close();
    bool isOpen() const { return open_; }

    // Decodes one frame into `picture` (B, G, R, A rows, top-down). False,
    // picture untouched, when closed, for a key frame without a valid header
    // or declaring a side outside 1..kMaxDecodedSide (refused before libvpx
    // sees it), when libvpx rejects the data or gives no I420 picture of
    // 1..kMaxDecodedSide x 1..kMaxDecodedSide.
    bool decode(const std::uint8_t* data, std::size_t size, Picture& picture);

private:
    std::unique_ptr<vpx_codec_ctx> codec_;
    bool open_ = false;
};

}  // namespace cam
