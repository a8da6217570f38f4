// The font description that every control carries, its cache key and the
// logical font made from it.
#pragma once

#include <cstdint>
#include <string>

#include "core/text.h"

namespace vcl {

struct Font {
    std::wstring face = L"Tahoma";
    // In the GDI sense: negative is the character height in pixels.
    std::int32_t height = -11;
    // Used by the painting code; not part of the GDI font.
    app::ColorRef color = 0;
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    // Only separates cache entries: every font is made with DEFAULT_CHARSET.
    std::int32_t charset = 1;
};

// "face|height|BIUS|charset", e.g. "Tahoma|-11|0000|1"; holds the whole face
// name, however long.
std::wstring fontKey(const Font& font);

// The fields of the logical font that a description turns into.
struct LogicalFont {
    std::int32_t height = 0;
    std::int32_t weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charset = 1;  // DEFAULT_CHARSET
    std::uint8_t quality = 5;  // CLEARTYPE_QUALITY
    // At most 31 characters, the rest of the face name cut off.
    std::wstring face;
};

constexpr std::size_t kMaxFaceLength = 31;

LogicalFont logicalFont(const Font& font);

}  // namespace vcl
