#include "profile/profile_services.h"

namespace app {

// The private-state report is not part of this build yet: the room's calls
// change nothing.
void postPrivateState(RoomSession&) {}

}  // namespace app
