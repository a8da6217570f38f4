/*
 * Feeds hand-built RTP packets to the voice path's reader and checks where it finds the payload
 * and what it refuses. The packet helper supplies the 12-byte header and parse turns the reader's
 * output parameters into one value. The edge cases also go through the general RTP header reader,
 * to show where the two differ. The last test fixes the text form of speaker keys.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/rtc/rtp/rtp.h"
#include "media/voice/rtp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A header with payload type 111, sequence 0x1234 and SSRC 0xAABBCCDD, with
// `first` as its first byte, then `rest`.
Bytes packet(std::uint8_t first, const Bytes& rest, std::uint8_t second = 0x6F) {
    // The second byte holds the marker in its top bit and the payload type below it: 0x6F is type
    // 111 without the marker, 0xEF the same type with it.
    Bytes p = {first, second, 0x12, 0x34, 0, 0, 0, 1, 0xAA, 0xBB, 0xCC, 0xDD};
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

struct Parsed {
    bool ok = false;
    std::uint16_t seq = 0;
    std::uint32_t ssrc = 0;
    std::size_t offset = 0, length = 0;
};

Parsed parse(const Bytes& p) {
    Parsed r;
    const std::uint8_t* payload = nullptr;
    r.ok = voice::readVoicePacket(p.data(), p.size(), r.seq, r.ssrc, payload, r.length);
    // The payload pointer is used after success alone, as it may still be null otherwise.
    if (r.ok) r.offset = payload - p.data();
    return r;
}

// 0xB2 is version 2 with the padding and extension bits set and a CSRC count of 2. The payload
// starts at 12 + 8 + 4 + 4 = 28, after the header, two CSRCs, the extension header and its one
// word. Six bytes remain, and the last one says that 3 are padding, leaving 3.
TEST(VoiceRtp, FindsThePayload) {
    const Bytes csrcs = {1, 1, 1, 1, 2, 2, 2, 2};
    const Bytes extension = {0xBE, 0xDE, 0, 1, 9, 9, 9, 9};
    Bytes full = csrcs;
    full.insert(full.end(), extension.begin(), extension.end());
    full.insert(full.end(), {0xF8, 0xFF, 0xFE, 0, 0, 3});
    struct Case {
        const char* name;
        Bytes p;
        std::size_t offset, length;
    } cases[] = {
        {"plain", packet(0x80, {0xF8, 0xFF, 0xFE}), 12, 3},
        {"marker bit", packet(0x80, {0xF8}, 0xEF), 12, 1},
        {"two CSRCs, one extension word, 3 bytes of padding", packet(0xB2, full), 28, 3},
    };
    for (const Case& c : cases) {
        const Parsed r = parse(c.p);
        ASSERT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.offset, c.offset) << c.name;
        EXPECT_EQ(r.length, c.length) << c.name;
        EXPECT_EQ(r.seq, 0x1234) << c.name;
        EXPECT_EQ(r.ssrc, 0xAABBCCDDu) << c.name;
    }
}

// Each length is checked against the bytes present. 0x83 announces three CSRCs, 12 bytes, where 8
// follow. An extension of 2 words needs 8 bytes and has 4. A padding count of 4 exceeds a 3-byte
// payload, and a count of 3 uses it up.
TEST(VoiceRtp, RejectsWhatIsNotVoice) {
    struct Case {
        const char* name;
        Bytes p;
    } cases[] = {
        {"eleven bytes", Bytes(11, 0x80)},
        {"header only", packet(0x80, {})},
        {"version 1", packet(0x40, {1, 2})},
        {"version 3", packet(0xC0, {1, 2})},
        {"RTCP sender report", packet(0x80, {1, 2, 3, 4}, 0xC8)},
        {"RTCP type 204", packet(0x80, {1, 2, 3, 4}, 0xCC)},
        {"CSRC list past the end", packet(0x83, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"extension header cut", packet(0x90, {0xBE, 0xDE, 0})},
        {"extension words past the end", packet(0x90, {0xBE, 0xDE, 0, 2, 1, 2, 3, 4})},
        {"padding longer than the payload", packet(0xA0, {1, 2, 4})},
        {"padding that leaves nothing", packet(0xA0, {1, 2, 3})},
    };
    for (const Case& c : cases) EXPECT_FALSE(parse(c.p).ok) << c.name;
}

// The edge cases on which the RTP header's rules are easy to get wrong, each
// with the rule that decides it; the voice path reads with the one reader and
// drops empty payloads besides.
TEST(VoiceRtp, EdgeCasesOfTheHeaderRules) {
    // Fifteen CSRCs of 4 bytes, an extension header announcing no words, one payload byte and a
    // padding count of 1. It is the largest header the first byte can announce, and one byte of
    // voice is left.
    Bytes allBits(60, 1);
    allBits.insert(allBits.end(), {0xBE, 0xDE, 0, 0, 9, 1});
    struct Case {
        const char* rule;
        Bytes p;
        bool rtp;    // the RTP header reader accepts it
        bool voice;  // the voice receive path accepts it
    } cases[] = {
        {"RFC 5761: second byte 205 (marker, type 77) is RTCP", packet(0x80, {1}, 0xCD), false, false},
        {"RFC 5761: second byte 192 (marker, type 64) is RTCP", packet(0x80, {1}, 0xC0), false, false},
        {"RFC 5761: second byte 223 (marker, type 95) is RTCP", packet(0x80, {1}, 0xDF), false, false},
        {"RFC 5761: second byte 72 (type 72, no marker) is RTP", packet(0x80, {1}, 0x48), true, true},
        {"RFC 5761: second byte 224 (marker, type 96) is RTP", packet(0x80, {1}, 0xE0), true, true},
        {"RFC 3550: a padding count of 0 is invalid, it counts itself", packet(0xA0, {1, 2, 0}), false,
         false},
        {"RFC 3550: a header with no payload is RTP", packet(0x80, {}), true, false},
        {"RFC 3550: padding that takes the whole payload is RTP", packet(0xA0, {1, 2, 3}), true, false},
        {"RFC 7983: first byte 191 (all bits, 15 CSRCs) is RTP", packet(0xBF, allBits), true, true},
        {"RFC 7983: first byte 192 is not", packet(0xC0, {1}), false, false},
    };
    for (const Case& c : cases) {
        // The expectations differ where no payload is left: such a packet is valid RTP but holds
        // nothing to decode.
        rtc::impl::RtpHeader header;
        EXPECT_EQ(
            rtc::impl::parseRtpHeader(reinterpret_cast<const std::byte*>(c.p.data()), c.p.size(), header),
            c.rtp)
            << c.rule;
        EXPECT_EQ(parse(c.p).ok, c.voice) << c.rule;
    }
}

// A key is at most the first 16 characters of the id, a slash and the SSRC as eight lowercase hex
// digits, padded with zeros. An empty id still gives a key.
TEST(VoiceRtp, SpeakerKeys) {
    EXPECT_EQ(voice::speakerKey("abcdefghijklmnopqrst", 255), "abcdefghijklmnop/000000ff");
    EXPECT_EQ(voice::speakerKey("3", 255), "3/000000ff");
    EXPECT_EQ(voice::speakerKey("0", 0xDEADBEEF), "0/deadbeef");
    EXPECT_EQ(voice::speakerKey("", 0), "/00000000");
}

}  // namespace
