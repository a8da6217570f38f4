#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtc::impl {

// The lines of one part of an SDP text, in their order and without line ends:
// the session part, or a media section after its m= line. Attribute lines are
// "a=name" (a flag) or "a=name:value"; every other line is kept as it is.
class SdpBlock {
public:
    std::vector<std::string> lines;

    // The value of the first attribute called `name` (empty for a flag);
    // nothing when there is none.
    std::optional<std::string> attribute(std::string_view name) const;
    // The values of every attribute called `name`, in order.
    std::vector<std::string> attributes(std::string_view name) const;
    bool hasAttribute(std::string_view name) const;
    // Puts the value in place of the first attribute called `name` and drops
    // the others, or appends it when there is none; an empty value writes a flag.
    void setAttribute(std::string_view name, std::string_view value = {});
    // Appends one attribute line (a flag when the value is empty).
    void addAttribute(std::string_view name, std::string_view value = {});
    void removeAttribute(std::string_view name);
};

// The name of an attribute line ("a=name..." up to the colon); empty for a
// line that is not an attribute.
std::string_view attributeName(std::string_view line);

}  // namespace rtc::impl
