// Base64 of bytes (the standard alphabet, "=" padding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace app {

std::string base64Encode(const std::uint8_t* data, std::size_t size);

}  // namespace app
