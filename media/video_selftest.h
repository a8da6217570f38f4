// The built-in checks of the camera video path that --vid-selftest runs
// without camera, window or network: captured layouts to I420, the VP8
// round trip, the RTP depacketizer under loss and reordering, and JPEG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/selftest_log.h"
#include "media/video/depacketizer.h"
#include "media/video/picture.h"

namespace cam {

// Peak signal-to-noise ratio of two byte runs of n bytes, in dB; 99.0 when
// they are equal or empty.
double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

// Test picture number `frame` (makeTestPattern) in an I420 buffer.
std::vector<std::uint8_t> testPatternI420(int width, int height, std::uint32_t frame);
// An I420 buffer without row gaps as 32-bit pixels.
std::vector<std::uint8_t> i420BufferToBgra(const std::vector<std::uint8_t>& i420, int width, int height);

// A captured layout of a picture: padded rows are 32 bytes longer and, in
// the planar and semi-planar layouts, 8 more luma rows come before the
// chroma; bottom-up applies to the RGB layouts.
struct LayoutCase {
    const char* label;
    PixelFormat format;
    bool padded;
    bool bottomUp;
};

// A picture stored in a captured layout, with the bytes its frame points at.
struct StoredLayout {
    std::vector<std::uint8_t> bytes;
    RawFrame frame;
};

// The I420 picture (w x h, no row gaps) stored as `layout`, padding 0x55.
// Packed 4:2:2 takes each pair's chroma from row y/2; the RGB layouts take
// its 32-bit pixels, rows rounded up to 4 bytes.
StoredLayout storeLayout(const std::vector<std::uint8_t>& i420, int w, int h, const LayoutCase& layout);

// The JPEG without its Huffman table segments (those before the start of
// scan); `removed` counts them.
std::vector<std::uint8_t> stripHuffmanTables(const std::vector<std::uint8_t>& jpeg, int& removed);

class VideoSelfTest {
public:
    // Writes through `log`, which should have the report style.
    explicit VideoSelfTest(app::SelfTestLog& log) : log_(log) {}

    // A check line of at most 399 characters, printf-formatted.
    void check(bool passed, const char* format, ...);
    // A line that is not a check, printf-formatted.
    void line(const char* format, ...);

    void testConversions();
    // Keeps its encoded frames for testRtp.
    void testVp8();
    void testRtp();
    // Windows only (GDI+).
    void testJpeg();

    struct Scenario {
        const char* label;
        double lossPercent;
        bool reorder;
        bool retransmit;
        unsigned seed;
    };
    struct ScenarioResult {
        int delivered = 0;
        int byteExact = 0;
        int nackBursts = 0;
        int keyFrameRequests = 0;
        int decodeFailures = 0;
    };
    // The kept frames sent through a simulated network into a new
    // depacketizer and decoder.
    ScenarioResult runScenario(const Scenario& scenario);

    const std::vector<EncodedFrame>& keptFrames() const { return frames_; }

private:
    app::SelfTestLog& log_;
    std::vector<EncodedFrame> frames_;
};

}  // namespace cam
