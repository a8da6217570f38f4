// The rules of the login window without the window: its options, the login
// case file, the name checks, the reply's session, the
// recent names, the layout table and the small sums of its timers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/saved_logins.h"
#include "core/session.h"

namespace net {
struct Reply;
}

namespace app {

// What the program entry tells the login window.
struct LoginOptions {
    std::wstring snapPath;   // --login-snap; empty when not given
    std::int32_t mode = -1;  // preset login mode; -1 when not given
    bool picker = false;     // --login-picker
    bool caseActive = false;
    bool caseResult = false;  // written by the window when a case ends
    std::wstring caseUser;
    std::wstring caseRoomSecret;
    std::wstring caseNameSecret;
    std::string caseResultFile;  // UTF-8
};

extern LoginOptions g_loginOptions;

constexpr int kLoginModeGuest = 0;
constexpr int kLoginModeMember = 1;
constexpr int kLoginModeRegistered = 2;
constexpr int kLoginAvatarCount = 45;
constexpr int kLoginMinNameChars = 2;
constexpr int kLoginMaxNameChars = 30;
constexpr std::size_t kRecentNamesOnLogin = 20;
constexpr std::size_t kRecentNamesOnSave = 30;

constexpr int kExitLoginFailed = 4;
constexpr int kExitLoginCaseUnreadable = 6;
constexpr int kExitLoginCaseNotLocal = 7;

// Reads a login case: `readOk` says whether the file could be read. Returns
// 0 and fills `options` (case active) and `roomKey`, 6 when the file is not
// readable JSON, 7 when the server is not this machine over plain HTTP
// (net::localHttpEndpoint).
int readLoginCase(bool readOk, std::string_view bytes, std::string_view serverUrl, LoginOptions& options,
                  std::wstring& roomKey);

// The room id in a key: the decimal digits that start at its third
// character; 0 when there are none.
int roomIdFromKey(std::wstring_view key);

// The error code of a trimmed user name, empty when it may be sent.
std::string checkLoginName(std::string_view trimmedName);

// Fills the server's part of a session from a successful login reply; false
// when the reply carries no session id.
bool fillSessionFromLogin(const JsonValue& reply, Session& out);

enum class LoginOutcome { Success, GatePending, Failure };

// How the login window treats a reply of POST /api/v1/room/login.
LoginOutcome classifyLoginReply(const net::Reply& reply);

// A successful login's name: put first unless an entry equals it exactly,
// then keep `limit` entries.
void rememberLoginName(std::vector<std::wstring>& names, const std::wstring& name, std::size_t limit);
// A saved account's name: drop entries equal ignoring case, put it first,
// keep `limit` entries. True when an entry was dropped.
bool frontRecentName(std::vector<std::wstring>& names, const std::wstring& name, std::size_t limit);
// Drops every entry equal ignoring case; true when one was dropped.
bool dropRecentName(std::vector<std::wstring>& names, const std::wstring& name);

// The rows of the account list: the room's saved logins, then every recent
// name that equals none of their user names exactly, without secrets.
std::vector<SavedLogin> accountRows(const std::vector<SavedLogin>& roomLogins,
                                    const std::vector<std::wstring>& recentNames, const std::string& roomKey);

// The mode an account selects: 2 with a name password, 1 with a room
// password, else 0.
int modeOfAccount(const SavedLogin& account);

// The mode the window opens in for the settings' mode and the room's mode.
int initialLoginMode(int settingsMode, int roomLoginMode);

// The placement of the window's rows for one mode; -1 tops are hidden rows.
struct LoginLayout {
    int clientHeight;
    int namePanelTop, nameLabelTop;
    int namePassPanelTop, namePassLabelTop;
    int roomPassPanelTop, roomPassLabelTop;
    int listTop, listHeight;
};
constexpr int kLoginClientWidth = 358;
constexpr int kLoginListClientHeight = 368;
constexpr int kLoginRowPanelX = 103;
constexpr int kLoginRowLabelX = 15;
LoginLayout loginLayout(int mode);

// One step of the fade-in: 20 more, at most 255.
int nextFadeAlpha(int alpha);

// One step of the shake: advances the generator and gives the left edge.
int shakeLeft(std::uint32_t& seed, int left);

// The next edit of the registered-mode Tab cycle name (0), name password
// (1), room password (2); backwards with Shift.
int nextLoginEdit(int current, bool backwards);

// The result file of a login case.
std::string loginCaseResultJson(const Session& session, const std::string& error, bool accepted);

}  // namespace app
