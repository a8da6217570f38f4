#include "media/talk.h"

#include "lobby/room_session.h"
#include "lobby/room_session_parts.h"

namespace app {

// The voice layer is not part of this build yet: the controller exists,
// starts nothing and says so when the user asks to talk; the mute of the
// room's voices stays off.

Talk::Talk(RoomSession& room) : room_(room) {}

Talk::~Talk() {
    shutdown();
}

void Talk::start() {}

void Talk::tick() {}

void Talk::shutdown() {}

void Talk::onTalkClick() {
    room_.reportError("voice-token-unavailable");
}

void Talk::onFloorLost() {}

void Talk::togglePlaybackMute() {
    fire(room_.hooks.refreshTalkButton);
}

bool Talk::isPlaybackMuted() const {
    return false;
}

bool Talk::isTalking() const {
    return false;
}

void Talk::applyVolumes() {}

void Talk::applyOutputDevice() {}

}  // namespace app
