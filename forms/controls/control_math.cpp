/*
 * Computes positions, spans, focus steps and clips in plain integers, without touching a window or
 * keeping state between calls. Each function takes its geometry as arguments and handles empty
 * ranges itself, so callers can pass sizes straight from a layout.
 */
#include "forms/controls/control_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vcl {

int trackValueAt(int x, int width, int min, int max) {
    const int range = width - 12;
    if (range < 1 || max <= min) return min;
    // With width 112 and values 0 to 10, x = 56 gives 10 * 50 / 100 + 0.5 = 5.5, cut to 5.
    const double v = static_cast<double>(max - min) * (x - 6) / range + 0.5;
    return std::clamp(min + static_cast<int>(std::trunc(v)), min, max);
}

int trackThumbOffset(int position, int min, int max, int width) {
    if (max <= min) return 0;
    // The product is taken in 64 bits so that a large range cannot overflow before the division.
    return static_cast<int>(static_cast<std::int64_t>(position - min) * (width - 12) / (max - min));
}

MarqueeSpans marqueeSpans(int offset, int width, int blockSize) {
    MarqueeSpans s;
    const int period = 2 * (blockSize + width);
    if (period <= 0) return s;
    // The second modulo brings negative offsets into range. With width 100 and block 20 the period
    // is 240; offset 150 is on the way back, travelled is 90, and the spans are 70, 80 and 90.
    const int t = ((offset % period) + period) % period;
    const bool forward = t < blockSize + width;
    const int travelled = forward ? t : period - t;
    const int p = travelled - blockSize;
    s.a = std::max(p, 0);
    s.b = std::min(std::max(blockSize / 2 + p, 0), width);
    s.c = std::min(width, travelled);
    return s;
}

int marqueeStepSize(int speed) {
    return std::max(2, speed / 2);
}

int progressFillWidth(int position, int max, int width) {
    if (max <= 0) return 0;
    return static_cast<int>(static_cast<std::int64_t>(std::min(max, position)) * (width - 2) / max);
}

int splitterTargetWidth(int startWidth, int d, bool leftDocked, int minSize) {
    return std::max(leftDocked ? startWidth + d : startWidth - d, minSize);
}

int nextFocusIndex(int index, int count, bool backwards) {
    if (count < 2) return -1;
    // Adding count keeps the dividend from going negative: backwards from 0 of 3 gives 2.
    return backwards ? (index - 1 + count) % count : (index + 1) % count;
}

NativeClip nativeClip(const Box& rect, const std::vector<Box>& ancestorInners) {
    NativeClip clip;
    Box visible = rect;
    for (const Box& inner : ancestorInners) {
        visible.left = std::max(visible.left, inner.left);
        visible.top = std::max(visible.top, inner.top);
        visible.right = std::min(visible.right, inner.right);
        visible.bottom = std::min(visible.bottom, inner.bottom);
        if (visible.empty()) {
            clip.whole = false;
            clip.region = Box();
            return clip;
        }
    }
    if (visible == rect) return clip;
    clip.whole = false;
    clip.region = {visible.left - rect.left, visible.top - rect.top, visible.right - rect.left,
                   visible.bottom - rect.top};
    return clip;
}

}  // namespace vcl
