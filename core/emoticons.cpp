/*
 * Knows the valid emoticon ids as one unbroken small range plus a list of large ids, and derives
 * the full list, the id test and the display size from these two.
 */
#include "core/emoticons.h"

#include <algorithm>

namespace app {
namespace {

constexpr int kLastSmallEmoticon = 192;
constexpr int kLargeEmoticons[] = {209, 210, 232, 242, 243, 252, 257, 258, 283,
                                   284, 298, 299, 310, 312, 321, 323, 324, 326};

}  // namespace

const std::vector<int>& emoticonIds() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<int> ids = [] {
        std::vector<int> all;
        for (int id = 1; id <= kLastSmallEmoticon; ++id) all.push_back(id);
        all.insert(all.end(), std::begin(kLargeEmoticons), std::end(kLargeEmoticons));
        return all;
    }();
    return ids;
}

bool isEmoticonId(int id) {
    if (id >= 1 && id <= kLastSmallEmoticon) return true;
    return std::find(std::begin(kLargeEmoticons), std::end(kLargeEmoticons), id) != std::end(kLargeEmoticons);
}

int emoticonSize(int id) {
    // Unknown ids have to leave here: 200 would otherwise fall to the default and get 52.
    if (id <= kLastSmallEmoticon || !isEmoticonId(id)) return 0;
    switch (id) {
        case 209:
        case 210:
        case 232:
        case 242:
        case 243:
        case 252:
        case 257:
        case 258:
            return 28;
        case 324:
            return 96;
        default:
            return 52;
    }
}

}  // namespace app
