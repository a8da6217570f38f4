// Font linking as Windows does it, without a window: a text cut into the runs
// that the font draws itself and the runs of characters beyond the Basic
// Multilingual Plane (emoji as phones send them), which the font's linked
// fonts draw, and the linked faces of a SystemLink registry value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vcl {

struct TextRun {
    std::size_t start = 0;
    std::size_t length = 0;
    bool beyondBmp = false;  // characters beyond the BMP, with the joiners among them
};

// The runs of the text in order. A surrogate pair is one character; a
// zero-width joiner or a variation selector after such a character belongs to
// its run.
std::vector<TextRun> splitTextRuns(const std::wstring& text);

// True when the text holds a surrogate.
bool hasBeyondBmp(const std::wstring& text);

// The characters of a run beyond the BMP, one text each (a pair, or a lone
// surrogate), without its joiners and variation selectors, which draw
// nothing.
std::vector<std::wstring> beyondBmpCharacters(const std::wstring& run);

// The faces of a SystemLink value's entries "FILE,FACE[,SCALING...]" in
// order; an entry without a face names none.
std::vector<std::wstring> linkedFaces(const std::vector<std::wstring>& entries);

}  // namespace vcl
