// Indexes arbitrary bytes as a resource pack; when they are accepted, looks up
// every name of the directory and reads every byte of every entry.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "forms/pack/pack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!app::indexPack(data, size)) {
        if (app::findPackEntry("L:LANG", nullptr)) __builtin_trap();
        return 0;
    }
    std::uint32_t count;
    std::memcpy(&count, data + 4, sizeof count);
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        char name[57] = {};
        std::memcpy(name, data + 8 + std::size_t(i) * 72, 56);
        std::uint32_t entrySize = 0;
        const std::uint8_t* entry = app::findPackEntry(name, &entrySize);
        if (!entry) __builtin_trap();
        for (std::uint32_t k = 0; k < entrySize; ++k) sum += entry[k];
    }
    app::findPackEntry("F:TFRMMAIN", nullptr);
    app::resetPack();
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
