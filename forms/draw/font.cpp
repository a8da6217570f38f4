/*
 * Reduces a font description to a cache key and to logical font fields; colour enters neither, so
 * fonts that differ only in colour share an entry.
 */
#include "forms/draw/font.h"

namespace vcl {

std::wstring fontKey(const Font& font) {
    std::wstring key = font.face;
    key += L'|';
    key += std::to_wstring(font.height);
    key += L'|';
    // One digit per flag value: bold with underline gives "1010".
    for (int flag : {font.bold, font.italic, font.underline, font.strikeOut}) key += std::to_wstring(flag);
    key += L'|';
    key += std::to_wstring(font.charset);
    return key;
}

LogicalFont logicalFont(const Font& font) {
    LogicalFont lf;
    lf.height = font.height;
    lf.weight = font.bold ? 700 : 400;
    lf.italic = font.italic;
    lf.underline = font.underline;
    lf.strikeOut = font.strikeOut;
    lf.face = font.face.substr(0, kMaxFaceLength);
    return lf;
}

}  // namespace vcl
