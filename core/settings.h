// The user's settings (zuna.cfg), the data directory and the file helpers
// that keep its files whole.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The REST server used until the settings or the command line name another.
inline constexpr char kDefaultServer[] = "https://zuna.chat";

inline constexpr int kMaxAvatar = 44;
inline constexpr int kMaxLoginMode = 2;
inline constexpr int kMinChatFontSize = 8;
inline constexpr int kMaxChatFontSize = 30;
inline constexpr std::size_t kMaxStatusTexts = 12;
inline constexpr std::size_t kMaxEmoticons = 48;
inline constexpr int kMaxEmoticonUse = 1000000;

// One field per key of the settings file. Texts shown in windows are UTF-16,
// texts that go to the server are UTF-8.
struct Settings {
    std::string clientId;
    std::string server = kDefaultServer;
    int language = 0;  // 0 English, 1 Arabic
    bool languageChosen = false;
    int avatar = 0;
    int loginMode = 0;
    std::wstring username;
    std::vector<std::wstring> name;
    std::vector<std::wstring> stJson;
    std::vector<std::string> fav;
    bool soundAlerts = true;
    bool roomNotices = true;
    bool rejectPrivate = false;
    bool noSoundWhileTalking = false;
    bool noAdminNotices = false;
    bool noAutoPause = false;
    std::vector<int> emo;
    std::map<int, int> emoUse;
    std::wstring chatFont = L"Tahoma";
    int chatFontSize = 10;
    bool lobbyFeaturedOnly = false;
    int inputDevice = 0;  // 0 the system default, n the device n - 1
    int outputDevice = 0;
    int inputVolume = 100;
    int outputVolume = 100;
    int inputBoost = 1000;
    int msgColor = -1;  // a COLORREF; negative means none
    bool msgBold = false;
    bool msgItalic = false;
    bool msgUnderline = false;

    // At most 48 emoticon ids used more than once, most used first, equal
    // counts by ascending id.
    std::vector<int> frequentEmoticons() const;
};

// The one settings record of the program; UI thread only.
extern Settings g_settings;

// Exactly 32 characters, each 0-9 or a-f.
bool isValidClientId(std::string_view text);

// An optional sign and the leading decimal digits (blanks before them are
// skipped); 0 when there are none, clamped to the int range; the rest of the
// text is ignored.
int parseDecimal(std::string_view text);

// Applies the lines of a settings file to `settings`: lists are emptied first,
// scalars keep their values unless a line sets them. A CR inside a line is
// dropped. True when a valid client id was read.
bool readSettingsText(std::string_view text, Settings& settings);

// The settings file text: every key in file order, LF line ends. CR and LF
// are dropped from text values, so no value can add or change another key.
std::string writeSettingsText(const Settings& settings);

enum class FileRead { Ok, Missing, Unreadable, TooLarge };

// Applies a settings file read with result `read`; when it gave no valid
// client id, one is taken from `newId`. True when the file should be written
// at once: a new id was made and the file is not one that exists but could
// not be read now.
bool applySettingsFile(FileRead read, std::string_view text, Settings& settings,
                       const std::function<std::string()>& newId);

#ifdef _WIN32
// The data directory (ZUNA_DATA_DIR, else the application-data folder or "."
// followed by "\Zuna"), created when missing.
std::wstring dataDirectory();
// The data directory followed by "\zuna.cfg".
std::wstring settingsFilePath();

// Reads a whole file (read sharing, 4096-byte pieces) unless it is larger
// than `maxBytes`. `out` is empty unless the result is Ok.
FileRead readFileLimited(const std::wstring& path, std::size_t maxBytes, std::string& out);
// The whole file; empty when it cannot be opened.
std::string readFileBytes(const std::wstring& path);
// Writes a new file of a name made by chance in path's folder (never an
// existing file, and no longer than path's own name), flushes it and moves it
// over `path` in one step. False when any step failed; the old file is then
// untouched and the temporary file removed.
bool writeFileAtomic(const std::wstring& path, std::string_view bytes);

// Loads the settings file into g_settings; a new client id is made when none
// was read, and saved at once unless the file exists but could not be read.
void loadSettings();
// Writes g_settings to the settings file; a failure is not reported.
void saveSettings();

// 32 random lower-case hexadecimal digits from the system's random source.
std::string newClientId();
#endif

}  // namespace app
