#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rtc::ice {

// CRC-32 of ISO 3309 / ITU-T V.42 (the one of zlib and Ethernet).
std::uint32_t crc32(const std::uint8_t* data, std::size_t length);

// HMAC-SHA1 of the data under the key.
std::array<std::uint8_t, 20> hmacSha1(std::string_view key, const std::uint8_t* data, std::size_t length);

// The long-term credential key: MD5 of "username:realm:password", as 16 raw bytes.
std::string longTermKey(std::string_view username, std::string_view realm, std::string_view password);

// Fills the buffer from the cryptographic random generator; false when it cannot.
bool randomBytes(std::uint8_t* out, std::size_t length);

// A random text of `length` ice-chars (letters, digits, "+" and "/").
std::string randomIceChars(std::size_t length);

}  // namespace rtc::ice
