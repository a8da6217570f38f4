// The camera viewer on real VP8 frames of the test picture, cut into RTP
// packets as a sender does: first picture, new pictures only once, repair
// of a lost packet by NACK, key-frame requests while nothing decodes, and
// its place in the video route.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/video/picture.h"
#include "media/video_route.h"
#include "room/cam_viewer.h"
#include "tests/unit/vp8_rtp_stream.h"

namespace {

using testvideo::Bytes;
using testvideo::kHeight;
using testvideo::kWidth;
using Stream = testvideo::Stream;

constexpr char kIdentity[] = "alice:camera";

// One viewer with a clock the test moves by hand. The clock function captures this object's
// address, so a Viewer must stay where it was built and not be copied or moved. The route is
// declared before the viewer because the viewer's initializer uses it.
struct Viewer {
    std::int64_t clock = 5000;
    std::shared_ptr<app::VideoRoute> route = std::make_shared<app::VideoRoute>();
    std::shared_ptr<app::CamViewer> viewer =
        std::make_shared<app::CamViewer>(route, kIdentity, [this] { return clock; });
    // Hands the packets over one by one in the order given, straight to the viewer and past the
    // route, so a test decides what is lost simply by leaving it out.
    void feed(const std::vector<Bytes>& packets, const std::string& mid = "1") {
        for (const Bytes& p : packets) viewer->onRtp(mid, p.data(), static_cast<std::uint32_t>(p.size()));
    }
};

TEST(CamViewer, TheFirstKeyFrameGivesAPictureThatIsTakenOnce) {
    Viewer v;
    Stream s;
    ASSERT_TRUE(v.viewer->decoderOpen());
    cam::Picture picture;
    // Keeps the number of the last picture taken between calls; that is how the viewer can tell a
    // picture already handed out from a new one.
    std::uint32_t serial = 0;
    EXPECT_FALSE(v.viewer->takePicture(picture, serial)) << "nothing decoded yet";
    v.feed(s.next(true));
    ASSERT_TRUE(v.viewer->takePicture(picture, serial));
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    EXPECT_EQ(picture.pixels.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    EXPECT_FALSE(v.viewer->takePicture(picture, serial)) << "the same picture is not handed out twice";
    // Five frames arrive with no take between them, and one take then succeeds: the decoder works
    // through each frame whether or not its picture is fetched.
    for (int i = 0; i < 5; ++i) v.feed(s.next());
    EXPECT_TRUE(v.viewer->takePicture(picture, serial));
    const app::CamViewer::Stats stats = v.viewer->stats();
    EXPECT_EQ(stats.decoded, 6u);
    EXPECT_EQ(stats.framesIn, 6u);
    EXPECT_EQ(stats.badDecodes, 0u);
    // More packets than frames means that at least one frame was really cut into pieces.
    EXPECT_GT(stats.packets, 6u);
}

TEST(CamViewer, ALostPacketIsAskedForAgainAndTheStreamGoesOn) {
    Viewer v;
    Stream s;
    v.feed(s.next(true));
    std::vector<Bytes> frame = s.next();
    ASSERT_GE(frame.size(), 1u);
    const Bytes lost = frame.front();
    frame.erase(frame.begin());
    v.feed(frame);
    // This next frame makes the loss visible. If the damaged frame had only one packet, nothing of
    // it was fed, and only the jump in sequence numbers here shows the hole.
    v.feed(s.next());
    EXPECT_EQ(v.viewer->stats().decoded, 1u) << "frames wait for the lost packet";
    EXPECT_EQ(v.viewer->stats().nackPackets, 0u) << "a hole is not asked for before it is 8 ms old";
    // Passes the 8 ms age limit; the request then goes out from tick(), not from the arrival of a
    // packet.
    v.clock += 10;
    v.viewer->tick();
    EXPECT_EQ(v.viewer->stats().nackPackets, 1u);
    v.feed({lost});
    EXPECT_EQ(v.viewer->stats().decoded, 3u) << "the resent packet completes both frames";
}

TEST(CamViewer, WhileNothingDecodesAKeyFrameIsAskedForEvery1500Ms) {
    Viewer v;
    Stream s;
    v.viewer->setTrack("1");  // a request of its own, at 5000
    // Ticks run from 5100 to 8000. The 1500 ms are counted from setTrack at 5000, and the request
    // made there is not part of the count of 2.
    for (int i = 0; i < 30; ++i) {  // 3 s of ticks without a packet
        v.clock += 100;
        v.viewer->tick();
    }
    EXPECT_EQ(v.viewer->stats().keyFrameRequests, 2u) << "at 6500 and 8000";
    v.feed(s.next(true));
    EXPECT_EQ(v.viewer->stats().decoded, 1u);
    for (int i = 0; i < 30; ++i) {
        v.clock += 100;
        v.viewer->tick();
    }
    EXPECT_EQ(v.viewer->stats().keyFrameRequests, 2u) << "none once a picture came";
}

TEST(CamViewer, ADeltaFrameFirstIsDroppedAndAKeyFrameAskedFor) {
    Viewer v;
    Stream s;
    s.next(true);  // the key frame never arrives
    // The request comes from the packet itself, as the clock stands still and tick() is never
    // called here. The frame is refused before the decoder, which is why framesIn stays 0.
    v.feed(s.next());
    EXPECT_EQ(v.viewer->stats().keyFrameRequests, 1u);
    EXPECT_EQ(v.viewer->stats().framesIn, 0u);
    v.feed(s.next(true));
    EXPECT_EQ(v.viewer->stats().decoded, 1u);
}

TEST(CamViewer, TheRouteHandsItItsTrackAndForgetsItWhenItGoes) {
    Viewer v;
    Stream s;
    // The track is announced before the sink exists, so the route has to remember which identity
    // owns it and link the two when the sink is added.
    v.route->onTrack("7", kIdentity);
    v.route->addSink(kIdentity, v.viewer);
    for (const Bytes& p : s.next(true)) v.route->onVideo("7", p.data(), static_cast<std::uint32_t>(p.size()));
    EXPECT_EQ(v.viewer->stats().decoded, 1u);
    // Drops the last owner. The route holds its sinks weakly, so the viewer is destroyed here and
    // must take its own entry out of the map.
    v.viewer.reset();
    EXPECT_EQ(v.route->sinks.count(kIdentity), 0u);
}

TEST(CamViewer, AViewerThatGoesLateLeavesANewerOnesRegistration) {
    Viewer v;
    v.route->addSink(kIdentity, v.viewer);
    // The old viewer is still held, as by a media thread inside onRtp.
    std::shared_ptr<app::CamViewer> held = v.viewer;
    v.viewer.reset();
    auto newer = std::make_shared<app::CamViewer>(v.route, kIdentity);
    v.route->addSink(kIdentity, newer);
    // Only now is the old viewer destroyed, after the newer one took over the same identity.
    // Removing the entry by name alone would cut off the newer viewer.
    held.reset();
    // The count is checked first, since reading the map with [] would itself insert an entry.
    ASSERT_EQ(v.route->sinks.count(kIdentity), 1u);
    EXPECT_EQ(v.route->sinks[kIdentity].lock(), newer);
    newer.reset();
    EXPECT_EQ(v.route->sinks.count(kIdentity), 0u);
}

TEST(CamViewer, ABadKeyFrameCountsAsABadDecodeAndTheNextKeyFrameShows) {
    const struct {
        const char* name;
        Bytes frame;
    } cases[] = {
        {"garbage", Bytes(900, 0x10)},  // bit 0 clear: a key frame by its header, not by its content
        {"a header declaring 16383 x 16383", testvideo::keyFrameDeclaring(16383, 16383)},
    };
    for (const auto& c : cases) {
        Viewer v;
        Stream s;
        const std::size_t piece = 400;
        // Its packets come just before the stream's first.
        std::uint16_t seq = static_cast<std::uint16_t>(1000 - (c.frame.size() + piece - 1) / piece);
        v.feed(testvideo::packetize(c.frame, seq, 1000, piece));
        const app::CamViewer::Stats stats = v.viewer->stats();
        EXPECT_EQ(stats.framesIn, 1u) << c.name;
        EXPECT_EQ(stats.badDecodes, 1u) << c.name;
        EXPECT_EQ(stats.decoded, 0u) << c.name;
        // A failed decode asks for a key frame at once, without waiting for a tick.
        EXPECT_EQ(stats.keyFrameRequests, 1u) << c.name;
        cam::Picture picture;
        std::uint32_t serial = 0;
        EXPECT_FALSE(v.viewer->takePicture(picture, serial)) << c.name;
        v.feed(s.next(true));
        ASSERT_TRUE(v.viewer->takePicture(picture, serial)) << c.name;
        EXPECT_EQ(picture.width, kWidth) << c.name;
    }
}

}  // namespace
