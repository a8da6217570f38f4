/*
 * Answers the layout's questions about text and picture sizes with GDI, on a device context that
 * is either handed in or created here. A measuring call first selects the font, which also sets
 * the handle under which widths and heights are remembered. Widths then take one of three ways:
 * linked fonts for characters beyond the BMP, Uniscribe shaping for right-to-left text, and the
 * plain GDI extent for the rest. Widths and shaping caches are shared by every measure object,
 * while the selected font and the line heights belong to each object.
 */
#include "room/chat_measure_win.h"

#include <usp10.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "forms/draw/draw_win.h"
#include "forms/draw/font_link.h"
#include "forms/draw/font_link_win.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"

namespace app {

namespace {

// Hebrew points and Arabic vowel and Quranic marks.
bool isCombiningMark(wchar_t c) {
    return (c >= 0x0591 && c <= 0x05C7) || (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) ||
           c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED) || (c >= 0x08D3 && c <= 0x08FF);
}

constexpr std::size_t kMaxCachedWidths = 65536;

// Widths measured so far, by font and text, for every measure; emptied when
// it grows large. Words recur, and a new layout of a whole log then costs
// lookups.
class WidthCache {
public:
    // The pointer leads into the cache and dies when add empties it, so the value should be copied
    // at once. The font handle is enough as key for bold, italic and underline, as chatGdiFont
    // puts the style into the font.
    int* find(HFONT font, const std::wstring& text) {
        auto it = widths_.find(font);
        if (it == widths_.end()) return nullptr;
        auto found = it->second.find(text);
        return found == it->second.end() ? nullptr : &found->second;
    }
    void add(HFONT font, const std::wstring& text, int width) {
        // A full cache is dropped as a whole instead of entry by entry. The count rises with each
        // add, which matches the entries because textWidth adds only after a failed find.
        if (count_ >= kMaxCachedWidths) {
            widths_.clear();
            count_ = 0;
        }
        widths_[font][text] = width;
        ++count_;
    }

private:
    std::map<HFONT, std::unordered_map<std::wstring, int>> widths_;
    std::size_t count_ = 0;
};

// The shaping caches of the fonts, kept like the fonts for the whole run.
std::map<HFONT, SCRIPT_CACHE>& scriptCaches() {
    // Allocated and never deleted, so no destructor runs at exit while something might still
    // measure.
    static auto* caches = new std::map<HFONT, SCRIPT_CACHE>;
    return *caches;
}

WidthCache& widthCache() {
    static auto* cache = new WidthCache;
    return *cache;
}

}  // namespace

HFONT chatGdiFont(const ChatFont& font, std::uint32_t style) {
    vcl::Font f;
    f.face = font.face;
    // By GDI convention a negative height means the character height, a positive one the cell
    // height with its internal leading.
    f.height = -font.pixelSize;
    f.bold = font.bold || (style & kChatBold);
    f.italic = (style & kChatItalic) ? 1 : 0;
    f.underline = (style & kChatUnderline) ? 1 : 0;
    return vcl::getFont(f);
}

GdiChatMeasure::GdiChatMeasure(HDC dc) : dc_(dc) {
    if (!dc_) {
        dc_ = CreateCompatibleDC(nullptr);
        ownDc_ = true;
    }
}

GdiChatMeasure::~GdiChatMeasure() {
    // The first font goes back in before the context is deleted or left to its owner, so no chat
    // font stays selected in it.
    if (oldFont_) SelectObject(dc_, oldFont_);
    if (ownDc_) DeleteDC(dc_);
}

// The first test saves the font lookup when nothing changed; the second saves the selection when
// another description yields the same handle. Both rely on nobody else selecting a font into this
// context between calls.
void GdiChatMeasure::select(const ChatFont& font, std::uint32_t style) {
    if (current_ && style == currentStyle_ && font == currentFont_) return;
    HFONT f = chatGdiFont(font, style);
    currentFont_ = font;
    currentStyle_ = style;
    if (f == current_) return;
    HGDIOBJ old = SelectObject(dc_, f);
    // Only the first replaced font is kept, since later ones are chat fonts and the destructor
    // must restore the original.
    if (!oldFont_) oldFont_ = old;
    current_ = f;
}

int GdiChatMeasure::textWidth(const ChatFont& font, std::uint32_t style, const std::wstring& text) {
    if (text.empty()) return 0;
    select(font, style);
    // The lookup must follow select, because current_ is part of the key.
    if (const int* known = widthCache().find(current_, text)) return *known;
    int width = 0;
    if (vcl::hasBeyondBmp(text)) {
        for (const vcl::TextRun& run : vcl::splitTextRuns(text)) {
            const std::wstring part = text.substr(run.start, run.length);
            width += run.beyondBmp ? vcl::linkedRunWidth(dc_, current_, part) : plainWidth(part);
        }
    } else {
        width = plainWidth(text);
    }
    widthCache().add(current_, text, width);
    return width;
}

int GdiChatMeasure::plainWidth(const std::wstring& text) {
    // A shaped width of -1 means no right-to-left text or a failed shaping, and both fall back to
    // the plain extent.
    const int shaped = containsRtl(text) ? shapedWidth(text) : -1;
    if (shaped >= 0) return shaped;
    SIZE size = {};
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

int GdiChatMeasure::shapedWidth(const std::wstring& text) {
    // Joined Arabic letters are narrower than the letters one by one, so the
    // width is that of the shaped text, the way it is drawn. Vowel marks take
    // no room when shaped and are left out (Wine's shaping fails on them).
    std::wstring letters;
    letters.reserve(text.size());
    for (wchar_t c : text) {
        if (!isCombiningMark(c)) letters.push_back(c);
    }
    // Text made of marks alone is 0 wide; returning -1 would bring in the plain extent, which may
    // give the marks room.
    if (letters.empty()) return 0;
    const int length = static_cast<int>(letters.size());
    std::vector<SCRIPT_ITEM> items(letters.size() + 1);
    int itemCount = 0;
    if (ScriptItemize(letters.c_str(), length, length + 1, nullptr, nullptr, items.data(), &itemCount) !=
        S_OK)
        return -1;
    // A font seen for the first time gets a null entry, as Uniscribe requires of a fresh cache,
    // and later calls reuse what it stored there. Map nodes do not move, so the pointer stays
    // good.
    SCRIPT_CACHE* cache = &scriptCaches()[current_];
    std::vector<WORD> glyphs;
    std::vector<WORD> clusters;
    std::vector<SCRIPT_VISATTR> attributes;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
    int width = 0;
    for (int i = 0; i < itemCount; ++i) {
        const int start = items[i].iCharPos;
        // An item has no length of its own; it ends where the next begins, and Uniscribe closes
        // the list with an extra item at the end of the text.
        const int count = items[i + 1].iCharPos - start;
        // Shaping can yield more glyphs than characters, so the buffer gets half as many again
        // plus 16: 10 characters give room for 31. If that is too small, ScriptShape fails and the
        // plain extent is used.
        glyphs.resize(count * 3 / 2 + 16);
        clusters.resize(count);
        attributes.resize(glyphs.size());
        int glyphCount = 0;
        if (ScriptShape(dc_, cache, letters.c_str() + start, count, static_cast<int>(glyphs.size()),
                        &items[i].a, glyphs.data(), clusters.data(), attributes.data(), &glyphCount) != S_OK)
            return -1;
        advances.resize(glyphCount);
        offsets.resize(glyphCount);
        ABC abc = {};
        if (ScriptPlace(dc_, cache, glyphs.data(), glyphCount, attributes.data(), &items[i].a,
                        advances.data(), offsets.data(), &abc) != S_OK)
            return -1;
        // abcB is unsigned while the other two may be negative, so the cast keeps the sum signed.
        width += abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    }
    return width;
}

int GdiChatMeasure::textHeight(const ChatFont& font) {
    select(font, 0);
    // Heights are asked for without style bits, so one entry per font is enough.
    auto it = heights_.find(current_);
    if (it != heights_.end()) return it->second;
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc_, &tm);
    return heights_[current_] = tm.tmHeight;
}

int GdiChatMeasure::wrappedHeight(const ChatFont& font, const std::wstring& text, int width) {
    select(font, 0);
    RECT r = {0, 0, width, 0};
    // DT_CALCRECT draws nothing and only moves the rectangle's edges to the text's extent.
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return r.bottom - r.top;
}

std::size_t GdiChatMeasure::fitCount(const ChatFont& font, std::uint32_t style, const std::wstring& text,
                                     int width) {
    // The plain GDI count knows nothing of shaping or linked fonts and would disagree with
    // textWidth, so such text goes to the search of the base class, which measures with textWidth.
    if (containsRtl(text) || vcl::hasBeyondBmp(text)) return ChatMeasure::fitCount(font, style, text, width);
    select(font, style);
    INT fit = 0;
    SIZE size = {};
    GetTextExtentExPointW(dc_, text.c_str(), static_cast<int>(text.size()), width, &fit, nullptr, &size);
    // At least one character is reported even when the first is wider than the width, so a caller
    // cutting a long word piece by piece always moves on.
    return static_cast<std::size_t>(std::max(fit, 1));
}

PictureBox GdiChatMeasure::pictureSize(const vcl::Bitmap* picture) {
    return picture ? PictureBox{picture->width, picture->height} : PictureBox{};
}

GdiChatMeasure& sharedChatMeasure() {
    // Never destroyed, so its context lasts for the whole run. Its callers share one selected
    // font, which works because each text method selects its own before measuring.
    static GdiChatMeasure* measure = new GdiChatMeasure();
    return *measure;
}

}  // namespace app
