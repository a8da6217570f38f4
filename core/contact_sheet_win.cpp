/*
 * Draws the pack pictures named on the command line onto one bitmap in memory and saves it as a
 * PNG. The grid functions place each cell; GDI writes the label and vcl::drawImage paints the
 * picture below it. The bitmap has to be selected into the memory context before any drawing and
 * is taken out again before saving.
 */
#include <windows.h>

#include "core/contact_sheet.h"
#include "core/text.h"
#include "forms/draw/image.h"

namespace app {
namespace {

constexpr COLORREF kSheetColour = RGB(0xCD, 0xD7, 0xF5);
constexpr std::size_t kFirstName = 3;

}  // namespace

int runContactSheet(const std::vector<std::wstring>& args) {
    // With no picture name there is nothing to draw: the mode ends with 0 and writes no file.
    if (args.size() <= kFirstName) return 0;
    const std::wstring& out = args[2];
    std::size_t count = args.size() - kFirstName;
    int height = contactSheetHeight(count);
    std::unique_ptr<vcl::Bitmap> sheet = vcl::createBitmap(kSheetWidth, height);
    if (!sheet) return 0;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, sheet->handle);
    RECT all = {0, 0, kSheetWidth, height};
    HBRUSH fill = CreateSolidBrush(kSheetColour);
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = wideToUtf8(args[kFirstName + i]);
        int x = 0, y = 0;
        contactSheetCell(i, &x, &y);
        vcl::Bitmap* image = vcl::getPackImage(name);
        std::wstring label = utf8ToWide(
            contactSheetLabel(name, image != nullptr, image ? image->width : 0, image ? image->height : 0));
        TextOutW(dc, x, y + kSheetLabelDown, label.c_str(), static_cast<int>(label.size()));
        vcl::drawImage(dc, image, x, y + kSheetImageDown, 255, false);
    }
    // GDI may batch its calls, so the flush finishes the drawing before the pixels are read.
    GdiFlush();
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    vcl::saveBitmapPng(sheet->handle, out.c_str());
    return 0;
}

}  // namespace app
