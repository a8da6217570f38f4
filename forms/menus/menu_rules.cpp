/*
 * Decides menu contents and row sizes from plain flags, names and numbers, with no state kept
 * between calls. Separators are filtered in two passes, because the second must already know which
 * visible entry is last. The themed adjustment has to follow all other measuring, since it may
 * overwrite the height and sets the lower limits.
 */
#include "forms/menus/menu_rules.h"

#include <algorithm>

namespace vcl {

namespace {

constexpr char kThemedForm[] = "TFRMMAIN";
constexpr char kThemedDrawHandler[] = "MenuDrawItem";
constexpr char kTallRowHandler[] = "MenuItem1MeasureItem";
constexpr char kWideRowHandler[] = "MnuNoSoundWTalkMeasureItem";
constexpr int kHandlerExtraWidth = 30;
constexpr int kTallRowHeight = 28;
constexpr int kTallSeparatorHeight = 3;

}  // namespace

std::vector<std::size_t> shownMenuEntries(const std::vector<MenuEntryFlags>& entries) {
    std::size_t lastVisible = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].visible) lastVisible = i;
    std::vector<std::size_t> shown;
    bool lastWasSeparator = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].visible) continue;
        // For separator, A, separator, separator, B this keeps indexes 1, 2 and 4: the first has
        // nothing before it, and the fourth follows a kept separator.
        if (entries[i].separator && (shown.empty() || lastWasSeparator || i == lastVisible)) continue;
        shown.push_back(i);
        // Updated for kept entries only, so a hidden item between two separators does not part
        // them.
        lastWasSeparator = entries[i].separator;
    }
    return shown;
}

bool isThemedMenuLook(const std::string& formResourceName, const std::string& drawHandlerName) {
    return formResourceName == kThemedForm && drawHandlerName == kThemedDrawHandler;
}

MenuRowSize lightMenuRowSize(bool separator, int captionWidth, int captionHeight) {
    if (separator) return {20, 7};
    // A caption of 100 x 13 gives 166 x 22, since 21 is below the minimum; one 15 high gives 23.
    return {captionWidth + 66, std::max(captionHeight + 8, 22)};
}

MenuRowSize adjustThemedMenuRow(MenuRowSize size, bool separator, const std::string& measureHandlerName) {
    if (measureHandlerName == kTallRowHandler) {
        // The height is replaced but the width grows: an item of 50 x 19 becomes 80 x 28.
        size.height = separator ? kTallSeparatorHeight : kTallRowHeight;
        size.width += kHandlerExtraWidth;
    } else if (measureHandlerName == kWideRowHandler) {
        size.width += kHandlerExtraWidth;
    }
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    return size;
}

}  // namespace vcl
