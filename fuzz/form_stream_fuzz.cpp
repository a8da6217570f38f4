// Reads arbitrary bytes as a form stream. A form that reads must write back to
// a stream that reads as the same form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/pack/form_stream.h"
#include "forms/pack/form_text.h"

namespace {

// Reads every byte of the binary data and descends into list items and collections, so that a
// memory checker can notice a pointer or size that does not fit. The sum is unsigned because it
// may wrap.
unsigned touch(const vcl::FormValue& value) {
    unsigned sum = unsigned(value.kind) + unsigned(value.integer) + unsigned(value.text.size());
    for (std::uint32_t i = 0; i < value.binary.size; ++i) sum += value.binary.data[i];
    for (const vcl::FormValue& item : value.items) sum += touch(item);
    for (const vcl::FormCollectionItem& item : value.collection)
        for (const auto& prop : item) sum += touch(prop.second);
    return sum;
}

// Calls the property helpers as well as walking the raw values, so their lookups also run on nodes
// with absent or oddly typed properties.
unsigned touch(const vcl::FormNode& node) {
    unsigned sum = unsigned(vcl::propInt(node, "Left", 0)) + unsigned(vcl::propBool(node, "Visible", true)) +
                   unsigned(vcl::propText(node, "Caption").size()) +
                   unsigned(vcl::propIdent(node, "Align").size()) +
                   unsigned(vcl::propHasFlag(node, "Font.Style", "fsBold"));
    for (const vcl::FormProp& prop : node.props) sum += touch(prop.value);
    for (const auto& child : node.children) sum += touch(*child);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto form = vcl::readFormStream(data, size);
    if (!form) return 0;
    // The sum feeds the return value at the end, which keeps these reads from being optimised
    // away.
    unsigned sum = touch(*form);

    std::vector<std::uint8_t> stream;
    std::string error;
    if (!vcl::writeFormStream(*form, &stream, &error)) __builtin_trap();
    auto again = vcl::readFormStream(stream.data(), stream.size());
    // The two forms are compared through their text rendering, which covers the whole tree in one
    // string comparison.
    if (!again || vcl::formToText(*again) != vcl::formToText(*form)) __builtin_trap();
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
