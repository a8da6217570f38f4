// Reads arbitrary bytes as the VP8 packets of one camera stream and decodes
// what they put together, as the camera viewer does: records of a flags byte
// and a length byte followed by that many payload bytes. The flags give the
// marker, the start of a frame, a new timestamp and a sequence step. A key
// frame whose header is bad or declares a side out of bound must be refused;
// a decoded picture lies within the bound, with pixels to match its size,
// and a decoded key frame has the size it declared.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/video/depacketizer.h"
#include "media/video/picture.h"
#include "media/video/vp8.h"

namespace {

bool inBound(int side) {
    return side >= 1 && side <= cam::kMaxDecodedSide;
}

void decode(cam::Vp8Decoder& decoder, const cam::EncodedFrame& frame) {
    const std::vector<std::uint8_t>& data = frame.data;
    int declaredWidth = 0, declaredHeight = 0;
    const bool key = !data.empty() && (data[0] & 1) == 0;
    const bool sized = cam::readKeyFrameSize(data.data(), data.size(), declaredWidth, declaredHeight) &&
                       inBound(declaredWidth) && inBound(declaredHeight);
    cam::Picture picture;
    const bool decoded = decoder.decode(data.data(), data.size(), picture);
    if (key && !sized && decoded) std::abort();
    if (!decoded) return;
    if (!inBound(picture.width) || !inBound(picture.height) ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        std::abort();
    if (key && (picture.width != declaredWidth || picture.height != declaredHeight)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cam::Vp8Depacketizer depacketizer;
    cam::Vp8Decoder decoder;
    if (!decoder.open()) std::abort();
    std::int64_t now = 0;
    std::uint16_t seq = 100;
    std::uint32_t timestamp = 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t flags = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* body = data + at + 2;
        at += 2 + length;
        seq = static_cast<std::uint16_t>(seq + 1 + ((flags >> 4) & 3));
        if (flags & 4) timestamp += 3000;
        now += 20;
        std::vector<std::uint8_t> packet = {0x80,
                                            static_cast<std::uint8_t>(96 | ((flags & 1) << 7)),
                                            static_cast<std::uint8_t>(seq >> 8),
                                            static_cast<std::uint8_t>(seq),
                                            static_cast<std::uint8_t>(timestamp >> 24),
                                            static_cast<std::uint8_t>(timestamp >> 16),
                                            static_cast<std::uint8_t>(timestamp >> 8),
                                            static_cast<std::uint8_t>(timestamp),
                                            0x12,
                                            0x34,
                                            0x56,
                                            0x78,
                                            static_cast<std::uint8_t>((flags & 2) ? 0x10 : 0x00)};
        packet.insert(packet.end(), body, body + length);
        cam::Vp8Depacketizer::Output out;
        depacketizer.push(packet.data(), packet.size(), now, out);
        if (flags & 8) depacketizer.tick(now, out);
        for (const cam::EncodedFrame& frame : out.frames) decode(decoder, frame);
    }
    return 0;
}
