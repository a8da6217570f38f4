/*
 * Recognises a picture by its first bytes and packs it into a Base64 data URL, giving an empty
 * string for what it can't use.
 */
#include "profile/profile_images.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/base64.h"

namespace app {

namespace {

constexpr std::size_t kPngSniffBytes = 8;
constexpr std::size_t kJpegSniffBytes = 3;
constexpr std::size_t kGifMinBytes = 7;
constexpr char kBase64Mark[] = ";base64,";

// The picture type of the bytes, or null.
const char* sniffPictureType(const std::string& bytes) {
    const std::size_t n = bytes.size();
    // The cast matters where char is signed: there 0x89 and 0xFF would read as negative and match
    // nothing.
    const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    if (n > kPngSniffBytes && byte(0) == 0x89 && bytes.compare(1, 3, "PNG") == 0) return "image/png";
    if (n > kJpegSniffBytes && byte(0) == 0xFF && byte(1) == 0xD8) return "image/jpeg";
    if (n < kGifMinBytes) return nullptr;
    if (bytes.compare(0, 3, "GIF") == 0) return "image/gif";
    return nullptr;
}

}  // namespace

std::string imageDataUrl(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > kMaxDataUrlBytes) return "";
    const char* type = sniffPictureType(bytes);
    if (!type) return "";
    std::string url = "data:";
    // Reserves the exact length, so appending doesn't reallocate: 10 bytes need (10 + 2) / 3 * 4 =
    // 16 characters, and the - 1 leaves out the mark's terminator.
    url.reserve(url.size() + std::char_traits<char>::length(type) + sizeof kBase64Mark - 1 +
                (bytes.size() + 2) / 3 * 4);
    url += type;
    url += kBase64Mark;
    base64Append(url, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return url;
}

}  // namespace app
