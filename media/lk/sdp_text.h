// SDP as plain text: its lines, its m-sections, a one-line summary for the
// log, and the rewrite of an answer down to the wanted codecs.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

struct SdpMedia {
    std::string kind;  // "audio", "video", "application", ...
    std::string mid;
    std::string streamId;
    std::string trackId;
    std::string direction;  // "sendonly", "recvonly", "inactive", "sendrecv" or empty
    bool portZero = false;
};

// Lines without their LF and a CR before it; no empty line after a final LF.
std::vector<std::string> splitLines(std::string_view text);
bool startsWith(std::string_view text, std::string_view prefix);
// The m-sections in m-line order.
std::vector<SdpMedia> parseSdpMedia(std::string_view sdp);
// " | " and the line, for every m=, mid, rtpmap, direction, msid and extmap line.
std::string summarizeSdp(std::string_view sdp);
// The SDP with each audio and video section cut down to the payload types
// whose codec is named in the set of its kind (compared without case); a
// section with none of them passes untouched. Lines end in CR LF.
std::string rewriteSdp(std::string_view sdp, const std::set<std::string>& audioCodecs,
                       const std::set<std::string>& videoCodecs);

}  // namespace lk
