/*
 * Paints name rows and supplies their background bitmaps. drawNameStyleRow asks drawNameBackground
 * for the backdrop, which gets its bitmap through nameBackgroundBitmap from one shared cache; on a
 * miss scaledBackground does the slow crop and stretch. The cache owns the bitmaps, so callers
 * select them just for a copy and must neither delete nor keep them, since a later store may
 * release them.
 */
#include "profile/name_background.h"

#include <algorithm>
#include <string>

#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "profile/name_style.h"

namespace app {
namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kAvatarLeft = 5;
constexpr int kAvatarHalf = 14;
constexpr int kNameLeft = 40;
constexpr int kNameRightMargin = 6;
constexpr int kNameHeight = 13;
constexpr unsigned kNameFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

NameBackgroundCache& backgroundCache() {
    static NameBackgroundCache cache([](NameBackgroundCache::Handle bitmap) {
        DeleteObject(static_cast<HBITMAP>(bitmap));
    });
    return cache;
}

// The pack picture of the style cropped to the box's shape and scaled into
// a new screen-compatible bitmap of the box's size; null without a picture.
HBITMAP scaledBackground(int style, int width, int height) {
    const vcl::Bitmap* picture = vcl::getPackImage("R" + std::to_string(style));
    if (!picture || !picture->handle || picture->width < 1 || picture->height < 1) return nullptr;
    const PictureArea source = nameBackgroundCrop(picture->width, picture->height, width, height);
    // The bitmap is made compatible with the screen, because a fresh memory DC holds a monochrome
    // bitmap and would yield a monochrome result.
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    if (bitmap) {
        HDC from = CreateCompatibleDC(screen);
        HDC to = CreateCompatibleDC(screen);
        const HGDIOBJ oldFrom = SelectObject(from, picture->handle);
        const HGDIOBJ oldTo = SelectObject(to, bitmap);
        SetStretchBltMode(to, HALFTONE);
        // Windows asks for the brush origin to be set again after switching to HALFTONE, or the
        // brush may be misaligned.
        SetBrushOrgEx(to, 0, 0, nullptr);
        StretchBlt(to, 0, 0, width, height, from, source.x, source.y, source.width, source.height, SRCCOPY);
        // The original bitmaps go back in before the DCs are deleted, since a bitmap still
        // selected into a DC cannot be selected into another.
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

}  // namespace

HBITMAP nameBackgroundBitmap(int style, int width, int height) {
    if (style < 1 || style > kMaxNameStyle || width < 1 || height < 1) return nullptr;
    NameBackgroundCache::Handle cached = nullptr;
    if (backgroundCache().find(style, width, height, cached)) return static_cast<HBITMAP>(cached);
    HBITMAP bitmap = scaledBackground(style, width, height);
    // A null is stored too, so a missing picture is not looked up at each paint. store may empty
    // the cache, but it does so before inserting, so the bitmap returned below is still alive.
    backgroundCache().store(style, width, height, bitmap);
    return bitmap;
}

bool drawNameBackground(HDC dc, int style, const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // An empty or inverted rectangle has a side below 1 and so gets null here.
    HBITMAP bitmap = nameBackgroundBitmap(style, width, height);
    if (!bitmap) return false;
    HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

void drawNameStyleRow(const UserRecord& user, HDC dc, const RECT& rect, int style) {
    if (style <= 0 || !drawNameBackground(dc, style, rect))
        vcl::fillRect(dc, rect.left, rect.top, rect.right, rect.bottom, kWhite);
    // The avatar starts 14 pixels above the row's middle: in a row from 0 to 48 that is 10.
    // Without a picture the name keeps its place.
    if (const vcl::Bitmap* avatar = vcl::getPackImage("U" + std::to_string(user.avatar)))
        vcl::drawImage(dc, avatar, rect.left + kAvatarLeft, (rect.top + rect.bottom) / 2 - kAvatarHalf, 255, false);
    vcl::Font font;
    font.height = -kNameHeight;
    font.bold = user.roleRank > 0 ? 1 : 0;
    // The right edge stays at least one pixel past the left one, so a narrow row gives no inverted
    // rectangle: from 0 to 30 it is max(41, 24) = 41.
    vcl::drawText(dc, user.displayName, rect.left + kNameLeft, rect.top,
                  std::max(rect.left + kNameLeft + 1, rect.right - kNameRightMargin), rect.bottom, kNameFormat,
                  vcl::getFont(font), user.color);
}

}  // namespace app
