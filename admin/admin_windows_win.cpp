#include "admin/admin_windows.h"

#include "forms/controls/glossy_btn.h"
#include "forms/controls/label.h"
#include "forms/lang/translate.h"
#include "room/room_rules.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr char kDaysText[] = "UnitMain_rsDays";

bool isGateKeeper(const std::string& role) {
    return role == "master" || role == "root";
}

}  // namespace

void updateJoinRequestButtons(RoomWindow& room) {
    vcl::GlossyBtn* button = room.controls().btnQ[kQuickButtons - 1];
    if (!button) return;
    const bool gateAllowed = isGateKeeper(room.session().role) && room.roomLockMode() == "gate";
    button->setEnabled(gateAllowed);
    const bool blink = gateAllowed && room.pendingGateCount() >= 1 && !room.joinRequestsOpen();
    room.setJoinBlink(blink);
    if (!blink) button->setImageIndex(kJoinImageIdle);
}

void formatRemaining(RoomWindow& room) {
    if (!room.controls().lblMuteTF || !room.rightsStripShown() || !room.ownMute().muted) return;
    if (room.ownMute().forever) {
        room.controls().lblMuteTF->setCaption(translateText(L"Forever"));
        return;
    }
    room.controls().lblMuteTF->setCaption(
        muteRemainingText(room.ownMute().endTick, room.services().tickCount(), resourceString(kDaysText)));
}

}  // namespace app
