/*
 * Lays out, paints and hit-tests a strip of tabs held in one vector. loadProperties fills the
 * vector, resolveReferences finds the image list and places the tabs, and from then on layoutTabs
 * has to run after each change to the tabs or the width. Painting and mouse handling both read the
 * x and width stored there, so they agree on where a tab is. Selection changes repaint, and
 * setTabIndex can report them through onTabSelected; closing is only requested through onTabClose,
 * and the handler decides whether to call removeTab.
 */
#include "forms/controls/tab_set.h"

#include <algorithm>

#include "forms/base/form.h"
#include "forms/controls/tab_math.h"
#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"

namespace vcl {

namespace {

// Reads one font from dotted property names: the prefix "SelectedFont" gives "SelectedFont.Name",
// "SelectedFont.Height" and so on. Style is a set of flags, from which only bold and italic are
// taken.
Font readTabFont(const FormNode& node, const std::string& prefix) {
    Font f;
    f.face = propText(node, prefix + ".Name", L"Tahoma");
    f.height = propInt(node, prefix + ".Height", -11);
    f.color = parseColor(node.findProp(prefix + ".Color"), 0);
    f.bold = propHasFlag(node, prefix + ".Style", "fsBold");
    f.italic = propHasFlag(node, prefix + ".Style", "fsItalic");
    return f;
}

// Shared by layoutTabs and paint, so space is reserved for exactly those images that get drawn.
bool hasTabImage(const ImageList* images, const TabSet::Tab& tab) {
    return images && tab.imageIndex >= 0;
}

}  // namespace

void TabSet::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    tabHeight = propInt(node, "TabHeight", 24);
    edgeWidth = propInt(node, "EdgeWidth", 0);
    closeTab = propBool(node, "CloseTab", false);
    autoTabWidth = propBool(node, "AutoTabWidth", true);
    // Stored before the tabs are read and not compared with their number. An index that matches no
    // tab simply paints none as selected.
    tabIndex = propInt(node, "TabIndex", -1);
    const struct {
        const char* prop;
        COLORREF* field;
        COLORREF def;
    } colours[] = {
        {"BackgroundStartColor", &backgroundStartColor, 0xE1E1E1},
        {"BackgroundStopColor", &backgroundStopColor, 0xFFFFFF},
        {"TabStartColor", &tabStartColor, 0xE1E1E1},
        {"TabStopColor", &tabStopColor, 0xFFFFFF},
        {"SelectedTabStartColor", &selectedTabStartColor, 0xFFFFFF},
        {"SelectedTabStopColor", &selectedTabStopColor, 0xF0F0F0},
        {"ModifiedTabStartColor", &modifiedTabStartColor, 0x99E9FF},
        {"ModifiedTabStopColor", &modifiedTabStopColor, 0x00A0C0},
        {"TabBorderColor", &tabBorderColor, 0x706453},
        {"TabCloseColor", &tabCloseColor, 0x787878},
    };
    // Each entry points at a member, so a new colour needs only a row in the table. The defaults
    // repeat the header's initial values.
    for (const auto& c : colours) *c.field = parseColor(node.findProp(c.prop), c.def);
    selectedFont = readTabFont(node, "SelectedFont");
    modifiedFont = readTabFont(node, "ModifiedFont");
    imagesName = propIdent(node, "Images");
    // Cleared first, so loading again replaces the tabs instead of adding to them. The new tabs
    // have no position until layoutTabs runs.
    tabs.clear();
    if (const FormValue* list = node.findProp("Tabs")) {
        for (std::size_t i = 0; i < list->collection.size(); ++i) {
            const FormCollectionItem& item = list->collection[i];
            Tab tab;
            auto caption = item.find("Caption");
            if (caption != item.end()) tab.caption = app::translateText(caption->second.text);
            auto image = item.find("ImageIndex");
            if (image != item.end()) tab.imageIndex = static_cast<int>(image->second.integer);
            auto modified = item.find("Modified");
            if (modified != item.end()) tab.modified = modified->second.integer != 0;
            // Ids start as the positions 0 to n - 1; addTab continues above the highest.
            tab.id = static_cast<int>(i);
            tabs.push_back(tab);
        }
    }
}

void TabSet::resolveReferences() {
    if (form && !imagesName.empty()) images = form->findImageList(imagesName);
    // Runs after the image list is looked up, because the cell width is part of a tab's natural
    // width.
    layoutTabs();
}

void TabSet::layoutTabs() {
    std::vector<TabSpan> spans;
    if (autoTabWidth) {
        // Every caption is measured in the control's own font, not the selected or modified one,
        // so selecting or flashing a tab does not shift its neighbours.
        HFONT f = getFont(effectiveFont());
        std::vector<int> natural;
        for (const Tab& tab : tabs)
            natural.push_back(naturalTabWidth(measureText(tab.caption, f).cx, hasTabImage(images, tab),
                                              images ? images->cellWidth : 0, closeTab && tab.closable));
        spans = layoutAutoTabs(natural, width, edgeWidth);
    } else {
        // Even tabs span the full width; edgeWidth counts only for automatic widths.
        spans = layoutEvenTabs(static_cast<int>(tabs.size()), width);
    }
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        tabs[i].x = spans[i].x;
        tabs[i].width = spans[i].width;
    }
}

int TabSet::tabAt(int x) const {
    std::vector<TabSpan> spans;
    for (const Tab& tab : tabs) spans.push_back({tab.x, tab.width});
    return tabAtX(spans, x);
}

int TabSet::addTab(const std::wstring& tabCaption, int imageIndex) {
    Tab tab;
    tab.caption = tabCaption;
    tab.imageIndex = imageIndex;
    tab.id = 0;
    // One above the highest id present: ids 0 and 2 give 3. The id of a removed tab can come back
    // if it was the highest, so an id identifies a tab only while that tab exists.
    for (const Tab& t : tabs) tab.id = std::max(tab.id, t.id + 1);
    tabs.push_back(tab);
    layoutTabs();
    if (tabIndex < 0) tabIndex = 0;
    invalidate();
    return static_cast<int>(tabs.size()) - 1;
}

void TabSet::removeTab(int index) {
    if (index < 0 || index >= static_cast<int>(tabs.size())) return;
    tabs.erase(tabs.begin() + index);
    // Removing the last of three tabs while it is selected lowers the index from 2 to 1, and
    // removing the only tab leaves -1. onTabSelected does not fire for this.
    if (tabIndex >= static_cast<int>(tabs.size())) tabIndex = static_cast<int>(tabs.size()) - 1;
    layoutTabs();
    invalidate();
}

void TabSet::setTabIndex(int index, bool notify) {
    if (index < 0 || index >= static_cast<int>(tabs.size())) return;
    const bool changed = index != tabIndex;
    tabIndex = index;
    invalidate();
    // Called last, with the new index already stored, so the handler sees the finished state and
    // may change the tabs itself.
    if (changed && notify && onTabSelected) onTabSelected(this, index);
}

void TabSet::mouseDown(int x, int, int button) {
    if (button != 0) return;
    const int i = tabAt(x);
    if (i < 0) return;
    const Tab& tab = tabs[i];
    // For a tab at 100 with width 80 the close area is 162 to 179. Without an onTabClose handler a
    // press there selects the tab like any other.
    if (closeTab && tab.closable && inTabCloseArea({tab.x, tab.width}, x) && onTabClose) {
        onTabClose(this, i);
        // The handler may have removed the tab, which leaves the reference and the index stale, so
        // nothing may use them after the call.
        return;
    }
    setTabIndex(i, true);
}

void TabSet::mouseMove(int x, int) {
    const int i = tabAt(x);
    // Repaints only when the pointer crosses into another tab or off the tabs, not on every move.
    if (i == hoverTab) return;
    hoverTab = i;
    invalidate();
}

void TabSet::hoverChanged() {
    if (!hovered) hoverTab = -1;
    invalidate();
}

void TabSet::resize(int w, int h) {
    const int old = width;
    Ctl::resize(w, h);
    // Tab positions depend on the width alone; a change of height needs no new layout.
    if (width != old) layoutTabs();
}

void TabSet::paint(HDC dc, int x, int y) {
    fillGradientV(dc, x, y, x + width, y + height, backgroundStartColor, backgroundStopColor);
    // The tabs stand on the bottom edge, and a control lower than tabHeight cuts them to its own
    // height.
    const int y0 = y + height - std::min(tabHeight, height);
    const int bottom = y + height;
    const Font normal = effectiveFont();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const Tab& tab = tabs[i];
        const bool selected = static_cast<int>(i) == tabIndex;
        COLORREF start = tabStartColor;
        COLORREF stop = tabStopColor;
        Font font = normal;
        // The modified look wins over the selected one. While flashPhase is set the tab falls
        // through to its selected or plain look, so toggling the flag and repainting makes it
        // flash.
        if (tab.modified && !flashPhase) {
            start = modifiedTabStartColor;
            stop = modifiedTabStopColor;
            font = modifiedFont;
        } else if (selected) {
            start = selectedTabStartColor;
            stop = selectedTabStopColor;
            font = selectedFont;
        }
        // Applied after the look is chosen, so a modified tab under the pointer is lightened from
        // its own colours.
        if (static_cast<int>(i) == hoverTab && !selected) {
            start = lightenColor(start, 30);
            stop = lightenColor(stop, 30);
        }
        const int left = x + tab.x;
        const int right = left + tab.width;
        fillGradientV(dc, left, y0, right, bottom, start, stop);
        // The selected tab gets a top and two sides but no bottom line, so it looks open below.
        // The others get the bottom line and a short separator at the right.
        if (selected) {
            fillRect(dc, left, y0, right, y0 + 1, tabBorderColor);
            fillRect(dc, left, y0, left + 1, bottom, tabBorderColor);
            fillRect(dc, right - 1, y0, right, bottom, tabBorderColor);
        } else {
            fillRect(dc, right - 1, y0 + 3, right, bottom - 3, blendColor(tabBorderColor, start, 60));
            fillRect(dc, left, bottom - 1, right, bottom, tabBorderColor);
        }

        const bool cross = closeTab && tab.closable;
        const bool image = hasTabImage(images, tab);
        HFONT hfont = getFont(font);
        const int captionWidth = measureText(tab.caption, hfont).cx;
        const int cell = image ? images->cellWidth : 0;
        // The 4 pixels between image and caption match the extra 4 that naturalTabWidth adds for
        // an image. A tab of 108 with caption 50, cell 16 and a cross has content 70, so it starts
        // at (108 - 16 - 70) / 2 = 11.
        const int content = captionWidth + (image ? cell + 4 : 0);
        int cx = left + tabContentOffset(tab.width, content, cross);
        const int middle = (y0 + bottom) / 2;
        if (image) {
            images->draw(dc, tab.imageIndex, cx, middle - images->cellHeight / 2, 255);
            cx += cell + 4;
        }
        // The text ends two pixels after its measured width, or earlier where the cross or the
        // tab's edge begins; the ellipsis flag then shortens the caption.
        const int textRight = std::min(right - (cross ? kTabCrossWidth : 2), cx + captionWidth + 2);
        // DT_NOPREFIX keeps an ampersand in a caption from turning into an underline.
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT;
        if (app::containsRtl(tab.caption)) format |= DT_RTLREADING;
        drawText(dc, tab.caption, cx, y0, textRight, bottom, format, hfont, font.color);
        if (cross) {
            HPEN pen = CreatePen(PS_SOLID, 1, tabCloseColor);
            HGDIOBJ old = SelectObject(dc, pen);
            // LineTo leaves out its end point, so both strokes cover the same columns, right - 14
            // to right - 7, and the cross is symmetrical.
            MoveToEx(dc, right - 14, middle - 4, nullptr);
            LineTo(dc, right - 6, middle + 4);
            MoveToEx(dc, right - 7, middle - 4, nullptr);
            LineTo(dc, right - 15, middle + 4);
            // The old pen goes back first, because a pen must not be deleted while it is selected
            // into a device context.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    }
}

}  // namespace vcl
