// Name styles: the clamp, the crop of a background picture to a row's shape
// and the bounded cache of scaled backgrounds.
#include "profile/name_style.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(NameStyle, ClampKeepsStylesWithinZeroToHundred) {
    const int cases[][2] = {{-3, 0}, {0, 0}, {7, 7}, {100, 100}, {250, 100}};
    for (const auto& c : cases) EXPECT_EQ(app::clampNameStyle(c[0]), c[1]) << c[0];
}

TEST(NameStyle, CropHasTheBoxShapeAndIsCentred) {
    const struct {
        int imageWidth, imageHeight, boxWidth, boxHeight;
        app::PictureArea area;
    } cases[] = {
        {400, 80, 367, 48, {0, 14, 400, 52}},    // a list row: full width, a centred band
        {400, 80, 100, 48, {116, 0, 167, 80}},   // a taller box: full height, a centred slice
        {400, 80, 800, 10, {0, 37, 400, 5}},     // a flat box
        {400, 80, 400, 80, {0, 0, 400, 80}},     // the same size
        {400, 80, 40, 8, {0, 0, 400, 80}},       // the same shape, smaller
        {3, 3, 1000, 1, {0, 1, 3, 1}},           // never less than one row
    };
    for (const auto& c : cases) {
        const app::PictureArea area = app::nameBackgroundCrop(c.imageWidth, c.imageHeight, c.boxWidth, c.boxHeight);
        EXPECT_EQ(area, c.area) << c.boxWidth << "x" << c.boxHeight << " gave " << area.x << "," << area.y << " "
                                << area.width << "x" << area.height;
    }
}

TEST(NameStyle, CacheKeepsNullEntriesAndStartsAgainAfterItsLimit) {
    std::vector<std::uintptr_t> released;
    {
        app::NameBackgroundCache cache([&](void* h) { released.push_back(reinterpret_cast<std::uintptr_t>(h)); });
        void* handle = reinterpret_cast<void*>(1);
        EXPECT_FALSE(cache.find(1, 10, 10, handle));
        cache.store(1, 10, 10, nullptr);
        ASSERT_TRUE(cache.find(1, 10, 10, handle));
        EXPECT_EQ(handle, nullptr);
        EXPECT_FALSE(cache.find(1, 10, 11, handle));
        EXPECT_FALSE(cache.find(1, 11, 10, handle));
        EXPECT_FALSE(cache.find(2, 10, 10, handle));
        for (int i = 1; i <= 220; ++i) cache.store(i % 100 + 1, 20 + i, 48, reinterpret_cast<void*>(0x1000 + i));
        EXPECT_EQ(cache.size(), 221u);
        EXPECT_TRUE(released.empty());
        ASSERT_TRUE(cache.find(8, 27, 48, handle));
        EXPECT_EQ(handle, reinterpret_cast<void*>(0x1007));
        cache.store(5, 5, 5, reinterpret_cast<void*>(0x2000));
        EXPECT_EQ(cache.size(), 1u);
        EXPECT_EQ(released.size(), 220u);  // every handle but the null one
        EXPECT_FALSE(cache.find(8, 27, 48, handle));
        EXPECT_FALSE(cache.find(1, 10, 10, handle));
        released.clear();
    }
    EXPECT_EQ(released, std::vector<std::uintptr_t>{0x2000});
}

}  // namespace
