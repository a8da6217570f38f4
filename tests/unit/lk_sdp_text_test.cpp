/*
 * Tests the line-based SDP helpers, from splitting text into lines to listing, summarising and
 * filtering media sections. The inputs mix LF and CRLF endings, while rewritten text comes out
 * with CRLF. The filter works per media section: it finds the payload numbers whose codec is
 * wanted, then drops the other numbers and the attribute lines that belong to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "media/lk/sdp_text.h"

namespace {

using Lines = std::vector<std::string>;

// A line feed ends a line and takes one carriage return before it along, so "a\r\r\n" keeps one. A
// final line feed adds no empty line, but a blank line between others is kept. A last line without
// a line feed loses its carriage return too.
TEST(LkSdpText, SplitLines) {
    struct Case {
        const char* text;
        Lines lines;
    } const cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"one\r", {"one"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\r\n", {"a\r"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lk::splitLines(c.text), c.lines) << c.text;
}

TEST(LkSdpText, ToLowerTouchesOnlyAsciiLetters) {
    // The two bytes at the end are an accented capital in UTF-8. They must come through unchanged,
    // whatever the locale.
    EXPECT_EQ(app::toLower("VP8/90000 Opus \xC3\x89"), "vp8/90000 opus \xC3\x89");
}

// The mid before the first m= line belongs to the session and goes to no section. An msid splits
// at its space, so one with a single word leaves trackId empty. Port 0 sets portZero, while an m=
// line with no port at all does not.
TEST(LkSdpText, ListsMediaSections) {
    const char* sdp =
        "v=0\r\na=mid:ignored\r\n"
        "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\na=msid:PA_x|TR_a TR_a\r\na=sendonly\r\na=recvonly\r\n"
        "m=video 0 UDP/TLS/RTP/SAVPF 96\r\na=mid:1\r\na=msid:only\r\na=inactive\r\n"
        "m=application\r\n";
    std::vector<lk::SdpMedia> m = lk::parseSdpMedia(sdp);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].kind, "audio");
    EXPECT_EQ(m[0].mid, "0");
    EXPECT_EQ(m[0].streamId, "PA_x|TR_a");
    EXPECT_EQ(m[0].trackId, "TR_a");
    EXPECT_EQ(m[0].direction, "recvonly") << "a later line wins";
    EXPECT_FALSE(m[0].portZero);
    EXPECT_EQ(m[1].kind, "video");
    EXPECT_TRUE(m[1].portZero);
    EXPECT_EQ(m[1].streamId, "only");
    EXPECT_EQ(m[1].trackId, "");
    EXPECT_EQ(m[1].direction, "inactive");
    EXPECT_EQ(m[2].kind, "application");
    EXPECT_EQ(m[2].mid, "");
    EXPECT_FALSE(m[2].portZero);
}

// Only the m= lines and the chosen attributes are kept, each behind " | ". The group, fmtp and
// ssrc lines are left out, and text with nothing to keep gives an empty string.
TEST(LkSdpText, Summary) {
    EXPECT_EQ(
        lk::summarizeSdp("v=0\na=group:BUNDLE 0\nm=audio 9 X 111\na=mid:0\na=rtpmap:111 opus/48000/2\n"
                         "a=fmtp:111 x\na=sendrecv\na=msid:s t\na=extmap:1 u\na=ssrc:1 cname:c\n"),
        " | m=audio 9 X 111 | a=mid:0 | a=rtpmap:111 opus/48000/2 | a=sendrecv | a=msid:s t | a=extmap:1 u");
    EXPECT_EQ(lk::summarizeSdp("v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\n"), "");
}

// Covers the cases the filter has to tell apart: a feedback line for all payloads (*), one with a
// number and nothing after it (63), a retransmission payload tied to 96, a video section with no
// wanted codec, and an application section with an rtpmap of its own.
const char* const kServerOfferAudio =
    "v=0\n"
    "a=group:BUNDLE 0 1\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111 63 9 0 8 13 110 126\n"
    "a=mid:0\n"
    "a=rtpmap:111 opus/48000/2\n"
    "a=rtcp-fb:111 transport-cc\n"
    "a=fmtp:111 minptime=10;useinbandfec=1\n"
    "a=rtpmap:63 red/48000/2\n"
    "a=fmtp:63 111/111\n"
    "a=rtpmap:9 G722/8000\n"
    "a=rtpmap:0 PCMU/8000\n"
    "a=rtpmap:8 PCMA/8000\n"
    "a=rtpmap:13 CN/8000\n"
    "a=rtpmap:110 telephone-event/48000\n"
    "a=rtpmap:126 telephone-event/8000\n"
    "a=rtcp-fb:* nack\n"
    "a=rtcp-fb:63\n"
    "a=recvonly\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96 97\n"
    "a=mid:1\n"
    "a=rtpmap:96 vp8/90000\n"
    "a=rtcp-fb:96 nack pli\n"
    "a=rtpmap:97 rtx/90000\n"
    "a=fmtp:97 apt=96\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 98\n"
    "a=mid:2\n"
    "a=rtpmap:98 H264/90000\n"
    "a=fmtp:98 profile-level-id=42e01f\n"
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\n"
    "a=mid:3\n"
    "a=rtpmap:5000 x/1\n";

// Payload 63 leaves the m= line and takes its rtpmap, fmtp and rtcp-fb lines with it, while the
// feedback line for * stays. 97 goes although it refers to the kept 96. The H264 section has no
// wanted codec and is kept whole rather than emptied. "VP8" matches "vp8", so case does not count.
TEST(LkSdpText, RewriteKeepsOnlyOpusAndVp8) {
    const char* expected =
        "v=0\r\n"
        "a=group:BUNDLE 0 1\r\n"
        "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
        "a=mid:0\r\n"
        "a=rtpmap:111 opus/48000/2\r\n"
        "a=rtcp-fb:111 transport-cc\r\n"
        "a=fmtp:111 minptime=10;useinbandfec=1\r\n"
        "a=rtcp-fb:* nack\r\n"
        "a=recvonly\r\n"
        "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
        "a=mid:1\r\n"
        "a=rtpmap:96 vp8/90000\r\n"
        "a=rtcp-fb:96 nack pli\r\n"
        "m=video 9 UDP/TLS/RTP/SAVPF 98\r\n"
        "a=mid:2\r\n"
        "a=rtpmap:98 H264/90000\r\n"
        "a=fmtp:98 profile-level-id=42e01f\r\n"
        "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
        "a=mid:3\r\n"
        "a=rtpmap:5000 x/1\r\n";
    EXPECT_EQ(lk::rewriteSdp(kServerOfferAudio, {"opus"}, {"VP8"}), expected);
}

// In the second row 111 has an rtpmap without a codec name, so only 8 counts as Opus and 111 is
// dropped. Runs of spaces on a rewritten m= line shrink to one, and a last line without an ending
// gets CRLF.
TEST(LkSdpText, RewriteEdgeCases) {
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    } const cases[] = {
        {"upper-case codec name", "m=video 9 P 96\r\na=rtpmap:96 VP8/90000\r\n",
         "m=video 9 P 96\r\na=rtpmap:96 VP8/90000\r\n"},
        {"rtpmap without a space names no codec", "m=audio 9 P 111 8\na=rtpmap:111\na=rtpmap:8 opus/48000\n",
         "m=audio 9 P 8\r\na=rtpmap:8 opus/48000\r\n"},
        {"empty text", "", ""},
        {"no sections", "v=0\no=x", "v=0\r\no=x\r\n"},
        {"extra spaces on the m-line", "m=audio  9 P  111 0\na=rtpmap:111 opus/48000\na=rtpmap:0 PCMU/8000\n",
         "m=audio 9 P 111\r\na=rtpmap:111 opus/48000\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(lk::rewriteSdp(c.in, {"opus"}, {"VP8"}), c.out) << c.name;
}

}  // namespace
