// The room administration's requests of the room API: the manage window's
// and the join-request dialog's.
#include <utility>

#include "admin/join_requests.h"
#include "admin/manage_accounts.h"
#include "admin/manage_settings.h"
#include "core/endpoints.h"
#include "core/json.h"
#include "core/text.h"
#include "room/room_api.h"
#include "room/room_session.h"

namespace app {
namespace {

// Appends one member to an object being written.
void addMember(std::string& body, const char* key, const std::string& rawValue) {
    // The comma is chosen from the last character written: right after an opening brace the member
    // is the first and gets none, otherwise one is put in front. The body must already hold at
    // least its opening brace, since back() on an empty string is undefined. rawValue goes in as
    // it stands, so callers quote texts themselves and pass true, false or arrays bare.
    if (body.back() != '{') body += ',';
    body += quoteJson(key) + ":" + rawValue;
}

}  // namespace

std::string settingsBody(const std::string& sessionId, const SettingsSave& save) {
    const SettingsValues& v = save.values;
    const std::string title = wideToUtf8(v.title);
    // The empty string tells saveRoomSettings to send nothing. Only a title of zero length is
    // refused; nothing is trimmed here, so a title of blanks passes.
    if (title.empty()) return std::string();
    std::string body = "{\"sessionId\":" + quoteJson(sessionId);
    // The colour belongs to the outer object, so it must be written before "settings" is opened.
    // Its comma is fixed because "sessionId" always precedes it.
    if (save.phoneColor) body += ",\"color\":" + quoteJson(colorText(*save.phoneColor));
    body += ",\"settings\":{";
    // The members tested for presence here and below are left out entirely when not set, instead
    // of being sent as null. The theme goes out as an array of all kDesktopSlots colours in slot
    // order.
    if (save.desktopTheme) {
        std::string colors = "[";
        for (int i = 0; i < kDesktopSlots; ++i) {
            if (i) colors += ',';
            colors += quoteJson(colorText((*save.desktopTheme)[i]));
        }
        addMember(body, "desktopTheme", colors + "]");
    }
    // The first test asks whether a value was given, the dereference what it is: a given false is
    // still sent as false.
    if (save.flat) addMember(body, "desktopThemeFlat", *save.flat ? "true" : "false");
    // Index 1 becomes "classic"; every other given index becomes "modern".
    if (save.textStyleIndex)
        addMember(body, "desktopTextStyle", quoteJson(*save.textStyleIndex == 1 ? "classic" : "modern"));
    addMember(body, "title", quoteJson(title));
    std::string welcome = wideToUtf8(v.welcome);
    // Line breaks go out as a bare LF: "a\r\nb" becomes "a\nb".
    replaceAll(welcome, "\r", "");
    addMember(body, "welcome", quoteJson(welcome));
    addMember(body, "whoCanTalk", quoteJson(whoCanValue(v.whoCanTalk)));
    addMember(body, "whoCanStartCamera", quoteJson(whoCanValue(v.whoCanStartCamera)));
    addMember(body, "whoCanStartPrivate", quoteJson(whoCanValue(v.whoCanStartPrivate)));
    // Keys and durations are paired by index, so both arrays need the same order and at least five
    // entries. The result of durationValue is not quoted here and must already be valid JSON.
    for (int i = 0; i < 5; ++i) addMember(body, kDurationKeys[i], durationValue(v.durations[i]));
    const std::string lock = roomLockValue(v.roomLock);
    addMember(body, "roomLockMode", quoteJson(lock));
    // The reason goes along only when the converted mode is "locked"; for any other mode a typed
    // reason is dropped.
    if (lock == "locked") addMember(body, "roomLockReason", quoteJson(wideToUtf8(v.lockReason)));
    if (save.primaryMaster) {
        addMember(body, "allowAddMaster", v.allowAddMaster ? "true" : "false");
        addMember(body, "allowEditSettings", v.allowEditSettings ? "true" : "false");
    }
    // Both theme numbers are sent as JSON texts, so 3 is written as "3" in quotes.
    if (save.designTheme) addMember(body, "designTheme", quoteJson(std::to_string(*save.designTheme)));
    if (save.mobileTheme) addMember(body, "mobileTheme", quoteJson(std::to_string(*save.mobileTheme)));
    // The first brace closes "settings", the second the outer object.
    return body + "}}";
}

std::string accountSaveBody(const std::string& sessionId, const AccountSave& save) {
    std::string body = "{\"sessionId\":" + quoteJson(sessionId) + ",\"action\":\"" +
                       (save.edit ? "edit" : "add") +
                       "\",\"username\":" + quoteJson(wideToUtf8(save.username));
    if (!save.password.empty()) body += ",\"password\":" + quoteJson(wideToUtf8(save.password));
    // The role code is a JSON number, while the flags are a quoted text.
    body += ",\"roleCode\":" + std::to_string(save.roleCode) + ",\"flags\":" + quoteJson(save.flags) +
            ",\"machineLock\":" + (save.machineLock ? "true" : "false") + "}";
    return body;
}

std::string gateRespondBody(const std::string& sessionId, const std::string& requestId,
                            const std::string& decision, std::int32_t minutes) {
    // "accept" is derived from the decision, so the two members cannot disagree. The minutes are
    // written for every decision, not only for an acceptance.
    return "{\"sessionId\":" + quoteJson(sessionId) + ",\"requestId\":" + quoteJson(requestId) +
           ",\"decision\":" + quoteJson(decision) +
           ",\"accept\":" + (decision == kGateAccept ? "true" : "false") +
           ",\"durationMinutes\":" + std::to_string(minutes) + "}";
}

void RoomApi::gateState(std::int64_t cursor, net::ReplyHandler handler, net::AliveToken alive) const {
    // Without a get service the handler is never called, so the caller must not count on a reply.
    if (!services_.get) return;
    services_.get(kRoomStatePath + net::urlEncode(session_.sessionId) + "&after=" + std::to_string(cursor),
                  std::move(handler), alive);
}

void RoomApi::gateRespond(const std::string& requestId, const std::string& decision, std::int32_t minutes,
                          net::ReplyHandler handler, net::AliveToken alive) const {
    post(kRoomGateRespondPath, gateRespondBody(session_.sessionId, requestId, decision, minutes),
         std::move(handler), alive);
}

void RoomApi::manage(int loginPage, int adminPage, net::ReplyHandler handler, net::AliveToken alive) const {
    if (!services_.get) return;
    services_.get(std::string(kRoomManagePath) + net::urlEncode(session_.sessionId) +
                      "&loginPage=" + std::to_string(loginPage) + "&adminPage=" + std::to_string(adminPage),
                  std::move(handler), alive);
}

void RoomApi::saveAccount(const AccountSave& save, net::ReplyHandler handler, net::AliveToken alive) const {
    post(kRoomManageAccountsPath, accountSaveBody(session_.sessionId, save), std::move(handler), alive);
}

void RoomApi::deleteAccount(const std::string& username, net::ReplyHandler handler,
                            net::AliveToken alive) const {
    // Deleting shares the endpoint with saveAccount; the "action" member tells them apart.
    post(kRoomManageAccountsPath,
         writeJsonObject({{"sessionId", session_.sessionId}, {"action", "delete"}, {"username", username}}),
         std::move(handler), alive);
}

void RoomApi::manageBan(const std::string& action, const std::string& kind, const std::string& value,
                        net::ReplyHandler handler, net::AliveToken alive) const {
    post(kRoomManageBanPath,
         writeJsonObject(
             {{"sessionId", session_.sessionId}, {"action", action}, {"kind", kind}, {"value", value}}),
         std::move(handler), alive);
}

void RoomApi::unbanUser(const std::string& username, net::ReplyHandler handler, net::AliveToken alive) const {
    // Unlike manageBan, this names the user and goes to the user action endpoint.
    post(kRoomUserActionPath,
         writeJsonObject({{"sessionId", session_.sessionId}, {"action", "unban"}, {"username", username}}),
         std::move(handler), alive);
}

void RoomApi::backups(const std::string& action, const std::string& member, const std::string& value,
                      net::ReplyHandler handler, net::AliveToken alive) const {
    JsonFields fields{{"sessionId", session_.sessionId}, {"action", action}};
    // With an empty member name the value is ignored. For example "restore", "id", "7" gives three
    // members, while "list" with no member gives just the session and the action.
    if (!member.empty()) fields.emplace_back(member, value);
    post(kRoomManageBackupsPath, writeJsonObject(fields), std::move(handler), alive);
}

void RoomApi::clearLoginLog(net::ReplyHandler handler, net::AliveToken alive) const {
    post(kRoomManageLogsPath, writeJsonObject({{"sessionId", session_.sessionId}, {"action", "clear"}}),
         std::move(handler), alive);
}

void RoomApi::saveRoomSettings(const SettingsSave& save, net::ReplyHandler handler,
                               net::AliveToken alive) const {
    const std::string body = roomSettingsBody(save);
    // For refused settings the handler is never called, so a window that waits for the reply has
    // to check the title, or roomSettingsBody, beforehand.
    if (!body.empty()) post(kRoomSettingsPath, body, std::move(handler), alive);
}

std::string RoomApi::roomSettingsBody(const SettingsSave& save) const {
    return settingsBody(session_.sessionId, save);
}

}  // namespace app
