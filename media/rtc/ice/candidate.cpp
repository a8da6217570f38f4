/*
 * Turns the text of a candidate attribute into an IceCandidate and back, and computes the numbers
 * that rank candidates and pairs. parseCandidate trims the text, splits it at spaces, reads eight
 * fixed fields by position and takes the rest as name/value pairs; the result is stored only when
 * everything has passed. formatCandidate writes the same order of fields, and both share one table
 * of type names. Nothing here keeps state between calls.
 */
#include "media/rtc/ice/candidate.h"

#include <algorithm>
#include <cctype>

namespace rtc::ice {
namespace {

// Room for the eight fixed tokens and 28 name/value pairs.
constexpr std::size_t kMaxTokens = 64;
constexpr std::size_t kMaxFoundation = 32;

struct TypeName {
    CandidateType type;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {CandidateType::Host, "host"},
    {CandidateType::ServerReflexive, "srflx"},
    {CandidateType::PeerReflexive, "prflx"},
    {CandidateType::Relayed, "relay"},
};

// The cast matters: isalnum is undefined for a negative char.
bool isIceChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/';
}

// A decimal number of 1..maxDigits digits not above maxValue.
bool parseNumber(std::string_view s, std::size_t maxDigits, std::uint64_t maxValue, std::uint64_t& out) {
    // The digit limit also prevents overflow, as the callers here ask for at most ten digits. The
    // output is untouched on failure.
    if (s.empty() || s.size() > maxDigits) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > maxValue) return false;
    out = v;
    return true;
}

bool parsePort(std::string_view s, std::uint16_t& out) {
    std::uint64_t v = 0;
    // The digit count alone is not enough: "70000" has five digits and fails the range. Port 0 is
    // accepted.
    if (!parseNumber(s, 5, 65535, v)) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Visible ASCII only, as the grammar's tokens and values are.
bool isVisible(char c) {
    // Bytes from 0x80 up fail whether char is signed (negative) or unsigned (too large).
    return c > 0x20 && c < 0x7F;
}

std::vector<std::string_view> splitTokens(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    // Stops at 65 tokens, one more than allowed. That is enough for parseCandidate to refuse the
    // text without splitting the rest. Runs of spaces count as one separator, so no token is
    // empty.
    while (i < s.size() && out.size() <= kMaxTokens) {
        while (i < s.size() && s[i] == ' ') ++i;
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

}  // namespace

bool IceCandidate::isUdp() const {
    return equalsNoCase(transport, "udp");
}

bool IceCandidate::address(Address& out) const {
    return Address::parse(host, port, out);
}

std::string IceCandidate::extension(std::string_view name) const {
    for (const auto& e : extensions) {
        if (e.first == name) return e.second;
    }
    return "";
}

bool parseCandidate(std::string_view text, IceCandidate& out) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    // Both prefixes are optional but only in this order, as in "a=candidate:".
    if (text.substr(0, 2) == "a=") text.remove_prefix(2);
    if (text.substr(0, 10) == "candidate:") text.remove_prefix(10);
    if (!std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' ' || isVisible(ch); }))
        return false;
    std::vector<std::string_view> t = splitTokens(text);
    if (t.size() < 8 || t.size() > kMaxTokens || t[6] != "typ") return false;

    IceCandidate c;
    if (t[0].size() > kMaxFoundation || !std::all_of(t[0].begin(), t[0].end(), isIceChar)) return false;
    c.foundation = std::string(t[0]);
    std::uint64_t n = 0;
    // Components run from 1 to 256, the range for which candidatePriority's last term stays
    // between 0 and 255.
    if (!parseNumber(t[1], 3, 256, n) || n == 0) return false;
    c.component = static_cast<std::uint16_t>(n);
    c.transport = std::string(t[2]);
    // Ten digits can exceed 32 bits: 4294967296 is refused by the range.
    if (!parseNumber(t[3], 10, 0xFFFFFFFFu, n)) return false;
    c.priority = static_cast<std::uint32_t>(n);
    c.host = std::string(t[4]);
    if (!parsePort(t[5], c.port)) return false;
    auto type = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                             [&](const TypeName& tn) { return t[7] == tn.name; });
    if (type == std::end(kTypeNames)) return false;
    c.type = type->type;

    // An odd rest would leave a name without its value, and the loop below reads t[i + 1]
    // unchecked.
    if ((t.size() - 8) % 2 != 0) return false;
    bool relatedPort = false;
    for (std::size_t i = 8; i < t.size(); i += 2) {
        if (t[i] == "raddr") {
            if (!c.relatedHost.empty()) return false;
            c.relatedHost = std::string(t[i + 1]);
        } else if (t[i] == "rport") {
            // A flag marks the port as seen, because 0 is a valid value. For raddr the string
            // itself serves, since tokens are never empty.
            if (relatedPort || !parsePort(t[i + 1], c.relatedPort)) return false;
            relatedPort = true;
        } else {
            c.extensions.emplace_back(std::string(t[i]), std::string(t[i + 1]));
        }
    }
    // The related address and port come together or not at all.
    if (relatedPort != !c.relatedHost.empty()) return false;
    out = std::move(c);
    return true;
}

std::string formatCandidate(const IceCandidate& c) {
    std::string s = "candidate:" + c.foundation + " " + std::to_string(c.component) + " " + c.transport +
                    " " + std::to_string(c.priority) + " " + c.host + " " + std::to_string(c.port) + " typ " +
                    candidateTypeName(c.type);
    // relatedHost decides for both fields, so a related port without a host is not written.
    if (!c.relatedHost.empty()) {
        s += " raddr " + c.relatedHost + " rport " + std::to_string(c.relatedPort);
    }
    for (const auto& e : c.extensions) s += " " + e.first + " " + e.second;
    return s;
}

const char* candidateTypeName(CandidateType type) {
    for (const TypeName& tn : kTypeNames) {
        if (tn.type == type) return tn.name;
    }
    return "host";
}

// A host candidate with local preference 65535 and component 1 gets 126 * 2^24 + 65535 * 256 + 255
// = 2130706431. Components above 256 are capped so that the subtraction cannot wrap.
std::uint32_t candidatePriority(std::uint32_t typePref, std::uint32_t localPref, std::uint16_t component) {
    return (typePref << 24) + ((localPref & 0xFFFF) << 8) + (256u - std::min<std::uint32_t>(component, 256));
}

std::uint32_t typePreference(CandidateType type) {
    switch (type) {
        case CandidateType::Host:
            return kHostPreference;
        case CandidateType::PeerReflexive:
            return kPeerReflexivePreference;
        case CandidateType::ServerReflexive:
            return kServerReflexivePreference;
        case CandidateType::Relayed:
            return kRelayedPreference;
    }
    // Reached only by a value outside the enum, which ranks lowest.
    return kRelayedPreference;
}

// The smaller priority weighs most, so a pair ranks by its weaker end. For 5 and 3 the result is 3
// * 2^32 + 10 + 1; with the arguments swapped the last 1 is missing. The 64-bit copies keep the
// shift from losing bits.
std::uint64_t pairPriority(std::uint32_t g, std::uint32_t d) {
    std::uint64_t lo = std::min(g, d);
    std::uint64_t hi = std::max(g, d);
    return (lo << 32) + 2 * hi + (g > d ? 1 : 0);
}

}  // namespace rtc::ice
