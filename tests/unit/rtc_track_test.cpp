/*
 * Drives rtc::Track from both ends without a network: send() passes packets through the media
 * handler chain to a sink, and incoming() feeds packets in as if from the peer. The tests then
 * compare what FakeSink recorded and what onMessage delivered. They cover a track before open(),
 * while open and after close(), and RTCP that the chain answers without the application.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "media/rtc/pli_handler.h"
#include "media/rtc/rtcp_nack_responder.h"
#include "media/rtc/rtcp_receiving_session.h"
#include "media/rtc/rtcp_sr_reporter.h"
#include "media/rtc/rtp/rtcp.h"
#include "media/rtc/rtp/rtp.h"
#include "media/rtc/rtp_packetizer.h"
#include "media/rtc/track.h"

namespace {

using rtc::binary;
using rtc::Description;
using rtc::message_ptr;
namespace impl = rtc::impl;

// Stands in for the peer connection: records every packet it is given.
class FakeSink : public rtc::TrackSink {
public:
    // Records the packet even when accept is false, so a refused packet can be told from one that
    // never got here. The lock is needed because one test also sends from a second thread.
    bool sendMedia(message_ptr packet) override {
        std::lock_guard<std::mutex> lock(mutex);
        packets.push_back(std::move(packet));
        return accept;
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return packets.size();
    }

    std::mutex mutex;
    // Tests index this without the lock, so no other thread may be sending then; the transport
    // test joins its thread first.
    std::vector<message_ptr> packets;
    bool accept = true;
};

// The fill byte 0x42 has the version bits 01, so a bare payload does not pass for RTP, which needs
// 10.
binary payload(size_t size) {
    return binary(size, std::byte{0x42});
}

Description::Media audioSection() {
    Description::Audio audio("a1", Description::Direction::SendOnly);
    audio.addOpusCodec(111, "minptime=10;useinbandfec=1");
    audio.addSSRC(0x1234, "cname", "stream", "track");
    return audio;
}

Description::Media remoteVideoSection() {
    Description::Video video("1", Description::Direction::SendOnly);
    video.addVP8Codec(96);
    video.addSSRC(0xCAFE, "remote");
    return video;
}

message_ptr rtcpWith(void (*append)(binary&)) {
    binary b;
    append(b);
    return rtc::make_message(std::move(b));
}

TEST(RtcTrack, SendsThroughTheChainOnceOpen) {
    auto sink = std::make_shared<FakeSink>();
    rtc::Track track(audioSection());
    EXPECT_EQ(track.mid(), "a1");
    EXPECT_EQ(track.direction(), Description::Direction::SendOnly);
    EXPECT_EQ(track.description().type(), "audio");

    auto cfg = std::make_shared<rtc::RtpPacketizationConfig>(0x1234, "cname", 111, 48000);
    auto packetizer = std::make_shared<rtc::AudioRtpPacketizer<48000>>(cfg);
    auto reporter = std::make_shared<rtc::RtcpSrReporter>(cfg);
    // The reporter follows the packetizer because it works on finished RTP packets and adds its
    // report behind them.
    packetizer->addToChain(reporter);
    track.setMediaHandler(packetizer);
    EXPECT_EQ(track.getMediaHandler(), packetizer);

    int opened = 0;
    track.onOpen([&] { ++opened; });
    EXPECT_FALSE(track.isOpen());
    // A send before open() is dropped, not queued: after the next send the sink holds just that
    // packet and its report.
    EXPECT_FALSE(track.send(payload(10)));
    EXPECT_EQ(sink->count(), 0u);

    track.open(sink);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(track.isOpen());
    EXPECT_TRUE(track.send(payload(10)));
    // The RTP packet, then the first sender report.
    ASSERT_EQ(sink->count(), 2u);
    impl::RtpHeader h;
    ASSERT_TRUE(impl::parseRtpHeader(sink->packets[0]->data(), sink->packets[0]->size(), h));
    EXPECT_EQ(h.payloadType, 111);
    EXPECT_EQ(h.ssrc, 0x1234u);
    EXPECT_EQ(h.payloadSize, 10u);
    EXPECT_TRUE(impl::isRtcp(sink->packets[1]->data(), sink->packets[1]->size()));

    sink->accept = false;
    EXPECT_FALSE(track.send(payload(10)));

    // A handler set late still fires at once.
    int late = 0;
    track.onOpen([&] { ++late; });
    EXPECT_EQ(late, 1);

    track.close();
    EXPECT_TRUE(track.isClosed());
    EXPECT_FALSE(track.isOpen());
    // After close() sending throws, while before open() it returned false. Closing is final, so
    // the open() below has no effect.
    EXPECT_THROW(track.send(payload(1)), std::runtime_error);
    EXPECT_FALSE(track.requestKeyframe());
    track.open(sink);
    EXPECT_FALSE(track.isOpen());
}

TEST(RtcTrack, WithoutAChainPacketsPassAsTheyAre) {
    auto sink = std::make_shared<FakeSink>();
    rtc::Track track(remoteVideoSection());
    std::vector<binary> received;
    track.onMessage([&](binary b) { received.push_back(std::move(b)); });
    track.open(sink);

    const std::byte raw[] = {std::byte{0x81}, std::byte{205}, std::byte{0}, std::byte{0}};
    // Without a packetizer the caller's bytes have to be a packet already, here a bare 4-byte RTCP
    // header.
    EXPECT_TRUE(track.send(raw, sizeof raw));
    ASSERT_EQ(sink->count(), 1u);
    EXPECT_EQ(static_cast<binary&>(*sink->packets[0]), binary(raw, raw + 4));

    track.incoming(rtc::make_message(payload(5)));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], payload(5));
    EXPECT_FALSE(track.requestKeyframe());
}

TEST(RtcTrack, ReceivingSessionPassesRtpAndAnswersKeyFrameRequests) {
    auto sink = std::make_shared<FakeSink>();
    rtc::Track track(remoteVideoSection());
    track.setMediaHandler(std::make_shared<rtc::RtcpReceivingSession>());
    std::vector<binary> received;
    track.onMessage([&](binary b) { received.push_back(std::move(b)); });
    // A receiving session alone is not enough; the track must be open to send the request.
    EXPECT_FALSE(track.requestKeyframe());
    track.open(sink);

    impl::RtpHeader h;
    h.payloadType = 96;
    h.ssrc = 0xCAFE;
    binary rtp = impl::writeRtpPacket(h, payload(30));
    track.incoming(rtc::make_message(rtp));
    // The session consumes the sender report, so received stays at the one RTP packet.
    track.incoming(rtcpWith([](binary& b) { impl::appendSenderReport(b, {0xCAFE, 1, 2, 3, 4, {}}); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], rtp);

    ASSERT_TRUE(track.requestKeyframe());
    // A count of one also shows that neither packet above caused a reply.
    ASSERT_EQ(sink->count(), 1u);
    impl::RtcpCompound c;
    ASSERT_TRUE(impl::parseRtcp(sink->packets[0]->data(), sink->packets[0]->size(), c));
    ASSERT_EQ(c.keyframeRequests.size(), 1u);
    EXPECT_EQ(c.keyframeRequests[0].mediaSsrc, 0xCAFEu);

    // The application's own NACK goes out unchanged.
    binary nack = {std::byte{0x81}, std::byte{205}, std::byte{0}, std::byte{3}};
    // A length field of 3 means 3 + 1 words of 4 bytes, so 16 bytes; the added ones are zero.
    nack.resize(16);
    EXPECT_TRUE(track.send(nack));
    EXPECT_EQ(static_cast<binary&>(*sink->packets.back()), nack);

    // Without a receiving session, RTCP reaches the application.
    track.setMediaHandler(nullptr);
    track.incoming(rtcpWith([](binary& b) { impl::appendPli(b, 1, 2); }));
    EXPECT_EQ(received.size(), 2u);
}

TEST(RtcTrack, VideoChainAnswersNacksAndPliFromTheTransportThread) {
    auto sink = std::make_shared<FakeSink>();
    rtc::Track track(remoteVideoSection());
    auto cfg = std::make_shared<rtc::RtpPacketizationConfig>(0x5555, "c", 96, 90000);
    // This packetizer puts a frame into one packet, so three sends take three sequence numbers in
    // a row.
    auto packetizer = std::make_shared<rtc::AudioRtpPacketizer<90000>>(cfg);
    packetizer->addToChain(std::make_shared<rtc::RtcpSrReporter>(cfg));
    packetizer->addToChain(std::make_shared<rtc::RtcpNackResponder>());
    // The key-frame callback may send on the track at once.
    std::atomic<int> keyFrames{0};
    // The callback runs inside track.incoming() and sends on the same track, so the track must not
    // hold a lock there that send() would wait for.
    packetizer->addToChain(std::make_shared<rtc::PliHandler>([&] {
        ++keyFrames;
        track.send(payload(99));
    }));
    track.setMediaHandler(packetizer);
    track.open(sink);

    uint16_t first = cfg->sequenceNumber;
    for (int i = 0; i < 3; ++i) track.send(payload(10));
    size_t before = sink->count();

    // A generic NACK has the media SSRC at offset 8 and the lost sequence number at 12. The
    // bitmask at 14 stays zero, so just first + 1 is asked for.
    binary nack(16);
    nack[0] = std::byte{0x81};
    nack[1] = std::byte{205};
    impl::writeBe16(&nack[2], 3);
    impl::writeBe32(&nack[8], 0x5555);
    impl::writeBe16(&nack[12], static_cast<uint16_t>(first + 1));
    std::thread transport([&] {
        track.incoming(rtc::make_message(nack));
        track.incoming(rtcpWith([](binary& b) { impl::appendPli(b, 1, 0x5555); }));
    });
    transport.join();

    EXPECT_EQ(keyFrames.load(), 1);
    // After the three frames: the packet asked for again, then the frame the
    // callback sent (a sender report may come between them).
    std::vector<impl::RtpHeader> after;
    for (size_t i = before; i < sink->packets.size(); ++i) {
        impl::RtpHeader h;
        if (impl::parseRtpHeader(sink->packets[i]->data(), sink->packets[i]->size(), h)) after.push_back(h);
    }
    ASSERT_EQ(after.size(), 2u);
    // The resent packet keeps its old number and the callback's frame takes the next free one. The
    // casts let the numbers wrap past 65535.
    EXPECT_EQ(after[0].sequence, static_cast<uint16_t>(first + 1));
    EXPECT_EQ(after[0].payloadSize, 10u);
    EXPECT_EQ(after[1].sequence, static_cast<uint16_t>(first + 3));
    EXPECT_EQ(after[1].payloadSize, 99u);
}

TEST(RtcTrack, SinkGoneMeansNothingIsSent) {
    rtc::Track track(audioSection());
    {
        auto sink = std::make_shared<FakeSink>();
        track.open(sink);
    }
    // The track must not keep the sink alive: if it did, the accepting FakeSink would make send()
    // return true.
    EXPECT_TRUE(track.isOpen());
    EXPECT_FALSE(track.send(payload(3)));
}

TEST(RtcTrack, ResetCallbacksStopsDelivery) {
    auto sink = std::make_shared<FakeSink>();
    rtc::Track track(remoteVideoSection());
    int messages = 0;
    int opens = 0;
    track.onMessage([&](binary) { ++messages; });
    track.onOpen([&] { ++opens; });
    // Called before open(), so both events come when the handlers are already gone.
    track.resetCallbacks();
    track.open(sink);
    track.incoming(rtc::make_message(payload(2)));
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(opens, 0);
}

}  // namespace
