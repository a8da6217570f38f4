/*
 * Checks how an SDP offer is turned into an answer, first for whole descriptions and then for
 * single sections. The whole-offer tests feed sample texts to answerDescription and compare the
 * sections, the bundle and the written text. The others build one offered section with
 * offeredSection and pass it to answerMedia, with or without a local section, which decides
 * whether the answer may send. Throughout, a section is either accepted with Opus or VP8 under the
 * offer's payload type, or refused while keeping its place and mid.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "media/rtc/sdp/answer.h"
#include "tests/unit/rtc_sdp_samples.h"

namespace {

using rtc::Description;
using Direction = rtc::Description::Direction;

// Wraps the section in the shortest session text that will do here and returns a copy, since the
// Description ends with this function. The body has to start with its own m= line.
Description::Media offeredSection(const std::string& body) {
    Description d("v=0\r\n" + body);
    return d.media(0);
}

TEST(RtcAnswer, AnswersABrowserOfferWithOpusAndVp8Only) {
    Description offer(rtc_samples::kBrowserOffer, Description::Type::Offer);
    Description answer = rtc::answerDescription(offer, {});
    EXPECT_EQ(answer.type(), Description::Type::Answer);
    ASSERT_EQ(answer.mediaCount(), 3u);
    EXPECT_EQ(answer.bundleMids(), (std::vector<std::string>{"0", "1"}));

    EXPECT_EQ(answer.media(0).generateSdp(),
              "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
              "c=IN IP4 0.0.0.0\r\n"
              "a=mid:0\r\n"
              "a=recvonly\r\n"
              "a=rtcp-mux\r\n"
              "a=rtpmap:111 opus/48000/2\r\n"
              "a=fmtp:111 minptime=10;useinbandfec=1\r\n");
    EXPECT_EQ(answer.media(1).generateSdp(),
              "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
              "c=IN IP4 0.0.0.0\r\n"
              "a=mid:1\r\n"
              "a=recvonly\r\n"
              "a=rtcp-mux\r\n"
              "a=rtpmap:96 VP8/90000\r\n"
              "a=rtcp-fb:96 ccm fir\r\n"
              "a=rtcp-fb:96 nack\r\n"
              "a=rtcp-fb:96 nack pli\r\n");
    // The data channel is refused: port 0, its formats and mid kept.
    EXPECT_EQ(answer.media(2).generateSdp(),
              "m=application 0 UDP/DTLS/SCTP webrtc-datachannel\r\n"
              "c=IN IP4 0.0.0.0\r\n"
              "a=mid:2\r\n");

    // The whole answer reads back as it was written.
    Description back(answer.generateSdp(), Description::Type::Answer);
    EXPECT_EQ(back.generateSdp(), answer.generateSdp());
}

// An answer has as many sections as the offer, in the same order, so refused ones are still
// counted and indexed here. Sections 1 and 2 are accepted, the latter as inactive, and an inactive
// section still keeps its codec and its place in the bundle.
TEST(RtcAnswer, AnswersAForwardingUnitOffer) {
    Description offer(rtc_samples::kSfuOffer, Description::Type::Offer);
    Description answer = rtc::answerDescription(offer, {});
    ASSERT_EQ(answer.mediaCount(), 4u);
    EXPECT_TRUE(answer.media(0).isRejected());
    EXPECT_EQ(answer.media(1).direction(), Direction::RecvOnly);
    EXPECT_EQ(answer.media(1).ssrcs(), std::vector<uint32_t>{});
    EXPECT_EQ(answer.media(2).direction(), Direction::Inactive);
    EXPECT_EQ(answer.media(2).payloadTypes(), std::vector<int>{96});
    EXPECT_EQ(answer.media(2).rtpMap(96)->format, "vp8");
    EXPECT_TRUE(answer.media(3).isRejected());
    EXPECT_EQ(answer.media(3).mid(), "3");
    // Mid 3 is outside the offer's bundle and stopped; mid 0 is refused.
    EXPECT_EQ(answer.bundleMids(), (std::vector<std::string>{"1", "2"}));
}

// The answer sends if the offer receives and the local section sends, and it receives if the offer
// sends and the local section receives. An offered sendonly against a local sendrecv thus gives
// recvonly, and two sides that both just send give inactive. Without a local section the answer
// can at most receive, and an offer with no direction line counts as sendrecv.
TEST(RtcAnswer, DirectionIsWhatBothSidesAllow) {
    struct Case {
        const char* offered;
        std::optional<Direction> local;
        Direction answer;
    };
    const Case cases[] = {
        {"a=sendonly", std::nullopt, Direction::RecvOnly},
        {"a=sendrecv", std::nullopt, Direction::RecvOnly},
        {"", std::nullopt, Direction::RecvOnly},
        {"a=recvonly", std::nullopt, Direction::Inactive},
        {"a=inactive", std::nullopt, Direction::Inactive},
        {"a=recvonly", Direction::SendOnly, Direction::SendOnly},
        {"a=sendrecv", Direction::SendOnly, Direction::SendOnly},
        {"a=sendrecv", Direction::SendRecv, Direction::SendRecv},
        {"a=sendonly", Direction::SendRecv, Direction::RecvOnly},
        {"a=sendonly", Direction::SendOnly, Direction::Inactive},
        {"a=recvonly", Direction::RecvOnly, Direction::Inactive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " local " + std::to_string(c.local ? int(*c.local) : -1));
        std::string body = "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:m\r\na=rtpmap:111 opus/48000/2\r\n";
        if (*c.offered) body += std::string(c.offered) + "\r\n";
        Description::Media offered = offeredSection(body);
        // Declared outside the if because answerMedia gets a pointer to it; null stands for no
        // local section.
        std::optional<Description::Audio> local;
        if (c.local) local.emplace("m", *c.local);
        Description::Media answer = rtc::answerMedia(offered, local ? &*local : nullptr);
        EXPECT_EQ(answer.direction(), c.answer);
    }
}

TEST(RtcAnswer, SendingAnswerCarriesTheLocalStreamLines) {
    Description::Video local("1", Direction::SendOnly);
    local.addVP8Codec(100);
    local.addSSRC(42, "cname", "stream", "track");
    std::string body = "m=video 9 UDP/TLS/RTP/SAVPF 120\r\na=mid:1\r\na=rtpmap:120 VP8/90000\r\n";

    // The offer wants to receive and the local side sends, so the SSRC and the msid, made of the
    // stream and track names, go into the answer.
    Description::Media sending = rtc::answerMedia(offeredSection(body + "a=recvonly\r\n"), &local);
    EXPECT_EQ(sending.direction(), Direction::SendOnly);
    EXPECT_EQ(sending.ssrcs(), std::vector<uint32_t>{42});
    EXPECT_EQ(sending.attribute("msid"), "stream track");
    // The offer's payload type is the one the answer uses.
    EXPECT_EQ(sending.payloadTypes(), std::vector<int>{120});

    // Both sides want to send, so nothing flows and the answer must not announce a stream.
    Description::Media silent = rtc::answerMedia(offeredSection(body + "a=sendonly\r\n"), &local);
    EXPECT_EQ(silent.direction(), Direction::Inactive);
    EXPECT_TRUE(silent.ssrcs().empty());
    EXPECT_FALSE(silent.hasAttribute("msid"));

    // A local section of another kind is not used.
    Description::Audio other("1", Direction::SendOnly);
    // The body has no direction line, so a usable local section would have given sendonly;
    // recvonly shows that the audio section was passed over for the offered video.
    EXPECT_EQ(rtc::answerMedia(offeredSection(body), &other).direction(), Direction::RecvOnly);
}

// In order: no Opus among the codecs, no VP8, VP8 at the wrong clock rate, a payload type with no
// rtpmap to name it, a transport without DTLS, port 0, and a kind that is neither audio nor video.
TEST(RtcAnswer, RefusesSectionsWithoutAUsableCodec) {
    const std::string cases[] = {
        "m=audio 9 UDP/TLS/RTP/SAVPF 0 8\r\na=mid:x\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n",
        "m=video 9 UDP/TLS/RTP/SAVPF 102\r\na=mid:x\r\na=rtpmap:102 H264/90000\r\n",
        "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:x\r\na=rtpmap:96 VP8/48000\r\n",
        "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:x\r\n",
        "m=audio 9 RTP/AVP 111\r\na=mid:x\r\na=rtpmap:111 opus/48000/2\r\n",
        "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\na=mid:x\r\na=rtpmap:111 opus/48000/2\r\n",
        "m=text 9 UDP/TLS/RTP/SAVPF 98\r\na=mid:x\r\na=rtpmap:98 t140/1000\r\n",
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        Description::Media offered = offeredSection(body);
        Description::Media answer = rtc::answerMedia(offered, nullptr);
        EXPECT_TRUE(answer.isRejected());
        EXPECT_EQ(answer.mid(), "x");
        EXPECT_EQ(answer.type(), offered.type());
        // A refused section still repeats the offer's formats, as an m= line needs at least one.
        EXPECT_EQ(answer.payloadTypes(), offered.payloadTypes());
    }
}

// Port 0 normally means refused, but with bundle-only it means the section shares another one's
// transport. The codec name is matched without regard to case.
TEST(RtcAnswer, BundleOnlySectionIsAccepted) {
    Description::Media offered = offeredSection(
        "m=audio 0 UDP/TLS/RTP/SAVPF 109\r\na=bundle-only\r\na=mid:b\r\na=rtpmap:109 OPUS/48000/2\r\n");
    EXPECT_FALSE(offered.isRejected());
    Description::Media answer = rtc::answerMedia(offered, nullptr);
    EXPECT_FALSE(answer.isRejected());
    EXPECT_EQ(answer.payloadTypes(), std::vector<int>{109});
}

}  // namespace
