#pragma once

#include <cstddef>
#include <cstdint>

#include "media/rtc/message.h"

namespace rtc::impl {

constexpr size_t kRtpHeaderSize = 12;

// The fixed header of one RTP packet (RFC 3550 section 5.1) and where its
// payload lies: payloadOffset is past the CSRC list and the header extension,
// payloadSize excludes the padding and may be 0.
struct RtpHeader {
    bool marker = false;
    uint8_t payloadType = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    size_t payloadOffset = 0;
    size_t payloadSize = 0;
};

// The one reader of RTP headers, for the transport and the voice receive path
// alike. False when the bytes are not a whole RTP packet:
//  - a first byte outside 128..191, i.e. not version 2 (RFC 7983);
//  - a second byte of 192..223, an RTCP packet type (RFC 5761 section 4);
//  - too short for the fixed header, its CSRCs or its header extension;
//  - the padding bit set with a count of 0 (the count includes itself) or
//    beyond the payload (RFC 3550 section 5.1).
// An empty payload is a valid RTP packet (RFC 3550 sets no minimum).
bool parseRtpHeader(const std::byte* data, size_t size, RtpHeader& out);

// True when the packet's second byte is an RTCP packet type (192..223), the
// RFC 5761 rule for telling RTCP from RTP on one transport.
bool isRtcp(const std::byte* data, size_t size);

// A 12-byte RTP header (version 2, no CSRC, no extension) followed by `payload`.
binary writeRtpPacket(const RtpHeader& header, const binary& payload);

}  // namespace rtc::impl
