// Feeds arbitrary bytes to the WebSocket frame decoder and the message
// assembler as a client receives them, and checks that frames stay within
// their input and limits, that each decoded frame encodes back to one that
// decodes the same, and that no message passes the size limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "media/rtc/net/ws_frame.h"

using namespace rtc::impl::ws;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t limit = (data[0] & 0x7F) * 64 + 1;
    const bool masked = data[0] & 0x80;
    MessageAssembler assembler(limit);
    size_t pos = 1;
    while (pos < size) {
        DecodeResult r = decodeFrame(data + pos, size - pos, limit, masked);
        if (r.status == DecodeStatus::NeedMore) break;
        if (r.status == DecodeStatus::Error) {
            if (r.error.empty() || r.closeCode < 1000) std::abort();
            break;
        }
        if (r.consumed == 0 || r.consumed > size - pos || r.frame.payload.size() > limit) std::abort();
        pos += r.consumed;
        const Frame& f = r.frame;
        std::vector<uint8_t> again =
            encodeFrame(f.opcode, f.payload.data(), f.payload.size(), f.fin, nullptr);
        DecodeResult back = decodeFrame(again.data(), again.size(), limit, false);
        if (back.status != DecodeStatus::Frame || back.consumed != again.size() ||
            back.frame.payload != f.payload || back.frame.opcode != f.opcode || back.frame.fin != f.fin) {
            std::abort();
        }
        auto e = assembler.add(f);
        using Kind = MessageAssembler::Kind;
        if ((e.kind == Kind::Text || e.kind == Kind::Binary) && e.data.size() > limit) std::abort();
        if (e.kind == Kind::Text && !validUtf8(e.data.data(), e.data.size())) std::abort();
        if (e.kind == Kind::Error) break;
    }
    return 0;
}
