// Texts that the user lists and administration windows show for numbers,
// durations and countries, in the current language (English or Arabic).
// Portable.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// Decimal digits with a leading "-" for negative values, no grouping.
std::wstring formatInt64(std::int64_t value);

// The count, a space and the unit: in Arabic `arabicFew` for 3 to 10 and
// `arabicOther` for any other count; in English the word, plus "s" unless
// the count is exactly 1.
std::wstring formatCount(bool arabic, std::int64_t count, const wchar_t* arabicOther,
                         const wchar_t* arabicFew, const wchar_t* english);

// Whole weeks, whole days, hours with their minutes, whole minutes or
// seconds, whichever is the largest unit that fits; negative counts as 0.
std::wstring formatDuration(std::int64_t seconds);

// The three colon-separated numbers at the start of the text, each read as
// "%lld" reads it (blanks, a sign, digits; saturated beyond the 64-bit
// range); false unless all three are read. What follows them is ignored.
bool readClockFields(const char* text, long long (&fields)[3]);

// Seconds of "[days.]hours:minutes:seconds"; -1 unless three colon-separated
// numbers are read. Fields are not range-checked.
std::int64_t parseDuration(const std::string& text);

// The name of a two-letter country code (any case) in the current language;
// empty for an unknown or empty code.
std::wstring countryName(const std::string& code);

struct CountryRow {
    const char* code;  // ISO 3166-1 alpha-2, upper case
    const wchar_t* arabic;
    const wchar_t* english;
};

// The country table in its order; `count` receives the number of rows.
const CountryRow* countryTable(std::size_t& count);

}  // namespace app
