// Two peer connections of the layer talking over loopback, in a network
// namespace of the test's own: negotiation, ICE, DTLS-SRTP, packets into the
// right tracks, key-frame requests, and the failures the interface promises.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "media/rtc/global.h"
#include "media/rtc/peer_connection.h"
#include "media/rtc/pli_handler.h"
#include "media/rtc/rtcp_receiving_session.h"
#include "media/rtc/rtp/rtp.h"
#include "tests/unit/rtc_private_network.h"

namespace {

using namespace std::chrono_literals;
using rtc::Description;
using rtc::PeerConnection;

// What the callbacks of one side saw, awaited by the test's thread.
struct Seen {
    // Library callbacks write the fields below under this mutex through change(), and waitFor()
    // reads them under it.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<PeerConnection::State> states;
    std::vector<std::shared_ptr<rtc::Track>> tracks;
    std::vector<std::pair<std::string, rtc::binary>> packets;  // mid, bytes
    int keyFrameRequests = 0;
    bool gathered = false;

    // The predicate runs with the mutex held, so it may read the fields directly but must not call
    // change() or lock again, as std::mutex is not recursive. The result is the predicate's last
    // value: false means that it still did not hold when the time ran out.
    template <typename Pred>
    bool waitFor(Pred pred, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, timeout, pred);
    }
    // Writing and notifying happen under the lock, so a change cannot slip in between a waiter's
    // check of its predicate and its going to sleep.
    void change(const std::function<void()>& f) {
        std::lock_guard<std::mutex> lock(mutex);
        f();
        cv.notify_all();
    }
    // Searches the whole history, not the latest entry, so a state that was passed through quickly
    // still counts. It takes no lock itself, which lets waitFor() predicates call it.
    bool reached(PeerConnection::State s) {
        return std::find(states.begin(), states.end(), s) != states.end();
    }
};

// Polls a condition that no callback announces (a track's open state).
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10s) {
    auto until = std::chrono::steady_clock::now() + timeout;
    // The predicate is tried before the clock is looked at, so it runs at least once. No lock is
    // held around it, unlike in Seen::waitFor().
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Builds a 12-byte header and 100 equal payload bytes, 112 in all, the size packetsOn() looks for.
// A distinct fill for each stream shows later which track a packet ended up in.
rtc::binary rtpPacket(uint8_t payloadType, uint32_t ssrc, uint16_t sequence, uint8_t fill) {
    rtc::impl::RtpHeader header;
    header.payloadType = payloadType;
    header.sequence = sequence;
    header.timestamp = 1000u * sequence;
    header.ssrc = ssrc;
    return rtc::impl::writeRtpPacket(header, rtc::binary(100, std::byte{fill}));
}

// One side: a connection whose callbacks fill `seen`; candidates go to `peer`.
struct Side {
    // The callbacks are set before any description is, so no early state or track is missed. They
    // capture this, so a Side has to stay at its address while its connection lives.
    explicit Side(rtc::Configuration config = {}) : pc(std::make_unique<PeerConnection>(config)) {
        pc->onStateChange(
            [this](PeerConnection::State s) { seen.change([&] { seen.states.push_back(s); }); });
        pc->onGatheringStateChange([this](PeerConnection::GatheringState s) {
            if (s == PeerConnection::GatheringState::Complete) seen.change([&] { seen.gathered = true; });
        });
        pc->onTrack([this](std::shared_ptr<rtc::Track> t) {
            // The message callback goes in before the track is published in seen.tracks, so a test
            // that finds the track there can rely on its packets being recorded.
            listen(t);
            seen.change([&] { seen.tracks.push_back(t); });
        });
    }
    void listen(const std::shared_ptr<rtc::Track>& t) {
        // The mid is copied into the callback instead of the track pointer: a track whose own
        // callback held a shared_ptr to it would keep itself alive.
        std::string mid = t->mid();
        t->onMessage([this, mid](rtc::binary b) {
            // Thrown before the packet is recorded, so it leaves the layer's calling code to deal
            // with the exception and packetsOn() does not count the packet.
            if (throwOnMedia) throw std::bad_alloc();
            seen.change([&] { seen.packets.emplace_back(mid, b); });
        });
    }
    // With seen.mutex held: the packets of this test's shape and filling that reached mid.
    size_t packetsOn(const std::string& mid, uint8_t fill) {
        size_t n = 0;
        // 112 is the 12-byte header plus 100 bytes of filling. Byte 20 lies inside the payload,
        // and it is read only after the size has matched, so shorter packets are not indexed past
        // their end.
        for (auto& p : seen.packets)
            n += p.first == mid && p.second.size() == 112 && p.second[20] == std::byte{fill};
        return n;
    }

    // Declared before pc and therefore destroyed after it, so callbacks that run while the
    // connection is being torn down still find it.
    Seen seen;
    std::unique_ptr<PeerConnection> pc;
    // The media handler throws, as one that runs out of memory does.
    std::atomic<bool> throwOnMedia{false};
};

// Wires the descriptions and the candidates of two sides together.
void signal(Side& offerer, Side& answerer) {
    // Descriptions are passed on by type, offers one way and answers the other, so neither side is
    // handed a description of the wrong kind. The callbacks hold references to both sides, which
    // must outlive the exchange.
    offerer.pc->onLocalDescription([&](Description d) {
        if (d.type() == Description::Type::Offer) answerer.pc->setRemoteDescription(d);
    });
    answerer.pc->onLocalDescription([&](Description d) {
        if (d.type() == Description::Type::Answer) offerer.pc->setRemoteDescription(d);
    });
    // addRemoteCandidate() throws when no remote description is set, as CallsOutOfOrderThrow
    // checks, so a side's description has to reach the other before its candidates do.
    offerer.pc->onLocalCandidate([&](rtc::Candidate c) { answerer.pc->addRemoteCandidate(c); });
    answerer.pc->onLocalCandidate([&](rtc::Candidate c) { offerer.pc->addRemoteCandidate(c); });
}

// Payload type 111 here has to match the one given to rtpPacket() for audio, and the SSRC is
// announced in the section so that the receiver can tell the stream by it.
Description::Media audioSection(const std::string& mid, uint32_t ssrc) {
    Description::Audio audio(mid, Description::Direction::SendOnly);
    audio.addOpusCodec(111, std::string("minptime=10;useinbandfec=1"));
    audio.addSSRC(ssrc, std::string("offerer"), std::string("stream"), std::string("audio-track"));
    return audio;
}

// Payload type 96 belongs to this section and not to the audio one, which lets a receiver assign
// video packets whose SSRC was not announced.
Description::Media videoSection(const std::string& mid, uint32_t ssrc) {
    Description::Video video(mid, Description::Direction::SendOnly);
    video.addVP8Codec(96);
    video.addSSRC(ssrc, std::string("offerer"), std::string("stream"), std::string("video-track"));
    return video;
}

class PeerConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // unshare() moves the calling thread, and threads started later inherit its namespace, so
        // this has to come before the layer starts its I/O thread. Later tests in the same process
        // find the namespace already entered. A fatal failure here skips the test body.
        ASSERT_TRUE(rtc_test::enterPrivateNetwork())
            << "cannot make a network namespace: " << std::strerror(errno);
    }
    // As the program does at exit: the I/O thread ends, with what it holds.
    void TearDown() override { EXPECT_EQ(rtc::Cleanup().wait_for(5s), std::future_status::ready); }
};

TEST_F(PeerConnectionTest, MediaFlowsIntoTheTracksOfItsSectionsAndKeyFramesAreAskedFor) {
    Side offerer, answerer;
    signal(offerer, answerer);
    auto audio = offerer.pc->addTrack(audioSection("a1", 0x1111));
    auto video = offerer.pc->addTrack(videoSection("v2", 0x2222));
    // The callback runs when a key-frame request reaches the offerer, and counts it under the
    // mutex that the last wait of this test uses.
    video->setMediaHandler(std::make_shared<rtc::PliHandler>(
        [&] { offerer.seen.change([&] { ++offerer.seen.keyFrameRequests; }); }));
    // Both tracks are added before this call, so one offer carries both sections and one
    // negotiation opens them.
    offerer.pc->setLocalDescription(Description::Type::Offer);

    ASSERT_TRUE(offerer.seen.waitFor([&] { return offerer.seen.reached(PeerConnection::State::Connected); }))
        << "offerer never connected";
    ASSERT_TRUE(answerer.seen.waitFor([&] { return answerer.seen.tracks.size() == 2; }));
    ASSERT_TRUE(audio->isOpen() && video->isOpen());

    std::shared_ptr<rtc::Track> remoteVideo;
    for (auto& t : answerer.seen.tracks) {
        if (t->mid() == "v2") remoteVideo = t;
        EXPECT_EQ(t->direction(), Description::Direction::SendOnly) << "the remote side's section as offered";
    }
    ASSERT_TRUE(remoteVideo);
    auto session = std::make_shared<rtc::RtcpReceivingSession>();
    remoteVideo->setMediaHandler(session);
    // The offerer being connected does not say that the answerer has finished its side too, so the
    // remote track is polled before anything is sent.
    ASSERT_TRUE(eventually([&] { return remoteVideo->isOpen(); }));

    // SSRC announced for audio; the video packets are found by their
    // payload type too, as the SSRC comes first from an unannounced stream.
    for (uint16_t i = 0; i < 20; ++i) {
        EXPECT_TRUE(audio->send(rtpPacket(111, 0x1111, i, 0xA1)));
        // 0x7777 is not the 0x2222 announced for v2, so the SSRC gives no match and payload type
        // 96 has to decide.
        EXPECT_TRUE(video->send(rtpPacket(96, 0x7777, i, 0xB2)));
    }
    // Media travels over UDP, which may drop packets, so 18 of the 20 are enough.
    EXPECT_TRUE(answerer.seen.waitFor(
        [&] { return answerer.packetsOn("a1", 0xA1) >= 18 && answerer.packetsOn("v2", 0xB2) >= 18; }));
    {
        // waitFor() has released the mutex, and packetsOn() needs it held. The counts are compared
        // again so that a failure prints how many packets arrived.
        std::lock_guard<std::mutex> lock(answerer.seen.mutex);
        EXPECT_GE(answerer.packetsOn("a1", 0xA1), 18u);
        EXPECT_GE(answerer.packetsOn("v2", 0xB2), 18u);
        // Crosses the fills over: 0xB2 was sent as video and 0xA1 as audio, so one packet
        // delivered to the other track makes the sum non-zero.
        EXPECT_EQ(answerer.packetsOn("a1", 0xB2) + answerer.packetsOn("v2", 0xA1), 0u)
            << "packets in the wrong track";
    }

    // The request travels against the media, from the answerer's receiving track to the PliHandler
    // on the offerer's sending one. More than one arriving is accepted.
    EXPECT_TRUE(remoteVideo->requestKeyframe());
    EXPECT_TRUE(offerer.seen.waitFor([&] { return offerer.seen.keyFrameRequests >= 1; })) << "no PLI arrived";
}

TEST_F(PeerConnectionTest, ATrackAddedLaterOpensAfterTheNextOfferOnTheSameTransport) {
    Side offerer, answerer;
    signal(offerer, answerer);
    auto audio = offerer.pc->addTrack(audioSection("a1", 0x1111));
    offerer.pc->setLocalDescription(Description::Type::Offer);
    // The first negotiation has to be over on both sides before the second offer, otherwise the
    // test would not show a track joining a running transport.
    ASSERT_TRUE(answerer.seen.waitFor([&] { return answerer.seen.tracks.size() == 1; }));
    ASSERT_TRUE(offerer.seen.waitFor([&] { return offerer.seen.reached(PeerConnection::State::Connected); }));

    auto video = offerer.pc->addTrack(videoSection("v2", 0x2222));
    // A connected transport is not enough to open the track: its section has not been negotiated
    // yet.
    EXPECT_FALSE(video->isOpen());
    offerer.pc->setLocalDescription(Description::Type::Offer);
    ASSERT_TRUE(answerer.seen.waitFor([&] { return answerer.seen.tracks.size() == 2; }));

    ASSERT_TRUE(eventually([&] { return video->isOpen(); }));
    std::shared_ptr<rtc::Track> remoteVideo;
    {
        std::lock_guard<std::mutex> lock(answerer.seen.mutex);
        // Tracks are appended as they are announced, and the first wait saw just one, so index 1
        // is the newly added track.
        remoteVideo = answerer.seen.tracks[1];
    }
    EXPECT_EQ(remoteVideo->mid(), "v2");
    ASSERT_TRUE(eventually([&] { return remoteVideo->isOpen(); }));
    for (uint16_t i = 0; i < 10; ++i) EXPECT_TRUE(video->send(rtpPacket(96, 0x2222, i, 0xC3)));
    EXPECT_TRUE(answerer.seen.waitFor([&] { return answerer.packetsOn("v2", 0xC3) >= 8; }));
    std::lock_guard<std::mutex> lock(offerer.seen.mutex);
    // The history keeps repeats, so a second transport that connected during renegotiation would
    // make this count 2.
    EXPECT_EQ(
        std::count(offerer.seen.states.begin(), offerer.seen.states.end(), PeerConnection::State::Connected),
        1)
        << "the transport was made again";
}

// Server names are looked up as gathering starts: one that does not resolve
// and one ICE cannot use are passed over, a named one is asked for the mapped
// address.
TEST_F(PeerConnectionTest, GatheringAsksTheServersItCanFindByName) {
    // A plain UDP socket plays the server. The port is left at 0, so the kernel picks a free one
    // at bind() and getsockname() tells which.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof sa;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length), 0);
    rtc::Configuration config;
    // The two entries that must be passed over come first, so a request at the third shows that
    // they did not stop the search. Names under .invalid are reserved and never resolve.
    config.iceServers.emplace_back("stun:name.invalid:3478");
    config.iceServers.emplace_back("turn:localhost:3478?transport=tcp");
    config.iceServers.emplace_back("stun:localhost:" + std::to_string(ntohs(sa.sin_port)));
    Side offerer(config);
    offerer.pc->onLocalDescription([](Description) {});
    offerer.pc->addTrack(audioSection("a1", 0x4444));
    offerer.pc->setLocalDescription(Description::Type::Offer);

    // One ready descriptor makes poll() return 1; after ten seconds without a packet it returns 0
    // and the test ends before the blocking recv().
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1) << "no request reached the server named localhost";
    uint8_t request[548];
    ssize_t n = recv(fd, request, sizeof request, 0);
    close(fd);
    // A STUN header takes 20 bytes, so past this check the type in bytes 0-1 and the fixed magic
    // cookie in bytes 4-7 can be read.
    ASSERT_GE(n, 20);
    EXPECT_EQ(request[0] << 8 | request[1], 0x0001) << "a STUN binding request";
    EXPECT_EQ(request[4] << 24 | request[5] << 16 | request[6] << 8 | request[7], 0x2112A442);
}

TEST_F(PeerConnectionTest, AnswerRejectsDataChannelsAndKeepsMediaBundled) {
    Side offerer, answerer;
    // signal() is not used here: the offer is carried over by hand so that its text can be changed
    // on the way.
    answerer.pc->onLocalDescription([&](Description) {});
    offerer.pc->addTrack(audioSection("0", 0x3333));
    offerer.pc->setLocalDescription(Description::Type::Offer);
    std::string sdp = offerer.pc->localDescription()->generateSdp();
    // A section runs from its m= line to the next one or the end, so text appended to the SDP
    // becomes a new last section.
    sdp +=
        "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\na=mid:1\r\n"
        "a=sctp-port:5000\r\n";
    // The searched text is exactly 16 characters long, so the replacement swaps it whole and adds
    // mid 1 to the bundle.
    sdp.replace(sdp.find("a=group:BUNDLE 0"), 16, "a=group:BUNDLE 0 1");
    answerer.pc->setRemoteDescription(Description(sdp, Description::Type::Offer));

    auto answer = answerer.pc->localDescription();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type(), Description::Type::Answer);
    // An answer keeps one section for each offered one, in the same order. The refused data
    // channel therefore stays as a rejected section, while its mid drops out of the bundle.
    ASSERT_EQ(answer->mediaCount(), 2u);
    EXPECT_FALSE(answer->media(0).isRejected());
    EXPECT_TRUE(answer->media(1).isRejected());
    EXPECT_EQ(answer->bundleMids(), std::vector<std::string>{"0"});
    EXPECT_EQ(answer->role(), Description::Role::Active);
    EXPECT_TRUE(answer->fingerprint() && answer->iceUfrag() && answer->icePwd());
}

TEST_F(PeerConnectionTest, WithoutAutoNegotiationTheAnswerWaitsForTheApplication) {
    rtc::Configuration manual;
    manual.disableAutoNegotiation = true;
    Side offerer, answerer(manual);
    offerer.pc->addTrack(audioSection("a1", 0x5555));
    // Without an argument the type follows from the state: an offer here, and an answer further
    // down, where a remote offer is waiting.
    offerer.pc->setLocalDescription();
    EXPECT_EQ(offerer.pc->localDescription()->type(), Description::Type::Offer);
    // The text is handed over without a type, so the receiving connection has to work out from its
    // own state whether it is an offer or an answer.
    answerer.pc->setRemoteDescription(Description(offerer.pc->localDescription()->generateSdp()));
    EXPECT_FALSE(answerer.pc->localDescription()) << "answered by itself";
    answerer.pc->setLocalDescription();
    ASSERT_TRUE(answerer.pc->localDescription());
    EXPECT_EQ(answerer.pc->localDescription()->type(), Description::Type::Answer);
    offerer.pc->setRemoteDescription(Description(answerer.pc->localDescription()->generateSdp()));
    EXPECT_EQ(offerer.pc->remoteDescription()->type(), Description::Type::Answer);
}

TEST_F(PeerConnectionTest, WrongFingerprintFailsTheConnection) {
    Side offerer, answerer;
    signal(offerer, answerer);
    answerer.pc->onLocalDescription([&](Description d) {
        // "AB" and 31 times ":AB" make 32 bytes in 95 characters, the form of a real SHA-256
        // fingerprint. It is thus refused for not matching the certificate, not for its shape.
        Description::Fingerprint forged{"sha-256", "AB"};
        for (int i = 1; i < 32; ++i) forged.value += ":AB";
        d.setFingerprint(forged);
        offerer.pc->setRemoteDescription(d);
    });
    offerer.pc->addTrack(audioSection("a1", 0x4444));
    offerer.pc->setLocalDescription(Description::Type::Offer);
    // ICE has to succeed before the DTLS handshake can show the certificate, so the failure comes
    // late and the wait is longer than the default.
    EXPECT_TRUE(
        offerer.seen.waitFor([&] { return offerer.seen.reached(PeerConnection::State::Failed); }, 15s));
    // The history must not contain Connected at all: a connection that opened first and failed
    // afterwards would not pass.
    EXPECT_FALSE(offerer.seen.reached(PeerConnection::State::Connected));
}

TEST_F(PeerConnectionTest, AConnectionWhoseMediaHandlerThrowsFailsAndTheOthersGoOn) {
    std::mutex logMutex;
    std::vector<std::string> errors;
    // The callback holds references to two locals of this test and may run on another thread,
    // hence the mutex of its own.
    rtc::InitLogger(rtc::LogLevel::Error, [&](rtc::LogLevel, std::string message) {
        std::lock_guard<std::mutex> lock(logMutex);
        errors.push_back(message);
    });
    Side offerer, answerer, otherOfferer, otherAnswerer;
    signal(offerer, answerer);
    signal(otherOfferer, otherAnswerer);
    // Set before negotiation starts, so the very first media packet delivered to this side throws.
    answerer.throwOnMedia = true;
    auto audio = offerer.pc->addTrack(audioSection("a1", 0x1111));
    auto otherAudio = otherOfferer.pc->addTrack(audioSection("a1", 0x3333));
    offerer.pc->setLocalDescription(Description::Type::Offer);
    otherOfferer.pc->setLocalDescription(Description::Type::Offer);
    for (Side* side : {&answerer, &otherAnswerer})
        ASSERT_TRUE(side->seen.waitFor([&] { return side->seen.reached(PeerConnection::State::Connected); }));
    ASSERT_TRUE(eventually([&] { return audio->isOpen() && otherAudio->isOpen(); }));

    EXPECT_TRUE(audio->send(rtpPacket(111, 0x1111, 0, 0xA1)));
    EXPECT_TRUE(answerer.seen.waitFor([&] { return answerer.seen.reached(PeerConnection::State::Failed); }))
        << "the connection whose handler threw goes on";
    // Sent after the other pair has failed, so their arrival shows that packets are still being
    // handled in the process after the exception.
    for (uint16_t i = 0; i < 20; ++i) EXPECT_TRUE(otherAudio->send(rtpPacket(111, 0x3333, i, 0xC3)));
    EXPECT_TRUE(otherAnswerer.seen.waitFor([&] { return otherAnswerer.packetsOn("a1", 0xC3) >= 18; }))
        << "the other connection stopped";
    {
        std::lock_guard<std::mutex> lock(otherAnswerer.seen.mutex);
        EXPECT_FALSE(otherAnswerer.seen.reached(PeerConnection::State::Failed));
    }
    // The logger is taken out while errors and logMutex still exist. The sides are destroyed after
    // this, and TearDown() cleans up later still, when a log call would reach locals that are
    // gone.
    rtc::InitLogger(rtc::LogLevel::None, nullptr);
    std::lock_guard<std::mutex> lock(logMutex);
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "transport: failed: the handler of a socket ended by an exception: std::bad_alloc"),
              errors.end());
}

TEST_F(PeerConnectionTest, CallsOutOfOrderThrow) {
    // The section has ICE credentials, a mid and a codec, so the fingerprint is what this offer
    // lacks.
    std::string noFingerprint =
        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
        "a=mid:0\r\na=ice-ufrag:abcd\r\na=ice-pwd:abcdefghijklmnopqrstuvwx\r\na=rtpmap:111 opus/48000/2\r\n";
    PeerConnection pc;
    // std::invalid_argument is itself a std::logic_error, so this check is narrower than the ones
    // below, which would accept either.
    EXPECT_THROW(pc.setRemoteDescription(Description(noFingerprint, Description::Type::Offer)),
                 std::invalid_argument);
    // The offer above was refused, so there is still no remote description for the candidate to
    // belong to.
    EXPECT_THROW(
        pc.addRemoteCandidate(rtc::Candidate("candidate:1 1 UDP 2122260223 127.0.0.1 5000 typ host", "0")),
        std::logic_error);
    EXPECT_THROW(pc.setLocalDescription(Description::Type::Answer), std::logic_error);
    pc.close();
    EXPECT_EQ(pc.state(), PeerConnection::State::Closed);
    // An offer is allowed on an open connection, so it is the close() that makes this throw.
    EXPECT_THROW(pc.setLocalDescription(Description::Type::Offer), std::logic_error);
    EXPECT_THROW(pc.addTrack(audioSection("0", 1)), std::logic_error);
}

}  // namespace
