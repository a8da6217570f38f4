// The resource pack: one read-only block of named entries carried by the
// program (magic "ZPK1", a directory of 72-byte entries, then the data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace app {

// One entry of the pack: its bytes inside the pack block, never copied.
struct PackEntry {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// Finds the pack among the program's own resources and indexes it. False when
// it is absent or malformed; the index is then empty.
bool openPack();

// Indexes a pack block, which must stay alive and unchanged while the index is
// used. Replaces the whole index; false (and an empty index) when the block is
// not a pack, or its directory or any entry's data does not lie inside it.
bool indexPack(const std::uint8_t* block, std::size_t size);

// Empties the index, so that every lookup fails again.
void resetPack();

// The data of the entry with exactly this name and its size in *size (when
// size is not null). Null and size 0 when there is no such entry.
const std::uint8_t* findPackEntry(const std::string& name, std::uint32_t* size);

// True for a name that a pack may carry: one upper-case kind letter, a colon,
// then upper-case letters, digits and underscores, 56 characters at most.
bool isValidPackName(const std::string& name);

// Lays out a pack of the given entries in order: data after the directory, each
// starting at a multiple of 4, zero padding, total length a multiple of 4. False
// with a message in *error for a bad or repeated name, or a pack too large.
bool buildPack(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries,
               std::vector<std::uint8_t>* out, std::string* error);

}  // namespace app
