#pragma once
// SRTP and SRTCP (RFC 3711, RFC 7714) over libsrtp2 with the keys of a DTLS
// handshake: one outbound and one inbound context for any SSRC. Safe to
// use from several threads.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/rtc/dtls/dtls_transport.h"

typedef struct srtp_ctx_t_ srtp_ctx_t;

namespace rtc::impl {

class SrtpSession {
public:
    // Bytes protect adds at most to a packet (auth tag or GCM tag, SRTCP index).
    static constexpr size_t kMaxTrailer = 16 + 4 + 4;

    // Sessions for keys (profile and both directions); nothing, with
    // *error set, when libsrtp refuses them.
    static std::unique_ptr<SrtpSession> create(const SrtpKeys& keys, std::string* error);
    ~SrtpSession();
    SrtpSession(const SrtpSession&) = delete;
    SrtpSession& operator=(const SrtpSession&) = delete;

    // Encrypts and authenticates packet in place (it grows by its trailer).
    // A packet sent again with the same sequence number (a retransmission)
    // is allowed. False, packet unchanged, when it is not RTP/RTCP or libsrtp fails.
    bool protectRtp(std::vector<uint8_t>& packet);
    bool protectRtcp(std::vector<uint8_t>& packet);
    // Checks and decrypts packet in place (it shrinks). False on a failed
    // check, a replay or a malformed packet; its bytes are then not to be used.
    bool unprotectRtp(std::vector<uint8_t>& packet);
    bool unprotectRtcp(std::vector<uint8_t>& packet);

private:
    SrtpSession(srtp_ctx_t* out, srtp_ctx_t* in) : out_(out), in_(in) {}
    std::mutex outMutex_;
    std::mutex inMutex_;
    srtp_ctx_t* out_;
    srtp_ctx_t* in_;
};

}  // namespace rtc::impl
