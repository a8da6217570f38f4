/*
 * Runs the video self-test's groups on the real codec and a simulated network, and checks the
 * helpers psnr and stripHuffmanTables. testVp8 has to run before testRtp or runScenario, because
 * it leaves the encoded frames that they send. Where the report is examined, the log writes to a
 * temporary file through a duplicated descriptor, and the text is read back after finish().
 */
#include "media/video_selftest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "media/video/mjpeg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The rewind is needed because a duplicated descriptor shares its file offset with f: after the
// log has written, that offset is at the end.
std::string readAll(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

// Tests the prefix only at position 0 and after each CRLF, so a match inside a line does not
// count. "PASS a\r\nFAIL b\r\n" with the prefix "PASS" gives 1.
int countLines(const std::string& text, const std::string& prefix) {
    int count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        if (text.compare(at, prefix.size(), prefix) == 0) ++count;
        // Without this break, npos + 2 would wrap round to 1 and an unterminated last line would
        // loop forever.
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return count;
}

// The groups that need no Windows, as --vid-selftest runs them: every check
// passes on the real converter, codec, packetizer and depacketizer. The
// encoder's speed is measured, not asserted: under an emulator or a loaded
// machine its one line may fail.
TEST(VideoSelfTest, PortableGroupsPass) {
    std::FILE* scratch = std::tmpfile();
    ASSERT_NE(scratch, nullptr);
    // The log gets a descriptor of its own, so closing its stream would still leave scratch open
    // for reading.
    app::SelfTestLog log(fdopen(dup(fileno(scratch)), "wb"), app::SelfTestLog::Style::Report);
    cam::VideoSelfTest test(log);
    test.testConversions();
    test.testVp8();
    test.testRtp();
    const int failed = log.failed;
    const int exitCode = log.finish();
    const std::string report = readAll(scratch);
    std::fclose(scratch);
    SCOPED_TRACE(report);
    // The counts below are relative to this one: either 27 checks pass, or 26 pass and the speed
    // line is the single failure.
    const int slow = countLines(report, "FAIL  encode fast enough for realtime");
    EXPECT_EQ(failed, slow);
    EXPECT_EQ(exitCode, slow);
    EXPECT_EQ(countLines(report, "PASS  convert "), 13);
    EXPECT_EQ(countLines(report, "PASS  ") + slow, 27);
    EXPECT_EQ(countLines(report, "FAIL"), slow);
    for (const char* label : {"PASS  reference I420 640x480 -> 320x240\r\n", "PASS  upscale 160x120 -> 320x240\r\n",
                              "PASS  encoder open 320x240 15fps 250kbps\r\n", "PASS  decoder open\r\n",
                              "PASS  encoded 90 / decoded 90 of 90 frames\r\n",
                              "PASS  clean network: all 90 frames byte-exact\r\n",
                              "PASS  reordered packets: all frames byte-exact\r\n",
                              "     [clean] frames 90/90, byte-exact 90, nack bursts 0, keyframe requests 0, decode "
                              "failures 0\r\n"})
        EXPECT_NE(report.find(label), std::string::npos) << label;
    if (!slow) {
        // The summary is 31 characters long with its CRLF, so this position means that nothing
        // follows it.
        EXPECT_EQ(report.rfind("== ALL PASSED (0 failures) ==\r\n"), report.size() - 31);
    }
    EXPECT_EQ(test.keptFrames().size(), 90u);
}

// Frames the codec made cross the simulated network; a lossy one without
// retransmission still hands out only whole frames and asks for key frames.
TEST(VideoSelfTest, LossWithoutRetransmissionAsksForKeyFrames) {
    app::SelfTestLog log(nullptr, app::SelfTestLog::Style::Report);
    cam::VideoSelfTest test(log);
    test.testVp8();
    const auto lossy = test.runScenario({"8% loss, no retransmit", 8, true, false, 4});
    EXPECT_GT(lossy.delivered, 0);
    // Some frames must be lost and some must arrive; those that arrive have to be whole and
    // decodable.
    EXPECT_LT(lossy.delivered, 90);
    EXPECT_EQ(lossy.byteExact, lossy.delivered);
    EXPECT_EQ(lossy.decodeFailures, 0);
    EXPECT_GT(lossy.keyFrameRequests, 0);
    const auto recovered = test.runScenario({"3% loss + NACK", 3, true, true, 3});
    EXPECT_GT(recovered.nackBursts, 0);
    // 81 is nine tenths of the 90 frames sent.
    EXPECT_GE(recovered.delivered, 81);
    EXPECT_EQ(recovered.byteExact, recovered.delivered);
}

TEST(VideoSelfTest, RtpGroupWithoutFramesFails) {
    std::FILE* scratch = std::tmpfile();
    ASSERT_NE(scratch, nullptr);
    app::SelfTestLog log(fdopen(dup(fileno(scratch)), "wb"), app::SelfTestLog::Style::Report);
    cam::VideoSelfTest test(log);
    // testVp8 was not run, so there is nothing to send. The group has to report that as one
    // failure instead of passing with nothing checked.
    test.testRtp();
    EXPECT_EQ(log.finish(), 1);
    EXPECT_EQ(readAll(scratch),
              "== RTP depacketizer (VP8 payload descriptor, seq/timestamp wrap) ==\r\n"
              "FAIL  no encoded frames available\r\n== FAILED (1 failure) ==\r\n");
    std::fclose(scratch);
}

TEST(VideoSelfTest, Psnr) {
    const Bytes a = {10, 20, 30, 40}, b = {10, 20, 30, 40}, far = {0, 20, 30, 40};
    // No bytes and equal bytes both give a zero error, which cannot be divided by; 99.0 stands for
    // that case.
    EXPECT_EQ(cam::psnr(a.data(), b.data(), 0), 99.0);
    EXPECT_EQ(cam::psnr(a.data(), b.data(), a.size()), 99.0);
    // One difference of 10 over 4 bytes: 10 log10(65025 x 4 / 100).
    EXPECT_NEAR(cam::psnr(a.data(), far.data(), a.size()), 34.151, 0.001);
}

// The tables come out of a JPEG whole and only before the scan; putting the
// standard ones back gives a file that has them again.
TEST(VideoSelfTest, StripHuffmanTablesRemovesOnlyTableSegments) {
    const Bytes soi = {0xFF, 0xD8};
    const Bytes app0 = {0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46};
    // The scan data contains FF C4, the marker of a Huffman table segment. A search that ran on
    // past the scan header would cut picture data here.
    const Bytes sos = {0xFF, 0xDA, 0x00, 0x02, 0x12, 0xFF, 0xC4, 0x34, 0xFF, 0xD9};
    const Bytes& tables = cam::standardHuffmanSegments();
    Bytes jpeg = soi;
    jpeg.insert(jpeg.end(), tables.begin(), tables.end());
    jpeg.insert(jpeg.end(), app0.begin(), app0.end());
    jpeg.insert(jpeg.end(), sos.begin(), sos.end());

    int removed = -1;
    const Bytes stripped = cam::stripHuffmanTables(jpeg, removed);
    // The standard set has four tables: DC and AC, each for luminance and chrominance.
    EXPECT_EQ(removed, 4);
    Bytes expected = soi;
    expected.insert(expected.end(), app0.begin(), app0.end());
    expected.insert(expected.end(), sos.begin(), sos.end());
    EXPECT_EQ(stripped, expected);

    Bytes completed;
    ASSERT_TRUE(cam::completeMjpeg(stripped.data(), stripped.size(), completed));
    std::size_t scanAt = 0;
    bool hasHuffman = false;
    ASSERT_TRUE(cam::scanJpegMarkers(completed.data(), completed.size(), scanAt, hasHuffman));
    EXPECT_TRUE(hasHuffman);

    // removed still holds 4 from the first call, so the 0 below shows that it is written even when
    // nothing is cut.
    EXPECT_EQ(cam::stripHuffmanTables(stripped, removed), stripped);
    EXPECT_EQ(removed, 0);
}

}  // namespace
