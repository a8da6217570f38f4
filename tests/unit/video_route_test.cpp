/*
 * Checks how app::VideoRoute joins track announcements, video packets and viewers. onTrack ties a
 * mid to an identity, addSink ties an identity to a viewer, and onVideo delivers only when both
 * ties exist, whichever was made first. FakeSink records what it is told, so the tests drive the
 * route directly and compare the recorded lists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/video_route.h"

namespace {

// A viewer that writes down what the route tells it.
struct FakeSink : app::VideoSink {
    std::vector<std::string> tracks;
    std::vector<std::string> packets;  // "mid:first byte"
    void setTrack(const std::string& mid) override { tracks.push_back(mid); }
    void onRtp(const std::string& mid, const std::uint8_t* data, std::uint32_t length) override {
        // data[0] is read only when length is nonzero; an empty packet for mid 2 is recorded as
        // "2:-".
        packets.push_back(mid + ":" + (length ? std::to_string(data[0]) : std::string("-")));
    }
};

const std::uint8_t kPacket[] = {7, 1, 2};

TEST(VideoRoute, AViewerRegisteredLateGetsTheKnownTrackAtOnce) {
    app::VideoRoute route;
    auto sink = std::make_shared<FakeSink>();
    route.onTrack("2", "alice:camera");
    route.onVideo("2", kPacket, sizeof kPacket);
    route.addSink("alice:camera", sink);
    EXPECT_EQ(sink->tracks, std::vector<std::string>{"2"});
    EXPECT_TRUE(sink->packets.empty()) << "packets before the viewer are dropped";
    route.onVideo("2", kPacket, sizeof kPacket);
    // Mid 3 was never announced, so this packet must not show up in the list below.
    route.onVideo("3", kPacket, sizeof kPacket);
    EXPECT_EQ(sink->packets, std::vector<std::string>{"2:7"});
}

TEST(VideoRoute, ATrackThatGoesAwayOrMovesUnbindsItsMid) {
    app::VideoRoute route;
    auto alice = std::make_shared<FakeSink>();
    auto bob = std::make_shared<FakeSink>();
    route.addSink("alice:camera", alice);
    route.addSink("bob:camera", bob);
    route.onTrack("2", "alice:camera");
    // Announcing a mid again for another identity moves it, and alice's reverse entry has to go
    // too, or the two maps would disagree.
    route.onTrack("2", "bob:camera");
    EXPECT_EQ(route.midByIdentity.count("alice:camera"), 0u) << "the mid now carries bob";
    route.onVideo("2", kPacket, sizeof kPacket);
    EXPECT_TRUE(alice->packets.empty());
    EXPECT_EQ(bob->packets, std::vector<std::string>{"2:7"});
    // An empty identity withdraws the mid. Bob stays registered, but the next packet finds no
    // identity, so his count stays at 1.
    route.onTrack("2", "");
    route.onVideo("2", kPacket, sizeof kPacket);
    EXPECT_EQ(bob->packets.size(), 1u);
    EXPECT_TRUE(route.identityByMid.empty());
}

TEST(VideoRoute, ReconnectingForgetsMidsButKeepsViewers) {
    app::VideoRoute route;
    auto sink = std::make_shared<FakeSink>();
    route.addSink("alice:camera", sink);
    route.onTrack("4", "alice:camera");
    route.setClient(nullptr);
    route.onVideo("4", kPacket, sizeof kPacket);
    EXPECT_TRUE(sink->packets.empty());
    route.onTrack("5", "alice:camera");
    EXPECT_EQ(sink->tracks, (std::vector<std::string>{"4", "5"}));
    route.requestKeyFrame("5");  // no client: dropped
    route.sendRtcp("5", {0x81, 0xCD});
}

TEST(VideoRoute, ADeadOrRemovedViewerGetsNothing) {
    app::VideoRoute route;
    auto sink = std::make_shared<FakeSink>();
    route.addSink("alice:camera", sink);
    route.onTrack("2", "alice:camera");
    // A weak_ptr does not own the viewer, so expired() after the reset shows whether the route
    // held a reference of its own.
    std::weak_ptr<FakeSink> weak = sink;
    sink.reset();
    EXPECT_TRUE(weak.expired()) << "the route keeps no viewer alive";
    route.onVideo("2", kPacket, sizeof kPacket);
    auto other = std::make_shared<FakeSink>();
    route.addSink("bob:camera", other);
    route.removeSink("bob:camera");
    route.onTrack("3", "bob:camera");
    EXPECT_TRUE(other->tracks.empty());
}

}  // namespace
