/*
 * Keeps the saved logins in one file, as JSON text sealed by the Windows data protection API for
 * the current user. A change reads the whole list, edits it in memory with the shared list rules
 * and writes the whole file again. The changes stop when readStoredLogins returns false, so a file
 * that is unreadable only for the moment is not overwritten with a list that lacks its records.
 */
#include "core/saved_logins.h"

#include <windows.h>

#include <wincrypt.h>

#include "core/settings.h"

namespace app {
namespace {

constexpr wchar_t kSavedLoginsFile[] = L"\\saved-logins.dat";
constexpr wchar_t kProtectDescription[] = L"Zuna saved room logins";

// Reads the stored list into `logins`. False when the file exists but cannot
// be opened or read now, so that it must not be replaced.
bool readStoredLogins(std::vector<SavedLogin>& logins) {
    // Cleared first, so each early return leaves an empty list; loadSavedLogins relies on this
    // when it ignores the result.
    logins.clear();
    std::string sealed;
    FileRead read = readFileLimited(savedLoginsFilePath(), kMaxSavedLoginsFileBytes, sealed);
    if (read == FileRead::Unreadable) return false;
    if (read != FileRead::Ok || sealed.empty()) return true;
    DATA_BLOB in = {static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(&sealed[0])};
    DATA_BLOB out = {};
    // With UI forbidden the call fails instead of prompting. Data that cannot be unprotected
    // counts as an empty list, not as unreadable, so a later save may replace it.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return true;
    }
    std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // These bytes hold the secrets in clear, so they are zeroed before the buffer goes back to the
    // system.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    logins = savedLoginsFromJson(plain);
    wipeText(plain);
    return true;
}

}  // namespace

std::wstring savedLoginsFilePath() {
    return dataDirectory() + kSavedLoginsFile;
}

std::vector<SavedLogin> loadSavedLogins() {
    std::vector<SavedLogin> logins;
    readStoredLogins(logins);
    return logins;
}

bool saveSavedLogins(const std::vector<SavedLogin>& logins) {
    std::string plain = savedLoginsToJson(logins);
    DATA_BLOB in = {static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(&plain[0])};
    DATA_BLOB out = {};
    BOOL sealed = CryptProtectData(&in, kProtectDescription, nullptr, nullptr, nullptr,
                                   CRYPTPROTECT_UI_FORBIDDEN, &out);
    // Wiped before the result is tested, so the clear text goes on both paths.
    wipeText(plain);
    if (!sealed) return false;
    bool written = writeFileAtomic(savedLoginsFilePath(),
                                   std::string_view(reinterpret_cast<const char*>(out.pbData), out.cbData));
    LocalFree(out.pbData);
    return written;
}

std::vector<SavedLogin> savedLoginsForRoom(std::string_view roomKey) {
    return filterSavedLogins(loadSavedLogins(), roomKey);
}

bool storeSavedLogin(const SavedLogin& login) {
    if (login.username.empty() || login.roomKey.empty()) return false;
    std::vector<SavedLogin> logins;
    if (!readStoredLogins(logins)) return false;
    // The result can be ignored: the empty names and keys it refuses were ruled out above.
    addSavedLogin(logins, login);
    return saveSavedLogins(logins);
}

bool removeSavedLogin(std::string_view roomKey, std::wstring_view username) {
    std::vector<SavedLogin> logins;
    if (!readStoredLogins(logins)) return false;
    dropSavedLogin(logins, roomKey, username);
    return saveSavedLogins(logins);
}

bool updateSavedNameSecret(std::string_view roomKey, std::wstring_view username,
                           std::wstring_view nameSecret) {
    std::vector<SavedLogin> logins;
    if (!readStoredLogins(logins)) return false;
    // No match means no write, so the file stays as it is.
    if (!replaceSavedNameSecret(logins, roomKey, username, nameSecret)) return true;
    return saveSavedLogins(logins);
}

}  // namespace app
