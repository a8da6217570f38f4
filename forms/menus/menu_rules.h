// The rules of popup menus that need no window: which entries a built menu
// shows, the look an owner-drawn item takes and the sizes of its rows.
// Portable.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vcl {

struct MenuEntryFlags {
    bool visible = true;
    bool separator = false;
};

// The indexes of the entries that a built menu holds, in order. Invisible
// entries take no part. A separator is kept only when something was kept
// before it, the entry kept last is no separator, and it is not the last
// visible entry: leading separators vanish, runs shrink to one, a final
// separator vanishes (but in a trailing run of two or more the first stays).
std::vector<std::size_t> shownMenuEntries(const std::vector<MenuEntryFlags>& entries);

// The room window's look: its form is "TFRMMAIN" and the item's draw handler
// is "MenuDrawItem". Every other owner-drawn item takes the light look.
bool isThemedMenuLook(const std::string& formResourceName, const std::string& drawHandlerName);

struct MenuRowSize {
    int width = 0;
    int height = 0;
};

// The light look: a separator is 20 x 7; an item is its caption's width + 66
// wide and max(caption height + 8, 22) high.
MenuRowSize lightMenuRowSize(bool separator, int captionWidth, int captionHeight);

// The themed look's last step, by the item's measure handler name:
// "MenuItem1MeasureItem" makes the row 3 (separator) or 28 high and 30 wider,
// "MnuNoSoundWTalkMeasureItem" makes it 30 wider; then both sides are at
// least 1.
MenuRowSize adjustThemedMenuRow(MenuRowSize size, bool separator, const std::string& measureHandlerName);

}  // namespace vcl
