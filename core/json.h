#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

enum class JsonKind : int { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

// One JSON value and everything below it. Arrays keep their elements in
// `items`; objects keep their member values in `items` and the member names,
// parallel to them and in document order, in `keys` (repeated names are kept).
struct JsonValue {
    JsonKind kind = JsonKind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::string> keys;

    // The value of the first member called `name`; null when this is not an
    // object or has no such member.
    const JsonValue* find(std::string_view name) const;
    // True only for a member that is the boolean true.
    bool getBool(std::string_view name) const;
    // A number member's value; 0.0 when absent or not a number.
    double getNumber(std::string_view name) const;
    // A number member truncated toward zero and clamped to the int range
    // (jsonToInt); 0 when absent or not a number.
    int getInt(std::string_view name) const;
    // A string member as it is, a number as "%lld" when it is a whole number
    // within the 64-bit range and as "%g" otherwise, a bool as "true"/"false";
    // empty for anything else.
    std::string getString(std::string_view name) const;
};

using JsonFields = std::vector<std::pair<std::string, std::string>>;
using JsonIntFields = std::vector<std::pair<std::string, int>>;

// A number as an integer of lo..hi (lo <= hi): truncated toward zero, then
// clamped; NaN reads as 0 before the clamp. Defined for every double.
std::int64_t jsonInteger(double number, std::int64_t lo, std::int64_t hi);

// jsonInteger within INT_MIN..INT_MAX.
int jsonToInt(double number);

// Parses the whole text as one value (at most 64 levels below the root,
// trailing whitespace allowed). False when anything is wrong; `out` may then
// hold a partial tree.
bool parseJson(std::string_view text, JsonValue& out);

// The JSON string literal of a UTF-8 text, quotes included.
std::string quoteJson(std::string_view text);

// A compact object: every string member in list order, then every int member.
std::string writeJsonObject(const JsonFields& strings, const JsonIntFields& ints = {});

}  // namespace app
