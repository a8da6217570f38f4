// The room presentation test: the room window built offline from the pack
// and its presentation rules checked one by one (--room-presentation-test),
// with the two probes it uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

class RoomWindow;

// Replaces the room's users with one user "Identity" of that identity kind
// and role rank, paints that row into a white 320 x 40 picture and returns
// the distinct colours (0xRRGGBB, ascending) of its rightmost 30 columns;
// empty when no picture could be made.
std::vector<std::uint32_t> identityRowColours(RoomWindow& room, const std::string& identityKind,
                                              int roleRank);

// Puts the text into the composer, lays the composer out and returns the
// height of the composer bar txtBar; -1 without one.
int probeComposerHeight(RoomWindow& room, const std::wstring& text);

// --room-presentation-test: 2 when the output cannot be opened, else 0 when
// every check passed and 1 otherwise. The settings are the same afterwards.
int runRoomPresentationTest(const std::wstring& outPath);

}  // namespace app
