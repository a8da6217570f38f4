/*
 * Writes the time left of the user's own mute into the room window's label.
 */
#include "admin/admin_windows.h"

#include "forms/controls/label.h"
#include "forms/lang/translate.h"
#include "room/room_rules.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr char kDaysText[] = "UnitMain_rsDays";

}  // namespace

void formatRemaining(RoomWindow& room) {
    // Without the label, a shown rights strip or a running mute, the caption stays as it was.
    if (!room.controls().lblMuteTF || !room.rightsStripShown() || !room.ownMute().muted) return;
    // A mute without end is handled first, so endTick is not read for it.
    if (room.ownMute().forever) {
        room.controls().lblMuteTF->setCaption(translateText(L"Forever"));
        return;
    }
    room.controls().lblMuteTF->setCaption(
        muteRemainingText(room.ownMute().endTick, room.services().tickCount(), resourceString(kDaysText)));
}

}  // namespace app
