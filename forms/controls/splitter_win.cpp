/*
 * Turns a horizontal drag into a new width for the docked control touching this bar. mouseDown
 * picks the target and records the starting point and width, mouseMove derives each new width from
 * those and has the parent lay out again, and mouseUp reports the end through onMoved.
 */
#include "forms/controls/splitter.h"

#include "forms/base/form.h"
#include "forms/controls/control_math.h"
#include "forms/draw/draw_win.h"

namespace vcl {

namespace {

constexpr int kSizeWestEastCursor = -9;

}  // namespace

Splitter::Splitter() {
    cursor = kSizeWestEastCursor;
}

void Splitter::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    minSize = propInt(node, "MinSize", 30);
    // Set again after the base has loaded, so nothing it reads can replace the resize cursor.
    cursor = kSizeWestEastCursor;
}

void Splitter::paint(HDC dc, int x, int y) {
    fillRect(dc, x, y, x + width, y + height, effectiveColor());
}

void Splitter::mouseDown(int x, int, int button) {
    if (button != 0 || !parent) return;
    dragging = true;
    startX = left + x;
    target = nullptr;
    for (auto& child : parent->children) {
        Ctl* c = child.get();
        // Only visible left- or right-docked siblings sharing an edge with the bar qualify; if
        // several do, the last in child order wins.
        if (c == this || !c->visible || (c->align != alLeft && c->align != alRight)) continue;
        if (c->left + c->width == left || c->left == left + width) target = c;
    }
    startWidth = target ? target->width : 0;
}

void Splitter::mouseMove(int x, int) {
    if (!dragging || !target || !parent) return;
    // Measured in the parent's coordinates, since the bar itself moves during the drag. Pressed at
    // left 200, x 2, then moved to 232, d is 30, and it stays 30 once the bar has moved to 230 and
    // x is 2 again.
    const int d = left + x - startX;
    const int w = splitterTargetWidth(startWidth, d, target->align == alLeft, minSize);
    if (w == target->width) return;
    target->width = w;
    parent->alignChildren();
    if (form) form->syncNatives();
    parent->invalidate();
}

void Splitter::mouseUp(int, int, int) {
    const bool wasDragging = dragging;
    dragging = false;
    if (wasDragging && onMoved) onMoved(this);
}

}  // namespace vcl
