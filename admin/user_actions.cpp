/*
 * Turns dialog choices into command codes and a "userInfo" reply into display lines, without
 * touching windows or the network. The reply's text is put together in userInfoText, which takes
 * the duration from userInfoSeconds and lets isCodeText decide which identifiers are shown.
 * Nothing is kept between calls, but the labels follow the current language.
 */
#include "admin/user_actions.h"

#include <algorithm>
#include <cstdint>

#include "core/json.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "forms/pack/form_texts.h"

namespace app {
namespace {

constexpr char kBanCode[] = "BANID";
constexpr char kServerBanCode[] = "RBNID";
constexpr char kMutePrefix[] = "SILENT";
constexpr std::size_t kMuteKindCount = 4;
constexpr std::size_t kNetworkIdLength = 8;
constexpr std::size_t kUserIdLength = 4;
constexpr wchar_t kLineBreak[] = L"\r\n";
constexpr wchar_t kLabelGap[] = L" : ";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::wstring infoLine(const std::wstring& label, const std::wstring& value) {
    return label + kLabelGap + value;
}

}  // namespace

std::int32_t durationChoice(int comboIndex) {
    // The combo box counts from 0 and the choices from 1: index 2 gives 3. An index of -1 becomes
    // 0 and is lifted to 1; index 9 becomes 10 and is cut to 8.
    return std::clamp<std::int32_t>(comboIndex + 1, kFirstDuration, kLastDuration);
}

UserCommand banCommand(bool serverBan, std::int32_t duration) {
    if (serverBan) return {kServerBanCode, 0};
    return {kBanCode, duration};
}

std::string muteCode(const MuteKinds& kinds) {
    if (!kinds.any()) return std::string();
    std::string letters;
    if (kinds.text) letters += 'T';
    if (kinds.privateMessages) letters += 'P';
    if (kinds.voice) letters += 'V';
    if (kinds.webcam) letters += 'W';
    // The padding goes at the end, so a letter's place does not tell its kind: text and voice give
    // "SILENTTV--".
    letters.resize(kMuteKindCount, '-');
    return kMutePrefix + letters;
}

bool isCodeText(const std::string& text, std::size_t length, CodeAlphabet alphabet) {
    if (text.size() != length) return false;
    const char lastLetter = alphabet == CodeAlphabet::Hex ? 'F' : 'Z';
    return std::all_of(text.begin(), text.end(),
                       [lastLetter](char c) { return isDigit(c) || (c >= 'A' && c <= lastLetter); });
}

std::string broadcastText(const std::wstring& memo) {
    std::wstring lines = memo;
    lines.erase(std::remove(lines.begin(), lines.end(), L'\r'), lines.end());
    return trimWhitespace(wideToUtf8(lines));
}

std::int64_t userInfoSeconds(const JsonValue& info) {
    // A "durationSeconds" that is present decides alone: one that is not a number counts as 0, and
    // "duration" is not tried.
    if (const JsonValue* seconds = info.find("durationSeconds"))
        return jsonInteger(seconds->kind == JsonKind::Number ? seconds->number : 0.0, 0, INT64_MAX);
    long long clock[3] = {};
    if (!readClockFields(info.getString("duration").c_str(), clock)) return -1;
    long long total = 0;
    // Hours become minutes, then seconds, with each step checked for overflow: 1:02:03 gives 62,
    // then 3723.
    if (__builtin_mul_overflow(clock[0], 60, &total) || __builtin_add_overflow(total, clock[1], &total) ||
        __builtin_mul_overflow(total, 60, &total) || __builtin_add_overflow(total, clock[2], &total))
        return -1;
    return total;
}

std::wstring userInfoText(const JsonValue& info, const std::wstring& askedName, bool rootSession) {
    const bool arabic = languageId() == kLanguageArabic;
    const std::string username = info.getString("username");
    std::wstring text =
        infoLine(arabic ? L"\u0627\u0644\u0627\u0633\u0645" : L"Name",
                 username.empty() ? askedName : repairMojibake(username));

    const std::string networkId = info.getString("networkId");
    // A value of another form leaves the label with nothing after it, whereas the id further down
    // loses its whole line.
    const bool networkShown = isCodeText(networkId, kNetworkIdLength, CodeAlphabet::Hex);
    text += kLineBreak + infoLine(translateText(L"Network ID"), networkShown ? utf8ToWide(networkId) : L"");

    std::wstring country = countryName(info.getString("country"));
    if (country.empty()) country = arabic ? L"\u063A\u064A\u0631 \u0645\u062A\u0627\u062D\u0629" : L"Unavailable";
    text += kLineBreak + infoLine(translateText(L"Country"), country);

    const std::int64_t seconds = userInfoSeconds(info);
    // When no seconds could be read, the reply's own "duration" text is shown as it came.
    const std::wstring duration =
        seconds >= 0 ? formatDuration(seconds) : utf8ToWide(info.getString("duration"));
    text += kLineBreak + infoLine(translateText(L"Duration"), duration);

    const std::string id = info.getString("id");
    if (rootSession && isCodeText(id, kUserIdLength, CodeAlphabet::Letters))
        text += kLineBreak + infoLine(translateText(L"ID"), utf8ToWide(id));
    return text;
}

}  // namespace app
