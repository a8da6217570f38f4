/*
 * Runs a DTLS handshake through OpenSSL on in-memory datagrams and derives the SRTP keys from it.
 * receive puts a datagram into the memory BIO in_ and calls advance, which lets OpenSSL continue;
 * whatever it wants to send comes out through bioWrite to onSend. Set the callbacks before start,
 * since the first flight and state change happen inside it. While connecting, the owner must also
 * poll timeoutMs and call handleTimeout, as there is no timer here. Failures pass through fail,
 * which records the error before reporting the state.
 */
#include "media/rtc/dtls/dtls_transport.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>
#include <mutex>

#include "media/rtc/global.h"
#include "media/rtc/net/sys.h"
#include "media/rtc/net/tls_stream.h"

namespace rtc::impl {
namespace {

constexpr char kExporterLabel[] = "EXTRACTOR-dtls_srtp";
constexpr long kMtu = 1200;

// The BIO through which OpenSSL writes: every write is one datagram for onSend.
int bioWrite(BIO* bio, const char* data, int size) {
    // The BIO holds a pointer to the onSend member, not a copy, so a handler assigned later is
    // still used. Without a handler the datagram is dropped but reported as sent, much like loss
    // on a network.
    auto* handler = static_cast<std::function<void(const uint8_t*, size_t)>*>(BIO_get_data(bio));
    if (size <= 0) return 0;
    if (handler && *handler) (*handler)(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size));
    return size;
}

long bioCtrl(BIO*, int cmd, long, void*) {
    switch (cmd) {
        case BIO_CTRL_FLUSH:
            // OpenSSL flushes after writing a flight and takes a result of 0 or less as a failure,
            // so this must be 1 although nothing is buffered.
            return 1;
        case BIO_CTRL_DGRAM_QUERY_MTU:
            return kMtu;
        case BIO_CTRL_WPENDING:
        case BIO_CTRL_PENDING:
            return 0;
        default:
            return 0;
    }
}

int bioCreate(BIO* bio) {
    // OpenSSL refuses to write to a BIO that is not marked as initialised. The handler pointer
    // follows later, in start.
    BIO_set_init(bio, 1);
    BIO_set_data(bio, nullptr);
    return 1;
}

const BIO_METHOD* sendMethod() {
    // Built once, on first use, and shared by all transports for the life of the process. A null
    // result is kept as well and makes start fail.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zuna dtls send");
        if (m) {
            BIO_meth_set_write(m, bioWrite);
            BIO_meth_set_ctrl(m, bioCtrl);
            BIO_meth_set_create(m, bioCreate);
        }
        return m;
    }();
    return method;
}

}  // namespace

size_t srtpKeyLength(SrtpProfile profile) {
    return profile == SrtpProfile::None ? 0 : 16;
}

// Together with the 16-byte key this makes 30 bytes per direction for Aes128CmSha1_80 and 28 for
// AeadAes128Gcm. exportKeys and SrtpSession::create both rely on these sums.
size_t srtpSaltLength(SrtpProfile profile) {
    switch (profile) {
        case SrtpProfile::Aes128CmSha1_80:
            return 14;
        case SrtpProfile::AeadAes128Gcm:
            return 12;
        default:
            return 0;
    }
}

DtlsTransport::DtlsTransport(std::shared_ptr<Certificate> local, DtlsRole role, std::string remoteFingerprint,
                             std::vector<SrtpProfile> profiles)
    : local_(std::move(local)),
      role_(role),
      remoteFingerprint_(std::move(remoteFingerprint)),
      profiles_(std::move(profiles)) {}

DtlsTransport::~DtlsTransport() {
    // This also frees both BIOs, which SSL_set_bio handed over, so in_ must not be freed
    // separately.
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
}

// Replaces OpenSSL's chain check entirely: no CA is involved, only the fingerprint decides.
// Returning 0 aborts the handshake, and advance then reports the error_ set here.
int DtlsTransport::verifyPeer(X509_STORE_CTX* store, void* arg) {
    auto* self = static_cast<DtlsTransport*>(arg);
    X509* peer = X509_STORE_CTX_get0_cert(store);
    auto wanted = parseFingerprint(self->remoteFingerprint_);
    std::string got = fingerprintOf(peer);
    // Comparing bytes instead of text makes the case of the hex digits irrelevant. The first two
    // tests matter because two empty optionals would compare equal.
    if (!wanted || got.empty() || parseFingerprint(got) != wanted) {
        self->error_ = "dtls: the peer's certificate does not match its fingerprint";
        X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
        return 0;
    }
    return 1;
}

bool DtlsTransport::start() {
    // A repeated call does not restart anything; it only tells whether the state is Failed.
    if (state_ != State::New) return state_ != State::Failed;
    ERR_clear_error();
    if (!local_ || !parseFingerprint(remoteFingerprint_)) {
        fail("dtls: no certificate or a malformed remote fingerprint");
        return false;
    }
    // OpenSSL takes the profiles as one colon-separated list, in order of preference. The default
    // list gives "SRTP_AEAD_AES_128_GCM:SRTP_AES128_CM_SHA1_80".
    std::string profileNames;
    for (SrtpProfile p : profiles_) {
        if (p == SrtpProfile::None) continue;
        if (!profileNames.empty()) profileNames += ':';
        profileNames += p == SrtpProfile::AeadAes128Gcm ? "SRTP_AEAD_AES_128_GCM" : "SRTP_AES128_CM_SHA1_80";
    }
    if (profileNames.empty()) {
        fail("dtls: no SRTP profile to offer");
        return false;
    }
    ctx_ = SSL_CTX_new(DTLS_method());
    bool ok = ctx_ && SSL_CTX_set_min_proto_version(ctx_, DTLS1_2_VERSION) == 1 &&
              SSL_CTX_use_certificate(ctx_, local_->x509()) == 1 &&
              SSL_CTX_use_PrivateKey(ctx_, local_->key()) == 1 && SSL_CTX_check_private_key(ctx_) == 1 &&
              SSL_CTX_set_tlsext_use_srtp(ctx_, profileNames.c_str()) == 0;  // 0 is success here
    if (ok) {
        // The second flag matters to the server: without it a client that sends no certificate
        // would be accepted and verifyPeer would never run.
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        SSL_CTX_set_cert_verify_callback(ctx_, verifyPeer, this);
        SSL_CTX_set_read_ahead(ctx_, 1);
        ssl_ = SSL_new(ctx_);
        ok = ssl_ != nullptr;
    }
    BIO* out = nullptr;
    if (ok) {
        in_ = BIO_new(BIO_s_mem());
        out = sendMethod() ? BIO_new(sendMethod()) : nullptr;
        ok = in_ && out;
        // Nothing owns the BIOs before SSL_set_bio, so if one is missing the other is freed here.
        if (!ok) {
            BIO_free(in_);
            BIO_free(out);
            in_ = nullptr;
        }
    }
    if (!ok) {
        fail(takeOpenSslError("dtls: cannot set up the session"));
        return false;
    }
    // An empty buffer must mean "try again later", not end of file. SSL_get_error then gives
    // WANT_READ and advance simply waits for the next datagram.
    BIO_set_mem_eof_return(in_, -1);
    BIO_set_data(out, &onSend);
    // Ownership of both BIOs passes to ssl_ here; in_ remains as a plain pointer for receive.
    SSL_set_bio(ssl_, in_, out);
    // With this option OpenSSL uses the MTU set on the next line instead of asking the BIO for
    // one.
    SSL_set_options(ssl_, SSL_OP_NO_QUERY_MTU);
    SSL_set_mtu(ssl_, kMtu);
    if (role_ == DtlsRole::Client) {
        SSL_set_connect_state(ssl_);
    } else {
        SSL_set_accept_state(ssl_);
    }
    // Must come before advance, which runs the handshake only in Connecting. There a client sends
    // its hello, while a server finds nothing to read and waits.
    setState(State::Connecting);
    advance();
    return state_ != State::Failed;
}

void DtlsTransport::receive(const uint8_t* data, size_t size) {
    if (!ssl_ || (state_ != State::Connecting && state_ != State::Connected) || size == 0) return;
    BIO_write(in_, data, static_cast<int>(size));
    advance();
}

void DtlsTransport::advance() {
    // SSL_get_error also looks at the thread's error queue, so an old entry from unrelated OpenSSL
    // work could turn a plain WANT_READ into a failure.
    ERR_clear_error();
    if (state_ == State::Connecting) {
        int rc = SSL_do_handshake(ssl_);
        if (rc != 1) {
            int err = SSL_get_error(ssl_, rc);
            if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) return;
            // error_ is already set if verifyPeer turned the certificate down; its message is more
            // precise than the one from OpenSSL.
            fail(error_.empty() ? takeOpenSslError("dtls: handshake failed") : error_);
            return;
        }
        // The keys are exported before Connected is announced, so the state handler can already
        // read keys().
        if (!exportKeys()) return;
        log(LogLevel::Debug, std::string("dtls: connected, ") + SSL_get_cipher_name(ssl_));
        setState(State::Connected);
        // The handler may have called close, in which case there is nothing more to read.
        if (state_ != State::Connected) return;
    }
    // Application data is not used; reading drains alerts and close_notify.
    uint8_t buf[2048];
    for (;;) {
        int n = SSL_read(ssl_, buf, sizeof buf);
        if (n > 0) continue;
        int err = SSL_get_error(ssl_, n);
        if (err == SSL_ERROR_ZERO_RETURN) {
            log(LogLevel::Debug, "dtls: the peer closed");
            setState(State::Closed);
        } else if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
            fail(takeOpenSslError("dtls: read failed"));
        }
        return;
    }
}

bool DtlsTransport::exportKeys() {
    const SRTP_PROTECTION_PROFILE* chosen = SSL_get_selected_srtp_profile(ssl_);
    SrtpProfile profile = SrtpProfile::None;
    if (chosen && chosen->id == SRTP_AES128_CM_SHA1_80) profile = SrtpProfile::Aes128CmSha1_80;
    if (chosen && chosen->id == SRTP_AEAD_AES_128_GCM) profile = SrtpProfile::AeadAes128Gcm;
    if (profile == SrtpProfile::None) {
        fail("dtls: no SRTP profile was agreed");
        return false;
    }
    size_t keyLen = srtpKeyLength(profile);
    size_t saltLen = srtpSaltLength(profile);
    // For AeadAes128Gcm this is 2 * (16 + 12) = 56 bytes: keys at 0 and 16, salts at 32 and 44.
    // side(1) therefore joins bytes 16 to 31 with 44 to 55.
    std::vector<uint8_t> material(2 * (keyLen + saltLen));
    // The label's length leaves out the terminating zero. The final zeros mean that no context
    // value is mixed in; both ends must agree on this to get the same keys.
    if (SSL_export_keying_material(ssl_, material.data(), material.size(), kExporterLabel,
                                   sizeof kExporterLabel - 1, nullptr, 0, 0) != 1) {
        fail(takeOpenSslError("dtls: key export failed"));
        return false;
    }
    // client key, server key, client salt, server salt (RFC 5764 section 4.2)
    auto side = [&](size_t index) {
        std::vector<uint8_t> out(material.begin() + static_cast<long>(index * keyLen),
                                 material.begin() + static_cast<long>((index + 1) * keyLen));
        auto salt = material.begin() + static_cast<long>(2 * keyLen + index * saltLen);
        out.insert(out.end(), salt, salt + static_cast<long>(saltLen));
        return out;
    };
    // Index 0 is the client's half. Each side sends with its own half and receives with the other,
    // so one peer's local keys are the other's remote keys.
    size_t localIndex = role_ == DtlsRole::Client ? 0 : 1;
    keys_.profile = profile;
    keys_.local = side(localIndex);
    keys_.remote = side(1 - localIndex);
    return true;
}

std::optional<int64_t> DtlsTransport::timeoutMs() const {
    if (!ssl_ || state_ != State::Connecting) return std::nullopt;
    timeval tv{};
    if (DTLSv1_get_timeout(ssl_, &tv) != 1) return std::nullopt;
    // 1 s and 250000 us give 1250. Fractions are cut off, so a caller may wake slightly early;
    // handleTimeout then does nothing and can be called again.
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

void DtlsTransport::handleTimeout() {
    if (!ssl_ || state_ != State::Connecting) return;
    ERR_clear_error();
    // 0 means that no timer had run out and 1 that the flight was sent again; only a negative
    // result ends the handshake.
    if (DTLSv1_handle_timeout(ssl_) < 0) fail(takeOpenSslError("dtls: handshake timed out"));
}

void DtlsTransport::close() {
    if (ssl_ && state_ == State::Connected) {
        ERR_clear_error();
        // Called once, so close_notify is sent but the peer's answer is not awaited.
        SSL_shutdown(ssl_);
    }
    // Failed is kept, so that the state still agrees with error().
    if (state_ != State::Failed) setState(State::Closed);
}

void DtlsTransport::setState(State state) {
    if (state_ == state) return;
    state_ = state;
    // The handler runs from a copy, so it may replace or clear onStateChange while it is running.
    // The state is already updated by then, and setting the same state again reports nothing.
    auto handler = onStateChange;
    if (handler) handler(state);
}

void DtlsTransport::fail(const std::string& error) {
    error_ = error;
    log(LogLevel::Warning, error);
    setState(State::Failed);
}

}  // namespace rtc::impl
