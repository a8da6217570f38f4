/*
 * Runs a TLS client session between a lower stream and its user through two memory BIOs, so
 * OpenSSL itself does no socket I/O. Bytes from below go into in_, drive() advances the handshake
 * or decrypts them, and flushOut() carries what OpenSSL left in out_ down to the lower stream.
 * open() builds the session before it opens the lower stream, and write() works only once the
 * handshake is done. done_ marks the end: after it is set, later errors and close events are
 * dropped.
 */
#include "media/rtc/net/tls_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "media/rtc/global.h"
#include "media/rtc/net/socket.h"

namespace rtc::impl {

std::string takeOpenSslError(const std::string& fallback) {
    std::string text;
    unsigned long code;
    // Each call removes the oldest entry, so the text runs from the first cause to the last.
    while ((code = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text.empty() ? fallback : text;
}

TlsStream::TlsStream(std::shared_ptr<Stream> lower, std::string host, std::string caFile)
    : lower_(std::move(lower)), host_(std::move(host)), caFile_(std::move(caFile)) {}

TlsStream::~TlsStream() {
    release();
    // Others may still hold the lower stream, so it is detached before it is closed.
    if (lower_) {
        lower_->onOpen = nullptr;
        lower_->onData = nullptr;
        lower_->onError = nullptr;
        lower_->onClosed = nullptr;
        lower_->close();
    }
}

// SSL_free also frees the two BIOs once SSL_set_bio has attached them, so they are only forgotten
// here. Nulling the fields makes a second call do nothing.
void TlsStream::release() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    ssl_ = nullptr;
    ctx_ = nullptr;
    in_ = out_ = nullptr;
}

bool TlsStream::setUp(std::string* error) {
    // Old errors left on this thread would otherwise show up in the messages built below.
    ERR_clear_error();
    if (caFile_.empty()) {
        *error = "tls: no CA file: no server can be trusted";
        return false;
    }
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) {
        *error = takeOpenSslError("tls: cannot make a context");
        return false;
    }
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_load_verify_locations(ctx_, caFile_.c_str(), nullptr) != 1) {
        *error = "tls: cannot read the CA file " + caFile_ + ": " + takeOpenSslError("no certificate");
        return false;
    }
    ssl_ = SSL_new(ctx_);
    if (!ssl_) {
        *error = takeOpenSslError("tls: cannot make a session");
        return false;
    }
    // An IPv6 host may come in brackets: "[::1]" becomes "::1", the form the address check takes.
    std::string bare = host_;
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    bool ok;
    // An IP address is matched against the certificate's address entries and sends no server name,
    // since that extension carries DNS names only. The empty name is refused because SSL_set1_host
    // would accept it and switch name checking off.
    if (SocketAddress::parse(bare, 0)) {
        ok = X509_VERIFY_PARAM_set1_ip_asc(param, bare.c_str()) == 1;
    } else {
        ok = !bare.empty() && SSL_set1_host(ssl_, bare.c_str()) == 1 &&
             SSL_set_tlsext_host_name(ssl_, bare.c_str()) == 1;
    }
    if (!ok) {
        *error = "tls: unusable host name " + host_;
        return false;
    }
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    if (!in_ || !out_) {
        // Not attached to ssl_ yet, so release() would not free them.
        if (in_) BIO_free(in_);
        if (out_) BIO_free(out_);
        in_ = out_ = nullptr;
        *error = "tls: out of memory";
        return false;
    }
    // An empty memory BIO would read as end of file; -1 makes it mean "try again", which drive()
    // sees as SSL_ERROR_WANT_READ.
    BIO_set_mem_eof_return(in_, -1);
    SSL_set_bio(ssl_, in_, out_);
    SSL_set_connect_state(ssl_);
    return true;
}

void TlsStream::open() {
    std::string error;
    if (!setUp(&error)) {
        release();
        fail(error);
        return;
    }
    // lower_ belongs to this object, so a strong pointer in its handlers would form a cycle.
    std::weak_ptr<TlsStream> weak = shared_from_this();
    // With no input yet, drive() only produces the client's first handshake message, and
    // flushOut() sends it.
    lower_->onOpen = [weak] {
        auto self = weak.lock();
        if (self && self->drive()) self->flushOut();
    };
    lower_->onData = [weak](const uint8_t* data, size_t size) {
        if (auto self = weak.lock()) self->handleLowerData(data, size);
    };
    lower_->onError = [weak](const std::string& error) {
        if (auto self = weak.lock()) self->fail(error);
    };
    lower_->onClosed = [weak] {
        auto self = weak.lock();
        if (!self || self->done_) return;
        if (!self->open_) {
            self->fail("tls: the server closed the connection during the handshake");
            return;
        }
        self->done_ = true;
        self->emitClosed();
    };
    lower_->open();
}

void TlsStream::handleLowerData(const uint8_t* data, size_t size) {
    if (done_ || !ssl_) return;
    // Keeps the object alive if a user handler drops the last outside reference.
    auto self = shared_from_this();
    BIO_write(in_, data, static_cast<int>(size));
    if (drive()) flushOut();
}

// Handshake and reading share one pass because the bytes that complete the handshake may be
// followed by application data. True means more input is needed.
bool TlsStream::drive() {
    if (!open_) {
        ERR_clear_error();
        int rc = SSL_do_handshake(ssl_);
        if (rc != 1) {
            int err = SSL_get_error(ssl_, rc);
            if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) return true;
            long verify = SSL_get_verify_result(ssl_);
            // Must come before fail(), which closes the lower stream.
            flushOut();  // the alert, if any
            if (verify != X509_V_OK) {
                fail(std::string("tls: certificate verification failed: ") +
                     X509_verify_cert_error_string(verify));
            } else {
                fail("tls: handshake failed: " + takeOpenSslError("connection refused by the server"));
            }
            return false;
        }
        open_ = true;
        log(LogLevel::Debug, std::string("tls: connected with ") + SSL_get_version(ssl_) + " " +
                                 SSL_CIPHER_get_name(SSL_get_current_cipher(ssl_)));
        flushOut();
        // Called from a copy, so the handler may replace or clear onOpen while it runs.
        auto handler = onOpen;
        if (handler) handler();
        if (done_ || !ssl_) return false;
    }
    uint8_t buf[16384];
    // One delivery can hold several records, and no further event would announce them, so reading
    // goes on until OpenSSL asks for more input.
    for (;;) {
        ERR_clear_error();
        int n = SSL_read(ssl_, buf, sizeof buf);
        if (n > 0) {
            auto handler = onData;
            if (handler) handler(buf, static_cast<size_t>(n));
            if (done_ || !ssl_) return false;
            continue;
        }
        int err = SSL_get_error(ssl_, n);
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) return true;
        if (err == SSL_ERROR_ZERO_RETURN) {
            // Set before the shutdown, so a close reported by the lower stream is not emitted a
            // second time.
            done_ = true;
            lower_->shutdown();
            emitClosed();
            return false;
        }
        fail("tls: " + takeOpenSslError("read failed"));
        return false;
    }
}

// Passes the pending output down in pieces: 40000 bytes go as 16384, 16384 and 7232.
void TlsStream::flushOut() {
    if (!out_) return;
    char buf[16384];
    int n;
    while ((n = BIO_read(out_, buf, sizeof buf)) > 0) {
        lower_->write(reinterpret_cast<const uint8_t*>(buf), static_cast<size_t>(n));
    }
}

// Output lands in a growing memory BIO, so a slow network does not stop SSL_write here. The 16384
// limit is the most plaintext one TLS record carries and keeps the length within an int.
bool TlsStream::write(const uint8_t* data, size_t size) {
    if (!open_ || done_ || !ssl_) return false;
    ERR_clear_error();
    size_t written = 0;
    while (written < size) {
        size_t chunk = size - written;
        if (chunk > 16384) chunk = 16384;
        int n = SSL_write(ssl_, data + written, static_cast<int>(chunk));
        if (n <= 0) {
            fail("tls: " + takeOpenSslError("write failed"));
            return false;
        }
        written += static_cast<size_t>(n);
    }
    flushOut();
    return true;
}

void TlsStream::close() {
    done_ = true;
    lower_->close();
}

// The closing alert is handed down before the lower shutdown; close() skips the alert.
void TlsStream::shutdown() {
    if (done_) return;
    done_ = true;
    if (open_ && ssl_) {
        SSL_shutdown(ssl_);
        flushOut();
    }
    lower_->shutdown();
}

// The first error wins. done_ is set before the lower close so that nothing it triggers is
// reported again.
void TlsStream::fail(const std::string& error) {
    if (done_) return;
    done_ = true;
    lower_->close();
    log(LogLevel::Debug, error);
    emitError(error);
}

}  // namespace rtc::impl
