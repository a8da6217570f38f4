/*
 * Carries pictures and download state over when a new album reply replaces the old list, and picks
 * the next downloads within the limit. Both work on the item flags, so a download begun under the
 * old album is not started again under the new one.
 */
#include "profile/photo_album.h"

#include <utility>

#include "core/text.h"

namespace app {

std::vector<PhotoItem> mergeAlbum(std::vector<PhotoItem>& old, const JsonValue* array) {
    std::vector<PhotoItem> album;
    if (!array || array->kind != JsonKind::Array) return album;
    for (const JsonValue& element : array->items) {
        if (element.kind != JsonKind::Object) continue;
        PhotoItem item;
        item.id = element.getString("id");
        if (item.id.empty()) continue;
        item.caption = element.getString("caption");
        item.createdAt = element.getString("createdAt");
        item.mediaUrl = element.getString("mediaUrl");
        const int before = albumIndexOf(old, item.id);
        if (before >= 0) {
            PhotoItem& previous = old[static_cast<std::size_t>(before)];
            item.dataUrl = previous.dataUrl;
            // The pointer moves instead of being copied, so one item owns the bitmap and freeing
            // what is left in the old album cannot hit it.
            item.thumbnail = std::exchange(previous.thumbnail, nullptr);
            item.loading = previous.loading;
            item.done = previous.done;
        }
        album.push_back(std::move(item));
    }
    return album;
}

std::vector<int> takeDownloads(std::vector<PhotoItem>& album, int& inFlight) {
    std::vector<int> started;
    // With one download in flight and four waiting items, two are started and inFlight ends at 3.
    // The caller has to lower the count when a download ends.
    for (std::size_t i = 0; i < album.size() && inFlight < kMaxPictureDownloads; ++i) {
        PhotoItem& item = album[i];
        if (item.loading || item.done || item.mediaUrl.empty()) continue;
        item.loading = true;
        ++inFlight;
        started.push_back(static_cast<int>(i));
    }
    return started;
}

int albumIndexOf(const std::vector<PhotoItem>& album, std::string_view id) {
    for (std::size_t i = 0; i < album.size(); ++i)
        if (album[i].id == id) return static_cast<int>(i);
    return -1;
}

bool commentToPost(std::string_view text, std::string& out) {
    out = trimWhitespace(text);
    return !out.empty() && out.size() <= kMaxCommentBytes;
}

}  // namespace app
