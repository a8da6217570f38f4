// The portable parts of the moderator's actions on a user: the command codes
// the ban and mute dialogs send, the duration choice, the broadcast text and
// the lines of the user-information box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace app {

struct JsonValue;

// The command of a user action and the value sent as "commandOptionId" (0:
// none).
struct UserCommand {
    std::string code;
    std::int32_t option = 0;
};

constexpr std::int32_t kFirstDuration = 1;
constexpr std::int32_t kLastDuration = 8;  // "Forever"

// The duration choice of a "cmbTime" index: index + 1 clamped to 1..8; a
// missing combo box passes -1 and gets 1.
std::int32_t durationChoice(int comboIndex);

// "RBNID" without a value for a server ban, else "BANID" with the duration.
UserCommand banCommand(bool serverBan, std::int32_t duration);

// The mute kinds a moderator chose.
struct MuteKinds {
    bool text = false;
    bool privateMessages = false;
    bool voice = false;
    bool webcam = false;
    bool any() const { return text || privateMessages || voice || webcam; }
};

// "SILENT" and the letters T, P, V, W of the chosen kinds in that order,
// padded with "-" to four; empty when none is chosen.
std::string muteCode(const MuteKinds& kinds);

enum class CodeAlphabet { Hex, Letters };

// Exactly `length` characters of 0-9 and A-F (Hex) or A-Z (Letters); lower
// case fails.
bool isCodeText(const std::string& text, std::size_t length, CodeAlphabet alphabet);

// A memo's text as the broadcast sends it: carriage returns dropped (line
// feeds kept), UTF-8, blanks trimmed at both ends.
std::string broadcastText(const std::wstring& memo);

// The seconds of a "userInfo" object: "durationSeconds" (negative as 0, past
// the 64-bit range as its end) when present, else "hours:minutes:seconds" of
// "duration", else -1 (also for a total outside the 64-bit range).
std::int64_t userInfoSeconds(const JsonValue& info);

// The lines of the user-information box for the "userInfo" object, joined
// with CR LF, in the current language: name (`askedName` when the reply has
// none), network id, country, duration and, for a root session, the id.
std::wstring userInfoText(const JsonValue& info, const std::wstring& askedName, bool rootSession);

}  // namespace app
