/*
 * Converts numeric IPv4 and IPv6 text to a family, network-order bytes and a port, and back again.
 * Address::parse picks a parser by whether the text holds a colon, lets it fill a local copy and
 * assigns the result only on success, so a parser may give up with its output half written. The
 * text methods go the other way, with v6Text compressing runs of zero groups. Nothing is
 * remembered between calls.
 */
#include "media/rtc/ice/address.h"

#include <cstdio>
#include <cstring>

namespace rtc::ice {
namespace {

// Gives -1 for a character that is not hexadecimal, which is how parseV6 finds the end of a group.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Dotted decimal, four parts of 0..255 without leading zeros.
bool parseV4(std::string_view s, std::uint8_t* out) {
    int part = 0;
    std::size_t i = 0;
    while (part < 4) {
        std::size_t start = i;
        unsigned value = 0;
        // Taking at most three digits keeps value small. In "1.2.3.1000" the fourth part stops at
        // 100 and the leftover 0 fails the end check below.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 3) {
            value = value * 10 + static_cast<unsigned>(s[i] - '0');
            ++i;
        }
        std::size_t digits = i - start;
        if (digits == 0 || value > 255 || (digits > 1 && s[start] == '0')) return false;
        out[part++] = static_cast<std::uint8_t>(value);
        if (part < 4) {
            if (i >= s.size() || s[i] != '.') return false;
            ++i;
        }
    }
    return i == s.size();
}

// Groups before "::" collect in head and those after it in tail, because the width of the gap is
// known only at the end. For "2001:db8::1" head holds 2001 and db8 and tail holds 1, which lands
// in group 7 while groups 2 to 6 stay zero.
bool parseV6(std::string_view s, std::uint8_t* out) {
    std::uint16_t head[8] = {};
    std::uint16_t tail[8] = {};
    int headCount = 0;
    int tailCount = 0;
    bool compressed = false;
    std::size_t i = 0;
    if (s.size() >= 2 && s[0] == ':' && s[1] == ':') {
        compressed = true;
        i = 2;
    } else if (!s.empty() && s[0] == ':') {
        return false;
    }
    while (i < s.size()) {
        // Keeps the single-group writes below inside the arrays. The dotted tail writes two
        // groups, so it has its own limit of 6.
        if (headCount + tailCount >= 8) return false;
        std::size_t start = i;
        unsigned value = 0;
        while (i < s.size() && hexValue(s[i]) >= 0 && i - start < 4) {
            value = value * 16 + static_cast<unsigned>(hexValue(s[i]));
            ++i;
        }
        if (i < s.size() && s[i] == '.') {
            // An IPv4 tail takes the last two groups.
            std::uint8_t v4[4];
            // The loop above has already read the first decimal part as hex, so parsing starts
            // over from start; parseV4 must then use up the rest of the text.
            if (headCount + tailCount > 6 || !parseV4(s.substr(start), v4)) return false;
            std::uint16_t* groups = compressed ? tail : head;
            int& count = compressed ? tailCount : headCount;
            groups[count++] = static_cast<std::uint16_t>(v4[0] << 8 | v4[1]);
            groups[count++] = static_cast<std::uint16_t>(v4[2] << 8 | v4[3]);
            i = s.size();
            break;
        }
        if (i == start) return false;
        if (compressed) {
            tail[tailCount++] = static_cast<std::uint16_t>(value);
        } else {
            head[headCount++] = static_cast<std::uint16_t>(value);
        }
        if (i == s.size()) break;
        if (s[i] != ':') return false;
        ++i;
        if (i < s.size() && s[i] == ':') {
            if (compressed) return false;
            compressed = true;
            ++i;
        } else if (i == s.size()) {
            // One trailing colon is refused; a trailing "::" took the branch above and ends the
            // loop normally.
            return false;
        }
    }
    int total = headCount + tailCount;
    // "::" has to stand for at least one group, so at most 7 may be written out beside it.
    if (compressed ? total > 7 : total != 8) return false;
    std::uint16_t groups[8] = {};
    for (int k = 0; k < headCount; ++k) groups[k] = head[k];
    for (int k = 0; k < tailCount; ++k) groups[8 - tailCount + k] = tail[k];
    for (int k = 0; k < 8; ++k) {
        out[2 * k] = static_cast<std::uint8_t>(groups[k] >> 8);
        out[2 * k + 1] = static_cast<std::uint8_t>(groups[k] & 0xFF);
    }
    return true;
}

std::string v6Text(const std::uint8_t* b) {
    std::uint16_t g[8];
    for (int k = 0; k < 8; ++k) g[k] = static_cast<std::uint16_t>(b[2 * k] << 8 | b[2 * k + 1]);
    // IPv4-mapped addresses keep their dotted tail.
    static const std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(b, kMapped, 12) == 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "::ffff:%u.%u.%u.%u", b[12], b[13], b[14], b[15]);
        return buf;
    }
    // Starting from length 1 leaves a lone zero group uncompressed, and the strict comparison
    // below lets the first of equal runs win: 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1.
    int bestStart = -1;
    int bestLen = 1;
    for (int k = 0; k < 8;) {
        if (g[k] != 0) {
            ++k;
            continue;
        }
        int start = k;
        while (k < 8 && g[k] == 0) ++k;
        if (k - start > bestLen) {
            bestStart = start;
            bestLen = k - start;
        }
    }
    std::string out;
    char buf[8];
    for (int k = 0; k < 8; ++k) {
        if (k == bestStart) {
            out += "::";
            k += bestLen - 1;
            continue;
        }
        // Right after "::" the text already ends in a colon, so no separator is added.
        if (!out.empty() && out.back() != ':') out += ':';
        std::snprintf(buf, sizeof buf, "%x", g[k]);
        out += buf;
    }
    return out;
}

}  // namespace

Address Address::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
    Address out;
    out.family = Family::V4;
    out.bytes[0] = a;
    out.bytes[1] = b;
    out.bytes[2] = c;
    out.bytes[3] = d;
    out.port = port;
    return out;
}

bool Address::parse(std::string_view host, std::uint16_t port, Address& out) {
    Address a;
    a.port = port;
    if (host.find(':') != std::string_view::npos) {
        if (!parseV6(host, a.bytes.data())) return false;
        a.family = Family::V6;
    } else {
        if (!parseV4(host, a.bytes.data())) return false;
        a.family = Family::V4;
    }
    out = a;
    return true;
}

// For IPv4 a first byte of 127 is enough; for IPv6 only ::1 counts.
bool Address::isLoopback() const {
    if (family == Family::V4) return bytes[0] == 127;
    if (family != Family::V6) return false;
    for (int k = 0; k < 15; ++k) {
        if (bytes[k] != 0) return false;
    }
    return bytes[15] == 1;
}

std::string Address::hostText() const {
    if (family == Family::V4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
        return buf;
    }
    if (family == Family::V6) return v6Text(bytes.data());
    return "";
}

std::string Address::text() const {
    if (family == Family::None) return "-";
    std::string host = hostText();
    if (family == Family::V6) host = "[" + host + "]";
    return host + ":" + std::to_string(port);
}

// Comparing all 16 bytes works for IPv4 as well, since its unused 12 stay zero.
bool Address::sameHost(const Address& other) const {
    return family == other.family && bytes == other.bytes;
}

// Uses the same three fields as operator==, so two addresses are equivalent in an ordered
// container exactly when they are equal.
bool Address::operator<(const Address& o) const {
    if (family != o.family) return family < o.family;
    if (bytes != o.bytes) return bytes < o.bytes;
    return port < o.port;
}

}  // namespace rtc::ice
