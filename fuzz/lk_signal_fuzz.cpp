// Reads arbitrary bytes as a signalling response of the media server. Every
// field handled must be one the reader knows, and the text of an offer or
// answer must come from inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "media/lk/proto.h"
#include "media/lk/signal.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t fields = 0;
    lk::ProtoReader reader(input);
    lk::ProtoField field;
    while (reader.nextField(field)) {
        ++fields;
        if (field.wireType == 2) require(field.data >= data && field.data + field.length <= data + size);
    }
    std::vector<lk::Response> responses = lk::readSignalResponse(input);
    require(responses.size() <= fields);
    for (const lk::Response& r : responses) {
        require(r.sdp.size() <= size && r.candidateInit.size() <= size);
        if (r.kind == lk::ResponseKind::RequestResponse && r.request.addTrack)
            require(r.request.requestField >= 4);
        if (r.kind == lk::ResponseKind::Join) {
            require(r.join.hasPingTimeout || r.join.pingTimeoutMs == 0);
            for (const lk::IceServerUrl& s : lk::usableIceServers(r.join.iceServers))
                require(s.url.rfind("turns:", 0) != 0);
        }
        lk::RemoteCandidate candidate;
        if (lk::candidateFromJson(r.candidateInit, candidate)) require(!candidate.candidate.empty());
    }
    return 0;
}
