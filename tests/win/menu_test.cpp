/*
 * Exercises popup menus from item tree to screen: building native menus, looking items up, reading
 * them from form text, measuring and drawing owner-drawn rows, and tracking with real key
 * messages. Most tests fill a PopupMenu, turn it into a native menu through a build context, and
 * hand the record stored as an entry's item data to the measure and draw functions, as Windows
 * would. Drawing is checked by reading pixels back from an off-screen canvas. The tracking tests
 * show a real window and queue a timer before opening the menu, because the opening call blocks
 * until the menu closes.
 */
#include "forms/menus/menu.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "forms/base/form.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/pack/form_text.h"
#include "tests/win/win_test_util.h"

namespace {


// Keeps a native menu together with the context whose records its entries point to. The destructor
// body runs before the members are destroyed, so the menu goes first and the records outlive it.
// Declare it after the popup it is built from, so that it is also torn down before the items.
struct Built {
    vcl::MenuBuildContext context;
    HMENU menu = nullptr;
    ~Built() {
        if (menu) DestroyMenu(menu);
    }
};

// Fills the caller's object instead of returning one, since ASSERT_NE needs a void function and
// the menu handle must keep a single owner. A failed assertion leaves this helper, not the test
// that called it.
void build(vcl::PopupMenu& popup, Built& out) {
    out.context.menu = &popup;
    out.context.owner = GetDesktopWindow();
    out.menu = popup.buildHmenu(out.context, popup.items, popup.images);
    ASSERT_NE(out.menu, nullptr);
}

// The entries of a built menu: "i" an item, "-" a separator, "o" and "=" the
// owner-drawn ones, ">" a sub-menu.
std::string shape(HMENU menu) {
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        // Separators are tested before sub-menus, and an owner-drawn entry that opens a sub-menu
        // still gives ">", so the letter does not tell how such a parent is drawn.
        const bool owner = info.fType & MFT_OWNERDRAW;
        if (info.fType & MFT_SEPARATOR)
            out += owner ? '=' : '-';
        else if (info.hSubMenu)
            out += '>';
        else
            out += owner ? 'o' : 'i';
    }
    return out;
}

// For an owner-drawn entry this is the address of its record in the build context. The zeroed
// struct makes a failed query return 0, which the measure function treats as no record.
ULONG_PTR itemData(HMENU menu, int position) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
    return info.dwItemData;
}

// Plays the part of WM_MEASUREITEM. Sizes start at zero, so whatever comes back was set by
// measureMenuItem.
MEASUREITEMSTRUCT measure(ULONG_PTR record) {
    MEASUREITEMSTRUCT m = {};
    m.CtlType = ODT_MENU;
    m.itemData = record;
    vcl::measureMenuItem(&m);
    return m;
}

// Plays the part of WM_DRAWITEM for one row at the canvas origin. The state bits come from the
// caller and are not derived from the item, so a grey row needs ODS_GRAYED passed in.
void draw(HDC dc, ULONG_PTR record, UINT state, int width, int height) {
    DRAWITEMSTRUCT d = {};
    d.CtlType = ODT_MENU;
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hDC = dc;
    d.rcItem = {0, 0, width, height};
    d.itemData = record;
    vcl::drawMenuItem(&d);
}

// The leading separator goes, the pair in the middle becomes one, and the single one at the end
// goes, so six entries end as "i-i".
TEST(MenuBuild, SeparatorsShrinkAndVanish) {
    vcl::PopupMenu popup;
    popup.addSeparator();
    popup.addItem(L"Copy");
    popup.addSeparator();
    popup.addSeparator();
    popup.addItem(L"Paste");
    popup.addSeparator();
    Built built;
    build(popup, built);
    EXPECT_EQ(shape(built.menu), "i-i");

    // A run of two at the end behaves differently from a single one: it shrinks to one separator,
    // and that one stays.
    vcl::PopupMenu trailing;
    trailing.addItem(L"Copy");
    trailing.addSeparator();
    trailing.addSeparator();
    Built second;
    build(trailing, second);
    EXPECT_EQ(shape(second.menu), "i-");
}

TEST(MenuBuild, FlagsCommandIdsAndSubMenus) {
    vcl::PopupMenu popup;
    vcl::MenuItem* hidden = popup.addItem(L"Hidden");
    // An invisible item gets no entry and no command id, so positions in the native menu shift:
    // "Checked" is at 0, "Off" at 1, "More" at 2 and "Drawn" at 3.
    hidden->visible = false;
    vcl::MenuItem* checked = popup.addItem(L"Checked");
    checked->checked = true;
    vcl::MenuItem* off = popup.addItem(L"Off");
    off->enabled = false;
    vcl::MenuItem* parent = popup.addItem(L"More");
    vcl::MenuItem* inner = parent->addItem(L"Inner");
    vcl::MenuItem* drawn = popup.addItem(L"Drawn");
    // A draw handler name is enough to make the entry owner-drawn; the name need not belong to a
    // known handler.
    drawn->drawHandlerName = "AnyDrawItem";
    Built built;
    build(popup, built);
    ASSERT_EQ(shape(built.menu), "ii>o");
    EXPECT_EQ(GetMenuState(built.menu, 0, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(built.menu, 1, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    wchar_t text[32] = {};
    GetMenuStringW(built.menu, 0, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Checked");
    // Command ids start at 1 and follow the leaves depth first.
    EXPECT_EQ(built.context.commands.at(1), checked);
    // "More" opens a sub-menu and takes no id itself, so its child "Inner" gets 3 and "Drawn",
    // which follows it, gets 4.
    EXPECT_EQ(built.context.commands.at(2), off);
    EXPECT_EQ(built.context.commands.at(3), inner);
    EXPECT_EQ(built.context.commands.at(4), drawn);
    EXPECT_EQ(built.context.commands.size(), 4u);
    // The plain entries have no record, so the list holds just the one for "Drawn". The size is
    // asserted first because the next lines index into it.
    ASSERT_EQ(built.context.records.size(), 1u);
    EXPECT_EQ(itemData(built.menu, 3), reinterpret_cast<ULONG_PTR>(built.context.records[0].get()));
    EXPECT_EQ(built.context.records[0]->item, drawn);
}

TEST(MenuItems, FindItemDepthFirstAndClear) {
    vcl::PopupMenu popup;
    vcl::MenuItem* top = popup.addItem(L"Top");
    top->name = "miTop";
    vcl::MenuItem* middle = top->addItem(L"Middle");
    vcl::MenuItem* deep = middle->addItem(L"Deep");
    deep->name = "miDeep";
    vcl::MenuItem* later = popup.addItem(L"Later");
    // Two items share a name on purpose. The nested one wins although this one sits at the top
    // level, because the whole subtree of "Top" is searched before its next sibling.
    later->name = "miDeep";
    EXPECT_EQ(popup.findItem("miDeep"), deep);
    EXPECT_EQ(popup.findItem("miTop"), top);
    // Differs from an existing name in case alone: lookup is case sensitive.
    EXPECT_EQ(popup.findItem("midEEP"), nullptr);
    EXPECT_EQ(popup.findItem("nothing"), nullptr);
    vcl::MenuItem* separator = popup.addSeparator();
    EXPECT_TRUE(separator->separator);
    EXPECT_EQ(separator->imageIndex, -1);
    EXPECT_FALSE(separator->onClick);
    // Clearing destroys the items, so the raw pointers taken above must not be followed from here
    // on.
    popup.clear();
    EXPECT_TRUE(popup.items.empty());
    EXPECT_EQ(popup.findItem("miTop"), nullptr);
}

TEST(MenuStream, BuildsTheTreeWithTranslatedCaptions) {
    const char* text =
        "object frmX: TfrmX\n"
        "  object pmMain: TPopupMenu\n"
        "    Images = ilMenu\n"
        "    object miCancel: TMenuItem\n"
        "      Caption = 'Cancel'\n"
        "      ImageIndex = 3\n"
        "      OnDrawItem = MenuDrawItem\n"
        "      OnMeasureItem = MenuItem1MeasureItem\n"
        "    end\n"
        "    object N1: TMenuItem\n"
        "      Caption = '-'\n"
        "    end\n"
        "    object miMore: TMenuItem\n"
        "      Caption = 'More'\n"
        "      Enabled = False\n"
        "      Checked = True\n"
        "      Visible = False\n"
        "      Tag = 7\n"
        "      object miInner: TMenuItem\n"
        "        Caption = 'Inner'\n"
        "      end\n"
        "    end\n"
        "  end\n"
        "end\n";
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    ASSERT_TRUE(vcl::parseFormText(text, &parsed, &error)) << error.describe();
    // Captions are translated while the menu is built, so the language has to be set before that
    // call. It is put back before the first assertion that could leave the test, so later tests do
    // not inherit Arabic.
    app::setLanguage(app::kLanguageArabic);
    std::unique_ptr<vcl::PopupMenu> menu = vcl::buildPopupMenu(*parsed.root->children[0], nullptr);
    const std::wstring cancelInArabic = app::translateText(L"Cancel");
    app::setLanguage(app::kLanguageEnglish);
    // Without this check a missing translation would go unnoticed: the caption comparison below
    // would pass with plain English on both sides.
    EXPECT_NE(cancelInArabic, L"Cancel");
    EXPECT_EQ(menu->name, "pmMain");
    EXPECT_EQ(menu->imagesName, "ilMenu");
    ASSERT_EQ(menu->items.size(), 3u);
    const vcl::MenuItem& cancel = *menu->items[0];
    EXPECT_EQ(cancel.name, "miCancel");
    EXPECT_EQ(cancel.caption, cancelInArabic);
    EXPECT_EQ(cancel.imageIndex, 3);
    EXPECT_EQ(cancel.drawHandlerName, "MenuDrawItem");
    EXPECT_EQ(cancel.measureHandlerName, "MenuItem1MeasureItem");
    EXPECT_TRUE(cancel.enabled && cancel.visible && !cancel.checked && !cancel.separator);
    // The caption "-" alone turns an item into a separator, and it is kept as it is.
    EXPECT_TRUE(menu->items[1]->separator);
    EXPECT_EQ(menu->items[1]->caption, L"-");
    const vcl::MenuItem& more = *menu->items[2];
    EXPECT_FALSE(more.enabled);
    EXPECT_TRUE(more.checked);
    EXPECT_FALSE(more.visible);
    EXPECT_EQ(more.tag, 7);
    ASSERT_EQ(more.items.size(), 1u);
    // This caption was also built under Arabic but comes through unchanged.
    EXPECT_EQ(more.items[0]->caption, L"Inner");
    EXPECT_EQ(menu->findItem("miInner"), more.items[0].get());
}

TEST(MenuMeasure, LightLookOutsideTheRoomForm) {
    vcl::Form form;
    // The form's resource name selects the look: this one gives the light rows, while "TFRMMAIN"
    // in the later tests gives the themed ones, with the same draw handler name.
    form.resourceName = "TFRMOTHER";
    vcl::PopupMenu popup;
    popup.form = &form;
    vcl::MenuItem* item = popup.addItem(L"Copy");
    item->drawHandlerName = "MenuDrawItem";
    vcl::MenuItem* separator = popup.addSeparator();
    separator->drawHandlerName = "MenuDrawItem";
    popup.addItem(L"Paste")->drawHandlerName = "MenuDrawItem";
    Built built;
    build(popup, built);
    ASSERT_EQ(shape(built.menu), "o=o");
    const MEASUREITEMSTRUCT line = measure(itemData(built.menu, 1));
    EXPECT_EQ(line.itemWidth, 20u);
    EXPECT_EQ(line.itemHeight, 7u);
    const MEASUREITEMSTRUCT row = measure(itemData(built.menu, 0));
    // Text width and height depend on the system font, so rows get lower bounds, whereas the
    // separator has fixed sizes.
    EXPECT_GT(row.itemWidth, 66u);
    EXPECT_GE(row.itemHeight, 22u);
    MEASUREITEMSTRUCT none = {};
    none.CtlType = ODT_MENU;
    // A non-zero width shows that the struct is left untouched; with zero, a function that wrote
    // zeros would pass too. That is why the helper, which starts from zero, is not used.
    none.itemWidth = 5;
    vcl::measureMenuItem(&none);
    EXPECT_EQ(none.itemWidth, 5u) << "no record, nothing measured";
}

TEST(MenuMeasure, ThemedRowsByHandlerName) {
    vcl::Form form;
    form.resourceName = "TFRMMAIN";
    vcl::PopupMenu popup;
    popup.form = &form;
    vcl::MenuItem* item = popup.addItem(L"Original");
    item->drawHandlerName = "MenuDrawItem";
    item->measureHandlerName = "MenuItem1MeasureItem";
    vcl::MenuItem* separator = popup.addSeparator();
    separator->drawHandlerName = "MenuDrawItem";
    separator->measureHandlerName = "MenuItem1MeasureItem";
    // Same caption as the first item, so any difference in width comes from the measure handler
    // name and not from the text.
    vcl::MenuItem* wide = popup.addItem(L"Original");
    wide->drawHandlerName = "MenuDrawItem";
    wide->measureHandlerName = "MnuNoSoundWTalkMeasureItem";
    Built built;
    build(popup, built);
    const MEASUREITEMSTRUCT row = measure(itemData(built.menu, 0));
    EXPECT_EQ(row.itemHeight, 28u);
    EXPECT_EQ(measure(itemData(built.menu, 1)).itemHeight, 3u);
    EXPECT_EQ(measure(itemData(built.menu, 2)).itemWidth, row.itemWidth);
    // The name is read from the item at measuring time, so the change counts without a rebuild.
    // Without a measure handler the row is 30 narrower than the first one.
    wide->measureHandlerName.clear();
    EXPECT_EQ(measure(itemData(built.menu, 2)).itemWidth + 30, row.itemWidth);
}

TEST(MenuDraw, LightLookColours) {
    vcl::PopupMenu popup;
    vcl::MenuItem* item = popup.addItem(L"Copy");
    // A measure handler name without a draw handler also gives the entry a record. The popup has
    // no form here, and the row is drawn in the light look.
    item->measureHandlerName = "AnyMeasureItem";
    Built built;
    build(popup, built);
    const ULONG_PTR record = itemData(built.menu, 0);
    wintest::Canvas canvas(200, 24, 0);
    draw(canvas.dc(), record, 0, 200, 24);
    // The sample points avoid the caption: x 10 lies in the icon column, x 190 far to the right of
    // the short text, and y 1 above the letters.
    EXPECT_EQ(canvas.at(10, 1), RGB(0xF6, 0xF6, 0xF6)) << "icon column";
    EXPECT_EQ(canvas.at(190, 1), RGB(0xF0, 0xF0, 0xF0)) << "face";
    draw(canvas.dc(), record, ODS_SELECTED, 200, 24);
    EXPECT_EQ(canvas.at(190, 1), RGB(0x91, 0xC9, 0xF7)) << "selected";
    EXPECT_EQ(canvas.at(199, 1), RGB(0xF0, 0xF0, 0xF0)) << "the selection keeps two pixels free";
    draw(canvas.dc(), record, ODS_SELECTED | ODS_GRAYED, 200, 24);
    EXPECT_EQ(canvas.at(190, 1), RGB(0xDE, 0xDE, 0xDE)) << "selected grey";
    // The check state is read from the item on each draw, so the menu built earlier serves for
    // this as well.
    item->checked = true;
    draw(canvas.dc(), record, 0, 200, 24);
    EXPECT_EQ(canvas.at(5, 4), RGB(0xCD, 0xE4, 0xF7)) << "check box";
    EXPECT_EQ(canvas.at(3, 2), RGB(0x62, 0xA2, 0xE4)) << "check box frame";
    draw(canvas.dc(), record, ODS_SELECTED, 200, 24);
    EXPECT_EQ(canvas.at(5, 4), RGB(0xB4, 0xD7, 0xF5)) << "selected check box";
}

TEST(MenuDraw, ThemedSelectionIsTheAccentAtLuminance190) {
    vcl::Form form;
    form.resourceName = "TFRMMAIN";
    // A COLORREF keeps red in the low byte, so this is red 160, green 50, blue 110. Its luminance
    // is about 99 on the 0 to 240 scale, and the selection colour keeps the hue but lifts that to
    // about 190.
    form.menuHighlightColor = 0x6E32A0;
    vcl::PopupMenu popup;
    popup.form = &form;
    vcl::MenuItem* item = popup.addItem(L"Original");
    item->drawHandlerName = "MenuDrawItem";
    Built built;
    build(popup, built);
    const COLORREF selection = vcl::themedMenuSelectionColor(&form);
    WORD h = 0, l = 0, s = 0, h2 = 0, l2 = 0, s2 = 0;
    ColorRGBToHLS(form.menuHighlightColor, &h, &l, &s);
    ColorRGBToHLS(selection, &h2, &l2, &s2);
    // The tolerances absorb the rounding of the integer conversion from RGB to HLS and back.
    EXPECT_NEAR(l2, 190, 2);
    EXPECT_NEAR(h2, h, 3);
    wintest::Canvas canvas(160, 28, 0);
    draw(canvas.dc(), itemData(built.menu, 0), ODS_SELECTED, 160, 28);
    EXPECT_EQ(canvas.at(145, 14), selection);
    draw(canvas.dc(), itemData(built.menu, 0), 0, 160, 28);
    EXPECT_EQ(canvas.at(145, 14), GetSysColor(COLOR_MENU));
    // CLR_INVALID stands for no accent colour, and the selection falls back to the system
    // highlight.
    form.menuHighlightColor = CLR_INVALID;
    EXPECT_EQ(vcl::themedMenuSelectionColor(&form), GetSysColor(COLOR_HIGHLIGHT));
}

// Rows of both looks drawn one under the other: an item, a checked item, a
// separator, a grey item and one with a sub-menu, each also selected. The
// picture is kept in ZUNA_TEST_PICTURES when that names a folder.
TEST(MenuDraw, RowsOfBothLooks) {
    for (const char* formName : {"TFRMOTHER", "TFRMMAIN"}) {
        vcl::Form form;
        form.resourceName = formName;
        form.menuHighlightColor = 0x6E32A0;
        vcl::PopupMenu popup;
        popup.form = &form;
        popup.addItem(L"Copy");
        popup.addItem(L"Checked")->checked = true;
        popup.addSeparator();
        popup.addItem(L"Grey")->enabled = false;
        popup.addItem(L"\x0627\x0644\x0645\x0632\x064A\x062F")->addItem(L"Inner");
        // Reaches the top-level items only; "Inner" keeps no handler names, and no row is drawn
        // for it.
        for (auto& item : popup.items) {
            item->drawHandlerName = "MenuDrawItem";
            item->measureHandlerName = "MenuItem1MeasureItem";
        }
        Built built;
        build(popup, built);
        const int rows = GetMenuItemCount(built.menu);
        ASSERT_EQ(rows, 5);
        const int width = 180;
        int heights[5] = {};
        int total = 0;
        for (int i = 0; i < rows; ++i) {
            heights[i] = static_cast<int>(measure(itemData(built.menu, i)).itemHeight);
            // Every row is drawn twice, plain and selected. Rows of 28, 28, 3, 28 and 28, for
            // example, make 115, so the canvas is 230 high.
            total += 2 * heights[i];
        }
        wintest::Canvas canvas(width, total, 0);
        int y = 0;
        for (int selected = 0; selected < 2; ++selected) {
            for (int i = 0; i < rows; ++i) {
                UINT state = selected ? ODS_SELECTED : 0;
                // Windows would set this bit for a disabled item. As the draw function is called
                // directly, the test adds it for the fourth row.
                if (i == 3) state |= ODS_GRAYED;
                DRAWITEMSTRUCT d = {};
                d.CtlType = ODT_MENU;
                d.itemState = state;
                d.hDC = canvas.dc();
                d.rcItem = {0, y, width, y + heights[i]};
                d.itemData = itemData(built.menu, i);
                vcl::drawMenuItem(&d);
                y += heights[i];
            }
        }
        const bool themed = std::string(formName) == "TFRMMAIN";
        // Counts black pixels in the first 28 columns of the checked row in the plain pass, which
        // starts right below the first row.
        int ink = 0;
        for (int x = 0; x < 28; ++x)
            for (int row = heights[0]; row < heights[0] + heights[1]; ++row)
                ink += canvas.at(x, row) == RGB(0, 0, 0);
        EXPECT_GT(ink, 4) << formName << ": the check mark";
        if (!themed) {
            // The arrow row follows four others. With heights 22, 22, 7, 22 and 22 it starts at
            // 73, and its middle is at 84.
            const int arrowTop = heights[0] + heights[1] + heights[2] + heights[3];
            EXPECT_EQ(canvas.at(width - 12, arrowTop + heights[4] / 2), RGB(0, 0, 0)) << "the sub-menu arrow";
        }
        wchar_t folder[MAX_PATH];
        const DWORD n = GetEnvironmentVariableW(L"ZUNA_TEST_PICTURES", folder, MAX_PATH);
        // Zero means the variable is unset or empty. A result of MAX_PATH or more is the size that
        // would be needed, and the buffer then holds no usable path.
        if (n > 0 && n < MAX_PATH) {
            // Borrowed from the canvas, which still owns it, so it is not deleted here.
            HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(canvas.dc(), OBJ_BITMAP));
            const std::wstring file = themed ? L"\\menu-themed.png" : L"\\menu-light.png";
            vcl::saveBitmapPng(bitmap, (std::wstring(folder) + file).c_str());
        }
    }
}

// A blank form that owns the menus of the tracking tests, and a thread timer
// that acts inside the menu's own loop.
class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_.initBlank(L"Menu owner", 300, 200, vcl::bsSingle, vcl::biSystemMenu);
        ASSERT_TRUE(form_.createWindow(nullptr));
        form_.show(SW_SHOW);
        owner_ = form_.hwnd;
        // Ends a menu that never reacts to the keys after five seconds, so that a failing test
        // does not hang.
        watchdog_ = SetTimer(nullptr, 0, 5000, &TrackTest::bark);
    }
    // The timers may have fired and removed themselves already, and the second id is still 0 in
    // tests that never queue keys; the results of both calls are ignored.
    void TearDown() override {
        KillTimer(nullptr, watchdog_);
        KillTimer(nullptr, action_);
    }
    // After `ms`, presses the keys: downs many Down arrows, then Return, or
    // Escape when downs is negative.
    void pressLater(int downs, UINT ms) {
        // Set before the timer starts, because the callback reads it. Call this ahead of the
        // tracking call: that one blocks, and its message loop is what delivers the timer.
        downs_ = downs;
        action_ = SetTimer(nullptr, 0, ms, &TrackTest::press);
    }
    void track(vcl::PopupMenu& menu) {
        POINT p = {20, 20};
        // Popup menus are placed in screen coordinates, so the client point has to be converted.
        ClientToScreen(owner_, &p);
        menu.track(owner_, p.x, p.y, 0);
    }
    static void CALLBACK press(HWND, UINT, UINT_PTR id, DWORD) {
        // Thread timers repeat until removed; this makes the key presses happen once.
        KillTimer(nullptr, id);
        menuRect_ = {};
        // The rectangle is taken before the keys are posted, since they close the menu. It was
        // emptied first, so a failed search leaves zeros and not the place of an earlier menu.
        EnumThreadWindows(GetCurrentThreadId(), &TrackTest::findMenuWindow, 0);
        const UINT last = downs_ < 0 ? VK_ESCAPE : VK_RETURN;
        // Posted messages keep their order and are read by the menu's own loop. With 2 the first
        // Down highlights the first item, the second moves to the next, and Return picks it; with
        // -1 the loop is skipped and Escape goes alone.
        for (int i = 0; i < downs_; ++i) PostMessageW(owner_, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(owner_, WM_KEYDOWN, last, 0);
    }
    // The popup menu window of this thread (other tests may show theirs).
    static BOOL CALLBACK findMenuWindow(HWND window, LPARAM) {
        wchar_t cls[16] = {};
        GetClassNameW(window, cls, 16);
        // "#32768" is the window class of native menus. Returning TRUE continues the enumeration,
        // FALSE stops it at the first visible match.
        if (lstrcmpW(cls, L"#32768") != 0 || !IsWindowVisible(window)) return TRUE;
        GetWindowRect(window, &menuRect_);
        return FALSE;
    }
    static void CALLBACK bark(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        barked_ = true;
        // Closes the active menu of this thread, which lets the blocked tracking call return and
        // the test report the failure.
        EndMenu();
    }
    vcl::Form form_;
    // Static because timer and enumeration callbacks are plain functions that get no pointer to
    // the fixture.
    static inline HWND owner_ = nullptr;
    static inline int downs_ = 0;
    static inline bool barked_ = false;
    static inline RECT menuRect_ = {};
    UINT_PTR watchdog_ = 0;
    UINT_PTR action_ = 0;
};

TEST_F(TrackTest, ChoosingFiresTheItemAfterTheMenuIsGone) {
    vcl::PopupMenu menu;
    int popups = 0;
    vcl::MenuItem* clicked = nullptr;
    menu.onPopup = [&] { ++popups; };
    menu.addItem(L"First", [&](vcl::MenuItem* item) { clicked = item; });
    vcl::MenuItem* second = menu.addItem(L"Second", [&](vcl::MenuItem* item) {
        clicked = item;
        menu.clear();  // the handler may clear its own menu
    });
    pressLater(2, 300);
    track(menu);
    EXPECT_FALSE(barked_) << "the menu did not take the keys";
    EXPECT_EQ(popups, 1);
    // Compares addresses only: the handler has cleared the menu, so the item no longer exists and
    // must not be dereferenced.
    EXPECT_EQ(clicked, second);
    EXPECT_TRUE(menu.items.empty());
}

TEST_F(TrackTest, CancellingFiresNothing) {
    vcl::PopupMenu menu;
    bool clicked = false;
    menu.addItem(L"First", [&](vcl::MenuItem*) { clicked = true; });
    pressLater(-1, 300);
    track(menu);
    EXPECT_FALSE(barked_);
    EXPECT_FALSE(clicked);
}

// No keys are queued, so a menu that did open would stay until the watchdog at 5000 ms and break
// the 2000 ms limit. The separator left beside the hidden item does not count as something to
// show.
TEST_F(TrackTest, AllInvisibleShowsNothingButFiresOnPopup) {
    vcl::PopupMenu menu;
    int popups = 0;
    bool clicked = false;
    menu.onPopup = [&] { ++popups; };
    menu.addItem(L"Hidden", [&](vcl::MenuItem*) { clicked = true; })->visible = false;
    menu.addSeparator();
    const DWORD start = GetTickCount();
    track(menu);
    // Unsigned subtraction stays correct even if the tick counter wraps between the two readings.
    EXPECT_LT(GetTickCount() - start, 2000u) << "an empty menu is not shown";
    EXPECT_EQ(popups, 1);
    EXPECT_FALSE(clicked);
}

TEST_F(TrackTest, ShowAtOpensAtTheControlsPlace) {
    vcl::Ctl* control = new vcl::Ctl;
    control->left = 40;
    control->top = 30;
    control->width = 50;
    control->height = 20;
    form_.addChild(control);
    vcl::PopupMenu menu;
    bool clicked = false;
    menu.addItem(L"First", [&](vcl::MenuItem*) { clicked = true; });
    pressLater(-1, 300);
    menu.showAt(control, 5, 20);
    EXPECT_FALSE(barked_);
    EXPECT_FALSE(clicked);
    // The offset counts from the control's corner: 40 + 5 is 45 and 30 + 20 is 50, level with the
    // control's bottom edge. Both are client coordinates of the form and become screen ones before
    // the comparison.
    POINT expected = {45, 50};
    ClientToScreen(owner_, &expected);
    EXPECT_EQ(menuRect_.left, expected.x);
    EXPECT_EQ(menuRect_.top, expected.y);
}

}  // namespace
