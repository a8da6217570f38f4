/*
 * Turns the list of saved logins into a JSON array and back, and keeps the list newest first and
 * within its limits. A login is identified by its room key, compared exactly, and its user name,
 * compared without regard to letter case. The functions work on the vector or text they are given
 * and store nothing themselves. Working copies of the secrets are overwritten with zeros on the
 * way.
 */
#include "core/saved_logins.h"

#include <algorithm>
#include <utility>

#include "core/json.h"
#include "core/settings.h"
#include "core/text.h"

namespace app {
namespace {

constexpr char kUsername[] = "username";
constexpr char kRoomKey[] = "roomKey";
constexpr char kRoomSecret[] = "roomSecret";
constexpr char kNameSecret[] = "nameSecret";
constexpr char kAvatar[] = "avatar";
constexpr char kMode[] = "mode";

// clear() alone would leave the characters in memory; the volatile writes keep the compiler from
// dropping the zeros as unused.
template <typename Text>
void wipeChars(Text& text) {
    volatile auto* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

void wipeTree(JsonValue& v) {
    wipeText(v.text);
    for (JsonValue& item : v.items) wipeTree(item);
}

std::string stringMember(const JsonValue& object, const char* key) {
    const JsonValue* v = object.find(key);
    return v && v->kind == JsonKind::String ? v->text : std::string();
}

// Folds Latin, Greek and Cyrillic capitals by range, without a locale. Where both cases are
// neighbours, even capitals take "| 1" (0x100 to 0x101) and odd ones "+ 1" (0x139 to 0x13A). 0xD7
// is the multiplication sign and stays as it is.
wchar_t foldLetter(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return c + 32;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    return c;
}

bool sameLogin(const SavedLogin& l, std::string_view roomKey, std::wstring_view username) {
    return l.roomKey == roomKey && sameUserName(l.username, username);
}

}  // namespace

void wipeText(std::string& text) {
    wipeChars(text);
}
void wipeText(std::wstring& text) {
    wipeChars(text);
}

bool sameUserName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldLetter(a[i]) != foldLetter(b[i])) return false;
    }
    return true;
}

std::string savedLoginsToJson(const std::vector<SavedLogin>& logins) {
    std::vector<std::string> elements;
    // Two brackets plus a comma's place for each element: two objects of 50 bytes reserve 104 and
    // use 103. Growing step by step would leave old copies with secrets in freed memory.
    size_t total = 2;
    for (const SavedLogin& l : logins) {
        JsonFields texts = {{kUsername, wideToUtf8(l.username)},
                            {kRoomKey, l.roomKey},
                            {kRoomSecret, wideToUtf8(l.roomSecret)},
                            {kNameSecret, wideToUtf8(l.nameSecret)}};
        elements.push_back(writeJsonObject(texts, {{kAvatar, l.avatar}, {kMode, l.mode}}));
        total += elements.back().size() + 1;
        for (auto& field : texts) wipeText(field.second);
    }
    std::string json;
    json.reserve(total);
    json += '[';
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) json += ',';
        json += elements[i];
        wipeText(elements[i]);
    }
    json += ']';
    return json;
}

std::vector<SavedLogin> savedLoginsFromJson(std::string_view json) {
    std::vector<SavedLogin> logins;
    JsonValue root;
    if (parseJson(json, root) && root.kind == JsonKind::Array) {
        for (const JsonValue& item : root.items) {
            if (logins.size() >= kMaxSavedLogins) break;
            SavedLogin l;
            l.username = utf8ToWide(stringMember(item, kUsername));
            l.roomKey = stringMember(item, kRoomKey);
            // Missing or non-string members come back empty from stringMember, so such an entry is
            // skipped and the rest still loads.
            if (l.username.empty() || l.roomKey.empty()) continue;
            std::string secret = stringMember(item, kRoomSecret);
            l.roomSecret = utf8ToWide(secret);
            wipeText(secret);
            secret = stringMember(item, kNameSecret);
            l.nameSecret = utf8ToWide(secret);
            wipeText(secret);
            l.avatar = std::clamp(item.getInt(kAvatar), 0, kMaxAvatar);
            l.mode = std::clamp(item.getInt(kMode), 0, kMaxLoginMode);
            logins.push_back(std::move(l));
        }
    }
    // The parsed tree holds the secrets as plain text, so it is wiped, after a failed parse too.
    wipeTree(root);
    return logins;
}

std::vector<SavedLogin> filterSavedLogins(const std::vector<SavedLogin>& logins, std::string_view roomKey) {
    std::vector<SavedLogin> room;
    for (const SavedLogin& l : logins) {
        if (l.roomKey == roomKey) room.push_back(l);
    }
    return room;
}

// `login` must not refer to an element of `logins`, because dropping the old entry moves or
// removes elements. The new one goes to the front, so the limits below cut from the old end.
bool addSavedLogin(std::vector<SavedLogin>& logins, const SavedLogin& login) {
    if (login.username.empty() || login.roomKey.empty()) return false;
    dropSavedLogin(logins, login.roomKey, login.username);
    logins.insert(logins.begin(), login);
    std::vector<SavedLogin> kept;
    size_t sameRoom = 0;
    for (SavedLogin& l : logins) {
        if (kept.size() == kMaxSavedLogins) break;
        // The && counts only entries of this room, so the per-room limit does not cut logins of
        // other rooms.
        if (l.roomKey == login.roomKey && ++sameRoom > kMaxSavedLoginsPerRoom) continue;
        kept.push_back(std::move(l));
    }
    logins = std::move(kept);
    return true;
}

void dropSavedLogin(std::vector<SavedLogin>& logins, std::string_view roomKey, std::wstring_view username) {
    logins.erase(std::remove_if(logins.begin(), logins.end(),
                                [&](const SavedLogin& l) { return sameLogin(l, roomKey, username); }),
                 logins.end());
}

bool replaceSavedNameSecret(std::vector<SavedLogin>& logins, std::string_view roomKey,
                            std::wstring_view username, std::wstring_view nameSecret) {
    bool changed = false;
    for (SavedLogin& login : logins) {
        if (!sameLogin(login, roomKey, username)) continue;
        // Wiped before the assignment, which may take a new buffer and free the old one as it is.
        // `nameSecret` must therefore not view this same string.
        wipeText(login.nameSecret);
        login.nameSecret.assign(nameSecret);
        changed = true;
    }
    return changed;
}

}  // namespace app
