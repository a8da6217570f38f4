#include "media/talk.h"

namespace app {

// The voice layer is not part of this build yet: the controller exists and
// does nothing.

Talk::Talk(RoomSession&) {}

Talk::~Talk() {
    shutdown();
}

void Talk::start() {}

void Talk::tick() {}

void Talk::shutdown() {}

void Talk::onTalkClick() {}

void Talk::onFloorLost() {}

void Talk::togglePlaybackMute() {}

bool Talk::isPlaybackMuted() const {
    return false;
}

bool Talk::isTalking() const {
    return false;
}

void Talk::applyVolumes() {}

void Talk::applyOutputDevice() {}

}  // namespace app
