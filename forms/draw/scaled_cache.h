// The cache of scaled copies of pictures. A copy is keyed by its source's
// serial number, which is given once per picture and never reused, and by its
// size; so a picture freed and another made at the same address can never
// meet a copy of the first. The cache owns the copies (null results too).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace vcl {

template <class Copy>
class ScaledCopyCache {
public:
    // Copies larger than this many pixels are kept at most once per source.
    static constexpr long long kLargeArea = 16384;

    ScaledCopyCache() = default;
    ScaledCopyCache(const ScaledCopyCache&) = delete;
    ScaledCopyCache& operator=(const ScaledCopyCache&) = delete;
    ~ScaledCopyCache() {
        std::vector<std::unique_ptr<Copy>> all;
        for (auto& entry : copies_) all.push_back(std::move(entry.second));
        copies_.clear();
    }

    // True when a copy (possibly null) of this source at this size is cached;
    // *copy receives it.
    bool find(std::uint64_t source, int width, int height, Copy** copy) const {
        auto it = copies_.find(Key{source, width, height});
        if (it == copies_.end()) return false;
        *copy = it->second.get();
        return true;
    }

    // Keeps the copy (null included) and returns it.
    Copy* store(std::uint64_t source, int width, int height, std::unique_ptr<Copy> copy) {
        Copy* kept = copy.get();
        std::unique_ptr<Copy>& slot = copies_[Key{source, width, height}];
        std::unique_ptr<Copy> replaced = std::move(slot);
        slot = std::move(copy);
        return kept;
    }

    // Frees the copies of the source whose area exceeds kLargeArea.
    void evictLarge(std::uint64_t source) {
        removeIf(source,
                 [](const Key& k) { return static_cast<long long>(k.width) * k.height > kLargeArea; });
    }

    // Frees every copy of the source (it is being freed itself).
    void dropSource(std::uint64_t source) {
        removeIf(source, [](const Key&) { return true; });
    }

    std::size_t size() const { return copies_.size(); }

private:
    struct Key {
        std::uint64_t source;
        int width;
        int height;
        bool operator<(const Key& o) const {
            return std::tie(source, width, height) < std::tie(o.source, o.width, o.height);
        }
    };

    // The copies leave the map before they are destroyed: destroying a copy
    // may drop copies made from it in turn.
    template <class Pred>
    void removeIf(std::uint64_t source, Pred pred) {
        std::vector<std::unique_ptr<Copy>> removed;
        auto it = copies_.lower_bound(Key{source, INT32_MIN, INT32_MIN});
        while (it != copies_.end() && it->first.source == source) {
            if (pred(it->first)) {
                removed.push_back(std::move(it->second));
                it = copies_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::map<Key, std::unique_ptr<Copy>> copies_;
};

}  // namespace vcl
