// Name styles: style 0 is a plain white row, styles 1 to 100 draw the pack
// picture "R" + style behind a user's name, cropped to the row's shape and
// kept scaled per size in a bounded cache.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <tuple>

namespace app {

constexpr int kMaxNameStyle = 100;
constexpr int kNameStyleCount = kMaxNameStyle + 1;

// The style limited to 0..100.
int clampNameStyle(int style);

// A rectangle of a picture: left, top, width and height.
struct PictureArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PictureArea& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The centred part of a picture of imageWidth x imageHeight that has the
// shape of a box of boxWidth x boxHeight, so that scaled to the box it
// fills it: the scale is the larger of the two ratios box / picture, and
// each side box / scale rounded, at least 1 and at most the picture's. All sizes above 0.
PictureArea nameBackgroundCrop(int imageWidth, int imageHeight, int boxWidth, int boxHeight);

// The scaled backgrounds by (style, width, height), a null handle included
// (no picture for that key). A store into a cache of more than
// kMaxNameBackgrounds entries first releases every handle and empties it.
// UI thread only.
class NameBackgroundCache {
public:
    using Handle = void*;
    static constexpr std::size_t kMaxNameBackgrounds = 220;

    // `release` frees a non-null handle.
    explicit NameBackgroundCache(std::function<void(Handle)> release);
    // Releases every handle.
    ~NameBackgroundCache();
    NameBackgroundCache(const NameBackgroundCache&) = delete;
    NameBackgroundCache& operator=(const NameBackgroundCache&) = delete;

    // True when the key is cached; its handle (possibly null) in `handle`.
    bool find(int style, int width, int height, Handle& handle) const;
    // Stores a key that find did not hold.
    void store(int style, int width, int height, Handle handle);
    std::size_t size() const { return entries_.size(); }

private:
    void clear();

    std::map<std::tuple<int, int, int>, Handle> entries_;
    std::function<void(Handle)> release_;
};

}  // namespace app
