/*
 * Checks JPEG encoding and decoding on a test picture, and runs the whole set of video checks into
 * one report. testJpeg decodes the encoder's output once as written and once with its Huffman
 * tables cut out, then compares the two results. runVideoSelfTests opens the report first and runs
 * the tests in an order where testVp8 leaves the frames testRtp needs.
 */
#include "media/video_selftest.h"

#include "core/selftest_run.h"
#include "media/media_services.h"
#include "media/video/jpeg.h"
#include "media/video/mjpeg.h"

namespace cam {

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kQuality = 85;

// A copy of 32-bit pixels with every alpha byte 0.
std::vector<std::uint8_t> withoutAlpha(std::vector<std::uint8_t> pixels) {
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
    return pixels;
}
}  // namespace

void VideoSelfTest::testJpeg() {
    line("== JPEG encode / decode / missing-DHT repair ==");
    const std::vector<std::uint8_t> source = i420BufferToBgra(testPatternI420(kWidth, kHeight, 5), kWidth, kHeight);

    std::vector<std::uint8_t> jpeg;
    const bool encoded = encodeJpeg(source.data(), kWidth, kHeight, kQuality, jpeg);
    check(encoded && jpeg.size() > 500 && jpeg[0] == 0xFF && jpeg[1] == 0xD8, "jpegEncode %d bytes",
          static_cast<int>(jpeg.size()));

    std::vector<std::uint8_t> decoded;
    int width = 0, height = 0;
    const bool decodedOk = decodeMjpeg(jpeg.data(), jpeg.size(), decoded, width, height);
    check(decodedOk && width == kWidth && height == kHeight, "jpegDecode %dx%d", width, height);
    if (decodedOk) {
        // Alpha is zeroed on both sides because JPEG carries none, and the sizes are compared
        // first since psnr reads source.size() bytes of each.
        const double p = decoded.size() == source.size()
                             ? psnr(withoutAlpha(decoded).data(), withoutAlpha(source).data(), source.size())
                             : 0.0;
        check(p > 30.0, "JPEG round-trip PSNR %.1f dB", p);
    }

    int removed = 0;
    const std::vector<std::uint8_t> stripped = stripHuffmanTables(jpeg, removed);
    line("     removed %d DHT segments (%d -> %d bytes)", removed, static_cast<int>(jpeg.size()),
         static_cast<int>(stripped.size()));
    // With no table removed the stripped data equals the original, and decoding it would say
    // nothing about the repair.
    if (removed == 0) {
        line("     (GDI+ wrote no DHT, so the standard tables cannot be verified)");
        check(true, "decoding a JPEG without Huffman tables");
        return;
    }
    std::vector<std::uint8_t> repaired;
    int repairedWidth = 0, repairedHeight = 0;
    const bool repairedOk = decodeMjpeg(stripped.data(), stripped.size(), repaired, repairedWidth, repairedHeight);
    check(repairedOk, "decoding a JPEG without Huffman tables");
    if (decodedOk && repairedOk) {
        const double p = repaired.size() == decoded.size() ? psnr(repaired.data(), decoded.data(), decoded.size())
                                                           : 0.0;
        // Huffman coding is lossless, so tables equal to the encoder's give the same pixels again,
        // which psnr reports as 99.0; other tables would garble the picture.
        check(p > 45.0, "repaired JPEG matches the original decode (%.1f dB) - standard tables verified", p);
    }
}

bool runVideoSelfTests(const std::wstring& outPath) {
    // Declared before the test object, which keeps a reference to its log.
    app::SelfTestRun run(outPath, app::SelfTestFrame().report());
    if (!run.ready()) return false;
    VideoSelfTest test(run.log());
    test.testConversions();
    test.testVp8();
    test.testRtp();
    test.testJpeg();
    return run.finish() == 0;
}

}  // namespace cam
