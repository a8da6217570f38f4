/*
 * Parses, edits and writes session descriptions and checks the text line by line. Two sample
 * offers, one from a browser and one from a forwarding unit, are read for their sections, codecs,
 * transport attributes and candidates, and have to come out unchanged. Other tests build
 * descriptions from nothing, or change a parsed one, and compare the resulting lines. A
 * description keeps its text as lines in a session part and in media sections, so much of what is
 * checked is where a line lands and that its neighbours stay in place.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "media/rtc/description.h"
#include "tests/unit/rtc_sdp_samples.h"

namespace {

using rtc::Description;
using Direction = rtc::Description::Direction;

// Drops each carriage return, which turns the CRLF line ends of the samples into bare line feeds.
std::string withBareLineFeeds(std::string text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

TEST(RtcSdp, RoundTripKeepsEveryLineInOrder) {
    for (const std::string& sdp : {rtc_samples::kBrowserOffer, rtc_samples::kSfuOffer}) {
        Description crlf(sdp, Description::Type::Offer);
        EXPECT_EQ(crlf.generateSdp(), sdp);
        EXPECT_EQ(std::string(crlf), sdp);
        Description lf(withBareLineFeeds(sdp), Description::Type::Offer);
        // The line end is chosen when writing and is not remembered from the input: the same
        // object gives bare line feeds here and CRLF by default below.
        EXPECT_EQ(lf.generateSdp("\n"), withBareLineFeeds(sdp));
        EXPECT_EQ(lf.generateSdp(), sdp);
    }
}

TEST(RtcSdp, ReadsTheSectionsOfABrowserOffer) {
    Description d(rtc_samples::kBrowserOffer, Description::Type::Offer);
    EXPECT_EQ(d.type(), Description::Type::Offer);
    EXPECT_EQ(d.typeString(), "offer");
    ASSERT_EQ(d.mediaCount(), 3u);
    EXPECT_EQ(d.bundleMids(), (std::vector<std::string>{"0", "1", "2"}));

    const Description::Media& audio = d.media(0);
    EXPECT_EQ(audio.type(), "audio");
    EXPECT_EQ(audio.mid(), "0");
    EXPECT_EQ(audio.protocol(), "UDP/TLS/RTP/SAVPF");
    EXPECT_EQ(audio.direction(), Direction::SendRecv);
    EXPECT_FALSE(audio.isRejected());
    // The order is the sender's order of preference from the m= line, so the list must not be
    // sorted.
    EXPECT_EQ(audio.payloadTypes(), (std::vector<int>{111, 63, 9, 0, 8, 13, 110, 126}));
    EXPECT_EQ(audio.ssrcs(), (std::vector<uint32_t>{1001}));
    EXPECT_EQ(audio.attribute("msid"), "3b9a5c8f 7c1d-audio");
    EXPECT_EQ(audio.attributes("extmap").size(), 3u);

    auto opus = audio.rtpMap(111);
    // rtpMap() gives an optional, so a fatal check has to come before it is dereferenced; an
    // unlisted number such as 55 gives an empty one.
    ASSERT_TRUE(opus);
    EXPECT_EQ(opus->format, "opus");
    EXPECT_EQ(opus->clockRate, 48000);
    EXPECT_EQ(opus->encodingParameters, "2");
    EXPECT_EQ(opus->fmtps, (std::vector<std::string>{"minptime=10;useinbandfec=1"}));
    EXPECT_EQ(opus->rtcpFbs, (std::vector<std::string>{"transport-cc"}));
    EXPECT_FALSE(audio.rtpMap(55));

    const Description::Media& video = d.media(1);
    EXPECT_EQ(video.type(), "video");
    EXPECT_EQ(video.ssrcs(), (std::vector<uint32_t>{2001, 2002}));
    auto vp8 = video.rtpMap(96);
    ASSERT_TRUE(vp8);
    EXPECT_EQ(vp8->rtcpFbs,
              (std::vector<std::string>{"goog-remb", "transport-cc", "ccm fir", "nack", "nack pli"}));
    // Payload type 97 carries retransmissions, and apt names the payload type that it repeats, 96.
    EXPECT_EQ(video.rtpMap(97)->fmtps, (std::vector<std::string>{"apt=96"}));

    EXPECT_EQ(d.media(2).type(), "application");
    EXPECT_TRUE(d.media(2).payloadTypes().empty());
    // Comparing addresses shows that findMedia() points into the description instead of at a copy.
    // An unknown mid gives nullptr, while an index past the end throws.
    EXPECT_EQ(d.findMedia("1"), &d.media(1));
    EXPECT_EQ(d.findMedia("9"), nullptr);
    EXPECT_THROW(d.media(3), std::out_of_range);
}

TEST(RtcSdp, ReadsTransportAttributesFromSessionOrSections) {
    Description browser(rtc_samples::kBrowserOffer);
    EXPECT_EQ(browser.iceUfrag(), "Xk3b");
    EXPECT_EQ(browser.icePwd(), "0mQ8eRjfN2vB7yq1ZsL4TuWc");
    EXPECT_EQ(browser.role(), Description::Role::ActPass);
    ASSERT_TRUE(browser.fingerprint());
    EXPECT_EQ(browser.fingerprint()->algorithm, "sha-256");
    // 32 bytes as two hex digits each with 31 colons between them: 64 + 31 = 95 characters.
    EXPECT_EQ(browser.fingerprint()->value.size(), 95u);
    ASSERT_EQ(browser.candidates().size(), 1u);
    // The candidate line itself names no section, so the mid is that of the section it was found
    // in.
    EXPECT_EQ(browser.candidates()[0].mid(), "0");
    EXPECT_FALSE(browser.candidatesEnded());

    // The forwarding unit's fingerprint sits in the session part, in lower case.
    Description sfu(rtc_samples::kSfuOffer);
    ASSERT_TRUE(sfu.fingerprint());
    std::string value = sfu.fingerprint()->value;
    // The value is turned to upper case on reading, so the same fingerprint compares equal
    // whichever case the sender used.
    EXPECT_EQ(value.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(value.size(), 95u);
    EXPECT_EQ(sfu.iceUfrag(), "pQwErTyU");
    EXPECT_TRUE(sfu.candidatesEnded());
    std::vector<rtc::Candidate> candidates = sfu.candidates();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[1].mid(), "1");
    // The text comes back without the "a=" of its line, and with "udp" in lower case as it was
    // sent.
    EXPECT_EQ(candidates[1].candidate(),
              "candidate:1230094391 1 udp 1694498815 127.0.0.1 7882 typ srflx raddr 0.0.0.0 rport 7882");
}

TEST(RtcSdp, ReadsSectionStatesOfAForwardingUnitOffer) {
    Description d(rtc_samples::kSfuOffer);
    ASSERT_EQ(d.mediaCount(), 4u);
    struct Case {
        std::string mid;
        std::string type;
        Direction direction;
        bool rejected;
    };
    const Case cases[] = {
        {"0", "application", Direction::SendRecv, false},
        {"1", "audio", Direction::SendOnly, false},
        {"2", "video", Direction::Inactive, false},
        {"3", "video", Direction::Inactive, true},
    };
    // The table is in section order, so the index ties each case to its section.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.media(i).mid(), cases[i].mid);
        EXPECT_EQ(d.media(i).type(), cases[i].type);
        EXPECT_EQ(d.media(i).direction(), cases[i].direction);
        EXPECT_EQ(d.media(i).isRejected(), cases[i].rejected);
    }
    // SSRCs past 2^31 are read whole.
    EXPECT_EQ(d.media(1).ssrcs(), (std::vector<uint32_t>{3735928559u}));
    // The codec name is kept as the sender wrote it, while addVP8Codec() writes "VP8", so code
    // comparing names has to allow for case.
    EXPECT_EQ(d.media(2).rtpMap(96)->format, "vp8");
}

TEST(RtcSdp, RejectsTextThatIsNotSdp) {
    // From text with no usable line, through a wrong first line and malformed lines, to m= lines
    // with missing fields or a port that is not a number.
    const std::string cases[] = {
        "",
        "\r\n\r\n",
        "hello",
        "o=- 1 1 IN IP4 127.0.0.1\r\nv=0\r\n",
        "v=0\r\nthis is not a line\r\n",
        "v=0\r\nA=upper\r\n",
        "v=0\r\nm=audio\r\n",
        "v=0\r\nm=audio 9\r\n",
        "v=0\r\nm=audio nine UDP/TLS/RTP/SAVPF 111\r\n",
        "v=0\r\nm=audio 9/x UDP/TLS/RTP/SAVPF 111\r\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // The constructor itself throws, so no half-read description is left behind.
        EXPECT_THROW(Description d(text), std::invalid_argument);
    }
}

TEST(RtcSdp, BuildsLocalSections) {
    Description::Audio audio("a1", Direction::SendOnly);
    audio.addOpusCodec(111, "minptime=10;useinbandfec=1");
    // With stream and track names the section gets an msid twice, once under the SSRC and once for
    // the section as a whole. The SSRC lies above 2^31 and must be written unsigned.
    audio.addSSRC(3000000001u, "zuna-0123abcd", "zuna-a1b2c3", "zuna-a-cid");
    EXPECT_EQ(audio.generateSdp(),
              "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
              "c=IN IP4 0.0.0.0\r\n"
              "a=mid:a1\r\n"
              "a=sendonly\r\n"
              "a=rtcp-mux\r\n"
              "a=rtpmap:111 opus/48000/2\r\n"
              "a=fmtp:111 minptime=10;useinbandfec=1\r\n"
              "a=ssrc:3000000001 cname:zuna-0123abcd\r\n"
              "a=ssrc:3000000001 msid:zuna-a1b2c3 zuna-a-cid\r\n"
              "a=msid:zuna-a1b2c3 zuna-a-cid\r\n");

    Description::Video video("v2", Direction::SendOnly);
    // VP8 brings its three feedback lines along, the key-frame requests "nack pli" and "ccm fir"
    // among them; addOpusCodec() above adds none.
    video.addVP8Codec(96);
    // With just a name, the SSRC gets its cname line and no msid is written.
    video.addSSRC(7, "c");
    EXPECT_EQ(video.generateSdp(),
              "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
              "c=IN IP4 0.0.0.0\r\n"
              "a=mid:v2\r\n"
              "a=sendonly\r\n"
              "a=rtcp-mux\r\n"
              "a=rtpmap:96 VP8/90000\r\n"
              "a=rtcp-fb:96 nack\r\n"
              "a=rtcp-fb:96 nack pli\r\n"
              "a=rtcp-fb:96 ccm fir\r\n"
              "a=ssrc:7 cname:c\r\n");
}

TEST(RtcSdp, LocalOfferReadsBackAfterTransportAttributes) {
    Description offer(Description::Type::Offer);
    // No direction is given here; for the video section the check at the end shows that SendOnly
    // is the default.
    Description::Audio audio("a1");
    audio.addOpusCodec(111);
    Description::Video video("v2");
    video.addVP8Codec(96);
    // The sections go in first, as the transport attributes set below are then looked for in each
    // of them.
    offer.addMedia(audio);
    offer.addMedia(video);
    offer.setIceAttributes("ufrag", "password-of-22-chars!!");
    offer.setFingerprint({"sha-256", "AB:CD"});
    offer.setRole(Description::Role::ActPass);
    offer.setBundleMids({"a1", "v2"});
    offer.addCandidate(rtc::Candidate("candidate:1 1 udp 2130706431 127.0.0.1 5000 typ host", "v2"));
    offer.endCandidates();

    Description back(offer.generateSdp(), Description::Type::Offer);
    EXPECT_EQ(back.generateSdp(), offer.generateSdp());
    EXPECT_EQ(back.session().lines[0], "v=0");
    // rfind() with position 0 matches at the very start or not at all, so this tests the prefix
    // and leaves the rest of the origin line open.
    EXPECT_EQ(back.session().lines[1].rfind("o=- ", 0), 0u);
    EXPECT_EQ(back.bundleMids(), (std::vector<std::string>{"a1", "v2"}));
    EXPECT_EQ(back.iceUfrag(), "ufrag");
    EXPECT_EQ(back.icePwd(), "password-of-22-chars!!");
    EXPECT_EQ(back.fingerprint()->value, "AB:CD");
    EXPECT_EQ(back.role(), Description::Role::ActPass);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.media(i).attribute("ice-options"), "trickle");
        EXPECT_EQ(back.media(i).attribute("setup"), "actpass");
        // Both sections carry the end mark, although the only candidate belongs to v2.
        EXPECT_TRUE(back.media(i).hasAttribute("end-of-candidates"));
    }
    ASSERT_EQ(back.candidates().size(), 1u);
    EXPECT_EQ(back.candidates()[0].mid(), "v2");
    EXPECT_EQ(back.media(1).direction(), Direction::SendOnly);
}

TEST(RtcSdp, ChangesLinesInPlace) {
    Description d(rtc_samples::kSfuOffer);
    Description::Media& audio = d.media(1);
    // Counted before the change: the same number afterwards shows that the direction line was
    // replaced where it stood, not added at the end.
    size_t lines = audio.lines.size();
    audio.setDirection(Direction::RecvOnly);
    EXPECT_EQ(audio.direction(), Direction::RecvOnly);
    EXPECT_EQ(audio.lines.size(), lines);
    EXPECT_EQ(audio.lines[lines - 4], "a=recvonly");

    // The session fingerprint moves into every section.
    d.setFingerprint({"sha-256", "01:02"});
    EXPECT_FALSE(d.session().hasAttribute("fingerprint"));
    // Section 3 is the rejected one, and it gets the fingerprint too.
    EXPECT_EQ(d.media(3).attribute("fingerprint"), "sha-256 01:02");

    d.setBundleMids({"1"});
    EXPECT_EQ(d.bundleMids(), (std::vector<std::string>{"1"}));
    EXPECT_EQ(d.session().lines[5], "a=group:BUNDLE 1");
    // An empty list has to leave no mids behind, not the previous group.
    d.setBundleMids({});
    EXPECT_TRUE(d.bundleMids().empty());

    // A candidate for an unknown mid goes to the first section; the end mark
    // skips the stopped section.
    d.addCandidate(rtc::Candidate("a=candidate:9 1 udp 1 127.0.0.1 9 typ host", "zz"));
    // Looked at before endCandidates(), which may append a line of its own after the candidate.
    // The "a=" that the candidate was given with is not doubled.
    EXPECT_EQ(d.media(0).lines.back(), "a=candidate:9 1 udp 1 127.0.0.1 9 typ host");
    d.endCandidates();
    EXPECT_TRUE(d.media(0).hasAttribute("end-of-candidates"));
    // A section must end up with a single end mark, whether or not it already had one.
    EXPECT_EQ(d.media(1).attributes("end-of-candidates").size(), 1u);
    EXPECT_FALSE(d.media(3).hasAttribute("end-of-candidates"));
}

TEST(RtcSdp, SetAttributeReplacesOrAppends) {
    rtc::impl::SdpBlock block;
    // Two setup lines with another attribute between them: the first is changed in place and the
    // later duplicate removed, so readers cannot find two values.
    block.lines = {"c=IN IP4 0.0.0.0", "a=setup:actpass", "a=x", "a=setup:active"};
    block.setAttribute("setup", "passive");
    EXPECT_EQ(block.lines, (std::vector<std::string>{"c=IN IP4 0.0.0.0", "a=setup:passive", "a=x"}));
    block.setAttribute("rtcp-mux");
    EXPECT_EQ(block.lines.back(), "a=rtcp-mux");
    // An attribute without a value gives an empty string, which differs from the empty optional of
    // an absent one.
    EXPECT_EQ(block.attribute("rtcp-mux"), "");
    // "setu" begins "setup", but names have to match whole.
    EXPECT_FALSE(block.attribute("setu"));
    block.removeAttribute("x");
    // Three lines were left after the replacement, rtcp-mux made four, and removing x brings them
    // back to three.
    EXPECT_EQ(block.lines.size(), 3u);
}

}  // namespace
