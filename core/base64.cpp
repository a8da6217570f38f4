/*
 * Packs three bytes at a time into 24 bits and writes them as four 6-bit characters.
 */
#include "core/base64.h"

namespace app {

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Four characters for each started group of three: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((size + 2) / 3 * 4);
    base64Append(out, data, size);
    return out;
}

void base64Append(std::string& out, const std::uint8_t* data, std::size_t size) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left gives two characters and "==", two give three and "=". The single byte 0x4D
    // becomes "TQ==".
    if (i < size) {
        const bool two = i + 1 < size;
        const std::uint32_t v = (data[i] << 16) | (two ? data[i + 1] << 8 : 0);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += two ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
}

}  // namespace app
