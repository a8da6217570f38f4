/*
 * Encrypts and decrypts RTP and RTCP packets in place with the keys from a DTLS handshake. create
 * checks the key lengths, initialises libsrtp and builds an outbound context from keys.local and
 * an inbound one from keys.remote. The four packet methods differ only in the libsrtp call and the
 * size limits they pass to transform, which handles the buffer. Each direction has its own mutex,
 * because libsrtp updates the context with every packet; sending and receiving therefore do not
 * block each other, but RTP and RTCP of one direction do.
 */
#include "media/rtc/dtls/srtp_session.h"

#include <srtp2/srtp.h>

#include <mutex>

namespace rtc::impl {
namespace {

// How far, in packets, an arriving one may lag behind the newest and still be checked for replay;
// anything older is refused.
constexpr unsigned long kReplayWindow = 1024;
// The fixed RTP header is 12 bytes; the RTCP minimum of 8 is its header plus the sender's SSRC.
constexpr size_t kMinRtp = 12;
constexpr size_t kMinRtcp = 8;

bool initLibrary(std::string* error) {
    // Initialisation runs once per process and its status is kept, so a failure is not retried and
    // later calls report it again.
    static std::once_flag once;
    static srtp_err_status_t status = srtp_err_status_fail;
    std::call_once(once, [] { status = srtp_init(); });
    if (status != srtp_err_status_ok && error) *error = "srtp: init failed (" + std::to_string(status) + ")";
    return status == srtp_err_status_ok;
}

bool setPolicy(srtp_policy_t& policy, SrtpProfile profile) {
    srtp_profile_t id = profile == SrtpProfile::AeadAes128Gcm ? srtp_profile_aead_aes_128_gcm
                                                              : srtp_profile_aes128_cm_sha1_80;
    return srtp_crypto_policy_set_from_profile_for_rtp(&policy.rtp, id) == srtp_err_status_ok &&
           srtp_crypto_policy_set_from_profile_for_rtcp(&policy.rtcp, id) == srtp_err_status_ok;
}

srtp_ctx_t* makeContext(SrtpProfile profile, const std::vector<uint8_t>& keySalt, srtp_ssrc_type_t type,
                        std::string* error) {
    srtp_policy_t policy{};
    if (!setPolicy(policy, profile)) {
        *error = "srtp: unknown profile";
        return nullptr;
    }
    // policy.key is a pointer to non-const, hence the copy. srtp_create derives its own session
    // keys from it, so the copy need only last until that call returns.
    std::vector<uint8_t> key = keySalt;
    // The type is a wildcard for one direction, so streams need not be registered: libsrtp sets up
    // the state of an SSRC when its first packet comes.
    policy.ssrc.type = type;
    policy.key = key.data();
    policy.window_size = kReplayWindow;
    // Without this libsrtp refuses to protect a sequence number twice, which would block
    // retransmissions.
    policy.allow_repeat_tx = 1;
    policy.next = nullptr;
    srtp_ctx_t* ctx = nullptr;
    srtp_err_status_t status = srtp_create(&ctx, &policy);
    if (status != srtp_err_status_ok) {
        *error = "srtp: cannot create a session (" + std::to_string(status) + ")";
        return nullptr;
    }
    return ctx;
}

// Runs fn on packet with room for the trailer; the packet takes the new length.
template <typename Fn>
bool transform(std::vector<uint8_t>& packet, size_t minSize, size_t extra, Fn fn) {
    if (packet.size() < minSize || packet.size() > 0x7FFF) return false;
    size_t original = packet.size();
    // libsrtp writes the trailer behind the data without knowing the buffer's size. A 100-byte RTP
    // packet grows to 124 here, and with a 16-byte GCM tag is then cut to 116.
    packet.resize(original + extra);
    int length = static_cast<int>(original);
    if (fn(packet.data(), &length) != srtp_err_status_ok || length < 0) {
        // Restores the length only; fn may already have changed the bytes.
        packet.resize(original);
        return false;
    }
    packet.resize(static_cast<size_t>(length));
    return true;
}

}  // namespace

std::unique_ptr<SrtpSession> SrtpSession::create(const SrtpKeys& keys, std::string* error) {
    std::string ignored;
    // makeContext writes *error without a null check, so a caller that passes null gets a local
    // string instead.
    std::string* err = error ? error : &ignored;
    size_t want = srtpKeyLength(keys.profile) + srtpSaltLength(keys.profile);
    // 28 bytes for AeadAes128Gcm, 30 for Aes128CmSha1_80. A profile of None gives 0 and is refused
    // here, before setPolicy could treat it as the SHA1 profile.
    if (want == 0 || keys.local.size() != want || keys.remote.size() != want) {
        *err = "srtp: keys of the wrong length for the profile";
        return nullptr;
    }
    if (!initLibrary(err)) return nullptr;
    srtp_ctx_t* out = makeContext(keys.profile, keys.local, ssrc_any_outbound, err);
    if (!out) return nullptr;
    srtp_ctx_t* in = makeContext(keys.profile, keys.remote, ssrc_any_inbound, err);
    if (!in) {
        // No SrtpSession owns the outbound context yet, so it has to be released here.
        srtp_dealloc(out);
        return nullptr;
    }
    return std::unique_ptr<SrtpSession>(new SrtpSession(out, in));
}

SrtpSession::~SrtpSession() {
    srtp_dealloc(out_);
    srtp_dealloc(in_);
}

bool SrtpSession::protectRtp(std::vector<uint8_t>& packet) {
    std::lock_guard<std::mutex> lock(outMutex_);
    return transform(packet, kMinRtp, kMaxTrailer,
                     [this](uint8_t* data, int* length) { return srtp_protect(out_, data, length); });
}

bool SrtpSession::protectRtcp(std::vector<uint8_t>& packet) {
    std::lock_guard<std::mutex> lock(outMutex_);
    return transform(packet, kMinRtcp, kMaxTrailer,
                     [this](uint8_t* data, int* length) { return srtp_protect_rtcp(out_, data, length); });
}

bool SrtpSession::unprotectRtp(std::vector<uint8_t>& packet) {
    std::lock_guard<std::mutex> lock(inMutex_);
    // No extra room is needed, since removing the trailer only shortens the packet. The lock also
    // guards the replay record: a second copy of an accepted packet returns false.
    return transform(packet, kMinRtp, 0,
                     [this](uint8_t* data, int* length) { return srtp_unprotect(in_, data, length); });
}

bool SrtpSession::unprotectRtcp(std::vector<uint8_t>& packet) {
    std::lock_guard<std::mutex> lock(inMutex_);
    return transform(packet, kMinRtcp, 0,
                     [this](uint8_t* data, int* length) { return srtp_unprotect_rtcp(in_, data, length); });
}

}  // namespace rtc::impl
