/*
 * Hands out GDI fonts from a map keyed by fontKey; the map keeps the handles, so callers must not
 * delete them.
 */
#include <map>

#include "forms/draw/draw_win.h"

namespace vcl {

HFONT getFont(const Font& font) {
    static std::map<std::wstring, HFONT> cache;
    const std::wstring key = fontKey(font);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;

    const LogicalFont spec = logicalFont(font);
    LOGFONTW lf = {};
    lf.lfHeight = spec.height;
    lf.lfWeight = spec.weight;
    lf.lfItalic = spec.italic;
    lf.lfUnderline = spec.underline;
    lf.lfStrikeOut = spec.strikeOut;
    lf.lfCharSet = spec.charset;
    lf.lfQuality = spec.quality;
    // At most 31 characters are copied into the zeroed array, so the terminator stays.
    spec.face.copy(lf.lfFaceName, spec.face.size());
    HFONT handle = CreateFontIndirectW(&lf);
    // A null handle is stored too, so a failed creation is not repeated.
    cache.emplace(key, handle);
    return handle;
}

}  // namespace vcl
