// Reads arbitrary text as an SDP description, a candidate and an ICE server
// URL. Whatever reads must write back to a text that reads the same, and its
// answer must read too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "media/rtc/configuration.h"
#include "media/rtc/description.h"
#include "media/rtc/sdp/answer.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Runs on both the offer and its answer. The bare getter calls only have to return; the conditions
// cover what must agree.
void inspect(const rtc::Description& d) {
    d.iceUfrag();
    d.icePwd();
    d.fingerprint();
    d.role();
    d.bundleMids();
    d.candidatesEnded();
    for (const rtc::Candidate& c : d.candidates()) require(rtc::Candidate(c.candidate(), c.mid()).mid() == c.mid());
    for (size_t i = 0; i < d.mediaCount(); ++i) {
        const rtc::Description::Media& m = d.media(i);
        // Each section must be reachable by its own mid. Only a result is required, not that it is
        // this same section.
        require(d.findMedia(m.mid()) != nullptr);
        m.direction();
        m.isRejected();
        m.ssrcs();
        for (int pt : m.payloadTypes()) {
            auto map = m.rtpMap(pt);
            // A payload type without a mapping is allowed; a mapping that exists must carry the
            // number it was asked for.
            require(!map || map->payloadType == pt);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // The same text is tried as three things in turn, so a refusal here doesn't end the input.
    // Only std::invalid_argument counts as a refusal; another exception escapes and stops the run.
    try {
        rtc::Candidate candidate(text);
        require(rtc::Candidate(std::string(candidate)).candidate() == candidate.candidate());
    } catch (const std::invalid_argument&) {
    }
    try {
        rtc::IceServer server(text);
        require(!server.hostname.empty() && server.port != 0);
    } catch (const std::invalid_argument&) {
    }

    // Declared before the try block so that it is still in scope after a successful read.
    rtc::Description description(rtc::Description::Type::Unspec);
    try {
        description = rtc::Description(text, rtc::Description::Type::Offer);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    inspect(description);
    std::string written = description.generateSdp();
    // This stands outside a try block on purpose: text written by generateSdp must be readable, so
    // a refusal here is a failure.
    rtc::Description again(written, rtc::Description::Type::Offer);
    // Compared with the first written text, not with the input, which may be laid out differently.
    require(again.generateSdp() == written);
    require(again.mediaCount() == description.mediaCount());

    rtc::Description answer = rtc::answerDescription(description, {});
    // An SDP answer has one media section for each section of the offer, rejected ones included.
    require(answer.mediaCount() == description.mediaCount());
    rtc::Description answerAgain(answer.generateSdp(), rtc::Description::Type::Answer);
    require(answerAgain.generateSdp() == answer.generateSdp());
    inspect(answer);
    return 0;
}
