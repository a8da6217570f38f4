// Parses arbitrary text as the text form of a form. A form that parses must
// write a stream that reads back as the same form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/pack/form_stream.h"
#include "forms/pack/form_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    if (!vcl::parseFormText(text, &parsed, &error)) {
        if (error.line < 1 || error.message.empty()) __builtin_trap();
        return 0;
    }
    std::vector<std::uint8_t> stream;
    std::string message;
    if (!vcl::writeFormStream(*parsed.root, &stream, &message)) __builtin_trap();
    auto back = vcl::readFormStream(stream.data(), stream.size());
    if (!back) __builtin_trap();
    const std::string canonical = vcl::formToText(*parsed.root);
    if (vcl::formToText(*back) != canonical) __builtin_trap();

    vcl::ParsedForm reparsed;
    if (!vcl::parseFormText(canonical, &reparsed, &error) || vcl::formToText(*reparsed.root) != canonical)
        __builtin_trap();
    return 0;
}
