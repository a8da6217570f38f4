// The own mute as the room's moderation events give it.
#include <optional>

#include "admin/admin_services.h"
#include "admin/server_time.h"
#include "core/json.h"
#include "room/room_session.h"
#include "room/room_session_parts.h"

namespace app {

// Milliseconds since 1601, or -1 when parseServerTime refuses the text. The fraction is read
// separately after the first dot and at most three digits count, so ".1234567" adds 123.
std::int64_t parseServerTimestamp(const std::string& text) {
    const std::optional<IsoTime> utc = parseServerTime(text);
    if (!utc) return -1;
    int millis = 0;
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos) {
        int digits = 0;
        for (std::size_t i = dot + 1; i < text.size() && digits < 3 && text[i] >= '0' && text[i] <= '9';
             ++i) {
            millis = millis * 10 + (text[i] - '0');
            ++digits;
        }
        // A short fraction is padded to milliseconds: ".5" is read as 5 and becomes 500.
        for (; digits > 0 && digits < 3; ++digits) millis *= 10;
    }
    return secondsSince1601(*utc) * 1000 + millis;
}

void parseMuteRecord(RoomSession& room, const JsonValue& record, bool muted) {
    OwnMuteState mute = room.ownMute();
    if (!muted) {
        // An unmute marked "auto" leaves the stored state alone; any other resets it.
        if (!record.getBool("auto")) room.setOwnMute(OwnMuteState());
        room.updateLegendIcons();
        return;
    }
    if (record.getString("kinds").find('P') != std::string::npos) mute.flags |= kMutePrivate;
    const std::string until = record.getString("until");
    if (until.empty()) {
        mute.muted = true;
        mute.forever = true;
    } else if (!mute.forever) {
        const std::int64_t end = parseServerTimestamp(until);
        // An unreadable end changes neither the mute nor its end tick, though a private flag set
        // above is still stored.
        if (end > 0) {
            const std::int64_t at = parseServerTimestamp(record.getString("at"));
            // The length comes from the record's own two times, so the local clock matters only
            // when "at" is unreadable.
            std::int64_t remaining = end - (at > 0 ? at : nowSecondsSince1601() * 1000);
            if (remaining < 0) remaining = 0;
            const std::uint64_t now = room.services().tickCount ? room.services().tickCount() : 0;
            const std::uint64_t newEnd = now + static_cast<std::uint64_t>(remaining);
            // A running mute is only lengthened: with 60000 stored, a new end of 40000 is ignored.
            // Without one, the old tick is replaced whatever it holds.
            if (!mute.muted || mute.endTick < newEnd) mute.endTick = newEnd;
            mute.muted = true;
        }
    }
    room.setOwnMute(mute);
    room.updateLegendIcons();
}

}  // namespace app
