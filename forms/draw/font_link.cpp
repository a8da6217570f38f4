/*
 * Splits text into runs by UTF-16 unit, taking surrogates as the mark of characters beyond the
 * BMP, and extracts face names from font link entries. A run found by splitTextRuns can be cut out
 * of the text and passed to beyondBmpCharacters.
 */
#include "forms/draw/font_link.h"

namespace vcl {

namespace {

bool isSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

bool isHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The zero-width joiner, variation selectors and the combining keycap.
bool isJoiner(wchar_t c) {
    return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x20E3;
}

}  // namespace

std::vector<TextRun> splitTextRuns(const std::wstring& text) {
    std::vector<TextRun> runs;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // A joiner continues a run beyond the BMP but can't start one. "A", a surrogate pair,
        // 0xFE0F and "B" give runs of length 1, 3 and 1.
        const bool beyond = isSurrogate(c) || (isJoiner(c) && !runs.empty() && runs.back().beyondBmp &&
                                               runs.back().start + runs.back().length == i);
        if (runs.empty() || runs.back().beyondBmp != beyond) runs.push_back({i, 0, beyond});
        ++runs.back().length;
    }
    return runs;
}

bool hasBeyondBmp(const std::wstring& text) {
    for (wchar_t c : text) {
        if (isSurrogate(c)) return true;
    }
    return false;
}

std::vector<std::wstring> beyondBmpCharacters(const std::wstring& run) {
    std::vector<std::wstring> characters;
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (isJoiner(run[i])) continue;
        // A surrogate without its partner becomes a text of one unit, so malformed input never
        // reads past the end.
        const bool pair = isHighSurrogate(run[i]) && i + 1 < run.size() && isLowSurrogate(run[i + 1]);
        characters.push_back(run.substr(i, pair ? 2 : 1));
        if (pair) ++i;
    }
    return characters;
}

std::vector<std::wstring> linkedFaces(const std::vector<std::wstring>& entries) {
    std::vector<std::wstring> faces;
    for (const std::wstring& entry : entries) {
        const std::size_t comma = entry.find(L',');
        if (comma == std::wstring::npos) continue;
        const std::size_t end = entry.find(L',', comma + 1);
        // For "a.ttf,Face,128,96" the commas are at 5 and 10, so 4 characters are taken.
        std::wstring face =
            entry.substr(comma + 1, end == std::wstring::npos ? std::wstring::npos : end - comma - 1);
        if (!face.empty()) faces.push_back(std::move(face));
    }
    return faces;
}

}  // namespace vcl
