/*
 * Works on SDP as lines of text, without building a full model of it. Everything starts from
 * splitLines: parseSdpMedia and summarizeSdp make one pass over the lines, while rewriteSdp first
 * has findSections mark the bounds and codecs of each m-section and then copies the lines, leaving
 * out those of unwanted codecs. Sections refer to lines by index, so they fit only the vector they
 * were made from. No state is kept between calls.
 */
#include "media/lk/sdp_text.h"

#include <map>
#include <sstream>

#include "core/text.h"

namespace lk {

namespace {

// Runs of whitespace count as one separator, so an m-line rebuilt from these words has single
// spaces.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool isDirection(std::string_view line) {
    return line == "a=sendonly" || line == "a=recvonly" || line == "a=inactive" || line == "a=sendrecv";
}

// The lines from first up to but not including end, the m= line itself being first.
struct Section {
    size_t first = 0;
    size_t end = 0;
    std::string kind;
    std::vector<std::string> payloadTypes;
    std::map<std::string, std::string> codecs;  // payload type to lower-case name
};

// A section's end is known only when the next m= line turns up, so it is filled in one step late.
// Lines before the first m= line belong to no section.
std::vector<Section> findSections(const std::vector<std::string>& lines) {
    std::vector<Section> sections;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (startsWith(line, "m=")) {
            if (!sections.empty()) sections.back().end = i;
            Section s;
            s.first = i;
            std::vector<std::string> w = words(std::string_view(line).substr(2));
            if (!w.empty()) s.kind = w[0];
            // In "m=audio 9 UDP/TLS/RTP/SAVPF 111 0" the words are kind, port and protocol, so the
            // payload types 111 and 0 start at index 3.
            if (w.size() > 3) s.payloadTypes.assign(w.begin() + 3, w.end());
            sections.push_back(std::move(s));
        } else if (!sections.empty() && startsWith(line, "a=rtpmap:")) {
            std::string_view rest = std::string_view(line).substr(9);
            size_t space = rest.find(' ');
            if (space == std::string_view::npos) continue;
            // "111 opus/48000/2" maps 111 to "opus": clock rate and channels are cut off, and a
            // name without a slash is taken whole.
            std::string_view name = rest.substr(space + 1);
            name = name.substr(0, name.find('/'));
            sections.back().codecs[std::string(rest.substr(0, space))] = app::toLower(std::string(name));
        }
    }
    // No m= line follows the last section, so it runs to the end of the text.
    if (!sections.empty()) sections.back().end = lines.size();
    return sections;
}

std::set<std::string> lowered(const std::set<std::string>& names) {
    std::set<std::string> out;
    for (const std::string& n : names) out.insert(app::toLower(n));
    return out;
}

// The payload type of an rtpmap, fmtp or rtcp-fb line; empty for other lines.
bool codecLinePayloadType(std::string_view line, std::string& pt) {
    for (std::string_view prefix : {"a=rtpmap:", "a=fmtp:", "a=rtcp-fb:"}) {
        if (startsWith(line, prefix)) {
            std::string_view rest = line.substr(prefix.size());
            // "a=fmtp:111 minptime=10" gives 111; without a space the whole rest of the line is
            // taken.
            pt.assign(rest.substr(0, rest.find(' ')));
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty lines inside the text are kept: "a", CR LF, CR LF, "b" gives three lines, the middle
    // one empty.
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Attributes go to the latest m= line, and those before the first one are skipped. When an
// attribute is repeated within a section, the last one wins.
std::vector<SdpMedia> parseSdpMedia(std::string_view sdp) {
    std::vector<SdpMedia> list;
    for (const std::string& line : splitLines(sdp)) {
        if (startsWith(line, "m=")) {
            SdpMedia m;
            std::string_view rest = std::string_view(line).substr(2);
            size_t space = rest.find(' ');
            m.kind.assign(rest.substr(0, space));
            if (space != std::string_view::npos) {
                std::string_view after = rest.substr(space + 1);
                // Compares the whole port word, so "video 0 ..." sets the flag and a port such as
                // 09 does not.
                m.portZero = after.substr(0, after.find(' ')) == "0";
            }
            list.push_back(std::move(m));
        } else if (list.empty()) {
            continue;
        } else if (startsWith(line, "a=mid:")) {
            list.back().mid = line.substr(6);
        } else if (startsWith(line, "a=msid:")) {
            std::vector<std::string> w = words(std::string_view(line).substr(7));
            list.back().streamId = w.size() > 0 ? w[0] : std::string();
            list.back().trackId = w.size() > 1 ? w[1] : std::string();
        } else if (isDirection(line)) {
            list.back().direction = line.substr(2);
        }
    }
    return list;
}

std::string summarizeSdp(std::string_view sdp) {
    static constexpr std::string_view kPrefixes[] = {
        "m=",         "a=mid:",     "a=rtpmap:", "a=sendonly", "a=recvonly",
        "a=inactive", "a=sendrecv", "a=msid:",   "a=extmap:"};
    std::string out;
    for (const std::string& line : splitLines(sdp)) {
        for (std::string_view p : kPrefixes) {
            if (startsWith(line, p)) {
                out += " | " + line;
                // A line is added once, at its first matching prefix.
                break;
            }
        }
    }
    return out;
}

std::string rewriteSdp(std::string_view sdp, const std::set<std::string>& audioCodecs,
                       const std::set<std::string>& videoCodecs) {
    // findSections stores codec names in lower case, so the wanted names must be lowered too for
    // the lookup to match.
    const std::set<std::string> audio = lowered(audioCodecs);
    const std::set<std::string> video = lowered(videoCodecs);
    const std::vector<std::string> lines = splitLines(sdp);
    const std::vector<Section> sections = findSections(lines);

    std::string out;
    size_t cursor = 0;
    std::set<std::string> kept;
    // No section has this index, so the first audio or video section always computes its own kept
    // set.
    size_t keptFor = SIZE_MAX;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        while (cursor < sections.size() && sections[cursor].end <= i) ++cursor;
        bool inSection = cursor < sections.size() && sections[cursor].first <= i;
        const Section* s = inSection ? &sections[cursor] : nullptr;
        // Session-level lines and sections of other kinds, such as application, are copied with
        // only their line ending normalised.
        if (!s || (s->kind != "audio" && s->kind != "video")) {
            out += line + "\r\n";
            continue;
        }
        if (keptFor != cursor) {
            const std::set<std::string>& names = s->kind == "audio" ? audio : video;
            kept.clear();
            for (const std::string& pt : s->payloadTypes) {
                auto codec = s->codecs.find(pt);
                // A payload type without an rtpmap line has no known name and is never kept, even
                // a static one such as 0.
                if (codec != s->codecs.end() && names.count(codec->second)) kept.insert(pt);
            }
            keptFor = cursor;
        }
        // With no match the section stays whole, since filtering would leave an m-line without
        // payload types.
        if (kept.empty()) {
            out += line + "\r\n";
        } else if (i == s->first) {
            std::vector<std::string> w = words(line);
            std::string mline;
            for (size_t k = 0; k < w.size(); ++k) {
                // The first three words always stay. With only opus wanted, "m=audio 9
                // UDP/TLS/RTP/SAVPF 111 0" ends after 111.
                if (k >= 3 && !kept.count(w[k])) continue;
                if (!mline.empty()) mline += ' ';
                mline += w[k];
            }
            out += mline + "\r\n";
        } else {
            std::string pt;
            // The rtcp-fb wildcard "*" applies to all payload types of the section, so it stays.
            // Lines that name no payload type pass as well.
            if (codecLinePayloadType(line, pt) && pt != "*" && !kept.count(pt)) continue;
            out += line + "\r\n";
        }
    }
    return out;
}

}  // namespace lk
