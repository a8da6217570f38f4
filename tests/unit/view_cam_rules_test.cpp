// The camera viewer window's arithmetic and choices.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base64.h"
#include "room/view_cam_rules.h"

namespace {

// The four bytes of a pixel all hold its index modulo 256, so neighbouring pixels differ: pixel
// 300 holds 44.
cam::Picture picture(int width, int height) {
    cam::Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>(i / 4);
    return p;
}

// The video is 176x144 times the zoom, and the client area adds 2 to the width and 63 to the
// height: zoom 2 gives 352x288 inside 354x351. Zooms outside 1 to 3 take the nearest limit, as 0
// and 9 show.
TEST(ViewCamRules, ZoomSizes) {
    struct Case {
        int zoom, videoWidth, videoHeight, clientWidth, clientHeight;
    } const cases[] = {
        {1, 176, 144, 178, 207}, {2, 352, 288, 354, 351}, {3, 528, 432, 530, 495},
        {0, 176, 144, 178, 207}, {9, 528, 432, 530, 495},
    };
    for (const Case& c : cases) {
        const app::ViewSize size = app::viewSizeForZoom(c.zoom);
        EXPECT_EQ(size.videoWidth, c.videoWidth) << c.zoom;
        EXPECT_EQ(size.videoHeight, c.videoHeight) << c.zoom;
        EXPECT_EQ(size.clientWidth, c.clientWidth) << c.zoom;
        EXPECT_EQ(size.clientHeight, c.clientHeight) << c.zoom;
    }
}

// The offset grows by 26 and starts over after six windows: with 7 open it is 7 % 6 * 26 = 26.
TEST(ViewCamRules, TheSeventhViewerOpensWhereTheFirstDid) {
    const int offsets[] = {0, 26, 52, 78, 104, 130, 0, 26};
    for (std::size_t open = 0; open < 8; ++open) EXPECT_EQ(app::cascadeOffset(open), offsets[open]) << open;
}

TEST(ViewCamRules, AnAnswerBelongsToTheRequestUnlessBothIdsDiffer) {
    EXPECT_TRUE(app::requestIdsAgree("a", "a"));
    EXPECT_FALSE(app::requestIdsAgree("a", "b"));
    // A missing id on one side cannot contradict the other, so it counts as agreement.
    EXPECT_TRUE(app::requestIdsAgree("", "b"));
    EXPECT_TRUE(app::requestIdsAgree("a", ""));
}

TEST(ViewCamRules, TheTextOfAClosedWatch) {
    // Having left the room takes precedence: the second argument is true here as well, yet the
    // pause text is not chosen.
    EXPECT_EQ(std::wstring(app::closedWatchText(false, true)), L"The user is no longer in the room.");
    EXPECT_EQ(std::wstring(app::closedWatchText(true, true)), L"The user paused the webcam.");
    EXPECT_EQ(std::wstring(app::closedWatchText(true, false)), L"The user stopped the webcam.");
}

// The cases fit a factor of the longer side divided by 1024, rounded up: 2049 needs 3, not 2, and
// gives 683. The shorter side is divided by the same factor and rounded down, so 10 / 3 becomes 3.
TEST(ViewCamRules, AReportPictureIsShrunkByAWholeFactor) {
    struct Case {
        int width, height, outWidth, outHeight;
    } const cases[] = {
        {1280, 720, 640, 360}, {1024, 768, 1024, 768}, {320, 240, 320, 240}, {3000, 10, 1000, 3}, {2049, 2049, 683, 683},
    };
    for (const Case& c : cases) {
        const cam::Picture out = app::downscalePicture(picture(c.width, c.height));
        EXPECT_EQ(out.width, c.outWidth) << c.width << "x" << c.height;
        EXPECT_EQ(out.height, c.outHeight) << c.width << "x" << c.height;
        EXPECT_EQ(out.pixels.size(), static_cast<std::size_t>(c.outWidth) * c.outHeight * 4);
    }
    const cam::Picture source = picture(1280, 720);
    const cam::Picture half = app::downscalePicture(source);
    const std::size_t at = (static_cast<std::size_t>(100) * 2 * 1280 + 7 * 2) * 4;
    EXPECT_EQ(half.pixels[(100 * 640 + 7) * 4], source.pixels[at]) << "pixel (7, 100) is taken from (14, 200)";
    cam::Picture shortBuffer = picture(10, 10);
    // 399 bytes cannot hold 10x10 pixels of 4 bytes, so the size fields alone must not be relied
    // on.
    shortBuffer.pixels.pop_back();
    EXPECT_EQ(app::downscalePicture(shortBuffer).width, 0);
    EXPECT_EQ(app::downscalePicture(picture(0, 0)).width, 0);
    EXPECT_EQ(app::downscalePicture(picture(5000, 1)).width, 0) << "a side below one pixel gives nothing";
}

TEST(ViewCamRules, TheReportTakesTheFirstQualityThatFits) {
    const cam::Picture p = picture(8, 8);
    std::vector<int> asked;
    // Bytes whose Base64 grows with the quality: 3 x quality bytes, 4 x quality characters.
    auto encoder = [&asked](const cam::Picture&, int quality, std::vector<std::uint8_t>& out) {
        asked.push_back(quality);
        out.assign(static_cast<std::size_t>(quality) * 3, 0xAB);
        return true;
    };
    // Quality 75 makes 225 bytes and so exactly 300 characters: the limit itself still fits.
    EXPECT_EQ(app::reportSnapshotText(p, encoder, 300).size(), 300u);
    EXPECT_EQ(asked, (std::vector<int>{75}));
    asked.clear();
    // 75 gives 300 characters and 55 gives 220, both too long; 35 gives exactly 140.
    EXPECT_EQ(app::reportSnapshotText(p, encoder, 140).size(), 140u);
    EXPECT_EQ(asked, (std::vector<int>{75, 55, 35}));
    asked.clear();
    EXPECT_EQ(app::reportSnapshotText(p, encoder, 100), "") << "none short enough";
    auto failing = [](const cam::Picture&, int, std::vector<std::uint8_t>&) { return false; };
    EXPECT_EQ(app::reportSnapshotText(p, failing), "");
    const std::vector<std::uint8_t> bytes(75 * 3, 0xAB);
    // Without a limit argument the default has room for these 300 characters, and the text is
    // plain Base64 of the encoder's bytes.
    EXPECT_EQ(app::reportSnapshotText(p, encoder), app::base64Encode(bytes.data(), bytes.size()));
}

}  // namespace
