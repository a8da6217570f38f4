// The album of the user-profile window without a window: the photo items and
// how an album reply replaces them, which pictures to download next, the
// comment rule, and the bodies of the album, comment and report requests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace vcl {
struct Bitmap;
}

namespace app {

// Picture downloads of one window in flight at most.
inline constexpr int kMaxPictureDownloads = 3;
// The longest comment, in UTF-8 bytes.
inline constexpr std::size_t kMaxCommentBytes = 4000;

struct PhotoItem {
    std::string id;
    std::string caption;    // UTF-8
    std::string createdAt;  // as the server sent it
    std::string mediaUrl;   // absolute, or a path of the service
    std::string dataUrl;    // empty until downloaded
    vcl::Bitmap* thumbnail = nullptr;  // owned; null until downloaded
    bool loading = false;  // a download is in flight
    bool done = false;     // the download finished, well or not
};

// The album of a reply's "album" array (null: none): its objects in order,
// without those whose id is empty; an item whose id the old album holds takes
// over that item's picture, data URL and download state, and the old item
// gives up its thumbnail. The thumbnails left in `old` are the caller's to
// free.
std::vector<PhotoItem> mergeAlbum(std::vector<PhotoItem>& old, const JsonValue* array);

// Walks the album in order and marks for download each item that is neither
// loading nor done and has an address, while fewer than kMaxPictureDownloads
// are in flight; counts them into `inFlight` and returns their indices.
std::vector<int> takeDownloads(std::vector<PhotoItem>& album, int& inFlight);

// The index of the item with that id, or -1.
int albumIndexOf(const std::vector<PhotoItem>& album, std::string_view id);

// The comment to post: the text trimmed; false when that is empty or longer
// than kMaxCommentBytes.
bool commentToPost(std::string_view text, std::string& out);

}  // namespace app
