// Reads arbitrary bytes as a reply of the profile service: a user's profile
// into the page's models and the native view, the own profile into the
// editor's record and back to a save, an album merged over the album it
// replaces, and a photo's comments. What goes to the page must be JSON, and
// the album must keep its ids and download bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "profile/own_profile.h"
#include "profile/photo_album.h"
#include "profile/profile_page_model.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

app::JsonKind kindOf(const std::string& json) {
    app::JsonValue value;
    require(app::parseJson(json, value));
    return value.kind;
}

void checkProfile(const app::JsonValue& reply) {
    const app::ProfileReplyData data = app::readProfileReply(&reply);
    require(kindOf(data.fieldsJson) == app::JsonKind::Object);
    require(kindOf(data.statsJson) == app::JsonKind::Object);
    require(kindOf(data.socialJson) == app::JsonKind::Array);
    for (const std::string& label : data.labels) require(!label.empty());
    app::ProfileModel model;
    model.name = data.statusLine;
    model.portrait = data.portraitUrl;
    model.album = {data.message};
    require(kindOf(app::buildProfileModel(app::profilePagePrefix(true, 1, 2, 3), model, data)) ==
            app::JsonKind::Object);

    // The own profile's object, or the reply itself read as one.
    const app::JsonValue* given = reply.find("profile");
    const app::JsonValue& profile = given ? *given : reply;
    const app::OwnProfile record = app::readOwnProfile(profile);
    require(app::profileMeasure(app::profileToSave(record, true)) >= 38);
    require(app::profileToSave(record, false).style == 0);
    app::formatExpiry(profile.getString("expiresAt"));
}

void checkAlbum(const app::JsonValue& reply) {
    const app::JsonValue* array = reply.find("album");
    std::vector<app::PhotoItem> none;
    std::vector<app::PhotoItem> album = app::mergeAlbum(none, array);
    int inFlight = 0;
    const std::vector<int> started = app::takeDownloads(album, inFlight);
    require(inFlight == static_cast<int>(started.size()) && inFlight <= app::kMaxPictureDownloads);
    for (int index : started) require(index >= 0 && static_cast<std::size_t>(index) < album.size());

    std::vector<app::PhotoItem> again = app::mergeAlbum(album, array);
    require(again.size() == album.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        require(!again[i].id.empty() && again[i].id == album[i].id);
        // An item takes over the state of the first old item with its id.
        const int first = app::albumIndexOf(album, again[i].id);
        require(first >= 0 && static_cast<std::size_t>(first) <= i);
        require(again[i].loading == album[first].loading && again[i].done == album[first].done);
    }
}

void checkComments(const app::JsonValue& reply, bool ownAlbum) {
    app::JsonValue comments;
    const std::string json = app::buildCommentsJson(reply, ownAlbum);
    require(app::parseJson(json, comments) && comments.kind == app::JsonKind::Array);
    const app::JsonValue* given = reply.find("comments");
    require(comments.items.size() ==
            (given && given->kind == app::JsonKind::Array ? given->items.size() : 0));
    // Only the own album's comments can be deleted.
    if (!ownAlbum)
        for (const app::JsonValue& c : comments.items) require(!c.getBool("canDelete"));
    app::PhotoModel photo;
    photo.commentsJson = json;
    require(kindOf(app::buildPhotoModel(app::profilePagePrefix(false, 0, 0, 0), photo)) ==
            app::JsonKind::Object);
    std::string comment;
    if (app::commentToPost(reply.getString("text"), comment))
        require(comment.size() <= app::kMaxCommentBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app::JsonValue reply;
    if (!app::parseJson(std::string_view(reinterpret_cast<const char*>(data), size), reply)) return 0;
    if (reply.kind != app::JsonKind::Object) return 0;
    checkProfile(reply);
    checkAlbum(reply);
    checkComments(reply, true);
    checkComments(reply, false);
    return 0;
}
