/*
 * Turns counts, durations and country codes into display text, and reads clock-style durations
 * back into seconds. formatDuration picks a unit and hands it through countOf to formatCount,
 * which takes its digits from formatInt64 and chooses the word form. In the other direction,
 * parseDuration splits off the days and leaves the rest to readClockFields. The language is asked
 * for at call time, so no finished text is cached here.
 */
#include "forms/pack/form_texts.h"

#include <cstdlib>

#include "forms/lang/translate.h"

namespace app {
namespace {

// The words stand in the order english, few, other, while formatCount takes other, few, english.
// countOf does the reordering; all three are plain string pointers, so a swap would still compile.
struct DurationUnit {
    std::int64_t seconds;
    const wchar_t* english;
    const wchar_t* arabicFew;
    const wchar_t* arabicOther;
};

constexpr DurationUnit kWeek = {604800, L"week", L"أسابيع", L"أسبوع"};
constexpr DurationUnit kDay = {86400, L"day", L"أيام", L"يوم"};
constexpr DurationUnit kHour = {3600, L"hour", L"ساعات", L"ساعة"};
constexpr DurationUnit kMinute = {60, L"minute", L"دقائق", L"دقيقة"};
constexpr DurationUnit kSecond = {1, L"second", L"ثوانٍ", L"ثانية"};

std::wstring countOf(bool arabic, std::int64_t count, const DurationUnit& unit) {
    return formatCount(arabic, count, unit.arabicOther, unit.arabicFew, unit.english);
}

// One signed decimal field the way "%lld" reads it: leading white space, a
// sign, at least one digit. False when no digit follows.
bool readField(const char*& p, long long& value) {
    char* end = nullptr;
    value = std::strtoll(p, &end, 10);
    if (end == p) return false;
    p = end;
    return true;
}

}  // namespace

std::wstring formatInt64(std::int64_t value) {
    // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64, whose
    // negation does not fit in the signed type.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::wstring digits;
    // The body runs at least once, so that 0 gives "0" and not an empty string.
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits.insert(digits.begin(), L'-');
    return digits;
}

std::wstring formatCount(bool arabic, std::int64_t count, const wchar_t* arabicOther,
                         const wchar_t* arabicFew, const wchar_t* english) {
    std::wstring text = formatInt64(count) + L" ";
    if (arabic) return text + (count >= 3 && count <= 10 ? arabicFew : arabicOther);
    text += english;
    if (count != 1) text += L"s";
    return text;
}

std::wstring formatDuration(std::int64_t seconds) {
    const bool arabic = languageId() == kLanguageArabic;
    if (seconds < 0) seconds = 0;
    // The tests must run from the largest unit down. The remainder is dropped: 604799 is one
    // second short of a week and gives "6 days".
    if (seconds >= kWeek.seconds) return countOf(arabic, seconds / kWeek.seconds, kWeek);
    if (seconds >= kDay.seconds) return countOf(arabic, seconds / kDay.seconds, kDay);
    if (seconds >= kHour.seconds) {
        std::wstring text = countOf(arabic, seconds / kHour.seconds, kHour);
        const std::int64_t minutes = (seconds % kHour.seconds) / kMinute.seconds;
        if (minutes == 0) return text;
        return text + (arabic ? L" و " : L" and ") + countOf(arabic, minutes, kMinute);
    }
    if (seconds < kMinute.seconds) return countOf(arabic, seconds, kSecond);
    return countOf(arabic, seconds / kMinute.seconds, kMinute);
}

bool readClockFields(const char* text, long long (&fields)[3]) {
    const char* p = text;
    for (int i = 0; i < 3; ++i) {
        // The colon must follow the previous digits directly, while readField skips blanks after
        // it: "1: 2:3" is read, "1 :2:3" is not.
        if (i > 0) {
            if (*p != ':') return false;
            ++p;
        }
        if (!readField(p, fields[i])) return false;
    }
    return true;
}

std::int64_t parseDuration(const std::string& text) {
    long long days = 0;
    std::string rest = text;
    const std::size_t dot = text.find('.');
    const std::size_t colon = text.find(':');
    // A dot separates days only when it comes before the first colon. "1.02:03:04" gives 1 * 24 +
    // 2 = 26 hours, then 1563 minutes, then 93784 seconds. In "01:02:03.5" the days stay 0 and the
    // fraction is ignored.
    if (dot != std::string::npos && colon != std::string::npos && dot < colon) {
        const std::string head = text.substr(0, dot);
        days = std::strtoll(head.c_str(), nullptr, 10);
        rest = text.substr(dot + 1);
    }
    long long fields[3] = {};
    if (!readClockFields(rest.c_str(), fields)) return -1;
    // Unsigned arithmetic: absurd inputs wrap instead of overflowing.
    std::uint64_t total = static_cast<std::uint64_t>(days) * 24 + static_cast<std::uint64_t>(fields[0]);
    total = total * 60 + static_cast<std::uint64_t>(fields[1]);
    total = total * 60 + static_cast<std::uint64_t>(fields[2]);
    return static_cast<std::int64_t>(total);
}

std::wstring countryName(const std::string& code) {
    std::string key = code;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::size_t count = 0;
    const CountryRow* rows = countryTable(count);
    for (std::size_t i = 0; i < count; ++i)
        if (key == rows[i].code) return languageId() == kLanguageArabic ? rows[i].arabic : rows[i].english;
    return {};
}

}  // namespace app
