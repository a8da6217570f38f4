// Cuts VP8 frames into RTP payloads of at most 1100 frame bytes, each behind
// a 4-byte VP8 payload descriptor with a 15-bit picture id (RFC 7741).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/rtc/rtp_packetizer.h"

namespace lk {

class Vp8Packetizer final : public rtc::RtpPacketizer {
public:
    static constexpr size_t kMaxPiece = 1100;

    // The first frame carries picture id `firstPictureId`.
    explicit Vp8Packetizer(std::shared_ptr<rtc::RtpPacketizationConfig> config, uint16_t firstPictureId = 0);
    ~Vp8Packetizer() override;

    // Pieces as equal as possible; only the first has the start bit. One call
    // per frame: the picture id counts frames, wrapping after 32767.
    std::vector<rtc::binary> fragment(rtc::binary frame) override;

private:
    uint16_t pictureId_ = 0;
};

}  // namespace lk
