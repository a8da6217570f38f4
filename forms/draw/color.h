// Colour values of form streams: plain colours, the colour identifiers
// ("clRed", "clBtnFace") and the special values for system colours, "no
// colour" and "default colour"; colour blending.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/text.h"
#include "forms/pack/form_stream.h"

namespace vcl {

using app::ColorRef;

// The 22 named colours by identifier (exact, case-sensitive), as 0x00BBGGRR.
const std::map<std::wstring, ColorRef>& namedColors();
// The 30 system colour identifiers and their GetSysColor indices.
const std::map<std::wstring, int>& systemColorIndices();

// What a colour value of a form stream stands for, before system colours are
// looked up: a plain colour, a system colour index, or "use the fallback".
struct ColorChoice {
    enum Source : std::uint8_t { Fallback, Plain, System };
    Source source = Fallback;
    ColorRef color = 0;
    int systemIndex = 0;
};

// Integers 0..0xFFFFFF are plain colours; other integers whose low 32 bits
// start with the byte 0x1F or 0x20 mean no/default colour (fallback); any
// other integer is the system colour of its low byte. An identifier is a named
// colour, else a system colour, else the fallback; null and other kinds give
// the fallback.
ColorChoice classifyColor(const FormValue* value);

// Per channel a + (b - a) * percent / 100, truncated toward zero and kept to
// 8 bits: 0 gives a, 100 gives b.
ColorRef blendColor(ColorRef a, ColorRef b, int percent);
// blendColor(c, white, percent).
ColorRef lightenColor(ColorRef c, int percent);

}  // namespace vcl
