// The own mute as the room's moderation events give it.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "admin/admin_services.h"
#include "core/json.h"
#include "room/room_session.h"
#include "room/room_session_parts.h"

namespace app {
namespace {

// Days from 1601-01-01 to the civil date (proleptic Gregorian).
std::int64_t daysSince1601(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t daysSince1970 = era * 146097 + dayOfEra - 719468;
    return daysSince1970 + 134774;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The system clock in milliseconds since 1601-01-01 (UTC).
std::int64_t nowSince1601() {
    using namespace std::chrono;
    const std::int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return ms + 134774LL * 86400000LL;
}

}  // namespace

std::int64_t parseServerTimestamp(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return -1;
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return -1;
    int millis = 0;
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos) {
        int digits = 0;
        for (std::size_t i = dot + 1; i < text.size() && digits < 3 && text[i] >= '0' && text[i] <= '9';
             ++i) {
            millis = millis * 10 + (text[i] - '0');
            ++digits;
        }
        for (; digits > 0 && digits < 3; ++digits) millis *= 10;
    }
    const std::int64_t days = daysSince1601(year, month, day);
    return ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + millis;
}

void parseMuteRecord(RoomSession& room, const JsonValue& record, bool muted) {
    OwnMuteState& mute = room.ownMute;
    if (!muted) {
        if (!record.getBool("auto")) mute = OwnMuteState();
        fire(room.hooks.updateLegendIcons);
        return;
    }
    if (record.getString("kinds").find('P') != std::string::npos) mute.flags |= kMutePrivate;
    const std::string until = record.getString("until");
    if (until.empty()) {
        mute.muted = true;
        mute.forever = true;
    } else if (!mute.forever) {
        const std::int64_t end = parseServerTimestamp(until);
        if (end > 0) {
            const std::int64_t at = parseServerTimestamp(record.getString("at"));
            std::int64_t remaining = end - (at > 0 ? at : nowSince1601());
            if (remaining < 0) remaining = 0;
            const std::uint64_t now = room.services.tickCount ? room.services.tickCount() : 0;
            const std::uint64_t newEnd = now + static_cast<std::uint64_t>(remaining);
            if (!mute.muted || mute.endTick < newEnd) mute.endTick = newEnd;
            mute.muted = true;
        }
    }
    fire(room.hooks.updateLegendIcons);
}

}  // namespace app
