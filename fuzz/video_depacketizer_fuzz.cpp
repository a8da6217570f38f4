// Reads arbitrary bytes as a VP8 stream arriving over RTP: records of four
// bytes (flags, a signed sequence step, a time step, a length) that either
// carry that many raw bytes as a packet, or describe a packet of a steady
// stream (SSRC, timestamp and descriptor from the flags) around that many
// payload bytes. Between packets the time-driven pass runs now and then.
// Descriptors must lie inside their payload, frames may not be empty, and
// neither the store nor one call's NACK list may pass its bound.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/video/depacketizer.h"
#include "media/video/nack.h"

namespace {

void check(const cam::Vp8Depacketizer& d, const cam::Vp8Depacketizer::Output& out) {
    if (d.storedPackets() > cam::Vp8Depacketizer::kMaxStored || out.nacks.size() > 64) std::abort();
    for (const cam::EncodedFrame& f : out.frames)
        if (f.data.empty()) std::abort();
    const std::vector<std::uint8_t> nack = cam::buildNackPacket(1, out.ssrc, out.nacks);
    if (nack.empty() != out.nacks.empty() || (!nack.empty() && nack.size() % 4 != 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cam::Vp8Depacketizer d;
    std::int64_t now = 0;
    std::uint16_t seq = 65000;
    std::size_t at = 0;
    std::vector<std::uint8_t> packet;
    while (at + 4 <= size) {
        const std::uint8_t flags = data[at], step = data[at + 1], wait = data[at + 2];
        const std::size_t length = std::min<std::size_t>(data[at + 3], size - at - 4);
        const std::uint8_t* body = data + at + 4;
        at += 4 + length;
        now += wait & 0x7F;
        seq = static_cast<std::uint16_t>(seq + static_cast<std::int8_t>(step));
        if (flags & 0x80) {
            packet.assign(body, body + length);
        } else {
            const std::uint32_t ts = 1000u * ((flags >> 4) & 7);
            const std::uint32_t ssrc = (flags & 0x08) ? 0xBEEF : 0xCAFE;
            packet = {0x80,
                      static_cast<std::uint8_t>(96 | ((flags & 1) << 7)),
                      static_cast<std::uint8_t>(seq >> 8),
                      static_cast<std::uint8_t>(seq),
                      0,
                      0,
                      static_cast<std::uint8_t>(ts >> 8),
                      static_cast<std::uint8_t>(ts),
                      0,
                      0,
                      static_cast<std::uint8_t>(ssrc >> 8),
                      static_cast<std::uint8_t>(ssrc),
                      static_cast<std::uint8_t>((flags & 2) ? 0x90 : 0x80),
                      0x80,
                      0x80,
                      0x01,
                      static_cast<std::uint8_t>((flags & 4) ? 0x01 : 0x00)};
            packet.insert(packet.end(), body, body + length);
        }
        if (packet.size() > 12) {
            std::size_t descriptor = 0;
            bool start = false;
            if (cam::parseVp8Descriptor(packet.data() + 12, packet.size() - 12, descriptor, start) &&
                (descriptor < 1 || descriptor > 6 || descriptor >= packet.size() - 12))
                std::abort();
        }
        cam::Vp8Depacketizer::Output out;
        d.push(packet.data(), packet.size(), now, out);
        check(d, out);
        if (wait & 0x80) {
            cam::Vp8Depacketizer::Output ticked;
            d.tick(now, ticked);
            check(d, ticked);
        }
    }
    return 0;
}
