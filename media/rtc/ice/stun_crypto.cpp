/*
 * Supplies the checksum, keyed hash, key derivation and random text for STUN and TURN messages.
 * The CRC runs from a table built at compile time and the rest goes through OpenSSL; nothing here
 * keeps state between calls.
 */
#include "media/rtc/ice/stun_crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <vector>

namespace rtc::ice {
namespace {

// Entry n is the CRC remainder of the byte n, worked low bit first. For n = 128, seven shifts
// leave 1 and the eighth step yields 0xEDB88320.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t length) {
    // Starting from all ones makes leading zero bytes count; empty input gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::array<std::uint8_t, 20> hmacSha1(std::string_view key, const std::uint8_t* data, std::size_t length) {
    std::array<std::uint8_t, 20> out{};
    unsigned int outLength = 0;
    // Gives HMAC() a valid address when an empty message comes with a null pointer.
    static const std::uint8_t kEmpty = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), length ? data : &kEmpty, length, out.data(),
         &outLength);
    return out;
}

std::string longTermKey(std::string_view username, std::string_view realm, std::string_view password) {
    std::string text;
    text.reserve(username.size() + realm.size() + password.size() + 2);
    text.append(username).append(":").append(realm).append(":").append(password);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(text.data(), text.size(), digest, &digestLength, EVP_md5(), nullptr);
    // The length is passed explicitly because the raw digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(digest), digestLength);
}

bool randomBytes(std::uint8_t* out, std::size_t length) {
    return RAND_bytes(out, static_cast<int>(length)) == 1;
}

std::string randomIceChars(std::size_t length) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> raw(length);
    randomBytes(raw.data(), raw.size());
    std::string out(length, 'A');
    // The 6-bit mask fits the 64 characters, so the 256 byte values spread evenly, four to a
    // character.
    for (std::size_t i = 0; i < length; ++i) out[i] = kChars[raw[i] & 63];
    return out;
}

}  // namespace rtc::ice
