/*
 * Splits one encoded frame per call into near-equal payloads that share a picture id, then
 * advances the id for the next frame.
 */
#include "media/lk/vp8_packetizer.h"

#include <algorithm>

namespace lk {

Vp8Packetizer::Vp8Packetizer(std::shared_ptr<rtc::RtpPacketizationConfig> config, uint16_t firstPictureId)
    : rtc::RtpPacketizer(std::move(config)), pictureId_(firstPictureId) {}

Vp8Packetizer::~Vp8Packetizer() = default;

std::vector<rtc::binary> Vp8Packetizer::fragment(rtc::binary frame) {
    const size_t n = frame.size();
    // Both divisions round up: 2300 bytes give 3 pieces of 767, 767 and 766. An empty frame still
    // yields one payload, holding just the descriptor.
    const size_t count = std::max<size_t>(1, (n + kMaxPiece - 1) / kMaxPiece);
    const size_t piece = (n + count - 1) / count;
    const uint16_t id = pictureId_ & 0x7FFF;
    ++pictureId_;

    std::vector<rtc::binary> payloads;
    payloads.reserve(count);
    size_t offset = 0;
    for (size_t k = 0; k < count; ++k) {
        size_t take = std::min(piece, n - offset);
        rtc::binary p;
        p.reserve(4 + take);
        p.push_back(std::byte{static_cast<uint8_t>(k == 0 ? 0x90 : 0x80)});
        p.push_back(std::byte{0x80});
        // The top bit marks the two-byte id form, so id 300 goes out as 0x81 0x2C.
        p.push_back(std::byte{static_cast<uint8_t>(0x80 | (id >> 8))});
        p.push_back(std::byte{static_cast<uint8_t>(id & 0xFF)});
        p.insert(p.end(), frame.begin() + static_cast<std::ptrdiff_t>(offset),
                 frame.begin() + static_cast<std::ptrdiff_t>(offset + take));
        payloads.push_back(std::move(p));
        offset += take;
    }
    return payloads;
}

}  // namespace lk
