// Strips the background chunks of arbitrary bytes read as a PNG. The result
// is never longer; bytes it does not change come back whole; a changed result
// keeps the signature, holds only whole chunks and no background chunk, and
// stripping it again changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "forms/draw/image_rules.h"

namespace {

// True when the bytes after the signature are whole chunks none of which is bKGD.
bool wholeChunksWithoutBackground(const std::vector<std::uint8_t>& png) {
    std::size_t at = 8;
    while (at < png.size()) {
        if (png.size() - at < 12) return false;
        const std::uint64_t length = (static_cast<std::uint64_t>(png[at]) << 24) | (png[at + 1] << 16) |
                                     (png[at + 2] << 8) | png[at + 3];
        if (length > png.size() - at - 12) return false;
        if (std::memcmp(png.data() + at + 4, "bKGD", 4) == 0) return false;
        at += 12 + static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::vector<std::uint8_t> out = vcl::withoutPngBackground(bytes.data(), bytes.size());
    if (out.size() > bytes.size()) __builtin_trap();
    if (out == bytes) return 0;
    if (out.size() < 8 || std::memcmp(out.data(), bytes.data(), 8) != 0) __builtin_trap();
    if (!wholeChunksWithoutBackground(out)) __builtin_trap();
    if (vcl::withoutPngBackground(out.data(), out.size()) != out) __builtin_trap();
    return 0;
}
