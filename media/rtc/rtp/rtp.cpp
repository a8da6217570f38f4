#include "media/rtc/rtp/rtp.h"

#include <algorithm>

#include "media/rtc/media_util.h"

namespace rtc::impl {

namespace {

unsigned at(const std::byte* data, size_t i) {
    return std::to_integer<unsigned>(data[i]);
}

}  // namespace

bool isRtcp(const std::byte* data, size_t size) {
    if (size < 2) return false;
    unsigned type = at(data, 1);
    return type >= 192 && type <= 223;
}

bool parseRtpHeader(const std::byte* data, size_t size, RtpHeader& out) {
    if (size < kRtpHeaderSize || (at(data, 0) >> 6) != 2 || isRtcp(data, size)) return false;
    size_t header = kRtpHeaderSize + 4 * (at(data, 0) & 0x0F);
    if (header > size) return false;
    if (at(data, 0) & 0x10) {
        if (header + 4 > size) return false;
        header += 4 + 4 * static_cast<size_t>(readBe16(data + header + 2));
        if (header > size) return false;
    }
    size_t end = size;
    if (at(data, 0) & 0x20) {
        size_t padding = at(data, size - 1);
        if (padding == 0 || padding > size - header) return false;
        end -= padding;
    }
    out.marker = (at(data, 1) & 0x80) != 0;
    out.payloadType = static_cast<uint8_t>(at(data, 1) & 0x7F);
    out.sequence = readBe16(data + 2);
    out.timestamp = readBe32(data + 4);
    out.ssrc = readBe32(data + 8);
    out.payloadOffset = header;
    out.payloadSize = end - header;
    return true;
}

binary writeRtpPacket(const RtpHeader& header, const binary& payload) {
    binary packet(kRtpHeaderSize + payload.size());
    packet[0] = std::byte{0x80};
    packet[1] = static_cast<std::byte>((header.marker ? 0x80 : 0) | (header.payloadType & 0x7F));
    writeBe16(&packet[2], header.sequence);
    writeBe32(&packet[4], header.timestamp);
    writeBe32(&packet[8], header.ssrc);
    std::copy(payload.begin(), payload.end(), packet.begin() + kRtpHeaderSize);
    return packet;
}

}  // namespace rtc::impl
