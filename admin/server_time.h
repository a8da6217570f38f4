// The service's UTC times ("2026-01-01T10:00:00Z") read, shown in local time
// and counted down.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/text.h"

namespace app {

// The six fields of "%d-%d-%dT%d:%d:%d" (whatever follows is ignored), UTC;
// none when a field is missing or out of range (a day past its month's end,
// hour 24, a year before 1601 or after 30827).
std::optional<IsoTime> parseServerTime(const std::string& text);
// Whole seconds since 1601-01-01 of a UTC time (proleptic Gregorian).
std::int64_t secondsSince1601(const IsoTime& utc);
// Seconds since 1601-01-01 of the system clock (UTC).
std::int64_t nowSecondsSince1601();

// "YYYY-MM-DD hh:mm:ss" in local time (the UTC fields when the conversion
// fails); empty for empty or unreadable text.
std::wstring formatServerTime(const std::string& text);

// The time left until a ban's end, from `now` (seconds since 1601): "0"
// when none is left, else "%dd %dh", "%dh %dm" or "%dm" (at least 1m) by the
// largest unit; the translated "Permanent" for empty or unreadable text.
std::wstring formatBanUntil(const std::string& text, std::int64_t now);
std::wstring formatBanUntil(const std::string& text);

}  // namespace app
