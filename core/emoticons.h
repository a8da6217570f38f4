// The emoticon ids the program knows and the display size of the large ones.
#pragma once

#include <vector>

namespace app {

// 1 to 192, then the large emoticons, in that order (210 ids).
const std::vector<int>& emoticonIds();

bool isEmoticonId(int id);

// The display size in pixels of a large emoticon; 0 for ids below 193 and for
// unknown ids.
int emoticonSize(int id);

}  // namespace app
