// The room's decoded pictures (user photos and chat pictures) by address,
// the least recently used leaving first once their pixels pass a byte
// budget. A null picture (a failed download) is kept too, so that its address
// is not fetched again; every entry also costs its address's length.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vcl {
struct Bitmap;
}

namespace app {

// A decoded picture, owned; null when a download or decoding failed.
using BitmapPtr = std::shared_ptr<vcl::Bitmap>;

// What a room keeps of its pictures: 32 MiB, some 120 chat pictures at the
// largest size the chat shows, beside the photos of a full user list.
inline constexpr std::size_t kPictureCacheBytes = 32u * 1024 * 1024;

class PictureCache {
public:
    using Entry = std::pair<std::string, BitmapPtr>;

    explicit PictureCache(std::size_t budgetBytes = kPictureCacheBytes) : budget_(budgetBytes) {}

    // True when the address has an entry (a null one too).
    bool contains(const std::string& address) const { return entries_.count(address) > 0; }
    // The picture of an address; null when it has none or a null one. Not a use.
    BitmapPtr picture(const std::string& address) const;
    // Stores or replaces the entry of an address as the most recently used;
    // returns the pictures that left: a replaced one, then those that bring
    // the cache within its budget, least recently used first (the new entry
    // stays even when it alone passes the budget).
    std::vector<Entry> put(const std::string& address, BitmapPtr picture, std::size_t pixelBytes);
    // Marks the entry of an address as just used; nothing without one.
    void touch(const std::string& address);
    void clear();
    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }

private:
    struct Slot {
        BitmapPtr picture;
        std::size_t cost = 0;
        std::list<std::string>::iterator use;  // place in uses_
    };
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::list<std::string> uses_;  // most recently used first
    std::map<std::string, Slot> entries_;
};

}  // namespace app
