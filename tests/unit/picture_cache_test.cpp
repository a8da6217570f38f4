/*
 * Checks how a picture cache with a byte budget chooses what to drop and what it hands back. A put
 * adds the entry's cost, its pixels plus the length of its address, and then returns the entries
 * that had to leave, oldest use first, so the caller still holds their bitmaps. Touching an entry
 * renews its place in that order. The tests read the returned lists together with bytes() and
 * size(), because the totals must follow each eviction and replacement.
 */
#include "room/picture_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/room_test_util.h"

namespace {

// The name goes into the bitmap's bytes, which lets a test tell which picture came back without
// decoding anything.
app::BitmapPtr bitmap(const char* name) {
    return std::make_shared<vcl::Bitmap>(vcl::Bitmap{name});
}

std::vector<std::string> addresses(const std::vector<app::PictureCache::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.first);
    return out;
}

// Addresses of one letter: each entry costs its pixels and 1.
TEST(PictureCache, TheLeastRecentlyUsedLeaveFirst) {
    app::PictureCache cache(100);
    EXPECT_TRUE(cache.put("a", bitmap("1"), 29).empty());
    EXPECT_TRUE(cache.put("b", bitmap("2"), 29).empty());
    EXPECT_TRUE(cache.put("c", bitmap("3"), 29).empty());
    EXPECT_EQ(cache.bytes(), 90u);
    cache.touch("a");
    // Touching an unknown address must not create an entry or change the total.
    cache.touch("missing");
    // The fourth entry would bring the total to 120. After the touch of "a" the oldest is "b", and
    // dropping it returns the total to 90.
    const std::vector<app::PictureCache::Entry> gone = cache.put("d", bitmap("4"), 29);
    EXPECT_EQ(addresses(gone), std::vector<std::string>{"b"});
    ASSERT_TRUE(gone[0].second);
    EXPECT_EQ(gone[0].second->bytes, "2");
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_EQ(cache.picture("a")->bytes, "1");
    EXPECT_EQ(cache.bytes(), 90u);
    // This entry costs 60, making 150. Dropping "c" gives 120, still above 100, so "a" goes as
    // well.
    EXPECT_EQ(addresses(cache.put("e", bitmap("5"), 59)), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), 90u);
}

// A null picture records a failed load: the 1000 is not charged, just the two characters of "/a".
// contains() is what tells a failed address from one not tried, as picture() is null for both.
TEST(PictureCache, AFailedPictureCostsOnlyItsAddress) {
    app::PictureCache cache(10);
    EXPECT_TRUE(cache.put("/a", nullptr, 1000).empty());
    EXPECT_TRUE(cache.contains("/a"));
    EXPECT_FALSE(cache.picture("/a"));
    EXPECT_EQ(cache.bytes(), 2u);
    EXPECT_FALSE(cache.contains("/b"));
    EXPECT_FALSE(cache.picture("/b"));
}

// The entry just put is kept even when it alone exceeds the budget; otherwise a large picture
// could not be used at all.
TEST(PictureCache, APictureAboveTheBudgetStaysAlone) {
    app::PictureCache cache(100);
    cache.put("a", bitmap("1"), 10);
    EXPECT_EQ(addresses(cache.put("big", bitmap("2"), 500)), std::vector<std::string>{"a"});
    EXPECT_EQ(cache.picture("big")->bytes, "2");
    EXPECT_EQ(cache.size(), 1u);
}

TEST(PictureCache, AReplacedPictureLeaves) {
    app::PictureCache cache(100);
    cache.put("a", bitmap("1"), 10);
    // The old bitmap comes back under the same address, and its 11 is taken off the total before
    // the new 21 counts.
    const auto gone = cache.put("a", bitmap("2"), 20);
    ASSERT_EQ(addresses(gone), std::vector<std::string>{"a"});
    EXPECT_EQ(gone[0].second->bytes, "1");
    EXPECT_EQ(cache.picture("a")->bytes, "2");
    EXPECT_EQ(cache.bytes(), 21u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace
