/*
 * Checks the list of emoticon ids against the two lookups that take an id. The ids have gaps, so a
 * position in the list can't be worked out from an id.
 */
#include "core/emoticons.h"

#include <gtest/gtest.h>

namespace {

TEST(Emoticons, IdsAndSizes) {
    const std::vector<int>& ids = app::emoticonIds();
    // An assert, as the indexes below would run past a shorter list.
    ASSERT_EQ(ids.size(), 210u);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[191], 192);
    EXPECT_EQ(ids[192], 209);
    EXPECT_EQ(ids.back(), 326);
    // Size 0 doesn't mean unknown: ids 1 and 192 are known and still give 0.
    struct Case {
        int id;
        bool known;
        int size;
    } cases[] = {
        {0, false, 0},   {1, true, 0},    {192, true, 0},  {193, false, 0}, {209, true, 28}, {258, true, 28},
        {283, true, 52}, {324, true, 96}, {326, true, 52}, {325, false, 0}, {-1, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::isEmoticonId(c.id), c.known) << c.id;
        EXPECT_EQ(app::emoticonSize(c.id), c.size) << c.id;
    }
}

}  // namespace
