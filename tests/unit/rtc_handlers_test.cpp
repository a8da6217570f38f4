/*
 * Exercises the media handlers with hand-made packets, with no transport and no real time.
 * Outgoing tests pass a frame through a packetizer and the handlers chained to it, then examine
 * the resulting message list; incoming tests hand RTP or RTCP to a handler. Whatever a handler
 * sends on its own goes to Sent instead of that list, so a test can tell the two routes apart.
 * Handlers that depend on time read a FakeClock, which moves only when the test advances it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "media/rtc/pli_handler.h"
#include "media/rtc/rtcp_nack_responder.h"
#include "media/rtc/rtcp_receiving_session.h"
#include "media/rtc/rtcp_sr_reporter.h"
#include "media/rtc/rtp/rtcp.h"
#include "media/rtc/rtp/rtp.h"
#include "media/rtc/rtp_packetizer.h"

namespace {

using rtc::binary;
using rtc::message_ptr;
using rtc::message_vector;
namespace impl = rtc::impl;

// A clock the test moves by hand.
struct FakeClock {
    impl::MediaTime now{5000000, 0xE000000000000000ull};
    // The returned function reads this object on each call, so later advances are seen by a
    // handler already built. The clock must therefore outlive the handler.
    impl::MediaClock source() {
        return [this] { return now; };
    }
    void advanceMs(int64_t ms) {
        now.monotonicUs += ms * 1000;
        // NTP time is fixed point with 32 fraction bits, so a second is 2^32 units and 500 ms adds
        // 2147483648. Multiplying before dividing keeps the fraction. Both clocks must move
        // together, and `ms` must not be negative.
        now.ntp += static_cast<uint64_t>(ms) * (1ull << 32) / 1000;
    }
};

// Collects what handlers send straight to the transport.
struct Sent {
    message_vector packets;
    // The callback stores into this object, so a Sent must outlive every handler call that was
    // given it.
    rtc::message_callback callback() {
        return [this](message_ptr p) { packets.push_back(std::move(p)); };
    }
};

binary frame(size_t size, int fill = 1) {
    return binary(size, static_cast<std::byte>(fill));
}

// A packet that does not parse records a non-fatal failure and still returns a header, so the
// checks that follow may fail as well.
impl::RtpHeader rtpOf(const message_ptr& m) {
    impl::RtpHeader h;
    EXPECT_TRUE(impl::parseRtpHeader(m->data(), m->size(), h));
    return h;
}

impl::RtcpCompound rtcpOf(const message_ptr& m) {
    impl::RtcpCompound c;
    EXPECT_TRUE(impl::isRtcp(m->data(), m->size()));
    EXPECT_TRUE(impl::parseRtcp(m->data(), m->size(), c));
    return c;
}

std::shared_ptr<rtc::RtpPacketizationConfig> config(uint16_t firstSequence) {
    auto c = std::make_shared<rtc::RtpPacketizationConfig>(0x11223344, "cname-1", 96, 90000);
    // Replaces the initial number, so tests can start just before the 16-bit wrap.
    c->sequenceNumber = firstSequence;
    return c;
}

// Cuts frames into pieces of at most three bytes, as a video packetizer would.
class ThreeBytePacketizer : public rtc::RtpPacketizer {
public:
    using RtpPacketizer::RtpPacketizer;
    std::vector<binary> fragment(binary data) override {
        std::vector<binary> pieces;
        // Eight bytes give pieces of 3, 3 and 2; the min() keeps the last one inside the data.
        // Empty data gives no pieces.
        for (size_t at = 0; at < data.size(); at += 3) {
            pieces.emplace_back(data.begin() + at, data.begin() + std::min(at + 3, data.size()));
        }
        return pieces;
    }
};

// The chain rewrites the list in place, so the single frame put in is replaced by the packets to
// send, along with any reports that handlers add.
message_vector run(rtc::MediaHandler& chain, binary data, Sent& sent) {
    message_vector messages{rtc::make_message(std::move(data))};
    chain.outgoingChain(messages, sent.callback());
    return messages;
}

// A generic NACK from SSRC 1 about `media` naming one PID and its BLP.
message_ptr nack(uint32_t media, uint16_t pid, uint16_t blp) {
    // Byte 0 holds version 2 and format 1, and 205 is transport feedback. The length is 16 / 4 - 1
    // = 3 words. Bit i of blp asks for pid + i + 1, so pid 65534 with blp 0x0007 names 65534,
    // 65535, 0 and 1.
    binary b(16);
    b[0] = std::byte{0x81};
    b[1] = std::byte{205};
    impl::writeBe16(&b[2], 3);
    impl::writeBe32(&b[4], 1);
    impl::writeBe32(&b[8], media);
    impl::writeBe16(&b[12], pid);
    impl::writeBe16(&b[14], blp);
    return rtc::make_message(std::move(b));
}

TEST(RtcPacketizer, NumbersPayloadsAcrossTheWrapAndMarksTheLast) {
    auto cfg = config(65534);
    cfg->timestamp = 4242;
    ThreeBytePacketizer packetizer(cfg);
    Sent sent;
    message_vector out = run(packetizer, frame(8), sent);
    ASSERT_EQ(out.size(), 3u);
    const uint16_t sequences[] = {65534, 65535, 0};
    const size_t sizes[] = {3, 3, 2};
    for (size_t i = 0; i < 3; ++i) {
        impl::RtpHeader h = rtpOf(out[i]);
        EXPECT_EQ(h.sequence, sequences[i]);
        EXPECT_EQ(h.timestamp, 4242u);
        EXPECT_EQ(h.ssrc, 0x11223344u);
        EXPECT_EQ(h.payloadType, 96);
        EXPECT_EQ(h.marker, i == 2);
        EXPECT_EQ(h.payloadSize, sizes[i]);
    }
    // The config holds the next number to use: after 65534, 65535 and 0 that is 1. All packets of
    // one frame share its timestamp, and only the last carries the marker.
    EXPECT_EQ(cfg->sequenceNumber, 1);
    EXPECT_TRUE(sent.packets.empty());

    // RTCP made by a handler passes through unchanged.
    message_vector mixed{rtc::make_message(frame(4, 0x80), rtc::Message::Control)};
    // A control message must neither be wrapped in RTP nor use up a sequence number.
    packetizer.outgoingChain(mixed, sent.callback());
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(*mixed[0], frame(4, 0x80));
    EXPECT_EQ(cfg->sequenceNumber, 1);
}

TEST(RtcPacketizer, AudioSendsOnePacketPerFrameAtTheTimestampSet) {
    auto cfg = std::make_shared<rtc::RtpPacketizationConfig>(7, "c", 111, 48000);
    EXPECT_EQ(cfg->timestamp, cfg->startTimestamp);
    rtc::AudioRtpPacketizer<48000> packetizer(cfg);
    EXPECT_EQ(rtc::AudioRtpPacketizer<48000>::defaultClockRate, 48000u);
    // The initial number is not set here, so it is read back, and the expected values are cut to
    // 16 bits in case it lies near the wrap.
    uint16_t first = cfg->sequenceNumber;
    uint64_t samples = 0;
    Sent sent;
    for (int k = 0; k < 4; ++k) {
        // The caller moves the timestamp, by 960 samples or 20 ms at 48 kHz per frame; the
        // packetizer only copies it.
        cfg->timestamp = cfg->startTimestamp + static_cast<uint32_t>(samples);
        samples += 960;
        message_vector out = run(packetizer, frame(60 + k), sent);
        ASSERT_EQ(out.size(), 1u);
        impl::RtpHeader h = rtpOf(out[0]);
        EXPECT_EQ(h.timestamp, cfg->startTimestamp + 960u * k);
        EXPECT_EQ(h.sequence, static_cast<uint16_t>(first + k));
        EXPECT_EQ(h.payloadType, 111);
        EXPECT_EQ(h.payloadSize, 60u + k);
    }
}

TEST(RtcSrReporter, ReportsAfterTheFirstPacketEverySecondAndOnRequest) {
    FakeClock clock;
    auto cfg = config(10);
    auto packetizer = std::make_shared<rtc::AudioRtpPacketizer<90000>>(cfg);
    auto reporter = std::make_shared<rtc::RtcpSrReporter>(cfg, clock.source());
    packetizer->addToChain(reporter);
    Sent sent;

    // The result points into the list it was given, so that list must still exist when the pointer
    // is used. Passing a temporary works only within a single expression, as in the checks at the
    // end.
    auto reportIn = [](const message_vector& out) -> const message_ptr* {
        for (const message_ptr& m : out) {
            if (m->type == rtc::Message::Control) return &m;
        }
        return nullptr;
    };

    cfg->timestamp = 1000;
    message_vector out = run(*packetizer, frame(100), sent);
    // The RTP packet and the first report, which goes out with the first packet without waiting
    // for a second to pass.
    ASSERT_EQ(out.size(), 2u);
    const message_ptr* report = reportIn(out);
    ASSERT_TRUE(report);
    impl::RtcpCompound c = rtcpOf(*report);
    ASSERT_EQ(c.senderReports.size(), 1u);
    EXPECT_EQ(c.senderReports[0].ssrc, 0x11223344u);
    EXPECT_EQ(c.senderReports[0].packetCount, 1u);
    EXPECT_EQ(c.senderReports[0].octetCount, 100u);
    EXPECT_EQ(c.senderReports[0].rtpTimestamp, 1000u);
    EXPECT_EQ(c.senderReports[0].ntpTime, clock.now.ntp);
    // The compound carries the CNAME after the report.
    std::string text(reinterpret_cast<const char*>((*report)->data()), (*report)->size());
    EXPECT_NE(text.find("cname-1"), std::string::npos);

    clock.advanceMs(500);
    EXPECT_EQ(run(*packetizer, frame(50), sent).size(), 1u);

    reporter->setNeedsToReport();
    cfg->timestamp = 2000;
    out = run(*packetizer, frame(50), sent);
    ASSERT_TRUE(reportIn(out));
    c = rtcpOf(*reportIn(out));
    // The count includes the packet sent along with the report: three packets and 100 + 50 + 50 =
    // 200 octets. Headers are not counted.
    EXPECT_EQ(c.senderReports[0].packetCount, 3u);
    EXPECT_EQ(c.senderReports[0].octetCount, 200u);
    EXPECT_EQ(c.senderReports[0].rtpTimestamp, 2000u);

    // The requested report restarts the interval, so the next is due a full second after it: not
    // at 999 ms, but at 1000 ms.
    clock.advanceMs(999);
    EXPECT_FALSE(reportIn(run(*packetizer, frame(1), sent)));
    clock.advanceMs(1);
    EXPECT_TRUE(reportIn(run(*packetizer, frame(1), sent)));
    EXPECT_TRUE(sent.packets.empty());
}

TEST(RtcNackResponder, ResendsTheLast512PacketsAcrossTheWrap) {
    auto cfg = config(65000);
    auto packetizer = std::make_shared<rtc::AudioRtpPacketizer<90000>>(cfg);
    auto responder = std::make_shared<rtc::RtcpNackResponder>();
    packetizer->addToChain(responder);
    Sent sent;
    // 600 packets: sequence numbers 65000..65535 and 0..63.
    std::vector<binary> packets;
    for (int i = 0; i < 600; ++i) {
        // The fill byte changes with i, so resending a neighbouring packet by mistake would show
        // in the comparison.
        message_vector out = run(*packetizer, frame(10, i & 0xFF), sent);
        packets.push_back(*out[0]);
    }
    auto packetWithSequence = [&](uint16_t sequence) {
        // Unsigned 16-bit subtraction undoes the wrap: 63 - 65000 becomes 599, the index of the
        // last packet.
        return packets[static_cast<uint16_t>(sequence - 65000)];
    };

    struct Case {
        std::string name;
        uint16_t pid;
        uint16_t blp;
        std::vector<uint16_t> resent;
    };
    // Of 600 packets the first 600 - 512 = 88 are gone, so 65088 is the oldest still held. In the
    // last case 65086 and 65087 are missing, and only the third number asked for is sent. The
    // expected order is that of the request.
    const Case cases[] = {
        {"newest", 63, 0, {63}},
        {"across the wrap", 65534, 0x0007, {65534, 65535, 0, 1}},
        {"oldest kept", 65088, 0, {65088}},
        {"evicted", 65087, 0, {}},
        {"not sent yet", 64, 0x0001, {}},
        {"evicted and kept", 65086, 0x0003, {65088}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.packets.clear();
        message_vector in{nack(0x11223344, c.pid, c.blp)};
        responder->incomingChain(in, sent.callback());
        // The NACK itself stays in the list for handlers further on.
        EXPECT_EQ(in.size(), 1u);
        ASSERT_EQ(sent.packets.size(), c.resent.size());
        for (size_t i = 0; i < c.resent.size(); ++i) {
            EXPECT_EQ(static_cast<binary&>(*sent.packets[i]), packetWithSequence(c.resent[i]));
        }
    }

    // A NACK about another stream, or one that asks twice, resends nothing extra.
    sent.packets.clear();
    message_vector other{nack(0x99, 63, 0)};
    responder->incomingChain(other, sent.callback());
    EXPECT_TRUE(sent.packets.empty());
    // Two NACKs joined into one compound ask for 60 and 61, then for 61 again: three requests, but
    // two packets.
    binary twice = *nack(0x11223344, 60, 0x0001);
    binary again = *nack(0x11223344, 61, 0);
    twice.insert(twice.end(), again.begin(), again.end());
    message_vector in{rtc::make_message(twice)};
    responder->incomingChain(in, sent.callback());
    EXPECT_EQ(sent.packets.size(), 2u);
}

TEST(RtcNackResponder, ResentPacketIsACopyOfTheOneSent) {
    auto cfg = config(1);
    auto packetizer = std::make_shared<rtc::AudioRtpPacketizer<90000>>(cfg);
    packetizer->addToChain(std::make_shared<rtc::RtcpNackResponder>(4));
    Sent sent;
    message_vector out = run(*packetizer, frame(10, 5), sent);
    binary original = *out[0];
    // The transport protects the packet it was given in place.
    std::fill(out[0]->begin(), out[0]->end(), std::byte{0});
    message_vector in{nack(0x11223344, 1, 0)};
    // Goes in through the packetizer, the head of the chain, so this also checks that incoming
    // messages reach a handler added behind it.
    packetizer->incomingChain(in, sent.callback());
    ASSERT_EQ(sent.packets.size(), 1u);
    EXPECT_EQ(static_cast<binary&>(*sent.packets[0]), original);
}

TEST(RtcPliHandler, CallsBackOnPictureLossAndIntraRequests) {
    int calls = 0;
    rtc::PliHandler handler([&] { ++calls; });
    binary pli;
    impl::appendPli(pli, 1, 2);
    binary fir = {std::byte{0x84}, std::byte{206}, std::byte{0}, std::byte{4}};
    // A length field of 4 means (4 + 1) * 4 = 20 bytes; resize() fills the rest with zeros, so the
    // header matches the actual size.
    fir.resize(20);
    binary rr;
    impl::appendReceiverReport(rr, {1, {}});
    binary rtp = impl::writeRtpPacket({}, frame(3));
    struct Case {
        std::string name;
        binary packet;
        int calls;
    };
    const Case cases[] = {
        {"PLI", pli, 1},
        {"FIR", fir, 1},
        {"receiver report", rr, 0},
        {"RTP", rtp, 0},
        {"NACK", *nack(2, 1, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls = 0;
        message_vector in{rtc::make_message(c.packet)};
        Sent sent;
        handler.incomingChain(in, sent.callback());
        EXPECT_EQ(calls, c.calls);
        // The handler only observes: messages stay in the list whether or not they triggered the
        // callback.
        EXPECT_EQ(in.size(), 1u);
    }
}

// RTP of SSRC 0xCAFE with the given sequence number and timestamp.
message_ptr remoteRtp(uint16_t sequence, uint32_t timestamp = 0) {
    impl::RtpHeader h;
    h.payloadType = 96;
    h.sequence = sequence;
    h.timestamp = timestamp;
    h.ssrc = 0xCAFE;
    return rtc::make_message(impl::writeRtpPacket(h, frame(20)));
}

TEST(RtcReceivingSession, ReportsReceptionOnceASecond) {
    FakeClock clock;
    rtc::RtcpReceivingSession session(clock.source());
    Sent sent;
    for (uint16_t s = 100; s < 110; ++s) {
        if (s == 105) continue;
        message_vector in{remoteRtp(s)};
        session.incomingChain(in, sent.callback());
        EXPECT_EQ(in.size(), 1u);
    }
    EXPECT_TRUE(sent.packets.empty());

    // A sender report is consumed and its time remembered.
    binary sr;
    impl::RtcpSenderReport report;
    report.ssrc = 0xCAFE;
    // A report block carries the middle 32 bits of this time, here 0x12345678, as lastSr.
    report.ntpTime = 0x0000123456780000ull;
    impl::appendSenderReport(sr, report);
    message_vector in{rtc::make_message(sr)};
    session.incomingChain(in, sent.callback());
    EXPECT_TRUE(in.empty());

    clock.advanceMs(1000);
    in = {remoteRtp(110)};
    session.incomingChain(in, sent.callback());
    ASSERT_EQ(sent.packets.size(), 1u);
    impl::RtcpCompound c = rtcpOf(sent.packets[0]);
    ASSERT_EQ(c.receiverReports.size(), 1u);
    ASSERT_EQ(c.receiverReports[0].reports.size(), 1u);
    const impl::RtcpReportBlock& block = c.receiverReports[0].reports[0];
    EXPECT_EQ(block.ssrc, 0xCAFEu);
    // From 100 to 110 eleven packets were expected and ten arrived, so one is lost. The fraction
    // is in 256ths: 256 / 11 = 23. The delay since the sender report is in units of 1/65536 s, so
    // one second gives 65536.
    EXPECT_EQ(block.highestSequence, 110u);
    EXPECT_EQ(block.packetsLost, 1);
    EXPECT_EQ(block.fractionLost, 256 / 11);
    EXPECT_EQ(block.lastSr, 0x12345678u);
    EXPECT_EQ(block.delaySinceLastSr, 65536u);

    // Nothing more within the second; the next report counts only new losses.
    in = {remoteRtp(111)};
    session.incomingChain(in, sent.callback());
    EXPECT_EQ(sent.packets.size(), 1u);
    clock.advanceMs(1000);
    in = {remoteRtp(112)};
    session.incomingChain(in, sent.callback());
    ASSERT_EQ(sent.packets.size(), 2u);
    // Copied, not bound by reference, because the parsed compound is a temporary that ends with
    // this statement. In the new interval 111 and 112 both arrived, so the fraction drops to 0
    // while the running total stays at 1.
    const impl::RtcpReportBlock second = rtcpOf(sent.packets[1]).receiverReports[0].reports[0];
    EXPECT_EQ(second.fractionLost, 0);
    EXPECT_EQ(second.packetsLost, 1);
}

TEST(RtcReceivingSession, ExtendsSequenceNumbersAcrossTheWrap) {
    FakeClock clock;
    rtc::RtcpReceivingSession session(clock.source());
    Sent sent;
    for (uint16_t s : {65534, 65535, 0, 1}) {
        message_vector in{remoteRtp(s)};
        session.incomingChain(in, sent.callback());
    }
    clock.advanceMs(1000);
    message_vector in{remoteRtp(2)};
    session.incomingChain(in, sent.callback());
    ASSERT_EQ(sent.packets.size(), 1u);
    const impl::RtcpReportBlock block = rtcpOf(sent.packets[0]).receiverReports[0].reports[0];
    // The upper 16 bits count wraps, so sequence number 2 after one wrap is reported as 65538.
    // Without that count the wrap would look like a large loss.
    EXPECT_EQ(block.highestSequence, 65536u + 2);
    EXPECT_EQ(block.packetsLost, 0);
}

TEST(RtcReceivingSession, RequestsKeyFramesFromTheKnownSender) {
    FakeClock clock;
    rtc::RtcpReceivingSession session(clock.source());
    Sent sent;
    // With no SSRC announced or received there is nobody to ask, so the call reports failure and
    // sends nothing.
    EXPECT_FALSE(session.requestKeyframeChain(sent.callback()));
    EXPECT_TRUE(sent.packets.empty());

    // An announced SSRC is enough before the first packet.
    rtc::Description::Video announced("1", rtc::Description::Direction::SendOnly);
    announced.addVP8Codec(96);
    announced.addSSRC(0xBEEF, "c");
    session.mediaChain(announced);
    ASSERT_TRUE(session.requestKeyframeChain(sent.callback()));
    impl::RtcpCompound c = rtcpOf(sent.packets.back());
    ASSERT_EQ(c.keyframeRequests.size(), 1u);
    EXPECT_EQ(c.keyframeRequests[0].mediaSsrc, 0xBEEFu);

    // A packet that really arrives takes precedence over the announced SSRC: later requests must
    // name 0xCAFE, not 0xBEEF.
    message_vector in{remoteRtp(1)};
    session.incomingChain(in, sent.callback());
    ASSERT_TRUE(session.requestKeyframeChain(sent.callback()));
    EXPECT_EQ(rtcpOf(sent.packets.back()).keyframeRequests[0].mediaSsrc, 0xCAFEu);
}

TEST(RtcReceivingSession, MeasuresJitterInTimestampUnits) {
    FakeClock clock;
    rtc::RtcpReceivingSession session(clock.source());
    rtc::Description::Video video("1", rtc::Description::Direction::SendOnly);
    video.addVP8Codec(96);
    // The codec's 90 kHz clock rate is what lets arrival times be converted to timestamp units.
    session.mediaChain(video);
    Sent sent;
    // Frames 20 ms apart in media time arrive alternately 10 ms early and late.
    for (int i = 0; i < 60; ++i) {
        message_vector in{remoteRtp(static_cast<uint16_t>(i), static_cast<uint32_t>(i) * 1800)};
        session.incomingChain(in, sent.callback());
        // Packets arrive 30 ms and 10 ms apart in turn, while their timestamps advance by 1800
        // units, or 20 ms, each time.
        clock.advanceMs(i % 2 == 0 ? 30 : 10);
    }
    ASSERT_FALSE(sent.packets.empty());
    uint32_t jitter = rtcpOf(sent.packets.back()).receiverReports[0].reports[0].jitter;
    // |D| is 10 ms = 900 units each time, so the estimate nears 900.
    EXPECT_GT(jitter, 700u);
    EXPECT_LE(jitter, 900u);
}

}  // namespace
