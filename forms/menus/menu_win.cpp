/*
 * Turns item trees into Win32 popup menus, runs them and dispatches the choice. Showing starts in
 * track(), which lets buildHmenu() walk the tree and fill a build context with command ids and
 * owner-draw records, then looks the returned id up there. While the menu is open, Windows asks
 * for the size and drawing of owner-drawn rows, passing back pointers to those records; the
 * context must therefore outlive the Win32 menu, and the items must not be changed meanwhile.
 * Measuring and drawing choose the look by the same test, so a row's size and picture agree.
 */
#include "forms/menus/menu.h"

#include <shlwapi.h>
#include <uxtheme.h>
#include <vsstyle.h>
#include <vssym32.h>

#include <algorithm>

#include "forms/base/ctl.h"
#include "forms/base/form.h"
#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu_rules.h"

namespace vcl {
namespace {

constexpr wchar_t kSeparatorCaption[] = L"-";
constexpr char kThemedImageList[] = "ILMenuX";
// On the shell's HLS scale, which runs from 0 to 240.
constexpr WORD kSelectionLuminance = 190;

// Light look.
constexpr COLORREF kLightFace = 0xF0F0F0;
constexpr COLORREF kLightIconColumn = 0xF6F6F6;
constexpr int kLightIconColumnWidth = 26;
constexpr COLORREF kLightSeparator = 0xD7D7D7;
constexpr COLORREF kLightSelectedGrey = 0xDEDEDE;
constexpr COLORREF kLightSelected = 0xF7C991;
constexpr COLORREF kLightCheckSelected = 0xF5D7B4;
constexpr COLORREF kLightCheck = 0xF7E4CD;
constexpr COLORREF kLightCheckFrame = 0xE4A262;
constexpr COLORREF kLightGreyText = 0x969696;
constexpr int kLightImageColumn = 28;

// Themed look.
constexpr COLORREF kThemedSeparator = 0xC0C0C0;
constexpr COLORREF kThemedGreyText = 0xC0C0C0;
constexpr int kThemedCaptionPoints = 10;
constexpr int kThemedCheckPoints = 12;
constexpr wchar_t kHeavyCheckMark[] = L"\x2714";

// The list holds pointers to items, so the returned address stays valid while the list grows and
// ends when the item is removed. Only a text that is exactly "-" makes a separator.
MenuItem* appendItem(std::vector<std::unique_ptr<MenuItem>>& list, const std::wstring& text,
                     MenuEvent handler, int image) {
    auto item = std::make_unique<MenuItem>();
    item->caption = text;
    item->separator = text == kSeparatorCaption;
    item->onClick = std::move(handler);
    item->imageIndex = image;
    list.push_back(std::move(item));
    return list.back().get();
}

// An item's whole subtree is searched before its next sibling. An empty name matches the first
// item that has no name.
MenuItem* findIn(const std::vector<std::unique_ptr<MenuItem>>& list, const std::string& itemName) {
    for (const auto& item : list) {
        if (item->name == itemName) return item.get();
        if (MenuItem* inner = findIn(item->items, itemName)) return inner;
    }
    return nullptr;
}

// Each child node becomes an item, whatever its class, and its own children become the sub-items.
void readItems(const FormNode& node, std::vector<std::unique_ptr<MenuItem>>& list, Form* form) {
    for (const auto& child : node.children) {
        auto item = std::make_unique<MenuItem>();
        item->name = child->name;
        item->drawHandlerName = propIdent(*child, "OnDrawItem");
        item->measureHandlerName = propIdent(*child, "OnMeasureItem");
        const std::wstring text = propText(*child, "Caption");
        item->caption = text == kSeparatorCaption ? text : app::translateText(text);
        item->separator = text == kSeparatorCaption;
        item->imageIndex = propInt(*child, "ImageIndex", -1);
        item->enabled = propBool(*child, "Enabled", true);
        item->checked = propBool(*child, "Checked", false);
        item->visible = propBool(*child, "Visible", true);
        item->tag = propInt(*child, "Tag", 0);
        const std::string subImages = propIdent(*child, "SubMenuImages");
        // Resolved right away, so the form must already know this list; the menu's own list is
        // looked up by name in track(). Without a form the pointer stays null.
        if (!subImages.empty() && form) item->subMenuImages = form->findImageList(subImages);
        readItems(*child, item->items, form);
        list.push_back(std::move(item));
    }
}

// The system's menu font, made once; the default GUI font when the metrics
// cannot be read.
HFONT menuFont() {
    // Shared by all later calls and kept until the program ends: callers select it but must not
    // delete it.
    static HFONT font = [] {
        NONCLIENTMETRICSW metrics = {};
        metrics.cbSize = sizeof metrics;
        HFONT made = nullptr;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            made = CreateFontIndirectW(&metrics.lfMenuFont);
        return made ? made : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

// The draw handler name alone decides, so an item with only a measure handler takes the light
// look, where that handler's name has no effect.
bool themedLook(const OwnerDrawRecord& record) {
    const Form* form = record.menu ? record.menu->form : nullptr;
    return form && isThemedMenuLook(form->resourceName, record.item->drawHandlerName);
}

// Covers the default index of -1 and indexes beyond a list that is shorter than the form expects.
bool holdsImage(const ImageList* list, int index) {
    return list && index >= 0 && index < list->count();
}

MenuRowSize measureLight(const OwnerDrawRecord& record) {
    const SIZE text = measureText(record.item->caption, menuFont());
    return lightMenuRowSize(record.item->separator, text.cx, text.cy);
}

// The check column, gutter, margins and submenu arrow of the "MENU" theme
// added to the caption width; false when the theme does not open.
bool addThemeParts(const OwnerDrawRecord& record, HDC dc, MenuRowSize& size) {
    // Both early exits leave the size untouched, so the caller can continue from the bare caption
    // width.
    if (!IsAppThemed()) return false;
    HTHEME theme = OpenThemeData(record.owner, L"MENU");
    if (!theme) return false;
    const MenuItem& item = *record.item;
    // The state selects which glyph is measured: a bullet for radio items, a check mark for the
    // rest.
    const int state = item.radioItem ? (item.enabled ? MC_BULLETNORMAL : MC_BULLETDISABLED)
                                     : (item.enabled ? MC_CHECKMARKNORMAL : MC_CHECKMARKDISABLED);
    SIZE check = {};
    GetThemePartSize(theme, dc, MENU_POPUPCHECK, state, nullptr, TS_TRUE, &check);
    // Images share the check column, so it takes the larger of the glyph and the image cell in
    // each direction.
    if (record.images) {
        check.cx = std::max<LONG>(check.cx, record.images->cellWidth);
        check.cy = std::max<LONG>(check.cy, record.images->cellHeight);
    }
    MARGINS checkMargins = {};
    GetThemeMargins(theme, dc, MENU_POPUPCHECK, state, TMT_CONTENTMARGINS, nullptr, &checkMargins);
    SIZE gutter = {};
    GetThemePartSize(theme, dc, MENU_POPUPGUTTER, 0, nullptr, TS_TRUE, &gutter);
    MARGINS gutterMargins = {};
    GetThemeMargins(theme, dc, MENU_POPUPGUTTER, 0, TMT_SIZINGMARGINS, nullptr, &gutterMargins);
    MARGINS itemMargins = {};
    GetThemeMargins(theme, dc, MENU_POPUPITEM, 1, TMT_SIZINGMARGINS, nullptr, &itemMargins);
    SIZE arrow = {};
    GetThemePartSize(theme, dc, MENU_POPUPSUBMENU, 1, nullptr, TS_TRUE, &arrow);
    size.width += check.cx + checkMargins.cxLeftWidth + checkMargins.cxRightWidth + gutter.cx +
                  gutterMargins.cxLeftWidth + gutterMargins.cxRightWidth + itemMargins.cxLeftWidth +
                  itemMargins.cxRightWidth + arrow.cx;
    // The height is set, not added: it comes from the check cell and its margins, never from the
    // caption. A cell 16 high with margins of 3 above and below gives 22.
    size.height = check.cy + checkMargins.cyTopHeight + checkMargins.cyBottomHeight;
    // A separator keeps the width computed above but takes its height from the theme's line.
    if (item.separator) {
        SIZE line = {};
        GetThemePartSize(theme, dc, MENU_POPUPSEPARATOR, 0, nullptr, TS_TRUE, &line);
        MARGINS lineMargins = {};
        GetThemeMargins(theme, dc, MENU_POPUPSEPARATOR, 0, TMT_SIZINGMARGINS, nullptr, &lineMargins);
        size.height = line.cy + lineMargins.cyTopHeight + lineMargins.cyBottomHeight;
    }
    CloseThemeData(theme);
    return true;
}

MenuRowSize measureThemed(const OwnerDrawRecord& record) {
    MenuRowSize size;
    HDC dc = GetDC(record.owner);
    HGDIOBJ oldFont = SelectObject(dc, menuFont());
    RECT text = {0, 0, 0, 0};
    // DT_CALCRECT draws nothing; it only sizes the rectangle to the text.
    DrawTextW(dc, record.item->caption.c_str(), static_cast<int>(record.item->caption.size()), &text,
              DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP);
    size.width = text.right - text.left;
    // Fallback sizes for when no theme opens. With 16 x 16 images a row is the caption plus 38
    // wide and 19 high; without images it gets the system's menu bar height and just the caption's
    // width.
    if (!addThemeParts(record, dc, size)) {
        if (record.item->separator) {
            size.width += 5;
            size.height = 8;
        } else if (record.images) {
            size.width += 22 + record.images->cellWidth;
            size.height = record.images->cellHeight + 3;
        } else {
            size.height = GetSystemMetrics(SM_CYMENU);
        }
    }
    // The shared font must leave the device context before that is released.
    SelectObject(dc, oldFont);
    ReleaseDC(record.owner, dc);
    // Runs last so that the handler's fixed heights win: a fallback separator of 8 becomes 3 under
    // the tall-row name.
    return adjustThemedMenuRow(size, record.item->separator, record.item->measureHandlerName);
}

// The stroke goes 3 pixels down and then 7 up around the row's middle, between 10 and 19 pixels
// from the left edge.
void drawCheckMark(HDC dc, int left, int middle, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 2, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT points[3] = {{left + 10, middle}, {left + 13, middle + 3}, {left + 19, middle - 4}};
    Polyline(dc, points, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Paints from back to front: face, icon column, selection, check box, image or tick, caption,
// arrow. The order matters because each fill covers what lies under it.
void drawLight(const DRAWITEMSTRUCT& draw, const OwnerDrawRecord& record) {
    HDC dc = draw.hDC;
    const RECT r = draw.rcItem;
    const MenuItem& item = *record.item;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    const bool grey = (draw.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const int middle = (r.top + r.bottom) / 2;
    fillRect(dc, r.left, r.top, r.right, r.bottom, kLightFace);
    fillRect(dc, r.left, r.top, r.left + kLightIconColumnWidth, r.bottom, kLightIconColumn);
    // A separator ends here, so it shows no selection, even under the pointer.
    if (item.separator) {
        fillRect(dc, r.left + 28, middle, r.right - 2, middle + 1, kLightSeparator);
        return;
    }
    if (selected)
        fillRect(dc, r.left + 2, r.top, r.right - 2, r.bottom, grey ? kLightSelectedGrey : kLightSelected);
    if (item.checked) {
        fillRect(dc, r.left + 3, r.top + 2, r.left + 25, r.bottom - 2,
                 selected ? kLightCheckSelected : kLightCheck);
        frameRect(dc, r.left + 3, r.top + 2, r.left + 25, r.bottom - 2, kLightCheckFrame);
    }
    const COLORREF textColour = grey ? kLightGreyText : RGB(0, 0, 0);
    // The image takes the place of the tick; a checked item with an image is then marked only by
    // the framed box behind it.
    if (holdsImage(record.images, item.imageIndex)) {
        // Centres the image in the 28-pixel column: one 16 wide starts 6 pixels from the left.
        const int x = r.left + (kLightImageColumn - record.images->cellWidth) / 2;
        const int y = r.top + (r.bottom - r.top - record.images->cellHeight) / 2;
        record.images->draw(dc, item.imageIndex, x, y, grey ? 100 : 255);
    } else if (item.checked) {
        drawCheckMark(dc, r.left, middle, textColour);
    }
    // DT_NOPREFIX draws an ampersand as it is, instead of underlining the next letter.
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (app::containsRtl(item.caption)) format |= DT_RTLREADING;
    drawText(dc, item.caption, r.left + 32, r.top, r.right - 18, r.bottom, format, menuFont(), textColour);
    if (!item.items.empty()) {
        // The arrow is four one-pixel columns that shrink to the right. With the middle at 11 they
        // span 7 to 16, 8 to 15, 9 to 14 and 10 to 13, the lower ends excluded.
        const int heights[4] = {9, 7, 5, 3};
        for (int i = 0; i < 4; ++i) {
            const int top = middle - heights[i] / 2;
            fillRect(dc, r.right - 12 + i, top, r.right - 11 + i, top + heights[i], textColour);
        }
    }
}

void drawThemed(const DRAWITEMSTRUCT& draw, const OwnerDrawRecord& record) {
    HDC dc = draw.hDC;
    const RECT r = draw.rcItem;
    const MenuItem& item = *record.item;
    // record.menu cannot be null here, because themedLook() is false without a menu that has a
    // form.
    const Form* form = record.menu->form;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    const bool grey = (draw.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    fillRect(dc, r.left, r.top, r.right, r.bottom,
             selected ? themedMenuSelectionColor(form) : GetSysColor(COLOR_MENU));
    if (item.separator) {
        // In a row 3 pixels high, the line from bottom - 2 to bottom - 1 is exactly the middle
        // one.
        fillRect(dc, r.left + 28, r.bottom - 2, r.right, r.bottom - 1, kThemedSeparator);
        return;
    }
    HFONT captionFont = themedMenuFont(dc, kThemedCaptionPoints);
    // Transparent text keeps the selection fill visible behind the letters. The old mode, colour
    // and font are saved because the device context belongs to the caller.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(dc);
    HGDIOBJ oldFont = SelectObject(dc, captionFont);
    SIZE w = {};
    // One letter gives the font's line height, so all captions share a baseline: 16 high in a row
    // of 28 starts 6 below the top.
    GetTextExtentPoint32W(dc, L"W", 1, &w);
    const int y = r.top + (r.bottom - r.top - w.cy) / 2;
    if (item.checked) {
        SelectObject(dc, themedMenuFont(dc, kThemedCheckPoints));
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, r.left + 8, y, kHeavyCheckMark, 1);
        // The tick uses a larger font, so the caption's font has to come back before the caption
        // is written.
        SelectObject(dc, captionFont);
    }
    SetTextColor(dc, grey ? kThemedGreyText : RGB(0, 0, 0));
    TextOutW(dc, r.left + 33, y, item.caption.c_str(), static_cast<int>(item.caption.size()));
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    // The picture comes from the form's fixed list, not from the record's, which only affects
    // measuring in this look. It is drawn last and at the row's corner, so it lies over a tick in
    // the same place.
    ImageList* images = form ? form->findImageList(kThemedImageList) : nullptr;
    if (holdsImage(images, item.imageIndex)) images->draw(dc, item.imageIndex, r.left, r.top, 255);
}

}  // namespace

MenuItem* MenuItem::addItem(const std::wstring& text, MenuEvent handler, int image) {
    return appendItem(items, text, std::move(handler), image);
}

MenuItem* MenuItem::addSeparator() {
    return appendItem(items, kSeparatorCaption, {}, -1);
}

MenuItem* PopupMenu::addItem(const std::wstring& text, MenuEvent handler, int image) {
    return appendItem(items, text, std::move(handler), image);
}

MenuItem* PopupMenu::addSeparator() {
    return appendItem(items, kSeparatorCaption, {}, -1);
}

// Frees the whole tree; pointers returned earlier by addItem() or findItem() are invalid
// afterwards.
void PopupMenu::clear() {
    items.clear();
}

MenuItem* PopupMenu::findItem(const std::string& itemName) {
    return findIn(items, itemName);
}

void PopupMenu::track(HWND owner, int screenX, int screenY, int alignment) {
    // Runs before anything is read from the tree, so the handler can still add, hide or check
    // items for this showing.
    if (onPopup) onPopup();
    // A list set in code wins over the name, and one found here is kept for later showings.
    if (!images && !imagesName.empty() && form) images = form->findImageList(imagesName);
    MenuBuildContext context;
    context.menu = this;
    context.owner = owner;
    HMENU menu = buildHmenu(context, items, images);
    if (!menu) return;
    MenuItem* chosen = nullptr;
    if (GetMenuItemCount(menu) > 0) {
        const UINT align = alignment == 1 ? TPM_RIGHTALIGN : alignment == 2 ? TPM_CENTERALIGN : TPM_LEFTALIGN;
        // Without the owner in the foreground, Windows would not close the menu when the user
        // clicks elsewhere; the empty message posted after the call belongs to the same known
        // practice.
        SetForegroundWindow(owner);
        // TPM_RETURNCMD returns the id instead of sending WM_COMMAND. A cancelled menu returns 0,
        // which is never found in the map because ids start at 1.
        const UINT command =
            static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | align,
                                             screenX, screenY, 0, owner, nullptr));
        PostMessageW(owner, WM_NULL, 0, 0);
        auto it = context.commands.find(command);
        if (it != context.commands.end()) chosen = it->second;
    }
    // Also destroys the attached submenus. It comes before the handler, which may itself show a
    // dialog or another menu.
    DestroyMenu(menu);
    if (chosen && chosen->onClick) {
        // The handler may clear the menu, and with it the item.
        MenuEvent handler = chosen->onClick;
        // The handler is a copy but the item is not: a handler that clears the menu must not use
        // its argument after that.
        handler(chosen);
    }
}

void PopupMenu::showAt(Ctl* control, int dx, int dy) {
    // Nothing is shown until the control's form has a window, which the coordinate conversion and
    // the menu's owner both need.
    if (!control || !control->form || !control->form->hwnd) return;
    const POINT at = control->formPosition();
    POINT p = {at.x + dx, at.y + dy};
    ClientToScreen(control->form->hwnd, &p);
    track(control->form->hwnd, p.x, p.y, 0);
}

// Recursion shares one context, so ids are unique across all levels. The caller owns the returned
// menu and must destroy it.
HMENU PopupMenu::buildHmenu(MenuBuildContext& context, const std::vector<std::unique_ptr<MenuItem>>& list,
                            ImageList* imageList) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    std::vector<MenuEntryFlags> flags;
    flags.reserve(list.size());
    for (const auto& item : list) flags.push_back({item->visible, item->separator});
    // The flags were filled in list order, so each returned index also fits the list.
    for (std::size_t index : shownMenuEntries(flags)) {
        MenuItem* item = list[index].get();
        OwnerDrawRecord* record = nullptr;
        // An item's own image list serves its record and everything below it; without one, the
        // list of the level above carries on.
        ImageList* own = item->subMenuImages ? item->subMenuImages : imageList;
        if (item->ownerDrawn()) {
            auto made = std::make_unique<OwnerDrawRecord>();
            made->item = item;
            made->images = own;
            made->menu = context.menu;
            made->owner = context.owner;
            // Windows keeps this address. The record sits in its own allocation, so it does not
            // move when the vector grows.
            record = made.get();
            context.records.push_back(std::move(made));
        }
        // Separators take no command id and so can never be chosen.
        if (item->separator) {
            if (record)
                AppendMenuW(menu, MF_SEPARATOR | MF_OWNERDRAW, 0, reinterpret_cast<LPCWSTR>(record));
            else
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT entry = MF_STRING;
        if (item->checked) entry |= MF_CHECKED;
        if (!item->enabled) entry |= MF_GRAYED | MF_DISABLED;
        LPCWSTR data = item->caption.c_str();
        // For an owner-drawn entry the last argument is no text but the item data that comes back
        // in the measure and draw messages.
        if (record) {
            entry = (entry & ~MF_STRING) | MF_OWNERDRAW;
            data = reinterpret_cast<LPCWSTR>(record);
        }
        // An item with sub-items gets no command id, so choosing it only opens its submenu and its
        // own onClick is not fired by track(). Once attached, the submenu is destroyed together
        // with its parent.
        if (!item->items.empty()) {
            HMENU sub = buildHmenu(context, item->items, own);
            AppendMenuW(menu, entry | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), data);
        } else {
            // Ids follow the depth-first walk: for A, B with C and D inside, then E, they are A 1,
            // C 2, D 3 and E 4.
            const UINT id = context.nextId++;
            context.commands[id] = item;
            AppendMenuW(menu, entry, id, data);
        }
    }
    return menu;
}

std::unique_ptr<PopupMenu> buildPopupMenu(const FormNode& node, Form* form) {
    auto menu = std::make_unique<PopupMenu>();
    menu->name = node.name;
    menu->imagesName = propIdent(node, "Images");
    menu->form = form;
    readItems(node, menu->items, form);
    return menu;
}

void measureMenuItem(MEASUREITEMSTRUCT* measure) {
    if (!measure || !measure->itemData) return;
    // The item data is taken as a record without a check, so only entries made by buildHmenu() may
    // arrive here, while their build context exists.
    const auto& record = *reinterpret_cast<const OwnerDrawRecord*>(measure->itemData);
    if (!record.item) return;
    const MenuRowSize size = themedLook(record) ? measureThemed(record) : measureLight(record);
    // The conversion cannot wrap: light rows have positive sizes, and themed ones are raised to at
    // least 1.
    measure->itemWidth = static_cast<UINT>(size.width);
    measure->itemHeight = static_cast<UINT>(size.height);
}

void drawMenuItem(const DRAWITEMSTRUCT* draw) {
    if (!draw || !draw->itemData) return;
    const auto& record = *reinterpret_cast<const OwnerDrawRecord*>(draw->itemData);
    if (!record.item) return;
    if (themedLook(record))
        drawThemed(*draw, record);
    else
        drawLight(*draw, record);
}

COLORREF themedMenuSelectionColor(const Form* form) {
    // CLR_INVALID marks a form that has no highlight colour.
    if (!form || form->menuHighlightColor == CLR_INVALID) return GetSysColor(COLOR_HIGHLIGHT);
    WORD hue = 0, luminance = 0, saturation = 0;
    ColorRGBToHLS(form->menuHighlightColor, &hue, &luminance, &saturation);
    // Hue and saturation are kept and only the luminance is replaced, so a dark accent becomes a
    // light tint on which the black caption stays readable.
    return ColorHLSToRGB(hue, kSelectionLuminance, saturation);
}

HFONT themedMenuFont(HDC dc, int points) {
    Font font;
    font.face = L"Tahoma";
    // A negative height asks GDI for the character height without its internal leading. There are
    // 72 points to an inch, so 10 points give -13 at 96 dpi and -17 at 120.
    font.height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    return getFont(font);
}

}  // namespace vcl
