#pragma once

#include <string>

namespace rtc {

// One ICE candidate as SDP carries it (RFC 8839), with the mid of the media
// section it belongs to.
class Candidate {
public:
    // Takes "a=candidate:...", "candidate:..." or the attribute value alone.
    // Throws std::invalid_argument when the text does not have a candidate's
    // fields (foundation, component, transport, priority, address, port,
    // "typ" and a type).
    explicit Candidate(const std::string& candidate, std::string mid = {});

    // "candidate:" and the attribute value.
    std::string candidate() const;
    std::string mid() const { return mMid; }
    // The whole attribute line: "a=candidate:...".
    operator std::string() const;

private:
    std::string mValue;
    std::string mMid;
};

}  // namespace rtc
