// Reads arbitrary text as an SDP description with the media client's text
// operations: listing, summary and the rewrite to Opus and VP8. The rewrite
// never adds a line, and every line it writes ends in CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/lk/sdp_text.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = lk::splitLines(text);
    std::vector<lk::SdpMedia> media = lk::parseSdpMedia(text);
    require(media.size() <= lines.size());
    std::string summary = lk::summarizeSdp(text);
    require(summary.size() <= text.size() + 3 * lines.size());

    std::string rewritten = lk::rewriteSdp(text, {"opus"}, {"VP8"});
    std::vector<std::string> out = lk::splitLines(rewritten);
    require(out.size() <= lines.size());
    require(rewritten.empty() || rewritten.size() >= 2);
    require(rewritten.empty() || rewritten.compare(rewritten.size() - 2, 2, "\r\n") == 0);
    require(lk::parseSdpMedia(rewritten).size() == media.size());
    return 0;
}
