#include "room/chat_measure_win.h"

#include <usp10.h>

#include <algorithm>

#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"

namespace app {

namespace {

// Hebrew points and Arabic vowel and Quranic marks.
bool isCombiningMark(wchar_t c) {
    return (c >= 0x0591 && c <= 0x05C7) || (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) ||
           c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED) || (c >= 0x08D3 && c <= 0x08FF);
}

}  // namespace

HFONT chatGdiFont(const ChatFont& font, std::uint32_t style) {
    vcl::Font f;
    f.face = font.face;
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
    if (oldFont_) SelectObject(dc_, oldFont_);
    if (ownDc_) DeleteDC(dc_);
}

void GdiChatMeasure::select(const ChatFont& font, std::uint32_t style) {
    HFONT f = chatGdiFont(font, style);
    if (f == current_) return;
    HGDIOBJ old = SelectObject(dc_, f);
    if (!oldFont_) oldFont_ = old;
    current_ = f;
}

int GdiChatMeasure::textWidth(const ChatFont& font, std::uint32_t style, const std::wstring& text) {
    if (text.empty()) return 0;
    select(font, style);
    if (containsRtl(text)) {
        const int shaped = shapedWidth(text);
        if (shaped >= 0) return shaped;
    }
    const int length = static_cast<int>(text.size());
    SIZE size = {};
    GetTextExtentPoint32W(dc_, text.c_str(), length, &size);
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
    if (letters.empty()) return 0;
    const int length = static_cast<int>(letters.size());
    SCRIPT_STRING_ANALYSIS analysis = nullptr;
    if (ScriptStringAnalyse(dc_, letters.c_str(), length, length * 3 / 2 + 16, -1, SSA_GLYPHS, 0, nullptr,
                            nullptr, nullptr, nullptr, nullptr, &analysis) != S_OK)
        return -1;
    const SIZE* size = ScriptString_pSize(analysis);
    const int width = size ? size->cx : -1;
    ScriptStringFree(&analysis);
    return width;
}

int GdiChatMeasure::textHeight(const ChatFont& font) {
    select(font, 0);
    auto it = heights_.find(current_);
    if (it != heights_.end()) return it->second;
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc_, &tm);
    return heights_[current_] = tm.tmHeight;
}

int GdiChatMeasure::wrappedHeight(const ChatFont& font, const std::wstring& text, int width) {
    select(font, 0);
    RECT r = {0, 0, width, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return r.bottom - r.top;
}

std::size_t GdiChatMeasure::fitCount(const ChatFont& font, std::uint32_t style, const std::wstring& text,
                                     int width) {
    if (containsRtl(text)) return ChatMeasure::fitCount(font, style, text, width);
    select(font, style);
    INT fit = 0;
    SIZE size = {};
    GetTextExtentExPointW(dc_, text.c_str(), static_cast<int>(text.size()), width, &fit, nullptr, &size);
    return static_cast<std::size_t>(std::max(fit, 1));
}

PictureBox GdiChatMeasure::pictureSize(const vcl::Bitmap* picture) {
    return picture ? PictureBox{picture->width, picture->height} : PictureBox{};
}

GdiChatMeasure& sharedChatMeasure() {
    static GdiChatMeasure* measure = new GdiChatMeasure();
    return *measure;
}

}  // namespace app
