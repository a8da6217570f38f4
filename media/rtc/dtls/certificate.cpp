/*
 * Creates the key and self-signed certificate that identify this side in DTLS, and converts
 * fingerprints between text and bytes. generate builds everything with raw OpenSSL pointers and
 * hands them to a Certificate only when each step has worked; from then on the destructor frees
 * them. The fingerprint is computed once, at creation. DtlsTransport uses fingerprintOf and
 * parseFingerprint together to compare a peer's certificate with the announced text.
 */
#include "media/rtc/dtls/certificate.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <cctype>

#include "media/rtc/net/tls_stream.h"

namespace rtc::impl {
namespace {

// Counted from now, not from the start of validity a day earlier, so the whole span is 31 days.
constexpr long kValidSeconds = 30L * 24 * 3600;
constexpr size_t kDigestSize = 32;

}  // namespace

// ok carries the result from step to step: after the first failure the later steps are skipped and
// control reaches the single cleanup below.
std::shared_ptr<Certificate> Certificate::generate(std::string* error) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = key ? X509_new() : nullptr;
    bool ok = cert != nullptr;
    if (ok) {
        unsigned char serial[8];
        ok = RAND_bytes(serial, sizeof serial) == 1;
        serial[0] &= 0x7F;  // a positive number
        BIGNUM* bn = ok ? BN_bin2bn(serial, sizeof serial, nullptr) : nullptr;
        ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
        // The number was copied into the certificate's own serial, so it is freed here. BN_free
        // accepts null, which covers the failed cases.
        BN_free(bn);
    }
    // X.509 versions count from zero, so 2 means v3. Starting a day back keeps the certificate
    // valid for a peer whose clock is up to a day slow.
    ok = ok && X509_set_version(cert, 2) == 1 && X509_gmtime_adj(X509_getm_notBefore(cert), -86400) &&
         X509_gmtime_adj(X509_getm_notAfter(cert), kValidSeconds) && X509_set_pubkey(cert, key) == 1;
    if (ok) {
        X509_NAME* name = X509_get_subject_name(cert);
        // Using the subject as issuer makes the certificate self-signed. Signing comes last
        // because the signature covers all the fields set before it; name belongs to the
        // certificate and is not freed.
        ok = X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>("zuna"), -1, -1, 0) == 1 &&
             X509_set_issuer_name(cert, name) == 1 && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    // The hash covers the signature too, so it can only be taken after signing.
    std::string fingerprint = ok ? fingerprintOf(cert) : "";
    if (!ok || fingerprint.empty()) {
        if (error) *error = takeOpenSslError("dtls: cannot make the certificate");
        // Both free functions accept null, so this serves a failure at any stage.
        X509_free(cert);
        EVP_PKEY_free(key);
        return nullptr;
    }
    return std::shared_ptr<Certificate>(new Certificate(key, cert, fingerprint));
}

Certificate::Certificate(EVP_PKEY* key, X509* cert, std::string fingerprint)
    : key_(key), cert_(cert), fingerprint_(std::move(fingerprint)) {}

Certificate::~Certificate() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
}

// Each byte becomes two digits, high half first: 0xAB gives 10 and 11, so "AB". Colons go before
// every byte but the first.
std::string fingerprintOf(X509* cert) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), digest, &n) != 1 || n != kDigestSize) return "";
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        if (i) out += ':';
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::optional<std::vector<unsigned char>> parseFingerprint(const std::string& text) {
    // 32 pairs and 31 colons make 95 characters. This exact length keeps all the indexing below in
    // bounds.
    if (text.size() != kDigestSize * 3 - 1) return std::nullopt;
    std::vector<unsigned char> out;
    auto value = [](char c) -> int {
        if (std::isdigit(static_cast<unsigned char>(c))) return c - '0';
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (size_t i = 0; i < kDigestSize; ++i) {
        int hi = value(text[i * 3]);
        int lo = value(text[i * 3 + 1]);
        // The last pair, at 93 and 94, has no colon after it, so the separator is tested only for
        // the first 31. A pair such as "aB" gives 10 * 16 + 11 = 171.
        if (hi < 0 || lo < 0 || (i + 1 < kDigestSize && text[i * 3 + 2] != ':')) return std::nullopt;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return out;
}

}  // namespace rtc::impl
