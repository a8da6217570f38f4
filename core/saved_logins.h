// The logins remembered per room (saved-logins.dat): the list rules here,
// the protected file in the Windows part.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct SavedLogin {
    std::wstring username;
    std::string roomKey;
    std::wstring roomSecret;
    std::wstring nameSecret;
    int avatar = 0;
    int mode = 0;
};

inline constexpr std::size_t kMaxSavedLoginsPerRoom = 30;
inline constexpr std::size_t kMaxSavedLogins = 100;
inline constexpr std::size_t kMaxSavedLoginsFileBytes = 1048576;

// Overwrites the characters with zeros, then empties the string.
void wipeText(std::string& text);
void wipeText(std::wstring& text);

// Equal user names ignoring letter case (Latin, Greek and Cyrillic letters).
bool sameUserName(std::wstring_view a, std::wstring_view b);

// The plain JSON array of the list, most recent first.
std::string savedLoginsToJson(const std::vector<SavedLogin>& logins);
// The records of a JSON array text (at most 100; elements without a user
// name or a room key are skipped); empty when the text is not an array. The
// parsed copies of the secrets are wiped before returning.
std::vector<SavedLogin> savedLoginsFromJson(std::string_view json);

// The records of one room, in stored order.
std::vector<SavedLogin> filterSavedLogins(const std::vector<SavedLogin>& logins, std::string_view roomKey);
// Puts `login` first, dropping older records of the same room and user name,
// then keeps 30 records of that room and 100 in all. False (list unchanged)
// when the user name or the room key is empty.
bool addSavedLogin(std::vector<SavedLogin>& logins, const SavedLogin& login);
// Drops every record of that room whose user name matches ignoring case.
void dropSavedLogin(std::vector<SavedLogin>& logins, std::string_view roomKey, std::wstring_view username);
// Gives every record of that room whose user name matches ignoring case the
// new name password, in place; true when one was changed.
bool replaceSavedNameSecret(std::vector<SavedLogin>& logins, std::string_view roomKey,
                            std::wstring_view username, std::wstring_view nameSecret);

#ifdef _WIN32
// The data directory followed by "\saved-logins.dat".
std::wstring savedLoginsFilePath();
// The stored list; empty on any failure.
std::vector<SavedLogin> loadSavedLogins();
// Protects the list for the current user and writes it atomically.
bool saveSavedLogins(const std::vector<SavedLogin>& logins);
std::vector<SavedLogin> savedLoginsForRoom(std::string_view roomKey);
// Records a successful login; false when refused or not written. A file that
// exists but cannot be opened is never replaced.
bool storeSavedLogin(const SavedLogin& login);
// Removes that room's records of the user name and rewrites the file; the
// result is that of the write.
bool removeSavedLogin(std::string_view roomKey, std::wstring_view username);
// After a password change: that room's saved logins of the user name get the
// new name password; nothing else of the file changes. True when none was
// stored or the file was rewritten.
bool updateSavedNameSecret(std::string_view roomKey, std::wstring_view username,
                           std::wstring_view nameSecret);
#endif

}  // namespace app
