// What the lobby and the program's entry need to open a room window.
#pragma once

#include "core/task.h"
#include "core/session.h"

namespace app {

class RoomWindow;

// Opens the room window of a logged-in session: built, shown maximised,
// polling and ticking, its talk controller started; null (and nothing shown)
// when the form cannot be built. onClosed runs once when the room is left.
RoomWindow* openRoom(const Session& session, const Task& onClosed);

}  // namespace app
