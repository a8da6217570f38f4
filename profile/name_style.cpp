/*
 * Works out which part of a picture fills a row without distortion, and keeps finished backgrounds
 * by style and size. The cache treats handles as opaque pointers and frees them through the
 * callback it was given, so a stored handle belongs to it from then on.
 */
#include "profile/name_style.h"

#include <algorithm>
#include <utility>

namespace app {

int clampNameStyle(int style) {
    return std::clamp(style, 0, kMaxNameStyle);
}

PictureArea nameBackgroundCrop(int imageWidth, int imageHeight, int boxWidth, int boxHeight) {
    // A 200 x 100 picture for a 100 x 100 box has the ratios 1.0 and 0.5; the scale 1.0 takes a
    // 100 x 100 part starting at x = 50. The smaller ratio would ask for a part 200 high, more
    // than the picture has.
    const double scale = std::max(static_cast<double>(boxHeight) / imageHeight,
                                  static_cast<double>(boxWidth) / imageWidth);
    PictureArea area;
    area.width = std::clamp(static_cast<int>(boxWidth / scale + 0.5), 1, imageWidth);
    area.height = std::clamp(static_cast<int>(boxHeight / scale + 0.5), 1, imageHeight);
    area.x = (imageWidth - area.width) / 2;
    area.y = (imageHeight - area.height) / 2;
    return area;
}

NameBackgroundCache::NameBackgroundCache(std::function<void(Handle)> release) : release_(std::move(release)) {}

NameBackgroundCache::~NameBackgroundCache() {
    clear();
}

bool NameBackgroundCache::find(int style, int width, int height, Handle& handle) const {
    const auto at = entries_.find({style, width, height});
    if (at == entries_.end()) return false;
    handle = at->second;
    return true;
}

void NameBackgroundCache::store(int style, int width, int height, Handle handle) {
    // Tested before the insertion, so the map can reach 221 entries; the next store then empties
    // it first.
    if (entries_.size() > kMaxNameBackgrounds) clear();
    // Overwrites without releasing, so the key must be one that find has just missed.
    entries_[{style, width, height}] = handle;
}

void NameBackgroundCache::clear() {
    for (const auto& entry : entries_)
        if (entry.second && release_) release_(entry.second);
    entries_.clear();
}

}  // namespace app
