/*
 * Makes the login decisions that need no window: parsing input, checking names, classifying
 * replies and computing positions and timer steps. Apart from the global options object, the
 * functions work on their arguments, so the caller owns the state and stores the result. A login
 * case is parsed into the options, its values pass through the window, and the session or error
 * that follows is turned into JSON here. The recent-name functions edit the caller's vector in
 * place, newest name first.
 */
#include "lobby/login_logic.h"

#include <algorithm>

#include "core/net.h"
#include "core/net_policy.h"
#include "core/text.h"

namespace app {

LoginOptions g_loginOptions;

int readLoginCase(bool readOk, std::string_view bytes, std::string_view serverUrl, LoginOptions& options,
                  std::wstring& roomKey) {
    JsonValue root;
    // Both checks come before the first write, so a rejected case leaves options and roomKey
    // untouched.
    if (!readOk || !parseJson(bytes, root) || root.kind != JsonKind::Object) return kExitLoginCaseUnreadable;
    net::Endpoint local;
    if (!net::localHttpEndpoint(serverUrl, local)) return kExitLoginCaseNotLocal;
    roomKey = utf8ToWide(root.getString("roomKey"));
    options.caseActive = true;
    const JsonValue* mode = root.find("mode");
    // A missing or non-number mode keeps the earlier value, by default -1, which the window takes
    // as no preset.
    if (mode && mode->kind == JsonKind::Number) options.mode = jsonToInt(mode->number);
    options.caseUser = utf8ToWide(root.getString("username"));
    options.caseRoomSecret = utf8ToWide(root.getString("roomSecret"));
    options.caseNameSecret = utf8ToWide(root.getString("nameSecret"));
    options.caseResultFile = root.getString("resultFile");
    return 0;
}

int roomIdFromKey(std::wstring_view key) {
    if (key.size() < 2) return 0;
    long long id = 0;
    for (std::size_t i = 2; i < key.size() && key[i] >= L'0' && key[i] <= L'9'; ++i) {
        id = id * 10 + (key[i] - L'0');
        // Capping after each digit keeps id far below the long long limit and makes the cast safe
        // for int. "ab12x" gives 12, since reading stops at the x.
        if (id > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return static_cast<int>(id);
}

std::string checkLoginName(std::string_view trimmedName) {
    if (trimmedName.empty()) return "empty-username";
    const std::size_t chars = utf8CharCount(trimmedName);
    if (chars < kLoginMinNameChars) return "username-too-short";
    if (chars > kLoginMaxNameChars) return "username-too-long";
    return {};
}

// The fields are overwritten even when the result is false. Permissions keep their earlier
// contents when the reply has no permissions object.
bool fillSessionFromLogin(const JsonValue& reply, Session& out) {
    out.sessionId = reply.getString("sessionId");
    out.roomKey = reply.getString("roomKey");
    out.username = reply.getString("username");
    out.role = reply.getString("role");
    out.roomId = reply.getInt("roomId");
    out.avatar = reply.getInt("avatar");
    out.color = parseHtmlColor(reply.getString("color"), 0);
    out.loginMode = reply.getInt("loginMode");
    out.identityKind = reply.getString("identityKind");
    const JsonValue* permissions = reply.find("permissions");
    if (permissions && permissions->kind == JsonKind::Object) readPermissions(*permissions, out.permissions);
    return !out.sessionId.empty();
}

LoginOutcome classifyLoginReply(const net::Reply& reply) {
    if (reply.ok() && reply.parsed) return LoginOutcome::Success;
    if (!reply.ok() && reply.parsed && reply.errorCode() == "gate-pending") return LoginOutcome::GatePending;
    return LoginOutcome::Failure;
}

void rememberLoginName(std::vector<std::wstring>& names, const std::wstring& name, std::size_t limit) {
    // A known name keeps its place: with limit 2, {A, B} stays as it is for B and becomes {C, A}
    // for C.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.insert(names.begin(), name);
    if (names.size() > limit) names.resize(limit);
}

bool dropRecentName(std::vector<std::wstring>& names, const std::wstring& name) {
    const std::size_t before = names.size();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::wstring& entry) { return sameUserName(entry, name); }),
                names.end());
    return names.size() != before;
}

bool frontRecentName(std::vector<std::wstring>& names, const std::wstring& name, std::size_t limit) {
    const bool dropped = dropRecentName(names, name);
    names.insert(names.begin(), name);
    if (names.size() > limit) names.resize(limit);
    return dropped;
}

std::vector<SavedLogin> accountRows(const std::vector<SavedLogin>& roomLogins,
                                    const std::vector<std::wstring>& recentNames,
                                    const std::string& roomKey) {
    std::vector<SavedLogin> rows = roomLogins;
    for (const std::wstring& name : recentNames) {
        const bool saved = std::any_of(roomLogins.begin(), roomLogins.end(),
                                       [&](const SavedLogin& login) { return login.username == name; });
        if (saved) continue;
        SavedLogin row;
        row.username = name;
        row.roomKey = roomKey;
        rows.push_back(row);
    }
    return rows;
}

int modeOfAccount(const SavedLogin& account) {
    // The stored mode field is not consulted. The name password is tested first, so an account
    // with both passwords selects registered mode.
    if (!account.nameSecret.empty()) return kLoginModeRegistered;
    if (!account.roomSecret.empty()) return kLoginModeMember;
    return kLoginModeGuest;
}

int initialLoginMode(int settingsMode, int roomLoginMode) {
    int mode = std::clamp(settingsMode, 0, 2);
    // A room mode of 2 admits members: settings mode 7 is clamped to 2 and then becomes 1.
    if (roomLoginMode == 2 && mode != kLoginModeMember) mode = kLoginModeMember;
    return mode;
}

LoginLayout loginLayout(int mode) {
    switch (mode) {
        case kLoginModeMember:
            return {248, 129, 132, -1, -1, 157, 162, 203, 120};
        case kLoginModeRegistered:
            return {277, 129, 132, 157, 162, 187, 192, 233, 90};
        default:
            return {240, 129, 132, -1, -1, -1, -1, 195, 127};
    }
}

int nextFadeAlpha(int alpha) {
    return std::min(alpha + 20, 255);
}

int shakeLeft(std::uint32_t& seed, int left) {
    seed = seed * 134775813u + 1u;
    // The product's high word is 0 to 19, so the offset runs from -10 to +9. Pass the resting edge
    // each time, or the offsets add up.
    return left - 10 + static_cast<int>((static_cast<std::uint64_t>(seed) * 20u) >> 32);
}

int nextLoginEdit(int current, bool backwards) {
    // Going back adds 2 instead of subtracting 1, which avoids a negative remainder: 0 backwards
    // gives 2.
    return ((current % 3 + 3) % 3 + (backwards ? 2 : 1)) % 3;
}

std::string loginCaseResultJson(const Session& session, const std::string& error, bool accepted) {
    return writeJsonObject({{"role", session.role}, {"sessionId", session.sessionId}, {"error", error}},
                           {{"accepted", accepted ? 1 : 0}});
}

}  // namespace app
