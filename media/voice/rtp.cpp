/*
 * Splits a received packet into the values the playback needs, leaving the header checks to the
 * shared RTP reader, and builds the text key of a stream.
 */
#include "media/voice/rtp.h"

#include <cstdio>

#include "media/rtc/rtp/rtp.h"

namespace voice {

namespace {
constexpr std::size_t kMaxMidChars = 16;
}  // namespace

bool readVoicePacket(const std::uint8_t* data, std::size_t length, std::uint16_t& seq, std::uint32_t& ssrc,
                     const std::uint8_t*& payload, std::size_t& payloadLength) {
    rtc::impl::RtpHeader header;
    if (!rtc::impl::parseRtpHeader(reinterpret_cast<const std::byte*>(data), length, header) ||
        header.payloadSize == 0)
        return false;
    seq = header.sequence;
    ssrc = header.ssrc;
    // Points into the caller's buffer without a copy, so it is valid only while `data` is.
    payload = data + header.payloadOffset;
    payloadLength = header.payloadSize;
    return true;
}

std::string speakerKey(const std::string& mid, std::uint32_t ssrc) {
    // Eight digits and the terminating zero: mid "1" with SSRC 0x1A2B gives "1/00001a2b".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(ssrc));
    return mid.substr(0, kMaxMidChars) + "/" + hex;
}

}  // namespace voice
