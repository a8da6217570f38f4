#pragma once
// TLS 1.2 or newer over another stream, as a client: the server's chain must
// lead to a root of the given PEM file and name the host (or its IP address).
#include <memory>
#include <string>

#include "media/rtc/net/stream.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace rtc::impl {

class TlsStream : public Stream, public std::enable_shared_from_this<TlsStream> {
public:
    // lower: the connection to the server (not yet open); host: the name or
    // IP literal the certificate must carry; caFile: PEM roots to trust. An
    // empty or unreadable caFile makes open() fail: nothing is trusted then.
    TlsStream(std::shared_ptr<Stream> lower, std::string host, std::string caFile);
    ~TlsStream() override;

    void open() override;
    bool write(const uint8_t* data, size_t size) override;
    void close() override;
    void shutdown() override;

private:
    bool setUp(std::string* error);
    void handleLowerData(const uint8_t* data, size_t size);
    // Runs the handshake or reads; false when the stream failed or closed.
    bool drive();
    void flushOut();
    void fail(const std::string& error);
    void release();

    std::shared_ptr<Stream> lower_;
    std::string host_;
    std::string caFile_;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    BIO* in_ = nullptr;   // bytes from the server, owned by ssl_
    BIO* out_ = nullptr;  // bytes for the server, owned by ssl_
    bool open_ = false;
    bool done_ = false;
};

// The OpenSSL error queue as one line of text (emptied), or fallback.
std::string takeOpenSslError(const std::string& fallback);

}  // namespace rtc::impl
