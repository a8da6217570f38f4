// Parses arbitrary bytes as JSON; whatever parses must give a consistent tree
// whose lookups, strings and re-quoted texts behave.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// quoteJson of any text parses back to the same text.
void checkQuoteRoundTrip(const std::string& text) {
    app::JsonValue back;
    require(app::parseJson(app::quoteJson(text), back));
    require(back.kind == app::JsonKind::String && back.text == text);
}

// Keys and items are parallel arrays, so one index names a member in both. The getters answer by
// key, so with repeated keys they are compared with the first member of that name, not with the
// one at i.
void checkObject(const app::JsonValue& v) {
    require(v.keys.size() == v.items.size());
    app::JsonFields strings;
    for (std::size_t i = 0; i < v.keys.size(); ++i) {
        const std::string& key = v.keys[i];
        const app::JsonValue* found = v.find(key);
        // For {"a":1,"a":2} find must return items[0] at both i = 0 and i = 1, so found may lie
        // before the current item but not after it.
        require(found != nullptr && found <= &v.items[i]);
        std::size_t first = static_cast<std::size_t>(found - v.items.data());
        require(v.keys[first] == key);
        for (std::size_t j = 0; j < first; ++j) require(v.keys[j] != key);

        std::string text = v.getString(key);
        double number = v.getNumber(key);
        int whole = v.getInt(key);
        bool flag = v.getBool(key);
        require(whole == app::jsonToInt(number));
        require(!flag || found->kind == app::JsonKind::Bool);
        switch (found->kind) {
            case app::JsonKind::String:
                require(text == found->text);
                // The text is that of the first member with this key, so {"a":"x","a":"y"} adds
                // ("a","x") twice.
                strings.emplace_back(key, text);
                break;
            case app::JsonKind::Number:
                require(number == found->number && !text.empty());
                break;
            case app::JsonKind::Bool:
                require(text == (found->boolean ? "true" : "false") && flag == found->boolean);
                break;
            default:
                require(text.empty() && number == 0.0);
        }
        checkQuoteRoundTrip(key);
    }
    // The string members written again read back in the same order.
    app::JsonValue back;
    // The number "n" is written even when the object has no such member, which is the extra one in
    // the count below. Comparing by position rather than with find lets repeated keys pass.
    require(app::parseJson(app::writeJsonObject(strings, {{"n", v.getInt("n")}}), back));
    require(back.keys.size() == strings.size() + 1);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        require(back.keys[i] == strings[i].first && back.items[i].text == strings[i].second);
    }
}

void check(const app::JsonValue& v, int depth) {
    // The root has depth 0, so the parser has to refuse text whose values would lie more than 64
    // levels below it.
    require(depth <= 64);
    switch (v.kind) {
        case app::JsonKind::Null:
        case app::JsonKind::Bool:
            require(v.items.empty() && v.keys.empty());
            break;
        case app::JsonKind::Number:
            // Only NaN is refused here; an infinite number would pass.
            require(!std::isnan(v.number));
            break;
        case app::JsonKind::String:
            checkQuoteRoundTrip(v.text);
            break;
        case app::JsonKind::Array:
            require(v.keys.empty());
            require(v.find("") == nullptr);
            break;
        case app::JsonKind::Object:
            checkObject(v);
            break;
    }
    for (const app::JsonValue& item : v.items) check(item, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    app::JsonValue value;
    // Refusing the text is a valid outcome, so the checks apply only to what the parser accepts.
    if (!app::parseJson(text, value)) return 0;
    check(value, 0);
    app::JsonValue copy = value;
    require(copy.kind == value.kind && copy.items.size() == value.items.size());
    return 0;
}
