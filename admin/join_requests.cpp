/*
 * Holds the rules of the join requests apart from the window that shows them. readGateState turns
 * a reply into requests and capabilities; the dialog compares these with what it has, formats the
 * rows and asks which decisions are open to the selected one. The functions keep no state, so the
 * result depends on the arguments alone.
 */
#include "admin/join_requests.h"

#include <algorithm>

#include "core/json.h"
#include "core/text.h"
#include "forms/pack/form_texts.h"

namespace app {

// Decides whether the dialog rebuilds its list. A new member that is shown in a row has to be
// compared here, or a change in it alone would not appear.
bool JoinRequest::operator==(const JoinRequest& other) const {
    return id == other.id && username == other.username && country == other.country &&
           location == other.location && ipDisplay == other.ipDisplay && displayId == other.displayId &&
           avatar == other.avatar && hasDeviceId == other.hasDeviceId;
}

GateState readGateState(const JsonValue& body) {
    GateState state;
    if (const JsonValue* caps = body.find("gateCapabilities")) {
        state.canBanDevice = caps->getBool("canBanDevice");
        state.canBanIp = caps->getBool("canBanIp");
    }
    const JsonValue* list = body.find("gateRequests");
    if (!list || list->kind != JsonKind::Array) return state;
    for (const JsonValue& item : list->items) {
        JoinRequest request;
        request.id = item.getString("id");
        if (request.id.empty()) continue;
        request.username = item.getString("username");
        request.country = item.getString("country");
        request.location = item.getString("location");
        request.ip = item.getString("ip");
        request.ipDisplay = item.getString("ipDisplay");
        request.displayId = item.getString("displayId");
        // Keeps the value a valid image index: -1 becomes 0 and 60 becomes 44.
        request.avatar = std::clamp(item.getInt("avatar"), 0, kMaxJoinAvatar);
        request.hasDeviceId = item.getBool("hasDeviceId");
        state.requests.push_back(std::move(request));
    }
    return state;
}

std::wstring joinRequestLocation(const JoinRequest& request) {
    // "DE" is looked up as a code, while "Germany" is not two characters long and gives way to the
    // location. If the result is empty, the country text is shown as received.
    const std::wstring shown =
        request.country.size() == 2 ? countryName(request.country) : repairMojibake(request.location);
    return shown.empty() ? repairMojibake(request.country) : shown;
}

bool isGateKeeper(const std::string& role) {
    return role == "master" || role == "root";
}

JoinRequestButtons joinRequestButtons(bool enabled, int index, const std::vector<JoinRequest>& requests,
                                      bool canBanDevice, bool canBanIp) {
    JoinRequestButtons buttons;
    buttons.accept = buttons.reject = enabled;
    if (!enabled || index < 0 || index >= static_cast<int>(requests.size())) return buttons;
    const JoinRequest& request = requests[static_cast<std::size_t>(index)];
    // The same conditions as in gateDecisionAllowed; change both together, or an enabled button
    // would send nothing.
    buttons.banDevice = request.hasDeviceId && canBanDevice;
    buttons.banIp = !request.ip.empty() && canBanIp;
    return buttons;
}

bool gateDecisionAllowed(const std::string& decision, const JoinRequest& request, bool canBanDevice,
                         bool canBanIp) {
    if (decision == kGateBanDevice) return canBanDevice && request.hasDeviceId;
    if (decision == kGateBanIp) return canBanIp && !request.ip.empty();
    return true;
}

}  // namespace app
