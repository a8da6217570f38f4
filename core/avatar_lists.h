// The two avatar image lists made at start-up and registered by name:
// "OriginalAvatars" (the 45 avatars U0 to U44) and the user-list list
// ("FrmMain.Avatars" and "Avatars": U0 to U54, then the state icons).
#pragma once

#include <string>
#include <vector>

namespace app {

constexpr int kAvatarCellSize = 28;

// The pack picture names of "OriginalAvatars", in list order.
std::vector<std::string> originalAvatarNames();

// The pack picture names of the user-list list, in list order (67 names).
std::vector<std::string> userListImageNames();

// Builds both lists once and registers them; each pack picture is decoded
// when it is first needed. Later calls do nothing.
void buildAvatarImageLists();

}  // namespace app
