// Readers of the control properties of form streams that need no window:
// docking, anchors, cursors, captions and the identifier choices of the
// painted controls.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "forms/pack/form_stream.h"

namespace vcl {

// "Align": "alTop" .. "alCustom" give 1 .. 6; anything else, or absence, 0.
std::int32_t readAlign(const FormNode& node);

// "Anchors": when present, the bits of its elements "akLeft", "akTop",
// "akRight", "akBottom" (others ignored); otherwise `current`.
std::int32_t readAnchors(const FormNode& node, std::int32_t current);

// The cursor code of a "Cursor" value: an integer as it is, a known
// identifier ("crHandPoint" -21 ...) by the cursor table; 0 otherwise.
int cursorCode(const FormValue* value);

// Caption text with single "&" dropped and "&&" made one "&".
std::wstring stripAmpersands(const std::wstring& text);

// True when any property name of the node begins with "Font.".
bool hasFontProps(const FormNode& node);

struct IdentChoice {
    const char* ident;
    int value;
};

// The value paired with the property's identifier (or string) text, exact;
// `otherwise` when it is absent or not listed.
int readChoice(const FormNode& node, const std::string& prop, std::initializer_list<IdentChoice> choices,
               int otherwise);

// The frame bits of a gradient panel's "Frames" set: each element adds 1, 2,
// 4 or 8 for the first of "Top", "Bottom", "Left", "Right" (each also in
// lower case) that its text contains, all four when it contains none.
int readFrameBits(const FormNode& node);

}  // namespace vcl
