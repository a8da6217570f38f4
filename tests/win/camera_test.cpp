// The camera under Wine: GDI+ JPEG snapshots and MJPG samples without
// Huffman tables, the sample loop decoding MJPG, and Wine's Media Foundation,
// which lists no camera.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "forms/draw/image.h"
#include "media/video/capture.h"
#include "media/video/jpeg.h"
#include "media/video/mjpeg.h"
#include "tests/unit/cam_scripted_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Starts the graphics library the JPEG code needs and removes the test switch, so each test begins
// without the synthetic camera unless it turns it on itself.
class Camera : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vcl::initGraphics());
        _putenv("ZUNA_CAM_TEST=");
    }
};

// A picture of w x h B, G, R, X pixels: a red left half and a blue right half.
Bytes halves(int w, int h) {
    // Rows run from the top with four bytes a pixel and no padding, so 320 x 240 gives 307200
    // bytes; columns 0 to 159 are red, the rest blue.
    Bytes pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool left = x < w / 2;
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(left ? 0 : 255), 0,
                                         static_cast<std::uint8_t>(left ? 255 : 0), 0});
        }
    return pixels;
}

// The JPEG without its Huffman table segments, as many cameras send frames.
Bytes withoutHuffmanTables(const Bytes& jpeg) {
    // The two bytes of the start marker have no length field, so they are copied before the walk
    // over the segments begins. The input must be at least that long.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    std::size_t pos = 2;
    // Stops at the start of scan (0xDA), since the compressed data after it is not made of
    // segments; the size test keeps the marker and length bytes readable.
    while (pos + 4 <= jpeg.size() && jpeg[pos + 1] != 0xDA) {
        // The big-endian length counts its own two bytes but not the marker's: 00 10 means 16, so
        // the whole segment takes 18 bytes.
        const std::size_t length = 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
        if (jpeg[pos + 1] != 0xC4) out.insert(out.end(), jpeg.begin() + pos, jpeg.begin() + pos + length);
        pos += length;
    }
    out.insert(out.end(), jpeg.begin() + pos, jpeg.end());
    return out;
}

TEST_F(Camera, SnapshotsAreJpegsOfTheirSize) {
    const Bytes pixels = halves(320, 240);
    Bytes jpeg;
    ASSERT_TRUE(cam::encodeJpeg(pixels.data(), 320, 240, 90, jpeg));
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    Bytes decoded;
    int w = 0, h = 0;
    ASSERT_TRUE(cam::decodeMjpeg(jpeg.data(), jpeg.size(), decoded, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    ASSERT_EQ(decoded.size(), 320u * 240 * 4);
    // Byte 2 is the R of the first pixel. The next check reads the B at row 120, column 300: (120
    // x 320 + 300) x 4 = 154800. The limit of 200 leaves room for JPEG loss.
    EXPECT_GT(decoded[2], 200) << "red at the left";
    EXPECT_GT(decoded[(120 * 320 + 300) * 4], 200) << "blue at the right";
    // Values outside the usual 1 to 100 must still give a picture rather than an error.
    for (int quality : {0, 250}) {
        Bytes out;
        EXPECT_TRUE(cam::encodeJpeg(pixels.data(), 320, 240, quality, out)) << quality;
    }
    // A refused call must leave the caller's buffer as it was.
    Bytes untouched{1, 2, 3};
    EXPECT_FALSE(cam::encodeJpeg(nullptr, 320, 240, 90, untouched));
    EXPECT_FALSE(cam::encodeJpeg(pixels.data(), 0, 240, 90, untouched));
    EXPECT_EQ(untouched, (Bytes{1, 2, 3}));
}

TEST_F(Camera, MjpgFramesWithoutHuffmanTablesDecode) {
    const Bytes pixels = halves(64, 48);
    Bytes jpeg;
    ASSERT_TRUE(cam::encodeJpeg(pixels.data(), 64, 48, 90, jpeg));
    const Bytes bare = withoutHuffmanTables(jpeg);
    // Without this the comparison below could pass on two identical inputs and prove nothing.
    ASSERT_LT(bare.size(), jpeg.size()) << "the encoder wrote tables to take out";
    Bytes full, fromBare;
    int w = 0, h = 0;
    ASSERT_TRUE(cam::decodeMjpeg(jpeg.data(), jpeg.size(), full, w, h));
    ASSERT_TRUE(cam::decodeMjpeg(bare.data(), bare.size(), fromBare, w, h));
    // Equal to the last byte, so the tables the decoder falls back on are the ones the encoder had
    // written.
    EXPECT_EQ(fromBare, full);
    // Cuts off the start marker, which makes the data no JPEG at all.
    const Bytes noStart(bare.begin() + 2, bare.end());
    Bytes untouched{9};
    EXPECT_FALSE(cam::decodeMjpeg(noStart.data(), noStart.size(), untouched, w, h));
    EXPECT_EQ(untouched, Bytes{9});
}

TEST_F(Camera, TheSampleLoopDecodesMjpgSamples) {
    Bytes jpeg;
    const Bytes pixels = halves(640, 480);
    ASSERT_TRUE(cam::encodeJpeg(pixels.data(), 640, 480, 90, jpeg));
    auto script = std::make_shared<camtest::CameraScript>();
    cam::MediaTypeInfo mjpg;
    mjpg.format = cam::NativeFormat::MJPG;
    mjpg.width = 640;
    mjpg.height = 480;
    mjpg.fps = 30;
    script->types = {mjpg};
    script->refused = {"0/1", "0/2", "0/6"};
    script->decode = cam::decodeMjpeg;
    script->samples.push_back(camtest::sampleOf(withoutHuffmanTables(jpeg)));
    // A thousand bytes without a start marker, placed after the good sample to show that a bad one
    // yields no frame.
    script->samples.push_back(camtest::sampleOf(Bytes(1000, 0x11)));
    Bytes frame;
    int frames = 0;
    cam::Capture capture(camtest::scriptedCamera(script));
    ASSERT_TRUE(capture.start(L"", 1000, [&](const std::uint8_t* i420, std::int64_t) {
        // 115200 is 320 x 240 x 3 / 2, so the callback gets a 320x240 I420 frame although the
        // samples are 640x480.
        frame.assign(i420, i420 + 115200);
        ++frames;
    }));
    ASSERT_TRUE(camtest::waitFor([&] { return script->done(); }));
    capture.stop();
    EXPECT_EQ(frames, 1) << "the frame that is no JPEG is dropped";
    ASSERT_EQ(frame.size(), 115200u);
    // V follows 76800 bytes of Y and 19200 of U. The plane is 160 x 120, so the checks read
    // columns 10 and 150 of its middle row; 128 is the neutral value.
    const std::uint8_t* v = frame.data() + 96000;
    EXPECT_GT(v[60 * 160 + 10], 200) << "red at the left: V high";
    EXPECT_LT(v[60 * 160 + 150], 128) << "blue at the right: V low";
}

// Wine's Media Foundation starts and lists no camera; a capture of "the first
// camera" then ends as not found. (Opening a device by identifier would end
// the process under Wine.)
TEST_F(Camera, WithoutACameraTheFirstCameraIsNotFound) {
    EXPECT_TRUE(cam::loadMediaFoundation());
    std::string error = "unset";
    // The text set beforehand shows whether listDevices wrote to it at all.
    EXPECT_TRUE(cam::Capture::listDevices(&error).empty());
    EXPECT_EQ(error, "unset") << "an empty list is no error";
    cam::Capture capture;
    // Starting succeeds even without a camera; the failure shows up later in the state, hence the
    // wait. Stopping then brings the capture back to Idle.
    ASSERT_TRUE(capture.start(L"", 15, nullptr));
    ASSERT_TRUE(camtest::waitFor([&] { return capture.state() == cam::Capture::Failed; }));
    EXPECT_EQ(capture.lastError(), "camera-not-found");
    capture.stop();
    EXPECT_EQ(capture.state(), cam::Capture::Idle);
}

TEST_F(Camera, TheTestSwitchListsAndDeliversTheTestPicture) {
    _putenv("ZUNA_CAM_TEST=1");
    const auto devices = cam::Capture::listDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, cam::kTestPatternId);
    cam::Capture capture;
    ASSERT_TRUE(capture.start(devices[0].id, 15, nullptr));
    // No callback was given, so delivery is judged by the frame counter; two frames show that the
    // picture keeps coming.
    EXPECT_TRUE(camtest::waitFor([&] { return capture.frameCount() >= 2; }));
    capture.stop();
    EXPECT_EQ(capture.lastError(), "");
    _putenv("ZUNA_CAM_TEST=");
}

}  // namespace
