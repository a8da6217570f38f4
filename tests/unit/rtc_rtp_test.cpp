/*
 * Checks the RTP and RTCP readers and writers byte by byte, without a network. Packets are put
 * together from literal bytes by a few helpers, then parsed, and the resulting fields are compared
 * with values worked out by hand. Tables of broken packets make sure that a wrong length, count or
 * version is refused instead of read past the end. The writers are tested by reading their output
 * back with the same parsers, in places also against the exact bytes. The tests share no state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "media/rtc/rtp/rtcp.h"
#include "media/rtc/rtp/rtp.h"

namespace {

using rtc::binary;
namespace impl = rtc::impl;

// Takes ints because std::byte has no implicit conversion from numbers; character literals fit as
// well. A value above 255 would keep its low eight bits.
binary bytes(std::initializer_list<int> values) {
    binary out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

void append(binary& out, const binary& more) {
    out.insert(out.end(), more.begin(), more.end());
}

bool parseRtp(const binary& packet, impl::RtpHeader& header) {
    return impl::parseRtpHeader(packet.data(), packet.size(), header);
}

bool parseRtcp(const binary& packet, impl::RtcpCompound& out) {
    return impl::parseRtcp(packet.data(), packet.size(), out);
}

// An RTP header: marker and payload type 96, sequence 0x1234, timestamp
// 0x01020304, SSRC 0xAABBCCDD, with `first` as its first byte.
binary rtpHeader(int first) {
    // In the first byte the top two bits are the version, 0x20 marks padding, 0x10 an extension,
    // and the low four bits count CSRCs. The second, 0xE0, is the marker bit 0x80 plus payload
    // type 96.
    return bytes({first, 0xE0, 0x12, 0x34, 1, 2, 3, 4, 0xAA, 0xBB, 0xCC, 0xDD});
}

TEST(RtcRtp, ReadsHeadersWithCsrcsExtensionsAndPadding) {
    struct Case {
        std::string name;
        binary packet;
        size_t payloadOffset;
        size_t payloadSize;
    };
    binary plain = rtpHeader(0x80);
    append(plain, bytes({9, 9, 9}));
    // Two CSRCs of four bytes each follow the 12-byte header, so the payload starts at 20 and one
    // byte is left.
    binary csrcs = rtpHeader(0x82);
    append(csrcs, bytes({0, 0, 0, 1, 0, 0, 0, 2, 9}));
    // The extension has a four-byte header whose length field says one 32-bit word, so the payload
    // starts at 12 + 4 + 4 = 20.
    binary extension = rtpHeader(0x90);
    append(extension, bytes({0xBE, 0xDE, 0, 1, 0x10, 0xAB, 0, 0, 9, 9}));
    // The last byte gives the amount of padding and counts itself: of the five bytes after the
    // header, three go and two remain.
    binary padded = rtpHeader(0xA0);
    append(padded, bytes({9, 9, 0, 0, 3}));
    // 0xB1 sets padding, extension and one CSRC together: 12 + 4 + 4 + 0 = 20 for the offset, and
    // of the last three bytes two are padding.
    binary all = rtpHeader(0xB1);
    append(all, bytes({0, 0, 0, 7, 0xBE, 0xDE, 0, 0, 9, 0, 2}));
    const Case cases[] = {
        {"plain", plain, 12, 3},
        {"two CSRCs", csrcs, 20, 1},
        {"one-word extension", extension, 20, 2},
        {"three bytes of padding", padded, 12, 2},
        {"CSRC, empty extension and padding", all, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        impl::RtpHeader h;
        ASSERT_TRUE(parseRtp(c.packet, h));
        EXPECT_TRUE(h.marker);
        EXPECT_EQ(h.payloadType, 96);
        EXPECT_EQ(h.sequence, 0x1234);
        EXPECT_EQ(h.timestamp, 0x01020304u);
        EXPECT_EQ(h.ssrc, 0xAABBCCDDu);
        EXPECT_EQ(h.payloadOffset, c.payloadOffset);
        EXPECT_EQ(h.payloadSize, c.payloadSize);
    }
}

TEST(RtcRtp, RefusesBrokenPackets) {
    struct Case {
        std::string name;
        binary packet;
    };
    binary shortPacket = rtpHeader(0x80);
    shortPacket.pop_back();
    binary version1 = rtpHeader(0x40);
    // Twelve bytes with version 2 would also pass as an RTP header with the marker and payload
    // type 72, so the packet type has to be what refuses it.
    binary rtcp = bytes({0x80, 200, 0, 6, 1, 2, 3, 4, 0, 0, 0, 0});
    // One CSRC needs four bytes and three are there.
    binary csrcOverrun = rtpHeader(0x81);
    append(csrcOverrun, bytes({0, 0, 0}));
    binary extensionHeaderMissing = rtpHeader(0x90);
    append(extensionHeaderMissing, bytes({0xBE, 0xDE}));
    // The length field promises two words, eight bytes, but four follow.
    binary extensionOverrun = rtpHeader(0x90);
    append(extensionOverrun, bytes({0xBE, 0xDE, 0, 2, 0, 0, 0, 0}));
    // The padding count includes its own byte, so with the padding bit set it is at least 1.
    binary zeroPadding = rtpHeader(0xA0);
    append(zeroPadding, bytes({9, 0}));
    // Two bytes follow the header, so a count of 3 would reach back into the header and make the
    // payload size negative.
    binary paddingOverrun = rtpHeader(0xA0);
    append(paddingOverrun, bytes({9, 3}));
    const Case cases[] = {
        {"11 bytes", shortPacket},
        {"version 1", version1},
        {"RTCP sender report", rtcp},
        {"CSRC past the end", csrcOverrun},
        {"extension header past the end", extensionHeaderMissing},
        {"extension past the end", extensionOverrun},
        {"padding count 0", zeroPadding},
        {"padding past the header", paddingOverrun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        impl::RtpHeader h;
        EXPECT_FALSE(parseRtp(c.packet, h));
    }
}

TEST(RtcRtp, WritesHeadersThatReadBack) {
    impl::RtpHeader h;
    // The largest sequence and timestamp show that no bits are lost, and SSRC 1 shows the byte
    // order. The marker and 111 share one byte: 0x80 + 0x6F = 0xEF.
    h.marker = true;
    h.payloadType = 111;
    h.sequence = 65535;
    h.timestamp = 0xFFFFFFFF;
    h.ssrc = 1;
    binary packet = impl::writeRtpPacket(h, bytes({7, 8}));
    EXPECT_EQ(packet, bytes({0x80, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 7, 8}));
    impl::RtpHeader back;
    ASSERT_TRUE(parseRtp(packet, back));
    EXPECT_EQ(back.payloadType, 111);
    EXPECT_EQ(back.payloadSize, 2u);
}

TEST(RtcRtp, TellsRtcpFromRtpByPacketType) {
    struct Case {
        int second;
        bool rtcp;
    };
    // RTCP takes the second bytes 192 to 223, both ends included, so the table holds the values on
    // either side of each edge.
    const Case cases[] = {{191, false}, {192, true},  {200, true}, {206, true},
                          {223, true},  {224, false}, {96, false}};
    for (const Case& c : cases) {
        binary packet = bytes({0x80, c.second, 0, 0});
        EXPECT_EQ(impl::isRtcp(packet.data(), packet.size()), c.rtcp) << c.second;
    }
    // With size 0 the answer has to come without touching the pointer.
    EXPECT_FALSE(impl::isRtcp(nullptr, 0));
}

TEST(RtcRtcp, ReadsACompoundPacket) {
    // SR with one report block, SDES, generic NACK, PLI, FIR with two
    // entries, BYE and APP.
    binary packet =
        bytes({0x81, 200,  0,    12,   0,    0,    0,    5,                             // SR, SSRC 5
               0x83, 0xAA, 0x7E, 0x80, 0x40, 0,    0,    0,                             // NTP
               0,    0,    0x0B, 0xB8, 0,    0,    0,    10,   0,    0,    0x03, 0xE8,  // RTP 3000, 10
                                                                                        // packets, 1000 bytes
               0,    0,    0,    9,    0x40, 0xFF, 0xFF, 0xFE,  // block: SSRC 9, 1/4 lost, -2 cumulative
               0,    1,    0,    3,    0,    0,    0,    20,   0x11, 0x22, 0x33, 0x44, 0, 1, 0, 0});
    // The length field counts 32-bit words less one, so 2 stands for 12 bytes: header, SSRC, and
    // an item of type 1 and length 1 with its text and closing zero.
    append(packet, bytes({0x81, 202, 0, 2, 0, 0, 0, 5, 1, 1, 'x', 0}));
    // Two pairs of a sequence number and a bit mask follow the SSRCs: 20 bytes, hence length 4.
    append(packet, bytes({0x81, 205, 0, 4, 0, 0, 0, 5, 0, 0, 0, 9, 0, 5, 0, 5, 0xFF, 0xFF, 0, 1}));
    append(packet, bytes({0x81, 206, 0, 2, 0, 0, 0, 5, 0, 0, 0, 9}));
    // In a FIR the media SSRC of the common header is 0, and each eight-byte entry names its own
    // target, here 9 and 8.
    append(packet,
           bytes({0x84, 206, 0, 6, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 9, 1, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0}));
    // BYE and APP leave nothing in the fields checked below, but the parser has to step over them
    // without refusing the compound.
    append(packet, bytes({0x81, 203, 0, 1, 0, 0, 0, 5}));
    append(packet, bytes({0x80, 204, 0, 2, 0, 0, 0, 5, 'n', 'a', 'm', 'e'}));

    impl::RtcpCompound c;
    ASSERT_TRUE(parseRtcp(packet, c));
    ASSERT_EQ(c.senderReports.size(), 1u);
    const impl::RtcpSenderReport& sr = c.senderReports[0];
    EXPECT_EQ(sr.ssrc, 5u);
    // Whole seconds fill the upper 32 bits and the fraction the lower: 0x40000000 is a quarter of
    // a second.
    EXPECT_EQ(sr.ntpTime, 0x83AA7E8040000000ull);
    EXPECT_EQ(sr.rtpTimestamp, 3000u);
    EXPECT_EQ(sr.packetCount, 10u);
    EXPECT_EQ(sr.octetCount, 1000u);
    ASSERT_EQ(sr.reports.size(), 1u);
    EXPECT_EQ(sr.reports[0].ssrc, 9u);
    EXPECT_EQ(sr.reports[0].fractionLost, 0x40);
    // The count is a signed 24-bit field: 0xFFFFFE has to be sign-extended, or it would read as
    // 16777214.
    EXPECT_EQ(sr.reports[0].packetsLost, -2);
    // The upper half counts wraps of the sequence number: one wrap and sequence 3 give 0x10003.
    EXPECT_EQ(sr.reports[0].highestSequence, 0x10003u);
    EXPECT_EQ(sr.reports[0].jitter, 20u);
    EXPECT_EQ(sr.reports[0].lastSr, 0x11223344u);
    EXPECT_EQ(sr.reports[0].delaySinceLastSr, 0x10000u);

    ASSERT_EQ(c.nacks.size(), 1u);
    EXPECT_EQ(c.nacks[0].mediaSsrc, 9u);
    // PID 5 with BLP 0x0005 asks for 5, 6 and 8; PID 65535 with BLP 1 wraps to 0.
    EXPECT_EQ(c.nacks[0].sequences, (std::vector<uint16_t>{5, 6, 8, 65535, 0}));

    // One PLI and two FIR entries, in packet order; fullIntra tells the two kinds apart.
    ASSERT_EQ(c.keyframeRequests.size(), 3u);
    EXPECT_FALSE(c.keyframeRequests[0].fullIntra);
    EXPECT_EQ(c.keyframeRequests[0].mediaSsrc, 9u);
    EXPECT_TRUE(c.keyframeRequests[1].fullIntra);
    EXPECT_EQ(c.keyframeRequests[1].mediaSsrc, 9u);
    EXPECT_EQ(c.keyframeRequests[2].mediaSsrc, 8u);
    // The report block came inside the sender report and must not show up here as well.
    EXPECT_TRUE(c.receiverReports.empty());
}

TEST(RtcRtcp, RefusesBrokenCompounds) {
    struct Case {
        std::string name;
        binary packet;
    };
    // The base is the shortest valid receiver report, eight bytes with length 1 and no blocks. In
    // "second packet cut" the first packet is whole, yet the compound is refused as one.
    const Case cases[] = {
        {"empty", {}},
        {"three bytes", bytes({0x80, 201, 0})},
        {"version 1", bytes({0x40, 201, 0, 1, 0, 0, 0, 1})},
        {"length past the end", bytes({0x80, 201, 0, 2, 0, 0, 0, 1})},
        {"second packet cut", bytes({0x80, 201, 0, 1, 0, 0, 0, 1, 0x80, 201})},
        {"RR announcing a block it lacks", bytes({0x81, 201, 0, 1, 0, 0, 0, 1})},
        {"SR without sender info", bytes({0x80, 200, 0, 1, 0, 0, 0, 1})},
        {"NACK without media SSRC", bytes({0x81, 205, 0, 1, 0, 0, 0, 1})},
        {"padding larger than the body", bytes({0xA0, 201, 0, 1, 0, 0, 0, 9})},
        {"padding count 0", bytes({0xA0, 201, 0, 1, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        impl::RtcpCompound out;
        EXPECT_FALSE(parseRtcp(c.packet, out));
    }
}

TEST(RtcRtcp, WrittenReportsReadBack) {
    impl::RtcpSenderReport sr;
    sr.ssrc = 0xDEADBEEF;
    sr.ntpTime = 0x0123456789ABCDEFull;
    sr.rtpTimestamp = 96000;
    sr.packetCount = 50;
    sr.octetCount = 4000;
    impl::RtcpReportBlock block;
    block.ssrc = 77;
    block.fractionLost = 25;
    block.packetsLost = -9000000;  // beyond 24 bits: clamped
    block.highestSequence = 70000;
    // The block is put in twice so that reading the second one checks the step from block to
    // block.
    impl::RtcpReceiverReport rr{12, {block, block}};

    binary packet;
    impl::appendSenderReport(packet, sr);
    impl::appendReceiverReport(packet, rr);
    impl::appendSdesCname(packet, 12, "zuna-0123abcd");
    impl::appendPli(packet, 12, 0xDEADBEEF);
    // RTCP lengths are given in 32-bit words, so a packet of another size could not be followed by
    // the next.
    EXPECT_EQ(packet.size() % 4, 0u);

    impl::RtcpCompound c;
    ASSERT_TRUE(parseRtcp(packet, c));
    ASSERT_EQ(c.senderReports.size(), 1u);
    EXPECT_EQ(c.senderReports[0].ssrc, sr.ssrc);
    EXPECT_EQ(c.senderReports[0].ntpTime, sr.ntpTime);
    EXPECT_EQ(c.senderReports[0].rtpTimestamp, sr.rtpTimestamp);
    EXPECT_EQ(c.senderReports[0].packetCount, 50u);
    EXPECT_EQ(c.senderReports[0].octetCount, 4000u);
    ASSERT_EQ(c.receiverReports.size(), 1u);
    ASSERT_EQ(c.receiverReports[0].reports.size(), 2u);
    // -0x800000 is -8388608, the lowest value 24 signed bits can hold; wrapping instead of
    // clamping would have turned the loss into another number.
    EXPECT_EQ(c.receiverReports[0].reports[1].packetsLost, -0x800000);
    EXPECT_EQ(c.receiverReports[0].reports[1].fractionLost, 25);
    EXPECT_EQ(c.receiverReports[0].reports[1].highestSequence, 70000u);
    ASSERT_EQ(c.keyframeRequests.size(), 1u);
    EXPECT_EQ(c.keyframeRequests[0].senderSsrc, 12u);
    EXPECT_EQ(c.keyframeRequests[0].mediaSsrc, 0xDEADBEEFu);
}

TEST(RtcRtcp, SdesChunkEndsWithAZeroOnAWordBoundary) {
    // Lengths 0 to 5 go through the possible remainders modulo 4, and 254 to 300 cross the limit
    // of the one-byte length field.
    for (size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 254u, 255u, 300u}) {
        SCOPED_TRACE(length);
        binary packet;
        impl::appendSdesCname(packet, 1, std::string(length, 'c'));
        ASSERT_EQ(packet.size() % 4, 0u);
        // A longer name is cut to 255 bytes, the most the length field can state.
        size_t kept = std::min<size_t>(length, 255);
        // Four header bytes, four of SSRC and the item type come first, so the length is at index
        // 9 and the text starts at 10.
        EXPECT_EQ(std::to_integer<size_t>(packet[9]), kept);
        // At least one zero byte follows the item.
        ASSERT_GT(packet.size(), 10 + kept);
        EXPECT_EQ(packet[10 + kept], std::byte{0});
        impl::RtcpCompound c;
        EXPECT_TRUE(parseRtcp(packet, c));
    }
}

}  // namespace
