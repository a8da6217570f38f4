/*
 * Reads the watchers leniently: an unusable entry is skipped and the rest of the list is kept.
 */
#include "room/cam_watchers.h"

#include <algorithm>

#include "core/json.h"
#include "core/text.h"

namespace app {

namespace {
constexpr int kMaxAvatar = 44;
}  // namespace

std::vector<CamWatcher> parseCamWatchers(const JsonValue& body, const std::string& ownId) {
    std::vector<CamWatcher> list;
    const JsonValue* array = body.find("watchers");
    // A missing or non-array "watchers" gives an empty list, the same as nobody watching.
    if (!array || array->kind != JsonKind::Array) return list;
    for (const JsonValue& entry : array->items) {
        if (entry.kind != JsonKind::Object) continue;
        CamWatcher watcher;
        watcher.userId = entry.getString("userId");
        if (watcher.userId.empty() || watcher.userId == ownId) continue;
        watcher.name = repairMojibake(entry.getString("username"));
        // An avatar of 60 becomes 44 and one of -3 becomes 0.
        watcher.avatar = std::clamp(entry.getInt("avatar"), 0, kMaxAvatar);
        list.push_back(std::move(watcher));
    }
    return list;
}

}  // namespace app
