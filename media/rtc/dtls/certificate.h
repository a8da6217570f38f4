#pragma once
// The self-signed ECDSA P-256 certificate of one peer connection and the
// SHA-256 fingerprints that SDP carries (RFC 8122).
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace rtc::impl {

// The hash name of a=fingerprint lines.
constexpr char kFingerprintAlgorithm[] = "sha-256";

class Certificate {
public:
    // A new key pair and certificate (random serial, valid from a day ago
    // for 30 days); nothing, with *error set, when OpenSSL fails.
    static std::shared_ptr<Certificate> generate(std::string* error);
    ~Certificate();
    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;

    // "AB:CD:..." : 32 upper-case hex pairs.
    const std::string& fingerprint() const { return fingerprint_; }
    EVP_PKEY* key() const { return key_; }
    X509* x509() const { return cert_; }

private:
    Certificate(EVP_PKEY* key, X509* cert, std::string fingerprint);
    EVP_PKEY* key_;
    X509* cert_;
    std::string fingerprint_;
};

// The SHA-256 fingerprint of cert in the form above; empty on failure.
std::string fingerprintOf(X509* cert);

// The 32 bytes of a fingerprint text (hex pairs with colons, either case);
// nothing when malformed.
std::optional<std::vector<unsigned char>> parseFingerprint(const std::string& text);

}  // namespace rtc::impl
