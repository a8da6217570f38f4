// What the administration windows' test hooks read: the room's environment
// and whether the configured server is a test server on this machine (only
// then may a hook send anything).
#pragma once

#include <string>

namespace app {

class RoomSession;

// The environment variable's value through the room's services; empty when
// unset or without an environment.
std::wstring hookValue(const RoomSession& room, const char* name);
// The configured server is a plain-HTTP address of this machine
// (net::localHttpEndpoint).
bool localTestServer();

}  // namespace app
