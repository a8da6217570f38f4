/*
 * Checks a cache that owns scaled copies keyed by source serial, width and height. The fixture
 * stores Copy objects whose destructor calls dropSource, so removing one entry runs back into the
 * cache in the middle of the removal. The static counter tells what was really freed, apart from
 * what find reports.
 */
#include "forms/draw/scaled_cache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A stand-in copy that counts how many are alive and, like a picture, drops
// the copies made from it when it goes.
struct Copy {
    static int alive;
    vcl::ScaledCopyCache<Copy>* cache;
    std::uint64_t serial;
    Copy(vcl::ScaledCopyCache<Copy>* c, std::uint64_t s) : cache(c), serial(s) { ++alive; }
    ~Copy() {
        --alive;
        // This runs inside whichever cache call destroyed the copy, so store, evictLarge and
        // dropSource must all stand being re-entered.
        cache->dropSource(serial);
    }
};
int Copy::alive = 0;

class ScaledCacheTest : public ::testing::Test {
protected:
    void SetUp() override { Copy::alive = 0; }
    Copy* add(std::uint64_t source, int w, int h, std::uint64_t copySerial) {
        return cache.store(source, w, h, std::make_unique<Copy>(&cache, copySerial));
    }
    vcl::ScaledCopyCache<Copy> cache;
};

TEST_F(ScaledCacheTest, FindsByKeyAndCachesNull) {
    Copy* a = add(1, 10, 10, 100);
    Copy* found = nullptr;
    ASSERT_TRUE(cache.find(1, 10, 10, &found));
    EXPECT_EQ(found, a);
    EXPECT_FALSE(cache.find(1, 10, 11, &found));
    EXPECT_FALSE(cache.find(2, 10, 10, &found));
    EXPECT_EQ(cache.store(1, 5, 5, nullptr), nullptr);
    // The non-null start value shows that find writes the cached null and does not just leave the
    // pointer alone.
    found = a;
    ASSERT_TRUE(cache.find(1, 5, 5, &found));
    EXPECT_EQ(found, nullptr);
}

TEST_F(ScaledCacheTest, EvictsOnlyLargeCopiesOfTheSameSource) {
    add(1, 128, 128, 100);              // 16384: not large
    // 129 x 128 = 16512, so the limit for a large copy lies between 16384 and this.
    add(1, 129, 128, 101);              // large
    add(1, 200, 200, 102);              // large
    cache.store(1, 300, 300, nullptr);  // a cached null, large
    add(2, 500, 500, 103);              // another source
    cache.evictLarge(1);
    Copy* found = nullptr;
    EXPECT_TRUE(cache.find(1, 128, 128, &found));
    EXPECT_FALSE(cache.find(1, 129, 128, &found));
    EXPECT_FALSE(cache.find(1, 200, 200, &found));
    EXPECT_FALSE(cache.find(1, 300, 300, &found));
    EXPECT_TRUE(cache.find(2, 500, 500, &found));
    EXPECT_EQ(Copy::alive, 2);
}

TEST_F(ScaledCacheTest, DroppingASourceFreesItsCopiesAndTheirCopies) {
    add(1, 10, 10, 100);
    add(100, 5, 5, 200);  // a copy of the copy
    add(3, 10, 10, 300);
    // Freeing copy 100 drops source 100 in turn, which frees copy 200, so only copy 300 is left.
    cache.dropSource(1);
    EXPECT_EQ(Copy::alive, 1);
    EXPECT_EQ(cache.size(), 1u);
    Copy* found = nullptr;
    EXPECT_TRUE(cache.find(3, 10, 10, &found));
}

TEST_F(ScaledCacheTest, ReplacingACopyFreesTheOldOne) {
    add(1, 10, 10, 100);
    Copy* b = add(1, 10, 10, 101);
    EXPECT_EQ(Copy::alive, 1);
    Copy* found = nullptr;
    ASSERT_TRUE(cache.find(1, 10, 10, &found));
    EXPECT_EQ(found, b);
}

}  // namespace
