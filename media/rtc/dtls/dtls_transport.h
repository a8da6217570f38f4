#pragma once
// DTLS 1.2 for SRTP keying (RFC 5763, RFC 5764) without sockets: datagrams
// go in through receive() and out through onSend. The peer's certificate
// must match the fingerprint from its SDP; the agreed SRTP profile and the
// exported keys come out once connected. One thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/rtc/dtls/certificate.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;
typedef struct x509_store_ctx_st X509_STORE_CTX;

namespace rtc::impl {

// a=setup:active makes the DTLS client, a=setup:passive the server.
enum class DtlsRole { Client, Server };

enum class SrtpProfile { None, Aes128CmSha1_80, AeadAes128Gcm };

// Master key followed by master salt, for each direction.
struct SrtpKeys {
    SrtpProfile profile = SrtpProfile::None;
    std::vector<uint8_t> local;   // protects what we send
    std::vector<uint8_t> remote;  // unprotects what we receive
};

// Key and salt lengths of a profile (RFC 5764, RFC 7714); 0 for None.
size_t srtpKeyLength(SrtpProfile profile);
size_t srtpSaltLength(SrtpProfile profile);

class DtlsTransport {
public:
    enum class State { New, Connecting, Connected, Failed, Closed };

    // profiles: what we offer (client) or accept (server), most wanted first.
    DtlsTransport(std::shared_ptr<Certificate> local, DtlsRole role, std::string remoteFingerprint,
                  std::vector<SrtpProfile> profiles = {SrtpProfile::AeadAes128Gcm,
                                                       SrtpProfile::Aes128CmSha1_80});
    ~DtlsTransport();
    DtlsTransport(const DtlsTransport&) = delete;
    DtlsTransport& operator=(const DtlsTransport&) = delete;

    // One datagram for the peer.
    std::function<void(const uint8_t* data, size_t size)> onSend;
    std::function<void(State state)> onStateChange;

    // Starts the handshake (the client sends its hello); false, in state
    // Failed, when the session cannot be set up.
    bool start();
    // One datagram from the peer (a DTLS record, RFC 7983 first byte 20..63).
    void receive(const uint8_t* data, size_t size);
    // Milliseconds until handleTimeout is due; nothing while no
    // retransmission is pending.
    std::optional<int64_t> timeoutMs() const;
    // Retransmits the last flight when its time has come.
    void handleTimeout();
    // Sends close_notify; state Closed.
    void close();

    State state() const { return state_; }
    // Why the state is Failed.
    const std::string& error() const { return error_; }
    // Valid once Connected.
    const SrtpKeys& keys() const { return keys_; }

private:
    static int verifyPeer(X509_STORE_CTX* store, void* arg);
    void advance();
    bool exportKeys();
    void setState(State state);
    void fail(const std::string& error);

    std::shared_ptr<Certificate> local_;
    DtlsRole role_;
    std::string remoteFingerprint_;
    std::vector<SrtpProfile> profiles_;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    BIO* in_ = nullptr;
    State state_ = State::New;
    std::string error_;
    SrtpKeys keys_;
};

}  // namespace rtc::impl
