/*
 * Finds the data directory, reads and replaces whole files, and loads and saves the settings
 * record on Windows. Loading reads the file, hands the text to applySettingsFile together with
 * newClientId, and saves again when that function asks for it. Saving turns g_settings into text
 * and passes it to writeFileAtomic, which fills a temporary file beside the target and then moves
 * it into place. File names and client ids both draw on the same random helper.
 */
#include "core/settings.h"

#include <windows.h>

#include <shlobj.h>
#include <wincrypt.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <random>

#include "core/text.h"

namespace app {
namespace {

constexpr wchar_t kDataDirVariable[] = L"ZUNA_DATA_DIR";
constexpr wchar_t kAppFolder[] = L"\\Zuna";
constexpr wchar_t kSettingsFile[] = L"\\zuna.cfg";
constexpr wchar_t kTempNameChars[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kTempNameMax = 8;
constexpr int kTempNameTries = 16;
constexpr size_t kClientIdLength = 32;
constexpr DWORD kReadPiece = 4096;

std::wstring environmentValue(const wchar_t* name) {
    // With no buffer the call returns the size including the terminator, with a buffer the length
    // without it. A value of 4 characters gives size 5, then n 4.
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    DWORD n = GetEnvironmentVariableW(name, &value[0], size);
    // If the value grew between the two calls, n is the new required size and not a length; the
    // variable then counts as unset.
    value.resize(n < size ? n : 0);
    return value;
}

bool fillRandom(unsigned char* bytes, DWORD count) {
    HCRYPTPROV provider = 0;
    // CRYPT_VERIFYCONTEXT asks for no stored key container and CRYPT_SILENT forbids any dialog, so
    // this works without user keys or a window.
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
        return false;
    }
    bool ok = CryptGenRandom(provider, count, bytes) != FALSE;
    CryptReleaseContext(provider, 0);
    return ok;
}

// A new file in the folder of `path`, named by chance and no longer than
// path's own file name, so that it fits wherever path fits; created with
// CREATE_NEW, so it never was anybody's file. Its handle, and its path in
// `temp`; INVALID_HANDLE_VALUE when none could be made.
HANDLE createTempBeside(const std::wstring& path, std::wstring& temp) {
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const std::size_t length = std::min(path.size() - nameStart, kTempNameMax);
    if (length == 0) return INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        unsigned char random[kTempNameMax];
        if (!fillRandom(random, static_cast<DWORD>(length))) return INVALID_HANDLE_VALUE;
        temp = path.substr(0, nameStart);
        for (std::size_t i = 0; i < length; ++i) {
            // The target zuna.cfg has 8 characters, so its temporary name is a tilde and 7 random
            // characters. A one-character target gets a single random character instead, as a
            // fixed tilde would make each try the same.
            temp += i == 0 && length > 1 ? L'~' : kTempNameChars[random[i] % (std::size(kTempNameChars) - 1)];
        }
        // If the target does not exist yet, CREATE_NEW could create the target itself under this
        // name, so a name equal to it in any case is skipped.
        if (lstrcmpiW(temp.c_str(), path.c_str()) == 0) continue;
        HANDLE file =
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD error = GetLastError();
        // Only a name collision is worth another try; other errors, such as a denied folder, would
        // come back for the next name too.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

std::wstring dataDirectory() {
    std::wstring dir = environmentValue(kDataDirVariable);
    if (dir.empty()) {
        wchar_t appData[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
            dir = appData;
        } else {
            dir = L".";
        }
        dir += kAppFolder;
    }
    // The result is ignored because the call also fails when the folder already exists, the usual
    // case. Only the last folder level is created.
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

std::wstring settingsFilePath() {
    return dataDirectory() + kSettingsFile;
}

FileRead readFileLimited(const std::wstring& path, size_t maxBytes, std::string& out) {
    out.clear();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // The two results must stay apart: applySettingsFile asks for an immediate save when the
        // file is missing, but not when it exists and could not be read.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileRead::Missing
                                                                              : FileRead::Unreadable;
    }
    FileRead result = FileRead::Ok;
    char piece[kReadPiece];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, piece, kReadPiece, &n, nullptr)) {
            result = FileRead::Unreadable;
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (n == 0) break;
        // Checked before appending, so `out` never grows past the limit; a file of exactly
        // maxBytes bytes is still Ok.
        if (out.size() + n > maxBytes) {
            result = FileRead::TooLarge;
            break;
        }
        out.append(piece, n);
    }
    CloseHandle(file);
    if (result != FileRead::Ok) out.clear();
    return result;
}

std::string readFileBytes(const std::wstring& path) {
    std::string bytes;
    readFileLimited(path, std::numeric_limits<size_t>::max(), bytes);
    return bytes;
}

bool writeFileAtomic(const std::wstring& path, std::string_view bytes) {
    // WriteFile takes its count as a DWORD, so a larger size would be cut off by the cast below.
    if (bytes.size() > std::numeric_limits<DWORD>::max()) return false;
    std::wstring temp;
    HANDLE file = createTempBeside(path, temp);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    // Flushed before the move, so that the new name does not come to stand for data that has not
    // reached the disk.
    ok = ok && FlushFileBuffers(file);
    // The handle was opened without sharing, so the move and the delete below need it closed
    // first.
    CloseHandle(file);
    ok = ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

std::string newClientId() {
    unsigned char random[kClientIdLength];
    if (!fillRandom(random, kClientIdLength)) {
        std::random_device device;
        for (unsigned char& r : random) r = static_cast<unsigned char>(device());
    }
    std::string id;
    // hexDigit uses only the low four bits, so each random byte gives one digit and 32 bytes give
    // the 32 characters of an id.
    for (unsigned char r : random) id += hexDigit(r);
    SecureZeroMemory(random, sizeof random);
    return id;
}

void loadSettings() {
    std::string text;
    FileRead read = readFileLimited(settingsFilePath(), std::numeric_limits<size_t>::max(), text);
    if (applySettingsFile(read, text, g_settings, newClientId)) saveSettings();
}

void saveSettings() {
    writeFileAtomic(settingsFilePath(), writeSettingsText(g_settings));
}

}  // namespace app
