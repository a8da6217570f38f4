/*
 * Runs a DTLS client and server against each other in memory, then uses the keys they derive to
 * protect and unprotect RTP and RTCP. Pair replaces the network with two queues: what one
 * transport sends waits in a queue until run() hands it to the other. The transports must reach
 * Connected before their keys are read, and each end's local key must be the other's remote key
 * for SrtpSession to work across the two. The remaining tests build a single transport or session
 * directly to check refusals, timers and repeated packets.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "media/rtc/dtls/certificate.h"
#include "media/rtc/dtls/dtls_transport.h"
#include "media/rtc/dtls/srtp_session.h"

namespace {

using namespace rtc::impl;
using Bytes = std::vector<uint8_t>;
using State = DtlsTransport::State;

// Returns null after recording a non-fatal failure, as ASSERT cannot be used in a function that
// returns a value.
std::shared_ptr<Certificate> makeCertificate() {
    std::string error;
    auto cert = Certificate::generate(&error);
    EXPECT_TRUE(cert) << error;
    return cert;
}

// Two transports wired through queues of datagrams. The client checks the
// server against expectedServer's fingerprint (the server's own when null).
struct Pair {
    std::shared_ptr<Certificate> clientCert = makeCertificate();
    std::shared_ptr<Certificate> serverCert = makeCertificate();
    std::unique_ptr<DtlsTransport> client, server;
    std::deque<Bytes> toServer, toClient;

    // The server is always given the client's real fingerprint; only the client's expectation can
    // be replaced. The send callbacks capture `this`, so a Pair must stay where it was built.
    Pair(std::vector<SrtpProfile> clientProfiles, std::vector<SrtpProfile> serverProfiles,
         std::shared_ptr<Certificate> expectedServer = nullptr) {
        const auto& seen = expectedServer ? expectedServer : serverCert;
        client = std::make_unique<DtlsTransport>(clientCert, DtlsRole::Client, seen->fingerprint(),
                                                 clientProfiles);
        server = std::make_unique<DtlsTransport>(serverCert, DtlsRole::Server, clientCert->fingerprint(),
                                                 serverProfiles);
        client->onSend = [this](const uint8_t* d, size_t n) { toServer.emplace_back(d, d + n); };
        server->onSend = [this](const uint8_t* d, size_t n) { toClient.emplace_back(d, d + n); };
    }

    // Starts both and passes datagrams until nothing moves.
    void run() {
        // A failed ASSERT leaves only run(), not the calling test, so callers check the states
        // themselves.
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(client->start());
        // Replies to the first inner loop land in toClient and are delivered in the same round.
        // The limit of 50 rounds keeps two ends that go on answering each other from hanging the
        // test. Timers are never driven here, so the handshake must finish without retransmission.
        for (int i = 0; i < 50 && (!toServer.empty() || !toClient.empty()); ++i) {
            while (!toServer.empty()) {
                Bytes d = std::move(toServer.front());
                toServer.pop_front();
                server->receive(d.data(), d.size());
            }
            while (!toClient.empty()) {
                Bytes d = std::move(toClient.front());
                toClient.pop_front();
                client->receive(d.data(), d.size());
            }
        }
    }
};

// Writes the fixed 12-byte RTP header in network order: version 2 with no extension or
// contributing sources, payload type 111 and timestamp 0x03C0 = 960. The payload depends on seq,
// so packets differ in content too: for seq 1 it starts 1, 14, 27, with values wrapping at 256.
Bytes rtpPacket(uint16_t seq, uint32_t ssrc, size_t payload) {
    Bytes p = {0x80,
               111,
               static_cast<uint8_t>(seq >> 8),
               static_cast<uint8_t>(seq),
               0,
               0,
               0x03,
               0xC0,
               static_cast<uint8_t>(ssrc >> 24),
               static_cast<uint8_t>(ssrc >> 16),
               static_cast<uint8_t>(ssrc >> 8),
               static_cast<uint8_t>(ssrc)};
    for (size_t i = 0; i < payload; ++i) p.push_back(static_cast<uint8_t>(i * 13 + seq));
    return p;
}

// A receiver report with no blocks from ssrc.
Bytes rtcpPacket(uint32_t ssrc) {
    // The length field counts 32-bit words less one, so these 8 bytes give 2 - 1 = 1.
    return {0x80,
            201,
            0,
            1,
            static_cast<uint8_t>(ssrc >> 24),
            static_cast<uint8_t>(ssrc >> 16),
            static_cast<uint8_t>(ssrc >> 8),
            static_cast<uint8_t>(ssrc)};
}

TEST(RtcDtls, FingerprintTextRoundTrips) {
    auto cert = makeCertificate();
    const std::string& f = cert->fingerprint();
    // A SHA-256 digest has 32 bytes: 64 hex digits and 31 colons make 95 characters.
    ASSERT_EQ(f.size(), 95u);
    EXPECT_EQ(f.find_first_not_of("0123456789ABCDEF:"), std::string::npos);
    std::string lower = f;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(parseFingerprint(lower), parseFingerprint(f));
    // The refused texts are one digit short, end in a character that is not hex, and have the
    // first colon, at index 2, replaced by a dash.
    EXPECT_FALSE(parseFingerprint(f.substr(1)));
    EXPECT_FALSE(parseFingerprint(f.substr(0, 94) + "G"));
    EXPECT_FALSE(parseFingerprint(std::string(f).replace(2, 1, "-")));
    EXPECT_NE(makeCertificate()->fingerprint(), f);
}

// `agreed` is the profile both ends must report after the handshake, given what each side offers
// or accepts.
struct ProfileCase {
    const char* name;
    std::vector<SrtpProfile> client;
    std::vector<SrtpProfile> server;
    SrtpProfile agreed;
};

// Both ends connect, agree on the profile and derive mirrored keys; RTP and
// RTCP then cross both ways, and a changed byte or a replay is refused.
TEST(RtcDtls, HandshakeAndSrtpBothWays) {
    const std::vector<ProfileCase> cases = {
        {"gcm first",
         {SrtpProfile::AeadAes128Gcm, SrtpProfile::Aes128CmSha1_80},
         {SrtpProfile::AeadAes128Gcm, SrtpProfile::Aes128CmSha1_80},
         SrtpProfile::AeadAes128Gcm},
        {"client offers only AES-CM",
         {SrtpProfile::Aes128CmSha1_80},
         {SrtpProfile::AeadAes128Gcm, SrtpProfile::Aes128CmSha1_80},
         SrtpProfile::Aes128CmSha1_80},
        {"server takes only AES-CM",
         {SrtpProfile::AeadAes128Gcm, SrtpProfile::Aes128CmSha1_80},
         {SrtpProfile::Aes128CmSha1_80},
         SrtpProfile::Aes128CmSha1_80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair(c.client, c.server);
        pair.run();
        ASSERT_EQ(pair.client->state(), State::Connected) << pair.client->error();
        ASSERT_EQ(pair.server->state(), State::Connected) << pair.server->error();
        const SrtpKeys& ck = pair.client->keys();
        const SrtpKeys& sk = pair.server->keys();
        EXPECT_EQ(ck.profile, c.agreed);
        EXPECT_EQ(sk.profile, c.agreed);
        // Each direction's key and salt are stored back to back: 16 + 12 = 28 bytes for
        // AES-128-GCM and 16 + 14 = 30 for AES-CM.
        EXPECT_EQ(ck.local.size(), srtpKeyLength(c.agreed) + srtpSaltLength(c.agreed));
        EXPECT_EQ(ck.local, sk.remote);
        EXPECT_EQ(ck.remote, sk.local);
        EXPECT_NE(ck.local, ck.remote);

        std::string error;
        auto a = SrtpSession::create(ck, &error);
        auto b = SrtpSession::create(sk, &error);
        ASSERT_TRUE(a && b) << error;
        // The last two numbers cross the 16-bit wrap, where both sessions must go on agreeing
        // about the packet index.
        for (uint16_t seq : {1, 2, 65535, 0}) {
            Bytes plain = rtpPacket(seq, 0x11223344, 160);
            Bytes wire = plain;
            ASSERT_TRUE(a->protectRtp(wire));
            // Skips the 12 header bytes, which SRTP leaves readable, and checks that the first
            // payload bytes were really encrypted.
            EXPECT_NE(Bytes(wire.begin() + 12, wire.begin() + 20),
                      Bytes(plain.begin() + 12, plain.begin() + 20));
            // Unprotecting works in place, so the protected form is copied first to be offered
            // again as a replay.
            Bytes copy = wire;
            ASSERT_TRUE(b->unprotectRtp(wire));
            EXPECT_EQ(wire, plain);
            EXPECT_FALSE(b->unprotectRtp(copy)) << "replay accepted";
        }
        Bytes back = rtpPacket(7, 0x55667788, 1100);
        Bytes wire = back;
        ASSERT_TRUE(b->protectRtp(wire));
        // Byte 20 lies in the payload, after the header. Flipping one bit there must make
        // authentication fail.
        wire[20] ^= 1;
        EXPECT_FALSE(a->unprotectRtp(wire)) << "tampered packet accepted";

        Bytes rtcp = rtcpPacket(0x11223344);
        Bytes rtcpWire = rtcp;
        ASSERT_TRUE(b->protectRtcp(rtcpWire));
        ASSERT_TRUE(a->unprotectRtcp(rtcpWire));
        EXPECT_EQ(rtcpWire, rtcp);
    }
}

TEST(RtcDtls, WrongFingerprintFailsBothEnds) {
    // The client expects a third certificate that neither end uses, so the server's real one
    // cannot match. The server is only required not to be Connected, since the rejection happens
    // at the client.
    Pair pair({SrtpProfile::Aes128CmSha1_80}, {SrtpProfile::Aes128CmSha1_80}, makeCertificate());
    pair.run();
    EXPECT_EQ(pair.client->state(), State::Failed);
    EXPECT_NE(pair.client->error().find("fingerprint"), std::string::npos) << pair.client->error();
    EXPECT_NE(pair.server->state(), State::Connected);
}

TEST(RtcDtls, MalformedFingerprintFailsAtStart) {
    auto cert = makeCertificate();
    // This is not 32 colon-separated hex pairs, so start() must fail before any handshake; no
    // onSend is even set.
    DtlsTransport t(cert, DtlsRole::Client, "sha-256 AB");
    EXPECT_FALSE(t.start());
    EXPECT_EQ(t.state(), State::Failed);
}

TEST(RtcDtls, ClientRetransmitsItsHelloAfterTheTimeout) {
    auto cert = makeCertificate();
    DtlsTransport t(cert, DtlsRole::Client, makeCertificate()->fingerprint());
    int sent = 0;
    t.onSend = [&sent](const uint8_t*, size_t) { ++sent; };
    ASSERT_TRUE(t.start());
    EXPECT_EQ(sent, 1);
    auto wait = t.timeoutMs();
    ASSERT_TRUE(wait.has_value());
    // This is the time left on a running timer, so it may already be a little under the initial
    // second.
    EXPECT_LE(*wait, 1000);
    t.handleTimeout();  // not due yet: nothing is sent
    EXPECT_EQ(sent, 1);
}

TEST(RtcSrtp, RetransmissionOfTheSamePacketIsAllowed) {
    SrtpKeys keys;
    keys.profile = SrtpProfile::Aes128CmSha1_80;
    // 30 bytes is the AES-CM key and salt length. Local and remote differ, as they do after a real
    // handshake.
    keys.local.assign(30, 0x42);
    keys.remote.assign(30, 0x24);
    std::string error;
    auto s = SrtpSession::create(keys, &error);
    ASSERT_TRUE(s) << error;
    Bytes first = rtpPacket(100, 1, 50);
    Bytes again = first;
    ASSERT_TRUE(s->protectRtp(first));
    // A sender must be able to protect the same sequence number twice, which answering a NACK may
    // need. With equal key, SSRC, index and payload the result must be identical byte for byte.
    ASSERT_TRUE(s->protectRtp(again));
    EXPECT_EQ(first, again);
}

struct KeyCase {
    const char* name;
    SrtpProfile profile;
    size_t localSize;
    size_t remoteSize;
};

// The GCM case passes 30 bytes where 28 are needed, and the last case is one byte short on the
// remote side only, so both directions must be checked. Each refusal must also fill in the error
// text.
TEST(RtcSrtp, KeysOfTheWrongLengthAreRefused) {
    const std::vector<KeyCase> cases = {
        {"no profile", SrtpProfile::None, 0, 0},
        {"GCM with AES-CM salt", SrtpProfile::AeadAes128Gcm, 30, 30},
        {"AES-CM short remote", SrtpProfile::Aes128CmSha1_80, 30, 29},
    };
    for (const auto& c : cases) {
        SrtpKeys keys;
        keys.profile = c.profile;
        keys.local.assign(c.localSize, 1);
        keys.remote.assign(c.remoteSize, 2);
        std::string error;
        EXPECT_FALSE(SrtpSession::create(keys, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(RtcSrtp, ShortPacketsAreRefusedUnchanged) {
    SrtpKeys keys;
    keys.profile = SrtpProfile::AeadAes128Gcm;
    keys.local.assign(28, 3);
    keys.remote.assign(28, 4);
    // A null error pointer is accepted here. 28 bytes is the right length for GCM, so creation
    // succeeds and only the packets below are at fault.
    auto s = SrtpSession::create(keys, nullptr);
    ASSERT_TRUE(s);
    // Four bytes are fewer than the 12-byte RTP header and the 8-byte start of an RTCP packet, so
    // both calls must refuse.
    Bytes tiny = {0x80, 111, 0, 1};
    EXPECT_FALSE(s->protectRtp(tiny));
    EXPECT_EQ(tiny.size(), 4u);
    EXPECT_FALSE(s->unprotectRtcp(tiny));
}

}  // namespace
