/*
 * Copies the JSON of room users and permissions into plain records, bringing numbers into range
 * and repairing display texts on the way. Sending text, voice, private and public messages and
 * camera is allowed when the JSON is silent about it; clearing text, sending photos and managing
 * the room are not.
 */
#include "core/session.h"

#include <algorithm>

#include "core/json.h"
#include "core/text.h"

namespace app {

void readPermissions(const JsonValue& permissions, Permissions& out) {
    // find() tells a missing flag from a false one; getBool alone would turn both into false.
    const auto sendFlag = [&](const char* name) {
        return !permissions.find(name) || permissions.getBool(name);
    };
    out.sendText = sendFlag("sendText");
    out.sendPrivate = sendFlag("sendPrivate");
    out.sendVoice = sendFlag("sendVoice");
    out.sendPublic = sendFlag("sendPublic");
    out.sendCamera = sendFlag("sendCamera");
    out.clearText = permissions.getBool("clearText");
    out.sendPhoto = permissions.getBool("sendPhoto");
    out.manageRoom = permissions.getBool("manageRoom");
}

std::int32_t roomAvatar(double number) {
    // 60 becomes 54 and -3 becomes 0.
    return std::clamp(jsonToInt(number), 0, kMaxRoomAvatar);
}

UserRecord parseUserRecord(const JsonValue& element) {
    UserRecord user;
    user.id = element.getString("id");
    user.username = element.getString("username");
    // Only the display name is repaired; username keeps the text as received.
    user.displayName = repairMojibake(user.username);
    user.avatar = roomAvatar(element.getNumber("avatar"));
    user.role = element.getString("role");
    user.roleRank = roleRank(user.role);
    if (element.find("roleCode")) {
        const int code = element.getInt("roleCode");
        // The unsigned comparison rejects negative codes too, as -1 turns into a huge number. A
        // code outside 0..6 leaves the rank derived from the role name.
        if (static_cast<unsigned>(code) <= static_cast<unsigned>(kMaxRoleCode)) user.roleRank = code;
    }
    user.status = element.getInt("status");
    user.color = parseHtmlColor(element.getString("color"), 0);
    user.cameraPublishing = element.getBool("cameraPublishing");
    const JsonValue* permissions = element.find("permissions");
    user.sourceFlags = element.getString("sourceFlags");
    // The element's own flags win over those in permissions. This must precede the sourceFlag2
    // test, which reads the result: "12" sets it, "2" alone does not.
    if (user.sourceFlags.empty() && permissions) user.sourceFlags = permissions->getString("sourceFlags");
    user.profilePhotoUrl = element.getString("profilePhotoUrl");
    user.sourceFlag2 = user.sourceFlags.size() >= 2 && user.sourceFlags[1] == '2';
    const JsonValue* identity = element.find("identity");
    if (identity && identity->kind == JsonKind::Object) user.identityKind = identity->getString("kind");
    user.nameStyle = element.getInt("nameStyle");
    user.profileMood = repairMojibake(element.getString("profileMood"));
    // Without this object the three rights keep the record's default of true.
    if (permissions) {
        const auto sendFlag = [&](const char* name) {
            return !permissions->find(name) || permissions->getBool(name);
        };
        user.sendText = sendFlag("sendText");
        user.sendVoice = sendFlag("sendVoice");
        user.sendPrivate = sendFlag("sendPrivate");
    }
    return user;
}

}  // namespace app
