/*
 * Checks an RTP packet step by step and finds its payload, moving the header end past the optional
 * parts and cutting the padding off the tail. Each length is tested before the bytes behind it are
 * read.
 */
#include "media/voice_rtp.h"

#include <cstdio>

namespace app {

namespace {
constexpr std::size_t kFixedHeader = 12;
constexpr unsigned kRtpVersion = 2;
// Payload types 72 to 76 with the marker bit are RTCP packet types 200 to 204.
constexpr unsigned kFirstRtcpType = 72;
constexpr unsigned kLastRtcpType = 76;
constexpr std::size_t kMaxMidChars = 16;

std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
}  // namespace

bool parseRtp(const std::uint8_t* data, std::size_t length, std::uint16_t& seq, std::uint32_t& ssrc,
              const std::uint8_t*& payload, std::size_t& payloadLength) {
    if (length < kFixedHeader || (data[0] >> 6) != kRtpVersion) return false;
    // The low four bits count 4-byte CSRC entries: a first byte of 0x92 has two, so the header so
    // far is 12 + 8 = 20 bytes.
    std::size_t header = kFixedHeader + 4 * (data[0] & 0x0F);
    const unsigned type = data[1] & 0x7F;
    if ((type >= kFirstRtcpType && type <= kLastRtcpType) || length < header) return false;
    if (data[0] & 0x10) {
        if (length < header + 4) return false;
        // The extension length counts 4-byte words after its own 4-byte head: with 20 bytes so far
        // and a length of 3, the header ends at 20 + 4 + 12 = 36.
        header += 4 + 4 * std::size_t(read16(data + header + 2));
        if (length < header) return false;
    }
    if (data[0] & 0x20) {
        const std::size_t padding = data[length - 1];
        // The last byte holds the padding size, which may not reach back into the header.
        if (padding > length - header) return false;
        length -= padding;
    }
    if (length <= header) return false;
    seq = read16(data + 2);
    ssrc =
        std::uint32_t(data[8]) << 24 | std::uint32_t(data[9]) << 16 | std::uint32_t(data[10]) << 8 | data[11];
    payload = data + header;
    payloadLength = length - header;
    return true;
}

std::string speakerKey(const std::string& mid, std::uint32_t ssrc) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(ssrc));
    return mid.substr(0, kMaxMidChars) + "/" + hex;
}

}  // namespace app
