/*
 * Checks server time texts, counts their seconds from 1601 and formats them for display. The
 * formatters go through parseServerTime, which refuses fields out of range, so the day arithmetic
 * behind it gets a real date. Counting is done in UTC; only formatServerTime turns to local time,
 * through toLocal. nowSecondsSince1601 uses the same origin, so its result can be subtracted from
 * a parsed time.
 */
#include "admin/server_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "forms/lang/translate.h"

namespace app {
namespace {

// 369 years of 365 days plus 89 leap days: 134685 + 89.
constexpr std::int64_t kDaysFrom1601To1970 = 134774;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days from 1601-01-01 to the civil date (proleptic Gregorian).
std::int64_t daysSince1601(std::int64_t year, std::int64_t month, std::int64_t day) {
    // January and February count as the end of the previous year, which puts the leap day last.
    // 1970-01-01 becomes year 1969, era 4, day of year 306; the era and day terms add up to
    // 719468, giving 0 days since 1970.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t daysSince1970 = era * 146097 + dayOfEra - 719468;
    return daysSince1970 + kDaysFrom1601To1970;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The local fields of a UTC time through the C library's time zone; false
// when the time does not fit or cannot be converted.
bool toLocal(const IsoTime& utc, IsoTime& local) {
    const std::int64_t unixSeconds = secondsSince1601(utc) - kDaysFrom1601To1970 * kSecondsPerDay;
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    // Catches a time_t too narrow for the value, such as 32 bits after January 2038.
    if (static_cast<std::int64_t>(t) != unixSeconds) return false;
    std::tm parts{};
#ifdef _WIN32
    if (localtime_s(&parts, &t) != 0) return false;
#else
    if (!localtime_r(&t, &parts)) return false;
#endif
    local = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
    return true;
}

}  // namespace

std::optional<IsoTime> parseServerTime(const std::string& text) {
    IsoTime t;
    if (!parseIsoTime(text, t)) return std::nullopt;
    // The month is tested before daysInMonth uses it as a table index. A leap second, written as
    // 60, is refused.
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > daysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
        t.second < 0 || t.second > 59)
        return std::nullopt;
    return t;
}

std::int64_t secondsSince1601(const IsoTime& utc) {
    const std::int64_t days = daysSince1601(utc.year, utc.month, utc.day);
    return ((days * 24 + utc.hour) * 60 + utc.minute) * 60 + utc.second;
}

std::int64_t nowSecondsSince1601() {
    using namespace std::chrono;
    const std::int64_t unixSeconds = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    return unixSeconds + kDaysFrom1601To1970 * kSecondsPerDay;
}

std::wstring formatServerTime(const std::string& text) {
    const std::optional<IsoTime> utc = parseServerTime(text);
    if (!utc) return std::wstring();
    IsoTime shown = *utc;
    // Without a local conversion the UTC fields are shown, with nothing to mark them.
    if (!toLocal(*utc, shown)) shown = *utc;
    wchar_t out[48];
    std::swprintf(out, sizeof out / sizeof out[0], L"%04d-%02d-%02d %02d:%02d:%02d", shown.year, shown.month,
                  shown.day, shown.hour, shown.minute, shown.second);
    return out;
}

std::wstring formatBanUntil(const std::string& text, std::int64_t now) {
    const std::optional<IsoTime> end = parseServerTime(text);
    // A text that can't be read as a time counts as a ban without end.
    if (!end) return translateText(L"Permanent");
    const long long left = secondsSince1601(*end) - now;
    if (left <= 0) return L"0";
    // Two units at most, the rest cut off: 90000 seconds give "1d 1h" and 3700 give "1h 1m". Under
    // a minute it still shows "1m", so "0" means the ban is over.
    const long long days = left / kSecondsPerDay;
    const long long hours = (left % kSecondsPerDay) / 3600;
    const long long minutes = (left % 3600) / 60;
    wchar_t out[64];
    if (days >= 1)
        std::swprintf(out, 64, L"%lldd %lldh", days, hours);
    else if (hours >= 1)
        std::swprintf(out, 64, L"%lldh %lldm", hours, minutes);
    else
        std::swprintf(out, 64, L"%lldm", minutes < 1 ? 1LL : minutes);
    return out;
}

std::wstring formatBanUntil(const std::string& text) {
    return formatBanUntil(text, nowSecondsSince1601());
}

}  // namespace app
