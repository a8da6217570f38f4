// The Windows virtual-key codes that portable key rules read, for code that
// does not include <windows.h>.
#pragma once

namespace vcl {

inline constexpr int kKeyEnter = 0x0D;
inline constexpr int kKeyPageUp = 0x21;
inline constexpr int kKeyPageDown = 0x22;
inline constexpr int kKeyEnd = 0x23;
inline constexpr int kKeyHome = 0x24;
inline constexpr int kKeyUp = 0x26;
inline constexpr int kKeyDown = 0x28;
inline constexpr int kKeyInsert = 0x2D;

}  // namespace vcl
