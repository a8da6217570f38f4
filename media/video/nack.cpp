/*
 * Packs lost sequence numbers into one RTCP feedback packet: sorted, they are folded into
 * four-byte pairs that follow a twelve-byte header, all in big-endian order.
 */
#include "media/video/nack.h"

#include <algorithm>

namespace cam {

namespace {

constexpr std::uint8_t kVersion2Fmt1 = 0x81;
constexpr std::uint8_t kRtpfb = 205;

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

}  // namespace

std::vector<std::uint8_t> buildNackPacket(std::uint32_t senderSsrc, std::uint32_t mediaSsrc,
                                          std::vector<std::uint16_t> sequences) {
    std::sort(sequences.begin(), sequences.end());
    std::vector<std::uint8_t> fci;
    for (std::size_t i = 0; i < sequences.size();) {
        const std::uint16_t pid = sequences[i++];
        unsigned blp = 0;
        for (; i < sequences.size(); ++i) {
            // 100, 101, 105, 117 give PID 100 with bits 0 and 4 set (0x0011); 117 would be bit 16,
            // so it starts its own pair. A repeated number gives -1 and also ends the run.
            const int bit = static_cast<std::uint16_t>(sequences[i] - pid) - 1;
            if (bit < 0 || bit > 15) break;
            blp |= 1u << bit;
        }
        put16(fci, pid);
        put16(fci, blp);
    }
    if (fci.empty()) return {};
    std::vector<std::uint8_t> packet = {kVersion2Fmt1, kRtpfb};
    // RTCP counts the length in 32-bit words less one: one pair makes 16 bytes, hence 1 + 2 = 3.
    put16(packet, static_cast<unsigned>(fci.size() / 4 + 2));
    put32(packet, senderSsrc);
    put32(packet, mediaSsrc);
    packet.insert(packet.end(), fci.begin(), fci.end());
    return packet;
}

}  // namespace cam
