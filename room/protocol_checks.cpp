/*
 * Checks the parts of the room protocol that need neither a server nor a window: the login body,
 * the ranking of roles and the translation of form captions. Login bodies are parsed back and
 * compared by member, so the checks do not depend on member order or spacing. Every result goes to
 * the log passed in, and one failed check does not stop the others.
 */
#include <string>

#include "core/json.h"
#include "core/login_body.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "room/room_selftests.h"

namespace app {
namespace {

constexpr char kFixtureRoom[] = "RK22";
constexpr char kFixtureArabicName[] =
    "\xD9\x86\xD9\x88\xD8\xB1 \xD8\xA7\xD9\x84\xD9\x87\xD8\xAF\xD9\x89";  // نور الهدى
constexpr int kFixtureAvatar = 7;
constexpr char kFixtureRoomPassword[] = "room-secret";
constexpr char kFixtureNamePassword[] = "name-secret";

// The body read back; false when it is not JSON.
bool readBody(const std::string& body, JsonValue& out) {
    // A bare number or string is valid JSON too, but has no members to look up, so the root must
    // be an object.
    return parseJson(body, out) && out.kind == JsonKind::Object;
}

// The kind is compared as well, so a number sent as a quoted string fails.
bool numberMember(const JsonValue& body, const char* name, double expected) {
    const JsonValue* member = body.find(name);
    return member && member->kind == JsonKind::Number && member->number == expected;
}

void checkLoginModes(SelfTestLog& log) {
    const std::string clientId(32, 'a');
    for (int mode = 0; mode <= 2; ++mode) {
        // Both secrets are passed in every mode, which shows that the builder itself leaves out
        // what a mode must not send: mode 0 sends neither, mode 1 the room's, mode 2 both.
        const std::string body = buildLoginBody(kFixtureRoom, kFixtureArabicName, mode, kFixtureAvatar,
                                                clientId, kFixtureRoomPassword, kFixtureNamePassword, "");
        JsonValue json;
        const bool parsed = readBody(body, json);
        log.check(parsed, "Login payload is valid JSON");
        log.check(parsed && json.getString("username") == kFixtureArabicName &&
                      json.getString("roomKey") == kFixtureRoom,
                  "Unicode name and room preserved");
        log.check(parsed && numberMember(json, "mode", mode) && numberMember(json, "avatar", kFixtureAvatar),
                  "Login mode and avatar remain numeric");
        log.check(parsed && json.getString("password") == (mode >= 1 ? kFixtureRoomPassword : ""),
                  "Only member/registered modes send room secret");
        log.check(parsed && json.getString("password2") == (mode == 2 ? kFixtureNamePassword : ""),
                  "Independent name secret is sent only for registered login");
    }
    JsonValue json;
    // In mode 2 an empty room secret must stay empty and not be filled from the name secret.
    bool parsed = readBody(
        buildLoginBody(kFixtureRoom, "Protected", 2, kFixtureAvatar, clientId, "", kFixtureNamePassword, ""),
        json);
    log.check(
        parsed && json.getString("password").empty() && json.getString("password2") == kFixtureNamePassword,
        "Protected name-only login keeps room field empty");
    // Backslash, quotes and a line break all need escaping in JSON; a slip would break the parsing
    // or change the text read back. They are passed as the two secrets, not as room and name.
    const std::string trickyRoom = "back\\slash \"quoted\"";
    const std::string trickyName = "a\nb";
    parsed = readBody(
        buildLoginBody(kFixtureRoom, "Quote", 2, kFixtureAvatar, clientId, trickyRoom, trickyName, ""), json);
    log.check(parsed && json.getString("password") == trickyRoom && json.getString("password2") == trickyName,
              "Credential escaping round-trips exactly");
}

void checkRoleRanks(SelfTestLog& log) {
    log.check(roleRank("root") == 6 && roleRank("root") > roleRank("master"),
              "Root rank 6 exceeds custom Master");
    // Admin and moderator share rank 2, so neither outranks the other.
    const std::pair<const char*, int> ranks[] = {{"guest", 0},     {"member", 1},     {"admin", 2},
                                                 {"moderator", 2}, {"superadmin", 3}, {"master", 4}};
    for (const auto& rank : ranks)
        log.check(roleRank(rank.first) == rank.second, "Ordinary role ranks preserved");
}

void checkTranslations(SelfTestLog& log) {
    // The language is shared by the whole program, so it is remembered here and put back at the
    // end.
    const int language = languageId();
    setLanguage(kLanguageArabic);
    log.check(translateFormKey("TfrmJoinRequests", "btnbar.btnAccept.Caption", L"Accept") ==
                  L"\x0645\x0648\x0627\x0641\x0642",
              "Join acceptance uses exact form key");
    // The same source text, Accept, must give another translation than on the form above, so the
    // lookup has to go by form and control, not by the text.
    log.check(translateFormKey("TfrmMyCam", "pnlRequest.btnAccept.Caption", L"Accept") ==
                  L"\x0642\x0628\x0648\x0644",
              "Camera acceptance retains its distinct original caption");
    log.check(
        translateFormKey("TfrmChangePW", "Label3.Caption", L"Confirm password :") ==
            L"\x062A\x0623\x0643\x064A\x062F \x0643\x0644\x0645\x0629 \x0627\x0644\x0645\x0631\x0648\x0631 :",
        "Password caption retains original form spelling");
    // A form without an entry gives back the source text it was called with.
    log.check(translateFormKey("Unknown", "Caption", L"Untranslated source") == L"Untranslated source",
              "Unknown reference keys do not invent a translation");
    setLanguage(language);
}

}  // namespace

void runProtocolChecks(SelfTestLog& log) {
    checkLoginModes(log);
    checkRoleRanks(log);
    checkTranslations(log);
}

}  // namespace app
