// Layout rules of the widget layer: Align docks a child to an edge of its
// parent's inner area or fills what is left; Anchors keep a child's distance
// to the anchored edges when the parent is resized. Pure arithmetic on
// rectangles; the control tree applies the results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcl {

enum AlignKind : std::int32_t {
    alNone = 0,
    alTop = 1,
    alBottom = 2,
    alLeft = 3,
    alRight = 4,
    alClient = 5,
    alCustom = 6,
};

enum AnchorBits : std::int32_t {
    akLeft = 1,
    akTop = 2,
    akRight = 4,
    akBottom = 8,
};

constexpr std::int32_t kDefaultAnchors = akLeft | akTop;

struct LayoutRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const LayoutRect& o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
    bool operator!=(const LayoutRect& o) const { return !(*this == o); }
};

// One child as Align layout sees it.
struct AlignInput {
    std::int32_t align = alNone;
    bool visible = true;
    LayoutRect rect;
};

// Where Align layout puts child `index` (an index into the input).
struct Placement {
    std::size_t index = 0;
    LayoutRect rect;
};

// The placements of the visible aligned children of an inner area of
// innerWidth x innerHeight that keeps `margin` free on every side, in the
// order they are made: top bars by top, bottom bars by top descending, left
// bars by left, right bars by left descending (each group stable), then the
// client children in child order. alNone and alCustom children and hidden
// children get none.
std::vector<Placement> alignPlacements(const std::vector<AlignInput>& children, int innerWidth,
                                       int innerHeight, int margin);

// The rectangle of a non-aligned child after its parent grew by (dw, dh):
// with akRight it widens (also akLeft) or moves (no akLeft); likewise
// vertically with akBottom and akTop.
LayoutRect anchoredRect(const LayoutRect& rect, std::int32_t anchors, int dw, int dh);

}  // namespace vcl
