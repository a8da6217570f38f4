/*
 * Builds a small menu with an owner-drawn item, an owner-drawn separator and a plain item, never
 * shows it, and hands its records to the measure and draw functions in structures like those
 * Windows sends. Each stage runs only while the earlier ones passed, so after a failure the values
 * of later stages stay 0 in the result line. The drawing surface is made and released on either
 * outcome. The form, the menu and the build context must all live until the last record has been
 * used.
 */
#include <cstdio>
#include <cwchar>
#include <memory>

#include "forms/base/form.h"
#include "forms/menus/menu.h"

namespace vcl {
namespace {

constexpr COLORREF kAccent = 0x6E32A0;
constexpr int kBitmapWidth = 160;
constexpr int kBitmapHeight = 28;
// Near the right edge of the 160-pixel row, away from the caption that starts at 33, so the probe
// reads the background fill.
constexpr int kProbeX = 145;
constexpr int kProbeY = 14;
constexpr int kFontPoints = 10;

// Both fields stay 0 when the query fails, which the test treats as an entry without a record.
struct Entry {
    UINT type = 0;
    ULONG_PTR data = 0;
};

Entry entryAt(HMENU menu, int position) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    Entry entry;
    // TRUE makes the second argument a position, not a command id.
    if (GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) {
        entry.type = info.fType;
        entry.data = info.dwItemData;
    }
    return entry;
}

MEASUREITEMSTRUCT measured(ULONG_PTR record) {
    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;
    measure.itemData = record;
    measureMenuItem(&measure);
    return measure;
}

COLORREF drawnPixel(HDC dc, ULONG_PTR record, bool selected) {
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = selected ? ODS_SELECTED : 0;
    draw.hDC = dc;
    draw.rcItem = {0, 0, kBitmapWidth, kBitmapHeight};
    draw.itemData = record;
    drawMenuItem(&draw);
    // GDI may batch drawing calls; the flush completes them before the pixel is read.
    GdiFlush();
    return GetPixel(dc, kProbeX, kProbeY);
}

}  // namespace

bool runMenuSelfTest(std::string& line) {
    auto form = std::make_unique<Form>();
    form->resourceName = "TFRMMAIN";
    form->menuHighlightColor = kAccent;
    auto menu = std::make_unique<PopupMenu>();
    menu->form = form.get();
    MenuItem* original = menu->addItem(L"Original");
    original->drawHandlerName = "MenuDrawItem";
    original->measureHandlerName = "MenuItem1MeasureItem";
    MenuItem* separator = menu->addSeparator();
    // The separator needs both names: the first selects the themed look, the second the height of
    // 3.
    separator->drawHandlerName = original->drawHandlerName;
    separator->measureHandlerName = original->measureHandlerName;
    // Without handler names this item must remain one that the system draws.
    menu->addItem(L"System profile action");

    MenuBuildContext context;
    context.menu = menu.get();
    // The desktop window only lends its theme and device context for measuring.
    context.owner = GetDesktopWindow();
    HMENU built = menu->buildHmenu(context, menu->items, nullptr);

    int rowHeight = 0;
    int separatorHeight = 0;
    int originalWidth = 0;
    COLORREF selection = 0;
    const Entry first = entryAt(built, 0);
    // Positions 0 to 2 match the order of adding, since a separator between two visible items is
    // kept.
    const Entry second = entryAt(built, 1);
    const Entry third = entryAt(built, 2);

    bool passed = built && (first.type & MFT_OWNERDRAW) && first.data && !(third.type & MFT_OWNERDRAW);
    if (passed) {
        const MEASUREITEMSTRUCT m = measured(first.data);
        rowHeight = static_cast<int>(m.itemHeight);
        originalWidth = static_cast<int>(m.itemWidth);
        // 31 is the handler's extra 30 plus at least one pixel of the row's own width.
        passed = rowHeight == 28 && originalWidth >= 31;
    }
    if (passed) {
        // The record points to the live item, so clearing the name changes the next measurement.
        // The draw handler name stays, which keeps the themed look, and the two widths must differ
        // by exactly 30.
        const std::string saved = original->measureHandlerName;
        original->measureHandlerName.clear();
        const int plainWidth = static_cast<int>(measured(first.data).itemWidth);
        original->measureHandlerName = saved;
        passed = plainWidth == originalWidth - 30;
    }
    if (passed) {
        separatorHeight = second.data ? static_cast<int>(measured(second.data).itemHeight) : 0;
        passed = second.data && separatorHeight == 3;
    }
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context holds a monochrome bitmap and
    // would yield another one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kBitmapWidth, kBitmapHeight);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    if (passed) {
        selection = drawnPixel(dc, first.data, true);
        passed = selection == themedMenuSelectionColor(form.get()) &&
                 drawnPixel(dc, first.data, false) == GetSysColor(COLOR_MENU);
    }
    if (passed) {
        LOGFONTW logical = {};
        HFONT font = themedMenuFont(dc, kFontPoints);
        // The height must match the context's resolution: 10 points at 96 dpi give -13.
        passed = font && GetObjectW(font, sizeof logical, &logical) &&
                 std::wcscmp(logical.lfFaceName, L"Tahoma") == 0 &&
                 logical.lfHeight == -MulDiv(kFontPoints, GetDeviceCaps(dc, LOGPIXELSY), 72);
    }
    // A bitmap cannot be deleted properly while selected, so the old one goes back first.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    if (built) DestroyMenu(built);
    menu.reset();
    form.reset();

    char text[256];
    std::snprintf(text, sizeof text,
                  "%s native-system-item=regular original-row=%d separator=%d original-width=%d "
                  "font=Tahoma10pt selection=%lu",
                  passed ? "PASS" : "FAIL", rowHeight, separatorHeight, originalWidth,
                  static_cast<unsigned long>(selection));
    line = text;
    return passed;
}

}  // namespace vcl
