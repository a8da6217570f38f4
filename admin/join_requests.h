// Join requests of a gate-locked room as the answering side sees them: the
// requests and capabilities of a state reply, the decision request, the ban
// durations of the two ban menus and which decisions the selection allows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct JsonValue;

// One pending request, as the state reply gives it.
struct JoinRequest {
    std::string id;        // never empty in a read list
    std::string username;  // UTF-8
    std::string country;   // a two-letter code or a free text
    std::string location;
    std::string ip;         // the raw address; never shown
    std::string ipDisplay;  // the address as the server wants it shown
    std::string displayId;  // the requester's device id as shown
    std::int32_t avatar = 0;  // 0..44, an index into the avatar image list
    bool hasDeviceId = false;

    // Equal in every member but ip.
    bool operator==(const JoinRequest& other) const;
    bool operator!=(const JoinRequest& other) const { return !(*this == other); }
};

// What a state reply tells the dialog: "gateCapabilities" and "gateRequests"
// (requests without an id are skipped; a missing member reads false or empty).
struct GateState {
    bool canBanDevice = false;
    bool canBanIp = false;
    std::vector<JoinRequest> requests;
};
GateState readGateState(const JsonValue& body);

constexpr std::int32_t kMaxJoinAvatar = 44;
// The lock mode of a room whose newcomers wait as join requests.
constexpr char kGateLockMode[] = "gate";

constexpr char kGateAccept[] = "accept";
constexpr char kGateReject[] = "reject";
constexpr char kGateBanDevice[] = "ban-device";
constexpr char kGateBanIp[] = "ban-ip";
constexpr char kGateRequestNotFound[] = "gate-request-not-found";

// One row of the ban menus: the item of the device menu, the item of the
// address menu, the caption and the minutes sent (0: for ever).
struct BanDuration {
    const char* deviceItem;
    const char* ipItem;
    const wchar_t* caption;
    std::int32_t minutes;
};
constexpr BanDuration kBanDurations[] = {
    {"N15Minutes1", "MenuItem1", L"15 minutes", 15}, {"N1Hour1", "MenuItem2", L"1 hour", 60},
    {"N6Hours1", "MenuItem3", L"6 hours", 360},      {"N1day1", "MenuItem4", L"1 day", 1440},
    {"N1week1", "MenuItem5", L"1 week", 10080},      {"N1month1", "MenuItem6", L"1 month", 43200},
    {"N1year1", "MenuItem7", L"1 year", 525600},     {"Forever1", "MenuItem8", L"Forever", 0},
};

// The row's location: the country's name for a two-letter code, else the
// location, else the country text (names repaired when mis-decoded).
std::wstring joinRequestLocation(const JoinRequest& request);

// The session roles that answer join requests: "master" and "root".
bool isGateKeeper(const std::string& role);

// Which of the four decision buttons are enabled. `enabled` is the dialog's
// own condition (alive, allowed, loaded, not responding, a row selected);
// `index` the selected row.
struct JoinRequestButtons {
    bool accept = false;
    bool reject = false;
    bool banDevice = false;
    bool banIp = false;
};
JoinRequestButtons joinRequestButtons(bool enabled, int index, const std::vector<JoinRequest>& requests,
                                      bool canBanDevice, bool canBanIp);
// A ban decision goes out only when the capabilities and the request allow
// it: a device ban needs canBanDevice and a device id, an address ban canBanIp
// and an address; other decisions always.
bool gateDecisionAllowed(const std::string& decision, const JoinRequest& request, bool canBanDevice,
                         bool canBanIp);

}  // namespace app
