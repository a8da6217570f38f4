/*
 * Makes the ordered picture names of the avatar lists; a name's position is its image index.
 */
#include "core/avatar_lists.h"

namespace app {
namespace {

constexpr int kOriginalAvatars = 45;
constexpr int kAllAvatars = 55;
// These follow U0 to U54, so S1 is image 55 and USERS 66; the second CAM holds a place of its own,
// 64.
const char* const kStateIcons[] = {"S1",   "S2",   "S3",    "HAND", "MIC",    "CAM",
                                   "XMIC", "XCAM", "XTEXT", "CAM",  "TYPING", "USERS"};

std::vector<std::string> avatarNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("U" + std::to_string(i));
    return names;
}

}  // namespace

std::vector<std::string> originalAvatarNames() {
    return avatarNames(kOriginalAvatars);
}

std::vector<std::string> userListImageNames() {
    std::vector<std::string> names = avatarNames(kAllAvatars);
    names.insert(names.end(), std::begin(kStateIcons), std::end(kStateIcons));
    return names;
}

}  // namespace app
