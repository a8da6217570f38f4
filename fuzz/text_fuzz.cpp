// Arbitrary bytes through the text helpers: conversions must round-trip once
// their output is valid, and nothing may read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::wstring wide = app::utf8ToWide(bytes);
    std::string utf8 = app::wideToUtf8(wide);
    // The raw bytes are not compared, because decoding may have changed malformed input; from utf8
    // on, both directions must reproduce their text exactly.
    require(app::utf8ToWide(utf8) == wide);
    require(app::wideToUtf8(app::utf8ToWide(utf8)) == utf8);

    std::size_t lowSurrogates = 0;
    for (wchar_t c : wide) {
        if (c >= 0xDC00 && c <= 0xDFFF) ++lowSurrogates;
    }
    // A character beyond U+FFFF takes two UTF-16 units but counts once. U+1F600 becomes D83D DE00:
    // two units less one low surrogate gives the expected count of 1.
    require(app::utf8CharCount(utf8) == wide.size() - lowSurrogates);

    // The same bytes read as UTF-16 units (pairs, low byte first).
    std::wstring units;
    // Testing i + 1 drops an odd last byte and stays correct for size 0, where size - 1 would wrap
    // around.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        units += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    }
    std::string fromUnits = app::wideToUtf8(units);
    // The units may hold surrogates without a partner, so the check compares the UTF-8 made from
    // them and not the units.
    require(app::wideToUtf8(app::utf8ToWide(fromUnits)) == fromUnits);

    std::wstring repaired = app::repairMojibake(bytes);
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) require(repaired == wide);

    std::string trimmed = app::trimWhitespace(bytes);
    require(trimmed.size() <= size && bytes.find(trimmed) != std::string_view::npos);
    require(trimmed.empty() || (!isBlank(trimmed.front()) && !isBlank(trimmed.back())));

    // The fallback lies above the 24-bit colour range, so it cannot be confused with a parsed
    // colour.
    app::ColorRef color = app::parseHtmlColor(bytes, 0xFF000000u);
    require(color == 0xFF000000u || color <= 0x00FFFFFFu);
    int rank = app::roleRank(bytes);
    require(rank >= 0 && rank <= 6);
    app::IsoTime time;
    app::parseIsoTime(bytes, time);
    return 0;
}
