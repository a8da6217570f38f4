// Popup menus as data: a tree of items built from a form stream or filled in
// code. Showing a menu builds a fresh Win32 popup menu from the tree, runs it
// modally, destroys it and then fires the chosen item's handler. Items with a
// draw or measure handler name are owner-drawn, in the light look or in the
// room window's themed look. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/task.h"
#include "forms/pack/form_stream.h"

namespace vcl {

struct Ctl;
struct Form;
struct ImageList;
struct MenuItem;
struct PopupMenu;

using MenuEvent = std::function<void(MenuItem* item)>;

struct MenuItem {
    std::wstring caption;  // "-" makes a separator
    std::string name;
    // The stream's OnDrawItem and OnMeasureItem values: they choose the
    // owner-drawn look; the handlers themselves are never called.
    std::string drawHandlerName;
    std::string measureHandlerName;
    int imageIndex = -1;
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    bool separator = false;
    bool radioItem = false;
    std::int32_t tag = 0;
    std::vector<std::unique_ptr<MenuItem>> items;
    MenuEvent onClick;
    ImageList* subMenuImages = nullptr;  // not owned; null: the menu's list

    // Appends a sub-item (a separator for "-") and returns it.
    MenuItem* addItem(const std::wstring& text, MenuEvent handler = {}, int image = -1);
    MenuItem* addSeparator();
    bool ownerDrawn() const { return !drawHandlerName.empty() || !measureHandlerName.empty(); }
};

// The Win32 item data of an owner-drawn entry.
struct OwnerDrawRecord {
    MenuItem* item = nullptr;     // not owned
    ImageList* images = nullptr;  // not owned
    PopupMenu* menu = nullptr;    // not owned; leads to the form
    HWND owner = nullptr;         // theme and measuring device context
};

// What one showing of a menu needs while its Win32 menu exists.
struct MenuBuildContext {
    std::map<UINT, MenuItem*> commands;  // command id -> item, not owned
    UINT nextId = 1;
    std::vector<std::unique_ptr<OwnerDrawRecord>> records;
    PopupMenu* menu = nullptr;
    HWND owner = nullptr;
};

struct PopupMenu {
    std::string name;
    ImageList* images = nullptr;  // not owned
    std::string imagesName;
    std::vector<std::unique_ptr<MenuItem>> items;
    app::Task onPopup;     // fired before each showing
    Form* form = nullptr;  // not owned; null for menus of the application

    MenuItem* addItem(const std::wstring& text, MenuEvent handler = {}, int image = -1);
    MenuItem* addSeparator();
    void clear();
    // Depth first, the first item whose name equals `itemName`; null when none.
    MenuItem* findItem(const std::string& itemName);
    // Shows the menu at a screen point (alignment 0 left, 1 right, 2 centre)
    // and, after it is gone, fires the chosen item's onClick. A menu without
    // shown entries is not shown.
    void track(HWND owner, int screenX, int screenY, int alignment);
    // track on the control's form window at the control's position plus
    // (dx, dy), left-aligned.
    void showAt(Ctl* control, int dx, int dy);
    // A new Win32 popup menu of the visible items; leaves get the context's
    // next command ids, owner-drawn entries get records in the context.
    HMENU buildHmenu(MenuBuildContext& context, const std::vector<std::unique_ptr<MenuItem>>& list,
                     ImageList* imageList);
};

// The menu of a "TPopupMenu" or "TMainMenu" node with its item tree; captions
// other than "-" are translated.
std::unique_ptr<PopupMenu> buildPopupMenu(const FormNode& node, Form* form);

// WM_MEASUREITEM and WM_DRAWITEM of menu type; nothing without an owner-draw
// record as item data.
void measureMenuItem(MEASUREITEMSTRUCT* measure);
void drawMenuItem(const DRAWITEMSTRUCT* draw);

// The themed look's selection fill: the form's menu highlight colour at HLS
// luminance 190, or the system highlight colour when it has none.
COLORREF themedMenuSelectionColor(const Form* form);
// Tahoma at that many points for the device context's vertical resolution.
HFONT themedMenuFont(HDC dc, int points);

// Checks the themed look's choice, sizes, colours and font without showing
// anything; `line` receives the one result line. True when all passed.
bool runMenuSelfTest(std::string& line);

}  // namespace vcl
