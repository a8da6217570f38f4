#include "core/settings.h"

#include <windows.h>

#include <shlobj.h>
#include <wincrypt.h>

#include <limits>
#include <random>

#include "core/text.h"

namespace app {
namespace {

constexpr wchar_t kDataDirVariable[] = L"ZUNA_DATA_DIR";
constexpr wchar_t kAppFolder[] = L"\\Zuna";
constexpr wchar_t kSettingsFile[] = L"\\zuna.cfg";
constexpr wchar_t kTempSuffix[] = L".tmp";
constexpr size_t kClientIdLength = 32;
constexpr DWORD kReadPiece = 4096;

std::wstring environmentValue(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    DWORD n = GetEnvironmentVariableW(name, &value[0], size);
    value.resize(n < size ? n : 0);
    return value;
}

bool fillRandom(unsigned char* bytes, DWORD count) {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
        return false;
    }
    bool ok = CryptGenRandom(provider, count, bytes) != FALSE;
    CryptReleaseContext(provider, 0);
    return ok;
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
        if (n == 0) break;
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
    if (bytes.size() > std::numeric_limits<DWORD>::max()) return false;
    const std::wstring temp = path + kTempSuffix;
    HANDLE file =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    ok = ok && FlushFileBuffers(file);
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
