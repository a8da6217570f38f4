/*
 * Exercises the VP8 encoder and decoder on drawn 320x240 pictures and on handmade key frame
 * headers. movingPicture supplies I420 input; toPicture converts the same input to BGRA, so that
 * psnr can compare it with what the decoder returns. Other tests check that bad input, unopened
 * codecs and declared sizes out of bounds are refused, and that a refused decode leaves the
 * caller's picture as it was. The memory test reads and resets counters under /proc, so it depends
 * on Linux.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "media/video/convert.h"
#include "media/video/vp8.h"
#include "tests/unit/vp8_rtp_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testvideo::keyFrameDeclaring;

constexpr int kW = 320, kH = 240;

// A ramp that scrolls 3 pixels a frame, a white square that moves 6, and
// chroma ramps across and down.
Bytes movingPicture(int frame) {
    // I420 stores a full luma plane and two quarter-size chroma planes: 76800 + 19200 + 19200 =
    // 115200 bytes here.
    Bytes p(cam::i420Bytes(kW, kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // At frame 29 the square spans x 174 to 213, so it is whole in each of the 30 frames
            // used.
            const bool square = x >= 6 * frame && x < 6 * frame + 40 && y >= 100 && y < 140;
            // Evaluated left to right, the ramp stays within 40 to 219, below the square's 235.
            // For x = 319 in frame 29: 406 * 170 / 320 = 215, 215 % 180 = 35, stored as 75.
            p[y * kW + x] = static_cast<std::uint8_t>(square ? 235 : 40 + (x + 3 * frame) * 170 / kW % 180);
        }
    std::uint8_t* u = p.data() + kW * kH;
    std::uint8_t* v = u + kW * kH / 4;
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW / 2; ++x) {
            // y * kW / 2 is computed as (y * 320) / 2, which is the start of chroma row y at 160
            // bytes a row.
            u[y * kW / 2 + x] = static_cast<std::uint8_t>(64 + x * 128 / (kW / 2));
            v[y * kW / 2 + x] = static_cast<std::uint8_t>(192 - y * 128 / (kH / 2));
        }
    return p;
}

cam::Picture toPicture(const Bytes& i420) {
    cam::Picture p{kW, kH, Bytes(kW * kH * 4)};
    const std::uint8_t* u = i420.data() + kW * kH;
    cam::i420ToBgra(i420.data(), kW, u, kW / 2, u + kW * kH / 4, kW / 2, kW, kH, p.pixels.data(), kW * 4);
    return p;
}

// Peak signal-to-noise ratio in dB over all bytes, alpha included. b must be at least as long as
// a. The subtraction is done in int, so negative differences are kept. A mean squared error of
// about 65 gives 30 dB; equal buffers give 99.0 instead of a division by zero.
double psnr(const Bytes& a, const Bytes& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
    return sum == 0 ? 99.0 : 10 * std::log10(65025.0 * a.size() / sum);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when absent.
long statusKb(const std::string& name) {
    std::ifstream status("/proc/self/status");
    // stol skips the blanks after the colon and stops at the unit: "VmRSS:   5120 kB" gives 5120.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    return -1;
}

// Starts the process's resident high-water mark (VmHWM) over from its
// resident size now.
void resetPeakResident() {
    // The kernel takes 5 as the request to reset the peak. The temporary stream is flushed and
    // closed at the end of the statement. A failed write goes unnoticed here, so the caller has to
    // check VmHWM itself.
    std::ofstream("/proc/self/clear_refs") << "5";
}

TEST(VideoVp8, AMovingPictureSurvivesTheRoundTrip) {
    cam::Vp8Encoder encoder;
    cam::Vp8Decoder decoder;
    ASSERT_TRUE(encoder.open(kW, kH, 15, 250));
    ASSERT_TRUE(decoder.open());
    int keyFrames = 0;
    cam::Picture first;
    for (int i = 0; i < 30; ++i) {
        const Bytes source = movingPicture(i);
        Bytes frame;
        // Starts as true, so the false expected from frame 1 on has to come from encode.
        bool key = true;
        // 66 is 1000 / 15 rounded down, the milliseconds between frames at 15 frames a second.
        ASSERT_TRUE(encoder.encode(source.data(), source.size(), false, 66 * i, frame, key)) << i;
        EXPECT_EQ(key, i == 0) << i;
        keyFrames += key;
        cam::Picture decoded;
        ASSERT_TRUE(decoder.decode(frame.data(), frame.size(), decoded)) << i;
        // The size is asserted before the comparison because psnr indexes both buffers by the
        // length of the first.
        ASSERT_EQ(decoded.width, kW);
        ASSERT_EQ(decoded.height, kH);
        EXPECT_GT(psnr(decoded.pixels, toPicture(source).pixels), 30.0) << i;
        for (std::size_t a = 3; a < decoded.pixels.size(); a += 4) ASSERT_EQ(decoded.pixels[a], 255);
        if (i == 0) first = decoded;
        if (i == 29) {
            // A decoder that kept returning frame 0 would fail here: below 20 dB means a mean
            // squared error above 650.
            EXPECT_LT(psnr(decoded.pixels, first.pixels), 20.0) << "the picture moved";
        }
    }
    EXPECT_EQ(keyFrames, 1);
}

TEST(VideoVp8, AForcedKeyFrameIsOne) {
    cam::Vp8Encoder encoder;
    ASSERT_TRUE(encoder.open(kW, kH, 15, 250));
    Bytes frame;
    bool key = false;
    for (int i = 0; i < 12; ++i) {
        const Bytes source = movingPicture(i);
        ASSERT_TRUE(encoder.encode(source.data(), source.size(), i == 7, 66 * i, frame, key));
        EXPECT_EQ(key, i == 0 || i == 7) << i;
    }
    // A second open starts over with a key frame.
    ASSERT_TRUE(encoder.open(kW, kH, 15, 250));
    const Bytes source = movingPicture(3);
    ASSERT_TRUE(encoder.encode(source.data(), source.size(), false, 0, frame, key));
    EXPECT_TRUE(key);
}

TEST(VideoVp8, EncoderRefusesBadInput) {
    cam::Vp8Encoder encoder;
    const Bytes source = movingPicture(0);
    // frame and key start out filled and true, so the refusal itself has to clear them.
    Bytes frame = {1, 2, 3};
    bool key = true;
    EXPECT_FALSE(encoder.encode(source.data(), source.size(), false, 0, frame, key)) << "never opened";
    EXPECT_TRUE(frame.empty());
    EXPECT_FALSE(key);
    // Chroma planes have half the width and height, so odd sides are refused as well as zero ones,
    // each tried on its own.
    for (auto [w, h] : {std::pair{321, 240}, {320, 239}, {0, 240}, {320, 0}}) {
        EXPECT_FALSE(encoder.open(w, h, 15, 250)) << w << "x" << h;
        EXPECT_FALSE(encoder.isOpen());
    }
    ASSERT_TRUE(encoder.open(kW, kH, 15, 250));
    // 115199 bytes cannot hold the three planes; reading them would run past the end.
    EXPECT_FALSE(encoder.encode(source.data(), source.size() - 1, false, 0, frame, key)) << "short";
    EXPECT_FALSE(encoder.encode(nullptr, source.size(), false, 0, frame, key)) << "null";
    EXPECT_TRUE(encoder.encode(source.data(), source.size(), false, 0, frame, key));
    encoder.close();
    EXPECT_FALSE(encoder.isOpen());
    EXPECT_FALSE(encoder.encode(source.data(), source.size(), false, 66, frame, key)) << "closed";
}

TEST(VideoVp8, DecoderRefusesWhatIsNotAFrameAndKeepsThePicture) {
    cam::Vp8Decoder decoder;
    // A 2x1 picture filled with 7 stands as a mark: any write by a refused decode changes it.
    cam::Picture picture{2, 1, Bytes(8, 7)};
    const cam::Picture before = picture;
    const Bytes garbage(500, 0x5A);
    EXPECT_FALSE(decoder.decode(garbage.data(), garbage.size(), picture)) << "never opened";
    ASSERT_TRUE(decoder.open());
    Bytes keyLike = garbage;
    keyLike[0] = 0x10;  // key frame, version 0, shown
    keyLike[3] = 0x9D;  // the start code of a key frame
    keyLike[4] = 0x01;
    keyLike[5] = 0x2A;
    keyLike[6] = 0;  // width 0
    keyLike[7] = 0;
    // Each input fails differently. 0x5A has its lowest bit clear, which VP8 reads as a key frame,
    // but the start code is missing; keyLike has the start code and width 0; the single byte is
    // too short for a header.
    for (const Bytes& bad : {garbage, keyLike, Bytes{0x10}}) {
        EXPECT_FALSE(decoder.decode(bad.data(), bad.size(), picture)) << bad.size();
        EXPECT_EQ(picture.width, before.width);
        EXPECT_EQ(picture.pixels, before.pixels);
    }
    EXPECT_FALSE(decoder.decode(garbage.data(), 0, picture)) << "empty";
    EXPECT_FALSE(decoder.decode(nullptr, 10, picture)) << "null";
    EXPECT_EQ(picture.pixels, before.pixels);
}

}  // namespace

TEST(VideoVp8, AKeyFrameTellsItsSize) {
    cam::Vp8Encoder encoder;
    ASSERT_TRUE(encoder.open(kW, kH, 15, 250));
    Bytes key, delta;
    bool isKey = false;
    // The temporary picture lives until the end of the full expression, so its pointer stays valid
    // during the call.
    ASSERT_TRUE(encoder.encode(movingPicture(0).data(), cam::i420Bytes(kW, kH), false, 0, key, isKey));
    ASSERT_TRUE(encoder.encode(movingPicture(1).data(), cam::i420Bytes(kW, kH), false, 66, delta, isKey));
    // A size field holds 14 bits of size below 2 bits of scale: 0xC000 | 640 is 0xC280, and its
    // low 14 bits are 640 again.
    Bytes scaled = keyFrameDeclaring(0xC000 | 640, 0x4000 | 480);
    Bytes badStartCode = keyFrameDeclaring(320, 240);
    badStartCode[5] = 0x2B;
    const struct {
        const char* name;
        Bytes frame;
        // Kept apart from the frame so that a case can offer fewer bytes than it holds: a key
        // frame header takes 10, and the last case passes 9.
        std::size_t size;
        bool read;
        int width, height;
    } cases[] = {
        {"the encoder's key frame", key, key.size(), true, kW, kH},
        {"the scale bits are not part of the size", scaled, scaled.size(), true, 640, 480},
        {"the largest a header can declare", keyFrameDeclaring(16383, 16383), 64, true, 16383, 16383},
        {"a delta frame declares nothing", delta, delta.size(), false, 0, 0},
        {"a wrong start code", badStartCode, badStartCode.size(), false, 0, 0},
        {"a header cut short", key, 9, false, 0, 0},
    };
    for (const auto& c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(cam::readKeyFrameSize(c.frame.data(), c.size, width, height), c.read) << c.name;
        if (!c.read) continue;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
    }
}

TEST(VideoVp8, AKeyFrameDeclaringSidesOutOfBoundIsRefusedAndTheDecoderGoesOn) {
    cam::Vp8Decoder decoder;
    ASSERT_TRUE(decoder.open());
    cam::Picture picture{2, 1, Bytes(8, 7)};
    const cam::Picture before = picture;
    // The bound is exceeded on one side at a time, so checking only the width, or only the area,
    // would not be enough.
    for (auto [w, h] : {std::pair{16383, 16383},
                        {cam::kMaxDecodedSide + 1, kH},
                        {kW, cam::kMaxDecodedSide + 1},
                        {0, kH},
                        {kW, 0}}) {
        const Bytes frame = keyFrameDeclaring(w, h);
        EXPECT_FALSE(decoder.decode(frame.data(), frame.size(), picture)) << w << "x" << h;
        EXPECT_EQ(picture.pixels, before.pixels);
    }
    cam::Vp8Encoder encoder;
    ASSERT_TRUE(encoder.open(kW, kH, 15, 250));
    Bytes key;
    bool isKey = false;
    ASSERT_TRUE(encoder.encode(movingPicture(0).data(), cam::i420Bytes(kW, kH), false, 0, key, isKey));
    // The same decoder is used after the refusals, so none of them may leave it unable to decode.
    ASSERT_TRUE(decoder.decode(key.data(), key.size(), picture));
    EXPECT_EQ(picture.width, kW);
    EXPECT_EQ(picture.height, kH);
}

// libvpx allocates and clears the frame buffers a key frame declares before
// it finds the frame corrupt: 16383 x 16383 touches about 850 MB.
TEST(VideoVp8, AKeyFrameDeclaring16383SquaredCostsNoMemory) {
    cam::Vp8Decoder decoder;
    ASSERT_TRUE(decoder.open());
    const Bytes frame = keyFrameDeclaring(16383, 16383);
    cam::Picture picture;
    // The peak is reset only after the decoder is open and the frame is built, so that their
    // memory is not counted against decode.
    resetPeakResident();
    const long residentBefore = statusKb("VmRSS");
    ASSERT_GT(residentBefore, 0);
    // An old, higher peak would spoil the measurement. The 1024 kB allow for growth between the
    // two readings.
    ASSERT_LE(statusKb("VmHWM"), residentBefore + 1024) << "the high-water mark could not be reset";
    EXPECT_FALSE(decoder.decode(frame.data(), frame.size(), picture));
    EXPECT_LT(statusKb("VmHWM") - residentBefore, 64 * 1024) << "kB touched by one refused frame";
}
