/*
 * Works out control rectangles from plain numbers, without touching a window. Aligned children are
 * placed in the order top, bottom, left, right, client, and each strip shrinks the box that is
 * left for the next. Anchored children are instead moved or stretched by the change in their
 * parent's size.
 */
#include "forms/base/layout.h"

#include <algorithm>

namespace vcl {

namespace {

std::vector<std::size_t> groupOf(const std::vector<AlignInput>& children, std::int32_t align) {
    std::vector<std::size_t> group;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].visible && children[i].align == align) group.push_back(i);
    return group;
}

template <typename Key>
std::vector<std::size_t> sortedGroup(const std::vector<AlignInput>& children, std::int32_t align, Key key) {
    std::vector<std::size_t> group = groupOf(children, align);
    // The stable sort keeps list order for children at equal positions.
    std::stable_sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) { return key(a, b); });
    return group;
}

}  // namespace

std::vector<Placement> alignPlacements(const std::vector<AlignInput>& children, int innerWidth,
                                       int innerHeight, int margin) {
    int l = margin;
    int t = margin;
    int r = innerWidth - margin;
    int b = innerHeight - margin;
    std::vector<Placement> out;
    const auto& c = children;

    for (std::size_t i :
         sortedGroup(c, alTop, [&](std::size_t x, std::size_t y) { return c[x].rect.top < c[y].rect.top; })) {
        const int h = c[i].rect.height;
        out.push_back({i, {l, t, std::max(0, r - l), h}});
        t += h;
    }
    // The lowest control comes first and takes the bottom edge.
    for (std::size_t i : sortedGroup(
             c, alBottom, [&](std::size_t x, std::size_t y) { return c[x].rect.top > c[y].rect.top; })) {
        const int h = c[i].rect.height;
        out.push_back({i, {l, b - h, std::max(0, r - l), h}});
        b -= h;
    }
    for (std::size_t i : sortedGroup(
             c, alLeft, [&](std::size_t x, std::size_t y) { return c[x].rect.left < c[y].rect.left; })) {
        const int w = c[i].rect.width;
        // In an area 100 high without margin, a top strip of 20 and a bottom strip of 10 leave 70.
        out.push_back({i, {l, t, w, std::max(0, b - t)}});
        l += w;
    }
    for (std::size_t i : sortedGroup(
             c, alRight, [&](std::size_t x, std::size_t y) { return c[x].rect.left > c[y].rect.left; })) {
        const int w = c[i].rect.width;
        out.push_back({i, {r - w, t, w, std::max(0, b - t)}});
        r -= w;
    }
    // Each client child gets the same remaining box, so several of them overlap.
    for (std::size_t i : groupOf(c, alClient))
        out.push_back({i, {l, t, r - l >= 1 ? r - l : 0, std::max(0, b - t)}});
    return out;
}

LayoutRect anchoredRect(const LayoutRect& rect, std::int32_t anchors, int dw, int dh) {
    LayoutRect out = rect;
    // With dw 30, a width of 100 becomes 130 under both anchors; with akRight alone, left grows by
    // 30 instead.
    if (anchors & akRight) {
        if (anchors & akLeft)
            out.width += dw;
        else
            out.left += dw;
    }
    if (anchors & akBottom) {
        if (anchors & akTop)
            out.height += dh;
        else
            out.top += dh;
    }
    return out;
}

}  // namespace vcl
