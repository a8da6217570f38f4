// Feeds arbitrary bytes to the HTTP response reader in arbitrary pieces and
// checks that the body never exceeds the limit and that a finished reader
// stays finished.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/http_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const bool head = data[0] & 1;
    const bool clean = data[0] & 2;
    const std::size_t limit = data[1] & 0x80 ? net::kMaxBodyBytes : data[1];
    const std::size_t piece = data[2] ? data[2] : 1;
    std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);

    net::HttpResponseReader reader(head, limit);
    using State = net::HttpResponseReader::State;
    State s = State::More;
    for (std::size_t at = 0; at < bytes.size() && s == State::More; at += piece) {
        s = reader.feed(bytes.substr(at, piece));
        if (reader.body().size() > limit) std::abort();
    }
    if (s == State::More) s = reader.finish(clean);
    if (s == State::More) std::abort();
    if (s == State::Failed && reader.error().empty()) std::abort();
    if (s == State::Failed && reader.keepAlive()) std::abort();
    if (reader.feed("x") != s || reader.finish(true) != s) std::abort();
    if (reader.body().size() > limit) std::abort();
    return 0;
}
