/*
 * Converts pointer positions into a value and draws the thumb at the matching place. A left press
 * starts dragging and jumps to the value under the pointer, moves follow it until the release, and
 * both go through setPosition, which clamps, repaints and notifies.
 */
#include "forms/controls/track_bar.h"

#include <algorithm>

#include "forms/controls/control_math.h"
#include "forms/draw/draw_win.h"

namespace vcl {

namespace {

constexpr COLORREF kTrackFill = 0xD6D6D6;
constexpr COLORREF kTrackOutline = 0x9C9C9C;
constexpr COLORREF kThumbFill = 0xF0F0F0;
constexpr COLORREF kThumbHot = 0xD97A00;
constexpr COLORREF kThumbOutline = 0xD77800;

}  // namespace

TrackBar::TrackBar() {
    parentColor = true;
}

void TrackBar::loadProperties(const FormNode& node) {
    Ctl::loadProperties(node);
    min = propInt(node, "Min", 0);
    max = propInt(node, "Max", 10);
    position = propInt(node, "Position", 0);
    // Set again after the base has loaded, so the properties cannot turn it off.
    parentColor = true;
}

void TrackBar::paint(HDC dc, int x, int y) {
    fillRect(dc, x, y, x + width, y + height, effectiveColor());
    const int middle = y + height / 2;
    fillRect(dc, x + 6, middle - 2, x + width - 6, middle + 2, kTrackFill);
    frameRect(dc, x + 6, middle - 2, x + width - 6, middle + 2, kTrackOutline);
    const int off = trackThumbOffset(position, min, max, width);
    // The thumb is 11 pixels wide and starts at x + 1, so at offset 0 it is centred on the track's
    // left end at x + 6.
    fillRect(dc, x + 1 + off, middle - 10, x + 12 + off, middle + 10, kThumbFill);
    frameRect(dc, x + 1 + off, middle - 10, x + 12 + off, middle + 10,
              dragging || hovered ? kThumbHot : kThumbOutline);
}

void TrackBar::mouseDown(int x, int, int button) {
    if (button != 0) return;
    dragging = true;
    setPosition(trackValueAt(x, width, min, max), true);
}

void TrackBar::mouseMove(int x, int) {
    if (dragging) setPosition(trackValueAt(x, width, min, max), true);
}

void TrackBar::mouseUp(int, int, int) {
    dragging = false;
}

void TrackBar::setPosition(int value, bool notify) {
    // std::clamp requires min <= max, so a reversed range yields min instead. In 0 to 10 a value
    // of 14 becomes 10, and if the position is already 10 nothing repaints or fires.
    value = max >= min ? std::clamp(value, min, max) : min;
    if (value == position) return;
    position = value;
    invalidate();
    if (notify && onChange) onChange(this);
}

}  // namespace vcl
