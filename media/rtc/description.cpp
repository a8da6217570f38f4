/*
 * Holds an SDP text as lists of lines, one for the session and one for each media section, and
 * answers queries by searching those lines. The constructor sorts incoming lines into these lists,
 * and generateSdp writes them back in the same order. Transport getters and setters share one pair
 * of helpers, which treat all sections as a single bundled transport. Sections should be in place
 * before transport attributes or candidates are set, since both are written into the sections that
 * exist at that moment.
 */
#include "media/rtc/description.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "media/rtc/media_util.h"

namespace rtc {

namespace {

constexpr const char* kBundlePrefix = "BUNDLE";

// Drops empty lines and one CR before each LF. A last line without LF is still taken, as its end
// becomes the text size and the next start lies past it.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

bool isSdpLine(const std::string& line) {
    return line.size() >= 2 && line[0] >= 'a' && line[0] <= 'z' && line[1] == '=';
}

// Also used by role() to read the attribute, so these names serve both directions.
const char* roleName(Description::Role role) {
    switch (role) {
        case Description::Role::Active:
            return "active";
        case Description::Role::Passive:
            return "passive";
        case Description::Role::ActPass:
            break;
    }
    return "actpass";
}

}  // namespace

Description::Description(const std::string& sdp, Type type) : mType(type) {
    std::vector<std::string> lines = splitLines(sdp);
    if (lines.empty() || lines[0].rfind("v=", 0) != 0)
        throw std::invalid_argument("Invalid SDP: no v= line first");
    for (std::string& line : lines) {
        if (!isSdpLine(line)) throw std::invalid_argument("Invalid SDP line: " + line);
        // An m= line opens a new section, and the lines after it belong to that section until the
        // next m= line. Those before the first one form the session part.
        if (line.rfind("m=", 0) == 0) {
            mMedia.emplace_back(line);
        } else if (mMedia.empty()) {
            mSession.lines.push_back(std::move(line));
        } else {
            mMedia.back().lines.push_back(std::move(line));
        }
    }
}

Description::Description(Type type) : mType(type) {
    // A random session id below 2^63 (RFC 8829 section 5.2.1).
    uint64_t id = ((static_cast<uint64_t>(impl::randomUint32()) << 32) | impl::randomUint32()) >> 1;
    mSession.lines = {"v=0", "o=- " + std::to_string(id) + " 1 IN IP4 127.0.0.1", "s=-", "t=0 0"};
}

std::string Description::typeString() const {
    switch (mType) {
        case Type::Offer:
            return "offer";
        case Type::Answer:
            return "answer";
        case Type::Pranswer:
            return "pranswer";
        case Type::Rollback:
            return "rollback";
        case Type::Unspec:
            break;
    }
    return "unspec";
}

std::string Description::generateSdp(const std::string& eol) const {
    std::string text;
    for (const std::string& line : mSession.lines) text += line + eol;
    for (const Media& media : mMedia) text += media.generateSdp(eol);
    return text;
}

Description::Media& Description::media(size_t index) {
    return mMedia.at(index);
}

const Description::Media& Description::media(size_t index) const {
    return mMedia.at(index);
}

// The pointer leads into mMedia, so addMedia can invalidate it. With duplicate mids the first
// section wins.
Description::Media* Description::findMedia(const std::string& mid) {
    for (Media& media : mMedia) {
        if (media.mid() == mid) return &media;
    }
    return nullptr;
}

const Description::Media* Description::findMedia(const std::string& mid) const {
    // Casting const away is acceptable only while the other overload modifies nothing.
    return const_cast<Description*>(this)->findMedia(mid);
}

void Description::addMedia(Media media) {
    mMedia.push_back(std::move(media));
}

std::optional<std::string> Description::transportAttribute(const char* name) const {
    if (auto value = mSession.attribute(name)) return value;
    for (const Media& media : mMedia) {
        // A rejected section carries no transport, so its leftover values must not stand for the
        // bundle.
        if (media.isRejected()) continue;
        if (auto value = media.attribute(name)) return value;
    }
    return std::nullopt;
}

// The session copy has to go because transportAttribute looks there first and would return the old
// value. Rejected sections are written too. Without any section the value is not kept, and a
// section added later does not receive it.
void Description::setTransportAttribute(const char* name, const std::string& value) {
    mSession.removeAttribute(name);
    for (Media& media : mMedia) media.setAttribute(name, value);
}

std::optional<std::string> Description::iceUfrag() const {
    return transportAttribute("ice-ufrag");
}

std::optional<std::string> Description::icePwd() const {
    return transportAttribute("ice-pwd");
}

std::optional<Description::Fingerprint> Description::fingerprint() const {
    auto value = transportAttribute("fingerprint");
    if (!value) return std::nullopt;
    std::vector<std::string> parts = words(*value);
    if (parts.size() != 2) return std::nullopt;
    // Letter case is unified so that equal fingerprints also compare equal as text, whichever case
    // the peer sent.
    return Fingerprint{impl::asciiLower(parts[0]), impl::asciiUpper(parts[1])};
}

std::optional<Description::Role> Description::role() const {
    auto value = transportAttribute("setup");
    if (!value) return std::nullopt;
    // The comparison is exact, so another setup value such as "holdconn" gives no role.
    for (Role role : {Role::ActPass, Role::Passive, Role::Active}) {
        if (*value == roleName(role)) return role;
    }
    return std::nullopt;
}

void Description::setIceAttributes(const std::string& ufrag, const std::string& pwd) {
    setTransportAttribute("ice-ufrag", ufrag);
    setTransportAttribute("ice-pwd", pwd);
    setTransportAttribute("ice-options", "trickle");
}

void Description::setFingerprint(const Fingerprint& fingerprint) {
    setTransportAttribute("fingerprint", fingerprint.algorithm + " " + fingerprint.value);
}

void Description::setRole(Role role) {
    setTransportAttribute("setup", roleName(role));
}

std::vector<std::string> Description::bundleMids() const {
    // Groups with other semantics are passed over and the first BUNDLE group is used: "BUNDLE 0 1"
    // returns "0" and "1".
    for (const std::string& group : mSession.attributes("group")) {
        std::vector<std::string> parts = words(group);
        if (!parts.empty() && parts[0] == kBundlePrefix) return {parts.begin() + 1, parts.end()};
    }
    return {};
}

void Description::setBundleMids(const std::vector<std::string>& mids) {
    auto isBundle = [](const std::string& line) {
        return impl::attributeName(line) == "group" &&
               line.rfind(std::string("a=group:") + kBundlePrefix, 0) == 0;
    };
    std::vector<std::string>& lines = mSession.lines;
    auto at = std::find_if(lines.begin(), lines.end(), isBundle);
    // Saved as an index because the erase below invalidates the iterator. No BUNDLE line precedes
    // the first match, so the index still fits afterwards and the new line takes the old one's
    // place. Without an old group it goes to the end.
    size_t position = at == lines.end() ? lines.size() : static_cast<size_t>(at - lines.begin());
    lines.erase(std::remove_if(lines.begin(), lines.end(), isBundle), lines.end());
    if (mids.empty()) return;
    std::string line = std::string("a=group:") + kBundlePrefix;
    for (const std::string& mid : mids) line += " " + mid;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(position, lines.size())), line);
}

std::vector<Candidate> Description::candidates() const {
    std::vector<Candidate> out;
    auto collect = [&](const impl::SdpBlock& block, const std::string& mid) {
        for (const std::string& value : block.attributes("candidate")) {
            try {
                out.emplace_back("candidate:" + value, mid);
            } catch (const std::invalid_argument&) {
                // Not a candidate this layer can use; the others still are.
            }
        }
    };
    // Candidates at session level come first and borrow the first section's mid.
    collect(mSession, mMedia.empty() ? std::string() : mMedia.front().mid());
    for (const Media& media : mMedia) collect(media, media.mid());
    return out;
}

void Description::addCandidate(const Candidate& candidate) {
    Media* target = findMedia(candidate.mid());
    // Falling back to the first section changes the mid: candidates() will later report that
    // section's mid, not the one passed in. With no sections at all the line goes to the session
    // part.
    if (!target && !mMedia.empty()) target = &mMedia.front();
    impl::SdpBlock& block = target ? static_cast<impl::SdpBlock&>(*target) : mSession;
    // The string conversion yields the full "a=candidate:" line; candidate() would leave out the
    // "a=" that every stored line needs.
    block.lines.push_back(std::string(candidate));
}

void Description::endCandidates() {
    for (Media& media : mMedia) {
        // The second test keeps repeated calls from adding the marker twice. Call this after the
        // last addCandidate, which appends its line below whatever is already there.
        if (!media.isRejected() && !media.hasAttribute("end-of-candidates"))
            media.addAttribute("end-of-candidates");
    }
}

// One marked section is enough, because bundled sections share a transport and a peer may mark
// just one of them.
bool Description::candidatesEnded() const {
    if (mSession.hasAttribute("end-of-candidates")) return true;
    return std::any_of(mMedia.begin(), mMedia.end(),
                       [](const Media& media) { return media.hasAttribute("end-of-candidates"); });
}

}  // namespace rtc
