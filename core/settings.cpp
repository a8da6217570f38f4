/*
 * Converts Settings to and from a text of key=value lines and holds the shared g_settings object.
 * Reading cuts the text into lines and gives each to applyLine, which checks the value and stores
 * it; writing sends each field through SettingsWriter. A list is stored as one line per element
 * under a repeated key. applySettingsFile sits on top of the reader and makes sure that a client
 * id exists afterwards.
 */
#include "core/settings.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "core/emoticons.h"
#include "core/json.h"
#include "core/text.h"

namespace app {

Settings g_settings;

namespace {

// The reader and the writer share these keys. Renaming one makes the values already stored under
// the old name unknown, and unknown keys are skipped.
constexpr char kClientId[] = "clientId";
constexpr char kServer[] = "server";
constexpr char kLanguage[] = "language";
constexpr char kLanguageChosen[] = "languageChosen";
constexpr char kAvatar[] = "avatar";
constexpr char kLoginMode[] = "loginMode";
constexpr char kUsername[] = "username";
constexpr char kName[] = "name";
// Only read, never written: a plain "st=Away" line lands in stJson and goes out as a quoted stJson
// line at the next write.
constexpr char kLegacyStatus[] = "st";
constexpr char kStatusJson[] = "stJson";
constexpr char kFavourite[] = "fav";
constexpr char kSoundAlerts[] = "soundAlerts";
constexpr char kRoomNotices[] = "roomNotices";
constexpr char kRejectPrivate[] = "rejectPrivate";
constexpr char kNoSoundWhileTalking[] = "noSoundWhileTalking";
constexpr char kNoAdminNotices[] = "noAdminNotices";
constexpr char kNoAutoPause[] = "noAutoPause";
constexpr char kLobbyFeaturedOnly[] = "lobbyFeaturedOnly";
constexpr char kEmoticon[] = "emo";
constexpr char kEmoticonUse[] = "emoUse";
constexpr char kChatFont[] = "chatFont";
constexpr char kChatFontSize[] = "chatFontSize";
constexpr char kInputDevice[] = "inputDevice";
constexpr char kOutputDevice[] = "outputDevice";
constexpr char kInputVolume[] = "inputVolume";
constexpr char kOutputVolume[] = "outputVolume";
constexpr char kInputBoost[] = "inputBoost";
constexpr char kMsgColor[] = "msgColor";
constexpr char kMsgBold[] = "msgBold";
constexpr char kMsgItalic[] = "msgItalic";
constexpr char kMsgUnderline[] = "msgUnderline";

int clampInt(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}

// A line break inside a value would end its line early and let the rest be read as a setting of
// its own: "a\nserver=b" becomes "aserver=b" instead.
std::string withoutLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

// Stores one line's value in its field. For a single value the last valid line wins, while list
// keys append, so the caller must empty the lists first. Keys must match exactly, including case.
void applyLine(std::string_view key, std::string_view value, Settings& s, bool& clientIdRead) {
    // The two flag readers differ on anything but 0 and 1: an empty or odd value turns a flagIfOne
    // field off and a flagUnlessZero field on.
    auto flagIfOne = [&](bool& field) { field = value == "1"; };
    auto flagUnlessZero = [&](bool& field) { field = value != "0"; };

    if (key == kClientId) {
        // An invalid id leaves clientIdRead false, which makes applySettingsFile create a new one.
        if (isValidClientId(value)) {
            s.clientId = std::string(value);
            clientIdRead = true;
        }
    } else if (key == kServer) {
        if (!value.empty()) s.server = std::string(value);
    } else if (key == kLanguage) {
        s.language = parseDecimal(value) == 1 ? 1 : 0;
        // A language line alone counts as a choice. A languageChosen line can take that back only
        // when it comes later, so the writer must keep the two in this order.
        s.languageChosen = true;
    } else if (key == kLanguageChosen) {
        flagIfOne(s.languageChosen);
    } else if (key == kAvatar) {
        s.avatar = clampInt(parseDecimal(value), 0, kMaxAvatar);
    } else if (key == kLoginMode) {
        s.loginMode = clampInt(parseDecimal(value), 0, kMaxLoginMode);
    } else if (key == kUsername) {
        s.username = utf8ToWide(value);
    } else if (key == kName) {
        s.name.push_back(utf8ToWide(value));
    } else if (key == kLegacyStatus) {
        if (s.stJson.size() < kMaxStatusTexts) s.stJson.push_back(utf8ToWide(value));
    } else if (key == kStatusJson) {
        JsonValue v;
        // The limit covers old and new status lines together. A value that is not a JSON string,
        // such as a bare 5, is dropped.
        if (s.stJson.size() < kMaxStatusTexts && parseJson(value, v) && v.kind == JsonKind::String) {
            s.stJson.push_back(utf8ToWide(v.text));
        }
    } else if (key == kFavourite) {
        s.fav.emplace_back(value);
    } else if (key == kSoundAlerts) {
        flagUnlessZero(s.soundAlerts);
    } else if (key == kRoomNotices) {
        flagUnlessZero(s.roomNotices);
    } else if (key == kRejectPrivate) {
        flagIfOne(s.rejectPrivate);
    } else if (key == kNoSoundWhileTalking) {
        flagIfOne(s.noSoundWhileTalking);
    } else if (key == kNoAdminNotices) {
        flagIfOne(s.noAdminNotices);
    } else if (key == kNoAutoPause) {
        flagIfOne(s.noAutoPause);
    } else if (key == kLobbyFeaturedOnly) {
        flagIfOne(s.lobbyFeaturedOnly);
    } else if (key == kEmoticon) {
        int id = parseDecimal(value);
        if (s.emo.size() < kMaxEmoticons && isEmoticonId(id)) s.emo.push_back(id);
    } else if (key == kEmoticonUse) {
        // The value has the form id:count, so "12:5" records 5 uses of id 12. Without a colon,
        // with an unknown id or with a count below 1 the line is ignored; a later line for the
        // same id replaces the count.
        size_t colon = value.find(':');
        if (colon == std::string_view::npos) return;
        int id = parseDecimal(value.substr(0, colon));
        int count = parseDecimal(value.substr(colon + 1));
        if (isEmoticonId(id) && count > 0) s.emoUse[id] = std::min(count, kMaxEmoticonUse);
    } else if (key == kChatFont) {
        s.chatFont = utf8ToWide(value);
    } else if (key == kChatFontSize) {
        s.chatFontSize = clampInt(parseDecimal(value), kMinChatFontSize, kMaxChatFontSize);
    } else if (key == kInputDevice) {
        // The device, volume, boost and color numbers are kept as parsed, bounded only by the
        // range of int.
        s.inputDevice = parseDecimal(value);
    } else if (key == kOutputDevice) {
        s.outputDevice = parseDecimal(value);
    } else if (key == kInputVolume) {
        s.inputVolume = parseDecimal(value);
    } else if (key == kOutputVolume) {
        s.outputVolume = parseDecimal(value);
    } else if (key == kInputBoost) {
        s.inputBoost = parseDecimal(value);
    } else if (key == kMsgColor) {
        s.msgColor = parseDecimal(value);
    } else if (key == kMsgBold) {
        flagIfOne(s.msgBold);
    } else if (key == kMsgItalic) {
        flagIfOne(s.msgItalic);
    } else if (key == kMsgUnderline) {
        flagIfOne(s.msgUnderline);
    }
}

// Builds the settings text. Every value passes through text(), which strips line breaks, so each
// call adds exactly one line. take() moves the text out and is meant as the last call.
class SettingsWriter {
public:
    void text(const char* key, std::string_view value) {
        out_ += key;
        out_ += '=';
        out_ += withoutLineBreaks(value);
        out_ += '\n';
    }
    void wide(const char* key, const std::wstring& value) { text(key, wideToUtf8(value)); }
    void number(const char* key, int value) { text(key, std::to_string(value)); }
    void flag(const char* key, bool value) { text(key, value ? "1" : "0"); }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

}  // namespace

// Accepts exactly 32 characters from 0-9 and a-f; capital letters are refused.
bool isValidClientId(std::string_view text) {
    if (text.size() != 32) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Reads leading blanks, one optional sign and then digits up to the first other character. "12px"
// gives 12, and a text without digits in that place, such as "" or "+-5", gives 0.
int parseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Held at 2147483648 so that a long run of digits cannot overflow. That is one more than
        // INT_MAX, so "-2147483648" still comes out exact; without a minus sign the last line
        // lowers it to 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::min<long long>(std::max<long long>(value, INT_MIN), INT_MAX));
}

// Reads the whole text into `s` and returns whether it held a valid client id. The lists are
// emptied because their lines append; other fields without a line keep the value the caller passed
// in.
bool readSettingsText(std::string_view text, Settings& s) {
    s.name.clear();
    s.stJson.clear();
    s.fav.clear();
    s.emo.clear();
    s.emoUse.clear();
    bool clientIdRead = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Without a final line feed, end is the text size and pos goes one past it, which ends the
        // loop.
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        // The first equals sign splits the line, so a value may contain more of them: "server=a=b"
        // stores "a=b".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string value = withoutLineBreaks(line.substr(eq + 1));
        applyLine(line.substr(0, eq), value, s, clientIdRead);
    }
    return clientIdRead;
}

std::string writeSettingsText(const Settings& s) {
    SettingsWriter w;
    w.text(kClientId, s.clientId);
    w.text(kServer, s.server);
    w.number(kLanguage, s.language);
    w.flag(kLanguageChosen, s.languageChosen);
    w.number(kAvatar, s.avatar);
    w.number(kLoginMode, s.loginMode);
    w.wide(kUsername, s.username);
    for (const std::wstring& n : s.name) w.text(kName, wideToUtf8(n));
    // The closing quote protects trailing spaces of a status text, which the reader would
    // otherwise cut from the line end.
    for (const std::wstring& st : s.stJson) w.text(kStatusJson, quoteJson(wideToUtf8(st)));
    for (const std::string& f : s.fav) w.text(kFavourite, f);
    w.flag(kSoundAlerts, s.soundAlerts);
    w.flag(kRoomNotices, s.roomNotices);
    w.flag(kRejectPrivate, s.rejectPrivate);
    w.flag(kNoSoundWhileTalking, s.noSoundWhileTalking);
    w.flag(kNoAdminNotices, s.noAdminNotices);
    w.flag(kNoAutoPause, s.noAutoPause);
    w.flag(kLobbyFeaturedOnly, s.lobbyFeaturedOnly);
    for (int id : s.emo) w.number(kEmoticon, id);
    for (const auto& [id, count] : s.emoUse) {
        // The same test as in the reader, so entries it would refuse are not written.
        if (isEmoticonId(id) && count > 0)
            w.text(kEmoticonUse, std::to_string(id) + ":" + std::to_string(count));
    }
    w.wide(kChatFont, s.chatFont);
    w.number(kChatFontSize, s.chatFontSize);
    w.number(kInputDevice, s.inputDevice);
    w.number(kOutputDevice, s.outputDevice);
    w.number(kInputVolume, s.inputVolume);
    w.number(kOutputVolume, s.outputVolume);
    w.number(kInputBoost, s.inputBoost);
    w.number(kMsgColor, s.msgColor);
    w.flag(kMsgBold, s.msgBold);
    w.flag(kMsgItalic, s.msgItalic);
    w.flag(kMsgUnderline, s.msgUnderline);
    return w.take();
}

// Applies a file's text and ensures a client id. False has two meanings: a valid id was read, or
// the file was Unreadable and the new id lives only in memory. True means that a new id was made
// and the file may be written.
bool applySettingsFile(FileRead read, std::string_view text, Settings& settings,
                       const std::function<std::string()>& newId) {
    // Any result but Ok is read as empty text, which still empties the lists.
    if (readSettingsText(read == FileRead::Ok ? text : std::string_view(), settings)) return false;
    settings.clientId = newId();
    return read != FileRead::Unreadable;
}

// Lists the ids used at least twice, most used first, up to kMaxEmoticons. With valid ids and the
// counts 3:5, 7:9, 8:5 and 9:1 the result is 7, 3, 8.
std::vector<int> Settings::frequentEmoticons() const {
    std::vector<std::pair<int, int>> used;
    for (const auto& [id, count] : emoUse) {
        if (isEmoticonId(id) && count > 1) used.emplace_back(id, count);
    }
    std::sort(used.begin(), used.end(), [](const auto& a, const auto& b) {
        // Equal counts fall back to the smaller id, so the order does not depend on how the sort
        // treats ties.
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<int> ids;
    for (size_t i = 0; i < used.size() && i < kMaxEmoticons; ++i) ids.push_back(used[i].first);
    return ids;
}

}  // namespace app
