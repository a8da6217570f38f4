// Parses arbitrary text as an ICE candidate; whatever parses must write back
// to text that parses to the same candidate, and its address text must too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "media/rtc/ice/candidate.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    rtc::ice::Address address;
    if (rtc::ice::Address::parse(text, 1, address)) {
        rtc::ice::Address back;
        require(rtc::ice::Address::parse(address.hostText(), 1, back) && back == address);
    }
    rtc::ice::IceCandidate c;
    if (!rtc::ice::parseCandidate(text, c)) return 0;
    rtc::ice::IceCandidate back;
    require(rtc::ice::parseCandidate(rtc::ice::formatCandidate(c), back));
    require(back.foundation == c.foundation && back.component == c.component &&
            back.transport == c.transport);
    require(back.priority == c.priority && back.host == c.host && back.port == c.port && back.type == c.type);
    require(back.relatedHost == c.relatedHost && back.relatedPort == c.relatedPort);
    require(back.extensions == c.extensions);
    return 0;
}
