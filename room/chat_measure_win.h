// The painted chat's fonts as GDI fonts, and its text measured with GDI
// (characters beyond the Basic Multilingual Plane through the font's links).
// UI thread only.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "room/chat_layout.h"

namespace app {

// The cached GDI font of a chat font with the style bits added.
HFONT chatGdiFont(const ChatFont& font, std::uint32_t style);

// Measures on a DC: the one given, or a memory DC of its own.
class GdiChatMeasure : public ChatMeasure {
public:
    explicit GdiChatMeasure(HDC dc = nullptr);
    ~GdiChatMeasure() override;
    GdiChatMeasure(const GdiChatMeasure&) = delete;
    GdiChatMeasure& operator=(const GdiChatMeasure&) = delete;

    int textWidth(const ChatFont& font, std::uint32_t style, const std::wstring& text) override;
    int textHeight(const ChatFont& font) override;
    int wrappedHeight(const ChatFont& font, const std::wstring& text, int width) override;
    std::size_t fitCount(const ChatFont& font, std::uint32_t style, const std::wstring& text,
                         int width) override;
    PictureBox pictureSize(const vcl::Bitmap* picture) override;

private:
    void select(const ChatFont& font, std::uint32_t style);
    // The width of text within the Basic Multilingual Plane in the selected font.
    int plainWidth(const std::wstring& text);
    // The width of right-to-left text as drawn; -1 when it cannot be shaped.
    int shapedWidth(const std::wstring& text);

    HDC dc_ = nullptr;
    bool ownDc_ = false;
    HGDIOBJ oldFont_ = nullptr;
    HFONT current_ = nullptr;
    ChatFont currentFont_;
    std::uint32_t currentStyle_ = 0;
    std::map<HFONT, int> heights_;
};

// The measure of the painted chat outside of layout passes (header names,
// block titles); lives until the process ends.
GdiChatMeasure& sharedChatMeasure();

}  // namespace app
