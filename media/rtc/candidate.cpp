/*
 * Reduces a candidate line to its bare attribute value, checks its leading fields and writes it
 * back under either prefix.
 */
#include "media/rtc/candidate.h"

#include <sstream>
#include <stdexcept>
#include <vector>

#include "media/rtc/media_util.h"

namespace rtc {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

Candidate::Candidate(const std::string& candidate, std::string mid) : mMid(std::move(mid)) {
    std::string value = candidate;
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    // "a=" has to go first, or "candidate:" would not be at the start for the next test.
    if (startsWith(value, "a=")) value.erase(0, 2);
    if (startsWith(value, "candidate:")) value.erase(0, 10);

    std::istringstream words(value);
    std::vector<std::string> fields;
    for (std::string word; fields.size() < 8 && words >> word;) fields.push_back(word);
    // The count is tested first so the indexed fields exist. Field 4, the address, is not
    // examined, and words after the eighth stay in the value unread.
    bool valid = fields.size() == 8 && impl::allDigits(fields[1], 3) && impl::allDigits(fields[3], 10) &&
                 impl::allDigits(fields[5], 5) && std::stoul(fields[5]) <= 65535 && fields[6] == "typ";
    if (!valid) throw std::invalid_argument("Invalid ICE candidate: " + candidate);
    mValue = value;
}

std::string Candidate::candidate() const {
    return "candidate:" + mValue;
}

Candidate::operator std::string() const {
    return "a=candidate:" + mValue;
}

}  // namespace rtc
