// Reads arbitrary bytes as a stream of received voice packets (a length byte,
// then that many bytes), through the RTP reader into the speakers' buffers,
// with an output buffer mixed after every fourth packet. The payload must lie
// inside the packet, and no speaker may keep a packet its next number passed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/voice/dsp.h"
#include "media/voice/jitter.h"
#include "media/voice/rtp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    voice::SpeakerMix mix;
    std::uint64_t now = 1000;
    std::int16_t out[voice::kFrameSamples];
    std::size_t at = 0;
    for (int packets = 1; at < size; ++packets) {
        const std::size_t wanted = data[at++];
        const std::size_t length = std::min(wanted, size - at);
        const std::uint8_t* packet = data + at;
        at += length;
        std::uint16_t seq = 0;
        std::uint32_t ssrc = 0;
        const std::uint8_t* payload = nullptr;
        std::size_t payloadLength = 0;
        if (!voice::readVoicePacket(packet, length, seq, ssrc, payload, payloadLength)) continue;
        if (payload < packet + 12 || payload + payloadLength > packet + length || payloadLength == 0)
            std::abort();
        const std::string key = voice::speakerKey("0", ssrc & 3);
        mix.push(key, seq, payload, payloadLength, now);
        if (packets % 4 != 0) continue;
        now += 20 + (seq & 0x3FF);
        mix.mix(out, voice::kFrameSamples, now, (seq & 0x7000) == 0x7000, 100 + (ssrc >> 24));
        mix.inspect(key, [](const voice::Speaker& s) {
            if (!s.playing()) return;
            for (std::int64_t n : s.buffered()) {
                if (n < s.nextSeq()) std::abort();
            }
        });
    }
    return 0;
}
