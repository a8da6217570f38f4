// Base64 of bytes (the standard alphabet, "=" padding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace app {

std::string base64Encode(const std::uint8_t* data, std::size_t size);
// Appends the Base64 of the bytes to `out` (whose space the caller may have
// reserved).
void base64Append(std::string& out, const std::uint8_t* data, std::size_t size);

}  // namespace app
