/*
 * Writes and indexes a block made of an 8-byte header, a directory of fixed-size entries and the
 * data they point to. indexPack checks the directory and fills one shared map, which findPackEntry
 * then searches by exact name, so indexing must come before any lookup. The map holds pointers
 * into the caller's block, not copies. buildPack produces the same layout from a list of named
 * byte vectors and does not touch the map.
 */
#include "forms/pack/pack.h"

#include <cstring>
#include <limits>
#include <map>
#include <set>

namespace app {
namespace {

constexpr char kPackMagic[4] = {'Z', 'P', 'K', '1'};
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kEntrySize = 72;
// The name fills bytes 0 to 55 of an entry, the offset 56 to 63 and the size 64 to 71, which adds
// up to kEntrySize.
constexpr std::size_t kNameSize = 56;
constexpr std::size_t kOffsetField = 56;
constexpr std::size_t kSizeField = 64;
constexpr std::uint64_t kMaxPackSize = std::numeric_limits<std::uint32_t>::max();

std::map<std::string, PackEntry> packIndex;

// Numbers are assembled byte by byte, lowest first, so neither the alignment of the pointer nor
// the byte order of the machine matters.
std::uint32_t readU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint64_t readU64(const std::uint8_t* p) {
    return std::uint64_t(readU32(p)) | std::uint64_t(readU32(p + 4)) << 32;
}

void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

void putU64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Adding 3 and clearing the low two bits rounds up: 5 becomes 8, while 8 stays 8.
std::uint64_t alignUp4(std::uint64_t n) {
    return (n + 3) & ~std::uint64_t(3);
}

}  // namespace

bool indexPack(const std::uint8_t* block, std::size_t size) {
    packIndex.clear();
    if (!block || size < kHeaderSize || std::memcmp(block, kPackMagic, sizeof kPackMagic) != 0) return false;
    const std::uint32_t count = readU32(block + 4);
    // Dividing the space left avoids a product that could overflow. A block of 80 bytes has room
    // for (80 - 8) / 72 = 1 entry.
    if (count > (size - kHeaderSize) / kEntrySize) return false;

    const std::uint64_t blockSize = size;
    // Entries are gathered in a local map and swapped in only after the last one passes, so a
    // failure midway leaves the shared index empty, not half filled.
    std::map<std::string, PackEntry> index;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = block + kHeaderSize + std::size_t(i) * kEntrySize;
        // The extra zero byte ends a name that uses all 56 bytes; shorter names end at their own
        // zero padding.
        char name[kNameSize + 1] = {};
        std::memcpy(name, entry, kNameSize);
        const std::uint64_t offset = readU64(entry + kOffsetField);
        const std::uint64_t length = readU64(entry + kSizeField);
        if (length > std::numeric_limits<std::uint32_t>::max()) return false;
        // The offset is tested first so that the subtraction cannot wrap below zero. An offset
        // equal to the block size passes only with length 0.
        if (offset > blockSize || length > blockSize - offset) return false;
        // When a name occurs twice in the directory, the later entry replaces the earlier one.
        index[std::string(name)] = PackEntry{block + std::size_t(offset), std::uint32_t(length)};
    }
    packIndex.swap(index);
    return true;
}

void resetPack() {
    packIndex.clear();
}

// An entry of length 0 is still found and gives a non-null pointer, so callers tell a missing name
// by the null result, not by the size.
const std::uint8_t* findPackEntry(const std::string& name, std::uint32_t* size) {
    auto it = packIndex.find(name);
    if (it == packIndex.end()) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = it->second.size;
    return it->second.data;
}

bool isValidPackName(const std::string& name) {
    // This length test must come first: it makes the reads of name[0] and name[1] below valid, and
    // it keeps the name within its directory field.
    if (name.size() < 3 || name.size() > kNameSize) return false;
    if (name[0] < 'A' || name[0] > 'Z' || name[1] != ':') return false;
    for (std::size_t i = 2; i < name.size(); ++i) {
        char c = name[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool buildPack(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries,
               std::vector<std::uint8_t>* out, std::string* error) {
    std::set<std::string> seen;
    for (const auto& entry : entries) {
        if (!isValidPackName(entry.first)) {
            *error = "bad entry name '" + entry.first +
                     "': expected a kind letter, a colon and A-Z, 0-9 or _, at most 56 characters";
            return false;
        }
        if (!seen.insert(entry.first).second) {
            *error = "entry name '" + entry.first + "' given twice";
            return false;
        }
    }

    const std::uint64_t directoryEnd = kHeaderSize + std::uint64_t(entries.size()) * kEntrySize;
    std::uint64_t total = alignUp4(directoryEnd);
    std::vector<std::uint64_t> offsets;
    // Offsets are fixed before anything is written. With two entries the directory ends at 152; if
    // the first holds 5 bytes, it starts at 152 and the second at 160.
    for (const auto& entry : entries) {
        offsets.push_back(total);
        total = alignUp4(total + entry.second.size());
    }
    if (total > kMaxPackSize) {
        *error = "pack too large: offsets and sizes must fit in 32 bits";
        return false;
    }

    // Filling with zeros supplies both the padding after short names and the gaps between data.
    // Until this point *out is unchanged, so a failed call leaves it as it was.
    out->assign(std::size_t(total), 0);
    std::uint8_t* pack = out->data();
    std::memcpy(pack, kPackMagic, sizeof kPackMagic);
    putU32(pack + 4, std::uint32_t(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* entry = pack + kHeaderSize + i * kEntrySize;
        std::memcpy(entry, entries[i].first.data(), entries[i].first.size());
        putU64(entry + kOffsetField, offsets[i]);
        putU64(entry + kSizeField, entries[i].second.size());
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!entries[i].second.empty())
            std::memcpy(pack + offsets[i], entries[i].second.data(), entries[i].second.size());
    }
    return true;
}

}  // namespace app
