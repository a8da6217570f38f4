#include "forms/draw/font_link_win.h"

#include <usp10.h>

#include <map>
#include <vector>

#include "forms/draw/font_link.h"

namespace vcl {

namespace {

constexpr wchar_t kSystemLinkKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";

// The faces linked to a face, read from the registry once per face.
const std::vector<std::wstring>& facesLinkedTo(const std::wstring& face) {
    static auto* known = new std::map<std::wstring, std::vector<std::wstring>>;
    auto found = known->find(face);
    if (found != known->end()) return found->second;
    std::vector<std::wstring> entries;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSystemLinkKey, face.c_str(), RRF_RT_REG_MULTI_SZ, &type, nullptr,
                     &bytes) == ERROR_SUCCESS &&
        bytes > 0) {
        std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegGetValueW(HKEY_LOCAL_MACHINE, kSystemLinkKey, face.c_str(), RRF_RT_REG_MULTI_SZ, &type,
                         value.data(), &bytes) == ERROR_SUCCESS) {
            for (const wchar_t* p = value.data(); *p; p += entries.back().size() + 1) entries.emplace_back(p);
        }
    }
    return known->emplace(face, linkedFaces(entries)).first->second;
}

// Whether the font is the face asked for rather than a substitute: a link to
// a face that is not installed links to nothing.
bool isInstalled(HDC dc, HFONT font, const wchar_t* face) {
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t chosen[LF_FACESIZE] = {};
    const bool same = GetTextFaceW(dc, LF_FACESIZE, chosen) > 0 && lstrcmpiW(chosen, face) == 0;
    SelectObject(dc, old);
    return same;
}

// A font with its Uniscribe cache, both kept for the whole run.
struct ShapingFont {
    HFONT font = nullptr;
    SCRIPT_CACHE cache = nullptr;
    WORD missingGlyph = 0;
    int ascent = 0;
};

// The font itself first, then the fonts of its linked faces in the same size
// and style.
std::vector<ShapingFont>& fontsFor(HDC dc, HFONT font) {
    static auto* known = new std::map<HFONT, std::vector<ShapingFont>>;
    auto found = known->find(font);
    if (found != known->end()) return found->second;
    std::vector<ShapingFont> fonts;
    LOGFONTW base = {};
    GetObjectW(font, sizeof base, &base);
    fonts.push_back({font});
    for (const std::wstring& face : facesLinkedTo(base.lfFaceName)) {
        LOGFONTW linked = base;
        const std::size_t n = face.copy(linked.lfFaceName, LF_FACESIZE - 1);
        linked.lfFaceName[n] = L'\0';
        if (HFONT f = CreateFontIndirectW(&linked)) {
            if (isInstalled(dc, f, linked.lfFaceName))
                fonts.push_back({f});
            else
                DeleteObject(f);
        }
    }
    for (ShapingFont& f : fonts) {
        HGDIOBJ old = SelectObject(dc, f.font);
        SCRIPT_FONTPROPERTIES properties = {sizeof properties};
        if (ScriptGetFontProperties(dc, &f.cache, &properties) == S_OK) f.missingGlyph = properties.wgDefault;
        TEXTMETRICW metrics = {};
        if (GetTextMetricsW(dc, &metrics)) f.ascent = metrics.tmAscent;
        SelectObject(dc, old);
    }
    return known->emplace(font, std::move(fonts)).first->second;
}

// One character shaped in one font.
struct Glyphs {
    const ShapingFont* font = nullptr;
    std::vector<WORD> glyphs;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
    int width = 0;
};

// The character in `f` when that font has every glyph of it, or in any case
// when `fallback` is set.
bool shape(HDC dc, ShapingFont& f, const std::wstring& character, bool fallback, Glyphs& out) {
    SCRIPT_ITEM items[4] = {};
    int itemCount = 0;
    const int length = static_cast<int>(character.size());
    if (ScriptItemize(character.c_str(), length, 3, nullptr, nullptr, items, &itemCount) != S_OK)
        return false;
    SCRIPT_ANALYSIS analysis = items[0].a;
    std::vector<WORD> glyphs(static_cast<std::size_t>(length) * 2 + 4);
    std::vector<WORD> clusters(static_cast<std::size_t>(length));
    std::vector<SCRIPT_VISATTR> attributes(glyphs.size());
    int glyphCount = 0;
    HGDIOBJ old = SelectObject(dc, f.font);
    HRESULT shaped = ScriptShape(dc, &f.cache, character.c_str(), length, static_cast<int>(glyphs.size()),
                                 &analysis, glyphs.data(), clusters.data(), attributes.data(), &glyphCount);
    bool ok = shaped == S_OK && glyphCount > 0;
    for (int i = 0; ok && !fallback && i < glyphCount; ++i) ok = glyphs[i] != f.missingGlyph;
    if (ok) {
        glyphs.resize(glyphCount);
        out.advances.assign(glyphCount, 0);
        out.offsets.assign(glyphCount, GOFFSET{});
        ABC abc = {};
        ok = ScriptPlace(dc, &f.cache, glyphs.data(), glyphCount, attributes.data(), &analysis,
                         out.advances.data(), out.offsets.data(), &abc) == S_OK;
        out.glyphs = std::move(glyphs);
        out.width = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
        out.font = &f;
    }
    SelectObject(dc, old);
    return ok;
}

// Each character of the run in the first font that has it (a linked one,
// since the font itself is asked to draw the run only when none has it).
std::vector<Glyphs> shapeRun(HDC dc, HFONT font, const std::wstring& run) {
    std::vector<ShapingFont>& fonts = fontsFor(dc, font);
    std::vector<Glyphs> shaped;
    for (const std::wstring& character : beyondBmpCharacters(run)) {
        Glyphs g;
        bool found = false;
        for (std::size_t i = 1; i < fonts.size() && !found; ++i)
            found = shape(dc, fonts[i], character, false, g);
        if (found || shape(dc, fonts.front(), character, true, g)) shaped.push_back(std::move(g));
    }
    return shaped;
}

}  // namespace

int linkedRunWidth(HDC dc, HFONT font, const std::wstring& run) {
    int width = 0;
    for (const Glyphs& g : shapeRun(dc, font, run)) width += g.width;
    return width;
}

void drawLinkedRun(HDC dc, HFONT font, const std::wstring& run, int x, int y, COLORREF colour) {
    const std::vector<Glyphs> shaped = shapeRun(dc, font, run);
    if (shaped.empty()) return;
    const int baseline = y + fontsFor(dc, font).front().ascent;
    const COLORREF oldColour = SetTextColor(dc, colour);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    for (const Glyphs& g : shaped) {
        HGDIOBJ old = SelectObject(dc, g.font->font);
        ExtTextOutW(dc, x, baseline - g.font->ascent, ETO_GLYPH_INDEX, nullptr,
                    reinterpret_cast<const wchar_t*>(g.glyphs.data()), static_cast<UINT>(g.glyphs.size()),
                    g.advances.data());
        SelectObject(dc, old);
        x += g.width;
    }
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
}

}  // namespace vcl
