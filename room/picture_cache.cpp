/*
 * Keeps a map of entries and a list of addresses in order of use, tied together by the list
 * position stored in each slot. Both must change together with the byte total.
 */
#include "room/picture_cache.h"

namespace app {

BitmapPtr PictureCache::picture(const std::string& address) const {
    const auto it = entries_.find(address);
    return it == entries_.end() ? BitmapPtr() : it->second.picture;
}

std::vector<PictureCache::Entry> PictureCache::put(const std::string& address, BitmapPtr picture,
                                                   std::size_t pixelBytes) {
    std::vector<Entry> gone;
    const auto old = entries_.find(address);
    if (old != entries_.end()) {
        bytes_ -= old->second.cost;
        uses_.erase(old->second.use);
        // Storing the same picture again does not report it as gone.
        if (old->second.picture != picture) gone.emplace_back(address, std::move(old->second.picture));
        entries_.erase(old);
    }
    const std::size_t cost = address.size() + (picture ? pixelBytes : 0);
    uses_.push_front(address);
    // Taken after push_front, so it points at the new node; list iterators stay valid while other
    // nodes come and go.
    entries_[address] = Slot{std::move(picture), cost, uses_.begin()};
    bytes_ += cost;
    // With a budget of 100, adding a cost of 50 to an entry of 60 drops the older one and leaves
    // 50.
    while (bytes_ > budget_ && uses_.size() > 1) {
        const auto last = entries_.find(uses_.back());
        bytes_ -= last->second.cost;
        gone.emplace_back(last->first, std::move(last->second.picture));
        entries_.erase(last);
        uses_.pop_back();
    }
    return gone;
}

void PictureCache::touch(const std::string& address) {
    const auto it = entries_.find(address);
    if (it != entries_.end()) uses_.splice(uses_.begin(), uses_, it->second.use);
}

void PictureCache::clear() {
    entries_.clear();
    uses_.clear();
    bytes_ = 0;
}

}  // namespace app
