#include "media/rtc/sdp/sdp_block.h"

#include <algorithm>

namespace rtc::impl {

namespace {

std::string makeLine(std::string_view name, std::string_view value) {
    std::string line = "a=";
    line += name;
    if (!value.empty()) {
        line += ':';
        line += value;
    }
    return line;
}

std::string valueOf(const std::string& line) {
    size_t colon = line.find(':');
    return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

}  // namespace

std::string_view attributeName(std::string_view line) {
    if (line.size() < 2 || line[0] != 'a' || line[1] != '=') return {};
    std::string_view rest = line.substr(2);
    return rest.substr(0, rest.find(':'));
}

std::optional<std::string> SdpBlock::attribute(std::string_view name) const {
    for (const std::string& line : lines) {
        if (attributeName(line) == name) return valueOf(line);
    }
    return std::nullopt;
}

std::vector<std::string> SdpBlock::attributes(std::string_view name) const {
    std::vector<std::string> values;
    for (const std::string& line : lines) {
        if (attributeName(line) == name) values.push_back(valueOf(line));
    }
    return values;
}

bool SdpBlock::hasAttribute(std::string_view name) const {
    return attribute(name).has_value();
}

void SdpBlock::setAttribute(std::string_view name, std::string_view value) {
    auto first = std::find_if(lines.begin(), lines.end(),
                              [&](const std::string& line) { return attributeName(line) == name; });
    if (first == lines.end()) {
        lines.push_back(makeLine(name, value));
        return;
    }
    *first = makeLine(name, value);
    lines.erase(std::remove_if(first + 1, lines.end(),
                               [&](const std::string& line) { return attributeName(line) == name; }),
                lines.end());
}

void SdpBlock::addAttribute(std::string_view name, std::string_view value) {
    lines.push_back(makeLine(name, value));
}

void SdpBlock::removeAttribute(std::string_view name) {
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& line) { return attributeName(line) == name; }),
                lines.end());
}

}  // namespace rtc::impl
