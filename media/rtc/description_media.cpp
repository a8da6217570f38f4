/*
 * Parses, edits and writes one media section of an SDP description. A section is either read from
 * an m= line or built from a type, a mid and a direction. The m= line is kept split into type,
 * port, protocol and formats, while the lines below it stay as plain text in lines. Queries such
 * as direction, rtpMap and ssrcs scan that text again on each call, so there is no parsed copy to
 * keep in step. The codec helpers of Audio and Video go through addRtpMap, and generateSdp joins
 * both halves again.
 */
#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "media/rtc/description.h"
#include "media/rtc/media_util.h"

namespace rtc {

namespace {

using Direction = Description::Direction;

constexpr const char* kRtpProtocol = "UDP/TLS/RTP/SAVPF";

const char* directionName(Direction direction) {
    switch (direction) {
        case Direction::SendOnly:
            return "sendonly";
        case Direction::RecvOnly:
            return "recvonly";
        case Direction::SendRecv:
            return "sendrecv";
        case Direction::Inactive:
            return "inactive";
        case Direction::Unknown:
            break;
    }
    return "";
}

// The directions that have a line of their own. Unknown is left out: setDirection writes no line
// for it, and direction returns it when nothing matches.
constexpr Direction kDirections[] = {Direction::SendOnly, Direction::RecvOnly, Direction::SendRecv,
                                     Direction::Inactive};

// The limit of 9 keeps the std::stoi calls behind this check in range: 999999999 still fits a
// 32-bit int, while ten digits might not.
bool isNumber(const std::string& text) {
    return impl::allDigits(text, 9);
}

// Ten digits can exceed 32 bits, so the value is read wide and compared afterwards. 4294967295
// passes; 4294967296 returns false with ssrc already overwritten by 0, so use ssrc only on true.
bool parseSsrc(const std::string& text, uint32_t& ssrc) {
    if (!impl::allDigits(text, 10)) return false;
    unsigned long long value = std::stoull(text);
    ssrc = static_cast<uint32_t>(value);
    return value <= 0xFFFFFFFFull;
}

// A port, or a port and a count ("9/2").
bool isPort(const std::string& text) {
    // "9/2" is checked as "9" and "2". A second slash fails, because "2/3" is not all digits.
    size_t slash = text.find('/');
    if (slash == std::string::npos) return isNumber(text);
    return isNumber(text.substr(0, slash)) && isNumber(text.substr(slash + 1));
}

// The payload type that starts an a=rtpmap, a=fmtp or a=rtcp-fb value, and the rest.
bool splitPayloadType(const std::string& value, int& payloadType, std::string& rest) {
    // "96 nack pli" gives 96 and "nack pli"; a bare "96" gives 96 and an empty rest. On false
    // neither output has been touched.
    size_t space = value.find(' ');
    std::string head = value.substr(0, space);
    if (!isNumber(head)) return false;
    payloadType = std::stoi(head);
    rest = space == std::string::npos ? std::string() : value.substr(space + 1);
    return true;
}

// The a=fmtp values of a codec added with this profile.
std::vector<std::string> profileLines(const std::optional<std::string>& profile) {
    return profile ? std::vector<std::string>{*profile} : std::vector<std::string>{};
}

}  // namespace

// Accepts the line with or without its "m=" prefix. The format list may be empty, but type, port
// and protocol must be there.
Description::Media::Media(const std::string& mline) {
    std::string line = mline.rfind("m=", 0) == 0 ? mline.substr(2) : mline;
    std::istringstream in(line);
    in >> mType >> mPort >> mProtocol;
    // The fields are read in order, so a line that ends early leaves mProtocol empty and this one
    // test catches any missing field.
    if (mProtocol.empty() || !isPort(mPort)) throw std::invalid_argument("Invalid m= line: " + mline);
    for (std::string format; in >> format;) mFormats.push_back(format);
}

Description::Media::Media(const std::string& type, const std::string& mid, Direction direction)
    : mType(type), mPort("9"), mProtocol(kRtpProtocol) {
    // generateSdp writes lines in stored order and SDP wants c= ahead of the attributes, so this
    // goes in first.
    lines.push_back("c=IN IP4 0.0.0.0");
    addAttribute("mid", mid);
    setDirection(direction);
    addAttribute("rtcp-mux");
}

std::string Description::Media::mid() const {
    return attribute("mid").value_or(std::string());
}

// The first matching line wins. Without one the result is Unknown rather than the sendrecv that
// SDP implies, so a caller that wants the default must apply it.
Direction Description::Media::direction() const {
    for (const std::string& line : lines) {
        std::string_view name = impl::attributeName(line);
        for (Direction d : kDirections) {
            // The two extra characters are "a=": "a=sendrecv" has 10 and its name 8. A line that
            // carries a value after the name is longer and does not count.
            if (name == directionName(d) && line.size() == name.size() + 2) return d;
        }
    }
    return Direction::Unknown;
}

// Replaces all direction lines with one, at the place of the first, or at the end if there was
// none. Unknown just removes them.
void Description::Media::setDirection(Direction direction) {
    auto isDirection = [](const std::string& line) {
        std::string_view name = impl::attributeName(line);
        return std::any_of(std::begin(kDirections), std::end(kDirections),
                           [&](Direction d) { return name == directionName(d); });
    };
    auto first = std::find_if(lines.begin(), lines.end(), isDirection);
    // Kept as an index because the erase below invalidates iterators. Nothing before the first
    // direction line is removed, so the index still points to the same place afterwards.
    size_t position = static_cast<size_t>(first - lines.begin());
    lines.erase(std::remove_if(lines.begin(), lines.end(), isDirection), lines.end());
    if (direction == Direction::Unknown) return;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(position, lines.size())),
                 std::string("a=") + directionName(direction));
}

// Port 0 normally means rejected, also in the form "0/2". With a=bundle-only it does not: there
// the zero says that the section is usable only inside a bundle.
bool Description::Media::isRejected() const {
    return mPort.substr(0, mPort.find('/')) == "0" && !hasAttribute("bundle-only");
}

// Only the port changes. Formats and attribute lines stay, so generateSdp still writes a complete
// section.
void Description::Media::reject() {
    mPort = "0";
}

std::vector<int> Description::Media::payloadTypes() const {
    std::vector<int> out;
    for (const std::string& format : mFormats) {
        // Formats are stored as text and need not be numbers; those that are not are skipped.
        if (isNumber(format)) out.push_back(std::stoi(format));
    }
    return out;
}

// Finds the first a=rtpmap for the payload type, then gathers all its fmtp and rtcp-fb values in
// line order. Without an rtpmap the result is empty, even if the type is listed on the m= line or
// has fmtp lines.
std::optional<Description::Media::RtpMap> Description::Media::rtpMap(int payloadType) const {
    std::optional<RtpMap> map;
    int pt = 0;
    std::string rest;
    for (const std::string& value : attributes("rtpmap")) {
        if (!splitPayloadType(value, pt, rest) || pt != payloadType) continue;
        // encoding name "/" clock rate [ "/" encoding parameters ]
        size_t slash = rest.find('/');
        // For "opus/48000/2" the slashes are at 4 and 10, so the rate is the 5 characters from 5
        // and the parameters are "2". "VP8/90000" has no second slash and the rate runs to the
        // end.
        size_t second = slash == std::string::npos ? std::string::npos : rest.find('/', slash + 1);
        map.emplace();
        map->payloadType = pt;
        map->format = rest.substr(0, slash);
        if (slash != std::string::npos) {
            std::string rate =
                rest.substr(slash + 1, second == std::string::npos ? second : second - slash - 1);
            // A rate that is not a number becomes 0 and the entry is still returned.
            map->clockRate = isNumber(rate) ? std::stoi(rate) : 0;
        }
        if (second != std::string::npos) map->encodingParameters = rest.substr(second + 1);
        break;
    }
    if (!map) return map;
    for (const std::string& value : attributes("fmtp")) {
        if (splitPayloadType(value, pt, rest) && pt == payloadType) map->fmtps.push_back(rest);
    }
    for (const std::string& value : attributes("rtcp-fb")) {
        if (splitPayloadType(value, pt, rest) && pt == payloadType) map->rtcpFbs.push_back(rest);
    }
    return map;
}

// The reverse of rtpMap. The payload type goes on the m= line as well as into the attributes,
// since payloadTypes reads only the former and rtpMap only the latter. Duplicates are not checked,
// so the caller must pass an unused payload type.
void Description::Media::addRtpMap(const RtpMap& map) {
    std::string pt = std::to_string(map.payloadType);
    mFormats.push_back(pt);
    std::string rtpmap = pt + " " + map.format + "/" + std::to_string(map.clockRate);
    if (!map.encodingParameters.empty()) rtpmap += "/" + map.encodingParameters;
    addAttribute("rtpmap", rtpmap);
    for (const std::string& fb : map.rtcpFbs) addAttribute("rtcp-fb", pt + " " + fb);
    for (const std::string& fmtp : map.fmtps) addAttribute("fmtp", pt + " " + fmtp);
}

// One SSRC usually has several lines, such as cname and msid, so repeats are dropped and the order
// of first appearance is kept. Values that do not start with a valid SSRC are skipped.
std::vector<uint32_t> Description::Media::ssrcs() const {
    std::vector<uint32_t> out;
    for (const std::string& value : attributes("ssrc")) {
        uint32_t ssrc = 0;
        if (!parseSsrc(value.substr(0, value.find(' ')), ssrc)) continue;
        if (std::find(out.begin(), out.end(), ssrc) == out.end()) out.push_back(ssrc);
    }
    return out;
}

// With ssrc 1234, msid "s" and trackId "t" this writes "1234 msid:s t" and sets the section's own
// msid to "s t". trackId has no effect without msid, and with neither cname nor msid nothing is
// written.
void Description::Media::addSSRC(uint32_t ssrc, std::optional<std::string> cname,
                                 std::optional<std::string> msid, std::optional<std::string> trackId) {
    std::string id = std::to_string(ssrc);
    if (cname) addAttribute("ssrc", id + " cname:" + *cname);
    if (!msid) return;
    std::string streamAndTrack = *msid + (trackId ? " " + *trackId : std::string());
    addAttribute("ssrc", id + " msid:" + streamAndTrack);
    setAttribute("msid", streamAndTrack);
}

// The entries of lines carry no line ending; eol is added after each one, the last included.
std::string Description::Media::generateSdp(const std::string& eol) const {
    std::string text = "m=" + mType + " " + mPort + " " + mProtocol;
    for (const std::string& format : mFormats) text += " " + format;
    text += eol;
    for (const std::string& line : lines) text += line + eol;
    return text;
}

Description::Audio::Audio(std::string mid, Direction direction) : Media("audio", mid, direction) {}

void Description::Audio::addOpusCodec(int payloadType, std::optional<std::string> profile) {
    // The "2" is the channel count, which ends up as "opus/48000/2". The last braces are the
    // feedback list, empty here.
    addRtpMap({payloadType, "opus", 48000, "2", profileLines(profile), {}});
}

Description::Video::Video(std::string mid, Direction direction) : Media("video", mid, direction) {}

void Description::Video::addVP8Codec(int payloadType, std::optional<std::string> profile) {
    addRtpMap({payloadType, "VP8", 90000, "", profileLines(profile), {"nack", "nack pli", "ccm fir"}});
}

}  // namespace rtc
