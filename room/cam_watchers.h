// The users watching the own camera, as the service's video state lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct JsonValue;

struct CamWatcher {
    std::string userId;
    std::wstring name;
    std::int32_t avatar = 0;  // 0..44

    bool operator==(const CamWatcher& o) const {
        return userId == o.userId && name == o.name && avatar == o.avatar;
    }
};

// The watchers of a video-state reply's "watchers" array, in order: "userId",
// "username" as display text and "avatar" truncated and clamped to 0..44;
// entries of an empty user id and the own user's are left out.
std::vector<CamWatcher> parseCamWatchers(const JsonValue& body, const std::string& ownId);

}  // namespace app
