// The profile window's requests of the room API.
#include <utility>

#include "core/endpoints.h"
#include "core/json.h"
#include "core/text.h"
#include "profile/own_profile.h"
#include "room/room_api.h"
#include "room/room_session.h"

namespace app {

// Builds the JSON bodies and query strings of the profile, album, photo, comment and report
// requests, and hands each to services_.get or to post. The session id of session_ goes into every
// request, while the body builders take it as an argument and need no RoomApi. The read methods
// return without calling their handler when services_.get is empty. In the other cases the handler
// is moved on and the alive token passed beside it.
std::string photoCommentBody(const std::string& sessionId, const PhotoCommentChange& change) {
    return writeJsonObject({{"sessionId", sessionId},
                            {"username", change.username},
                            {"photoId", change.photoId},
                            {"text", change.text},
                            {"commentId", change.commentId}});
}

// The photoId field exists only for a report about a photo: a target without one gives four
// fields, a target with one gives five.
std::string reportBody(const std::string& sessionId, const ReportTarget& target) {
    JsonFields fields = {{"sessionId", sessionId},
                         {"type", target.type},
                         {"targetUserId", target.userId},
                         {"targetUsername", target.username}};
    if (!target.photoId.empty()) fields.emplace_back("photoId", target.photoId);
    return writeJsonObject(fields);
}

// Joined by hand because the body nests an object and an array and mixes strings, a number and
// booleans. Text goes through quoteJson, which supplies the quotes.
std::string ownProfileBody(const std::string& sessionId, const OwnProfile& record) {
    std::string body = "{\"sessionId\":" + quoteJson(sessionId) + ",\"profile\":{";
    // Keys and values are paired by index, so kOwnProfileKeys and record.fields must keep the same
    // order. Keys are written as they stand and must need no JSON escaping.
    for (int i = 0; i < kOwnProfileFields; ++i)
        body += '"' + std::string(kOwnProfileKeys[i]) + "\":" + quoteJson(wideToUtf8(record.fields[i])) + ',';
    // Starts without a comma because the loop above ends each field with one; something must
    // therefore follow that loop.
    body += "\"aboutMe\":" + quoteJson(wideToUtf8(record.about)) +
            ",\"mood\":" + quoteJson(wideToUtf8(record.mood)) + ",\"style\":" + std::to_string(record.style) +
            ",\"social\":[";
    // Disabled links are written too, so an entry's place in the array is its slot number: entry 2
    // is links[2] whatever entries 0 and 1 hold.
    for (int i = 0; i < kSocialLinks; ++i) {
        if (i > 0) body += ',';
        body += std::string("{\"enabled\":") + (record.enabled[i] ? "true" : "false") +
                ",\"value\":" + quoteJson(record.links[i]) + '}';
    }
    return body + "]}}";
}

// The encoded id is appended straight to the path constant, which must therefore end where the
// session value begins. The recordView flag is what sets this request apart from ownProfile, which
// reads the same path.
void RoomApi::userProfile(const std::string& userId, net::ReplyHandler handler, net::AliveToken alive) const {
    if (!services_.get) return;
    services_.get(std::string(kRoomUserProfilePath) + net::urlEncode(session_.sessionId) +
                      "&userId=" + net::urlEncode(userId) + "&recordView=1",
                  std::move(handler), alive);
}

void RoomApi::userAlbum(const std::string& userId, net::ReplyHandler handler, net::AliveToken alive) const {
    if (!services_.get) return;
    services_.get(std::string(kRoomUserAlbumPath) + net::urlEncode(session_.sessionId) +
                      "&userId=" + net::urlEncode(userId),
                  std::move(handler), alive);
}

// Each value is encoded by itself, so a name such as a&b stays one parameter and does not split
// the query.
void RoomApi::photoComments(const std::string& username, const std::string& photoId, net::ReplyHandler handler,
                            net::AliveToken alive) const {
    if (!services_.get) return;
    services_.get(std::string(kRoomPhotoCommentsQueryPath) + net::urlEncode(session_.sessionId) +
                      "&username=" + net::urlEncode(username) + "&photoId=" + net::urlEncode(photoId),
                  std::move(handler), alive);
}

// Adding and deleting send the same five fields; the remove flag chooses only the path.
void RoomApi::changePhotoComment(bool remove, const PhotoCommentChange& change, net::ReplyHandler handler,
                                 net::AliveToken alive) const {
    post(remove ? kRoomPhotoCommentsDeletePath : kRoomPhotoCommentsPath,
         photoCommentBody(session_.sessionId, change), std::move(handler), alive);
}

void RoomApi::ownPhoto(bool setAsProfile, const std::string& photoId, net::ReplyHandler handler,
                       net::AliveToken alive) const {
    post(setAsProfile ? kRoomPhotoSetPath : kRoomPhotoDeletePath,
         writeJsonObject({{"sessionId", session_.sessionId}, {"photoId", photoId}}), std::move(handler), alive);
}

void RoomApi::report(const ReportTarget& target, net::ReplyHandler handler, net::AliveToken alive) const {
    post(kRoomReportPath, reportBody(session_.sessionId, target), std::move(handler), alive);
}

// The session id stands in for the user id here, so the caller needs to know no user id of its
// own.
void RoomApi::ownProfile(net::ReplyHandler handler, net::AliveToken alive) const {
    if (!services_.get) return;
    const std::string id = net::urlEncode(session_.sessionId);
    services_.get(std::string(kRoomUserProfilePath) + id + "&userId=" + id, std::move(handler), alive);
}

void RoomApi::saveOwnProfile(const OwnProfile& record, net::ReplyHandler handler,
                             net::AliveToken alive) const {
    post(kRoomProfilePath, ownProfileBody(session_.sessionId, record), std::move(handler), alive);
}

void RoomApi::ownRights(net::ReplyHandler handler, net::AliveToken alive) const {
    if (services_.get)
        services_.get(kRoomManagePath + net::urlEncode(session_.sessionId), std::move(handler), alive);
}

}  // namespace app
