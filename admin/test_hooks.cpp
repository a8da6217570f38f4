/*
 * Looks up a hook's variable through the room's services, giving empty text without a lookup
 * function, and tests the configured server's address.
 */
#include "admin/test_hooks.h"

#include "core/net.h"
#include "core/net_policy.h"
#include "room/room_session.h"

namespace app {

std::wstring hookValue(const RoomSession& room, const char* name) {
    return room.services().environment ? room.services().environment(name) : std::wstring();
}

bool localTestServer() {
    net::Endpoint endpoint;
    return net::localHttpEndpoint(net::serverUrl(), endpoint);
}

}  // namespace app
