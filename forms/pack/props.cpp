/*
 * Converts property values of a parsed form node into the integers, flags and text that controls
 * work with. Values arrive as wide text, while the known identifiers are kept as plain ASCII, so
 * textIs and contains bridge the two for the readers. readAlign is a fixed list of choices handed
 * to readChoice. Nothing is stored between calls, and an absent or unsuitable value leads to a
 * default instead of an error.
 */
#include "forms/pack/props.h"

#include "forms/base/layout.h"

namespace vcl {

namespace {

bool textIs(const std::wstring& text, const char* ascii) {
    std::size_t i = 0;
    for (; ascii[i]; ++i)
        if (i >= text.size() || text[i] != wchar_t(static_cast<unsigned char>(ascii[i]))) return false;
    // Reaching the end of the ASCII word is not enough: the text must end there too, so
    // "alTopmost" does not match "alTop".
    return i == text.size();
}

bool contains(const std::wstring& text, const char* ascii) {
    std::wstring needle;
    // Going through unsigned char keeps a byte above 127 from being sign-extended into a different
    // wide character.
    for (const char* p = ascii; *p; ++p) needle.push_back(wchar_t(static_cast<unsigned char>(*p)));
    return text.find(needle) != std::wstring::npos;
}

struct CursorName {
    const char* ident;
    int code;
};

constexpr CursorName kCursors[] = {
    {"crArrow", -2},    {"crCross", -3},      {"crIBeam", -4},    {"crSizeNESW", -6},   {"crSizeNS", -7},
    {"crSizeNWSE", -8}, {"crSizeWE", -9},     {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},
    {"crNoDrop", -13},  {"crHSplit", -14},    {"crVSplit", -15},  {"crNo", -18},        {"crAppStart", -19},
    {"crHelp", -20},    {"crHandPoint", -21}, {"crSizeAll", -22},
};

}  // namespace

std::int32_t readAlign(const FormNode& node) {
    return readChoice(node, "Align",
                      {{"alTop", alTop},
                       {"alBottom", alBottom},
                       {"alLeft", alLeft},
                       {"alRight", alRight},
                       {"alClient", alClient},
                       {"alCustom", alCustom}},
                      alNone);
}

// A property that is present but names none of the four edges gives 0, which differs from an
// absent one, where `current` is kept.
std::int32_t readAnchors(const FormNode& node, std::int32_t current) {
    if (!hasProp(node, "Anchors")) return current;
    std::int32_t bits = 0;
    if (propHasFlag(node, "Anchors", "akLeft")) bits |= akLeft;
    if (propHasFlag(node, "Anchors", "akTop")) bits |= akTop;
    if (propHasFlag(node, "Anchors", "akRight")) bits |= akRight;
    if (propHasFlag(node, "Anchors", "akBottom")) bits |= akBottom;
    return bits;
}

int cursorCode(const FormValue* value) {
    if (!value) return 0;
    if (value->kind == FormValueKind::Integer) return static_cast<int>(value->integer);
    if (value->kind != FormValueKind::Identifier) return 0;
    for (const CursorName& c : kCursors)
        if (textIs(value->text, c.ident)) return c.code;
    return 0;
}

std::wstring stripAmpersands(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') {
            // A doubled ampersand is consumed as a pair from the left, so "&&&A" becomes "&A": the
            // first two give one "&" and the third is dropped. A single one at the very end is
            // dropped as well.
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == L'&') {
            out += L'&';
            ++i;
        }
    }
    return out;
}

bool hasFontProps(const FormNode& node) {
    for (const FormProp& p : node.props)
        if (p.name.compare(0, 5, "Font.") == 0) return true;
    return false;
}

int readChoice(const FormNode& node, const std::string& prop, std::initializer_list<IdentChoice> choices,
               int otherwise) {
    const FormValue* v = node.findProp(prop);
    if (!v || (v->kind != FormValueKind::Identifier && v->kind != FormValueKind::String)) return otherwise;
    // The list is searched in order, so the first of two equal identifiers would win.
    for (const IdentChoice& c : choices)
        if (textIs(v->text, c.ident)) return c.value;
    return otherwise;
}

int readFrameBits(const FormNode& node) {
    const FormValue* v = node.findProp("Frames");
    if (!v || (v->kind != FormValueKind::Set && v->kind != FormValueKind::List)) return 0;
    static const struct {
        const char* upper;
        const char* lower;
        int bit;
    } kEdges[] = {{"Top", "top", 1}, {"Bottom", "bottom", 2}, {"Left", "left", 4}, {"Right", "right", 8}};
    int bits = 0;
    for (const FormValue& item : v->items) {
        // 15 is 1 + 2 + 4 + 8, all four edges, and stays in force when no edge word is found, also
        // for an element with empty text.
        int bit = 15;
        for (const auto& e : kEdges) {
            // The search stops at the first edge in table order, so text containing both "Top" and
            // "Left" adds only 1. Two separate elements, one for each, give 1 | 4 = 5.
            if (contains(item.text, e.upper) || contains(item.text, e.lower)) {
                bit = e.bit;
                break;
            }
        }
        bits |= bit;
    }
    return bits;
}

}  // namespace vcl
