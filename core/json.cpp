/*
 * Turns JSON text into a tree of values, reads members out of that tree with fallbacks, and writes
 * strings and flat objects back as JSON. Parsing is a single forward pass by recursive descent:
 * one cursor is shared by the steps, and a false result from any of them ends the whole parse.
 * Finished elements wait on stacks common to all nesting levels until their container closes. A
 * table of character classes, built at compile time, drives the scanning of blanks, numbers and
 * strings as well as the escaping on output.
 */
#include "core/json.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <iterator>
#include <system_error>

#include "core/text.h"

namespace app {
namespace {

// Bounds the recursion of parseValue, whose depth the input dictates; the root counts as depth 0.
constexpr int kMaxDepth = 64;

// Each class is its own bit, so one table byte can hold several: the quote both stops a run and
// needs an escape.
enum CharClass : unsigned char {
    kSpace = 1,       // skipped between tokens
    kNumberChar = 2,  // may appear in the run of a number
    kStringStop = 4,  // ends a plain run inside a string literal
    kNeedsEscape = 8  // written escaped by quoteJson
};

constexpr std::array<unsigned char, 256> makeClasses() {
    std::array<unsigned char, 256> t{};
    t[' '] |= kSpace;
    t['\t'] |= kSpace;
    t['\r'] |= kSpace;
    t['\n'] |= kSpace;
    for (int c = '0'; c <= '9'; ++c) t[c] |= kNumberChar;
    t['+'] |= kNumberChar;
    t['-'] |= kNumberChar;
    t['.'] |= kNumberChar;
    t['e'] |= kNumberChar;
    t['E'] |= kNumberChar;
    // Bytes from 0x80 up get no class, so UTF-8 sequences pass through strings unchanged in both
    // directions.
    for (int c = 0; c < 0x20; ++c) t[c] |= kStringStop | kNeedsEscape;
    t['"'] |= kStringStop | kNeedsEscape;
    t['\\'] |= kStringStop | kNeedsEscape;
    return t;
}

constexpr std::array<unsigned char, 256> kClasses = makeClasses();

inline bool is(char c, CharClass cls) {
    // Plain char may be signed; without the cast a byte of 0x80 or more could give a negative
    // index.
    return (kClasses[static_cast<unsigned char>(c)] & cls) != 0;
}

// The value a decimal conversion reports as out of range: +-infinity when the
// magnitude is too large, +-0 when it is too small. `s..e` is a well-formed
// decimal number without a leading plus sign.
double outOfRangeValue(const char* s, const char* e) {
    bool negative = *s == '-';
    if (negative) ++s;
    // Decimal position of the first significant digit (value ~ 0.d * 10^pos).
    long long pos = 0;
    bool point = false;
    bool significant = false;
    for (; s < e && *s != 'e' && *s != 'E'; ++s) {
        if (*s == '.') {
            point = true;
        } else if (!significant && *s == '0') {
            // Zeros before the first significant digit count only after the point: "0.001" ends
            // with pos at -2, "12.5" with 2.
            if (point) --pos;
        } else {
            significant = true;
            if (!point) ++pos;
        }
    }
    long long exponent = 0;
    if (s < e) {
        ++s;
        bool expNegative = false;
        if (s < e && (*s == '+' || *s == '-')) expNegative = *s++ == '-';
        for (; s < e; ++s) {
            // Growth stops once the exponent reaches 10^9, so a very long run of exponent digits
            // cannot overflow.
            if (exponent < 1000000000LL) exponent = exponent * 10 + (*s - '0');
        }
        if (expNegative) exponent = -exponent;
    }
    // The sign of the sum is enough because only out-of-range numbers get here, far from zero on
    // either side. "12.5e400" gives 2 + 400 and infinity; "-0.001e-400" gives -2 - 400 and -0.0.
    double magnitude = pos + exponent > 0 ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

// Converts a run of number characters the way strtod does in the C locale;
// false unless the conversion takes the whole run.
bool convertNumber(const char* b, const char* e, double& out) {
    // Short integers are exact in a double: no conversion needed.
    const char* s = b;
    bool negative = s < e && *s == '-';
    if (negative) ++s;
    // Fifteen digits stay below 2^53, where a double holds every integer. A lone "-" leaves
    // nothing to read here and is refused by the conversion further down.
    if (s < e && e - s <= 15) {
        long long v = 0;
        const char* d = s;
        while (d < e && *d >= '0' && *d <= '9') v = v * 10 + (*d++ - '0');
        if (d == e) {
            // Negating after the conversion keeps the sign of "-0", which an integer would lose.
            out = negative ? -static_cast<double>(v) : static_cast<double>(v);
            return true;
        }
    }
    s = b;
    // std::from_chars takes no leading plus, so it is skipped here. A second sign must be refused
    // by hand, or "+-5" would read as -5.
    if (s < e && *s == '+') {
        ++s;
        if (s == e || *s == '+' || *s == '-') return false;
    }
    double value = 0.0;
    std::from_chars_result r = std::from_chars(s, e, value);
    // This also catches input with no number at all, where the pointer stays at the start; "1.2.3"
    // stops at its second point.
    if (r.ptr != e) return false;
    if (r.ec == std::errc()) {
        out = value;
        return true;
    }
    // On this error from_chars consumes the number but leaves the value unset, so the result is
    // worked out from the text.
    if (r.ec == std::errc::result_out_of_range) {
        out = outOfRangeValue(s, e);
        return true;
    }
    return false;
}

class JsonParser {
public:
    // Only pointers are kept, so the text must outlive the parser.
    JsonParser(const char* begin, const char* end) : p_(begin), end_(end) {}

    bool parseRoot(JsonValue& out) {
        if (!parseValue(out, 0)) return false;
        skipSpace();
        // Anything but blanks after the root value fails the parse, as in "1 2".
        return p_ == end_;
    }

private:
    void skipSpace() {
        while (p_ < end_ && is(*p_, kSpace)) ++p_;
    }

    // Expects a fresh value in out: the steps set only the fields of the kind they find, and
    // string text is appended. They write straight into it, which is why a failure can leave a
    // partial tree.
    bool parseValue(JsonValue& out, int depth) {
        if (depth > kMaxDepth) return false;
        skipSpace();
        if (p_ >= end_) return false;
        switch (*p_) {
            case '{':
                return parseObject(out, depth);
            case '[':
                return parseArray(out, depth);
            case '"':
                out.kind = JsonKind::String;
                return parseString(out.text);
            case 't':
                out.kind = JsonKind::Bool;
                out.boolean = true;
                return parseWord("true", 4);
            case 'f':
                out.kind = JsonKind::Bool;
                out.boolean = false;
                return parseWord("false", 5);
            case 'n':
                out.kind = JsonKind::Null;
                return parseWord("null", 4);
            default:
                // Every other character lands here, including a stray "]" or "x"; parseNumber then
                // finds an empty run and fails.
                out.kind = JsonKind::Number;
                return parseNumber(out.number);
        }
    }

    bool parseWord(const char* word, std::size_t size) {
        if (static_cast<std::size_t>(end_ - p_) < size) return false;
        for (std::size_t i = 0; i < size; ++i) {
            if (p_[i] != word[i]) return false;
        }
        // What follows the word is left to the caller, so "truex" fails there for want of a comma,
        // a bracket or the end.
        p_ += size;
        return true;
    }

    bool parseNumber(double& out) {
        const char* start = p_;
        while (p_ < end_ && is(*p_, kNumberChar)) ++p_;
        if (p_ == start) return false;
        // The run is taken greedily, so "1-2" arrives as one piece and is refused by the
        // conversion.
        return convertNumber(start, p_, out);
    }

    bool readHex4(unsigned& unit) {
        if (end_ - p_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            int d = app::hexDigitValue(p_[i]);
            if (d < 0) return false;
            unit = unit * 16 + static_cast<unsigned>(d);
        }
        // The cursor moves only after four valid digits.
        p_ += 4;
        return true;
    }

    // The cursor stands on the opening quote.
    bool parseString(std::string& out) {
        ++p_;
        for (;;) {
            const char* start = p_;
            while (p_ < end_ && !is(*p_, kStringStop)) ++p_;
            // Plain text is copied a run at a time; only quotes, backslashes and control
            // characters interrupt it.
            out.append(start, p_);
            if (p_ >= end_) return false;
            char c = *p_++;
            if (c == '"') return true;
            // The one other kind of stop is a raw control character, which a string may hold only
            // in escaped form.
            if (c != '\\') return false;
            if (p_ >= end_) return false;
            switch (*p_++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned unit = 0;
                    if (!readHex4(unit)) return false;
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        unsigned low = 0;
                        if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        app::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                        // A low surrogate on its own becomes the replacement character, whereas a
                        // high one without its partner fails the parse.
                        app::appendUtf8(out, 0xFFFD);
                    } else {
                        app::appendUtf8(out, unit);
                    }
                    break;
                }
                default:
                    return false;
            }
        }
    }

    // Elements are gathered on a stack shared by all levels and moved into
    // the value at the end, so that each vector is allocated once, exactly.
    bool parseArray(JsonValue& out, int depth) {
        out.kind = JsonKind::Array;
        ++p_;
        skipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        // Entries from here up belong to this array. Nested containers remove their own before
        // they return, so the outer levels below stay untouched.
        std::size_t base = values_.size();
        for (;;) {
            // The element is parsed into a local because nested levels push onto values_, which
            // may reallocate and would break a reference into it.
            JsonValue item;
            if (!parseValue(item, depth + 1)) return false;
            values_.push_back(std::move(item));
            skipSpace();
            if (p_ >= end_) return false;
            char c = *p_++;
            if (c == ']') break;
            // After a comma the loop demands another value, so "[1,]" fails.
            if (c != ',') return false;
        }
        takeValues(base, out.items);
        return true;
    }

    bool parseObject(JsonValue& out, int depth) {
        out.kind = JsonKind::Object;
        ++p_;
        skipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::size_t base = values_.size();
        std::size_t keyBase = keys_.size();
        for (;;) {
            skipSpace();
            // This is checked after each comma too, so a trailing comma before "}" fails.
            if (p_ >= end_ || *p_ != '"') return false;
            std::string key;
            if (!parseString(key)) return false;
            skipSpace();
            if (p_ >= end_ || *p_ != ':') return false;
            ++p_;
            JsonValue item;
            if (!parseValue(item, depth + 1)) return false;
            // Name and value are pushed together once the value is complete, so this object's
            // parts of both stacks pair up by position.
            keys_.push_back(std::move(key));
            values_.push_back(std::move(item));
            skipSpace();
            if (p_ >= end_) return false;
            char c = *p_++;
            if (c == '}') break;
            if (c != ',') return false;
        }
        takeValues(base, out.items);
        out.keys.assign(std::make_move_iterator(keys_.begin() + keyBase),
                        std::make_move_iterator(keys_.end()));
        keys_.erase(keys_.begin() + keyBase, keys_.end());
        return true;
    }

    void takeValues(std::size_t base, std::vector<JsonValue>& into) {
        into.assign(std::make_move_iterator(values_.begin() + base), std::make_move_iterator(values_.end()));
        // The moved-from entries must go, or the enclosing container would take them for its own
        // elements.
        values_.erase(values_.begin() + base, values_.end());
    }

    const char* p_;
    const char* end_;
    std::vector<JsonValue> values_;
    std::vector<std::string> keys_;
};

// Gives 3.0 as "3", 2.5 as "2.5" and 1e20 as "1e+20". Fractions keep six significant digits, so
// 0.1234567 becomes "0.123457" and does not read back as the same number.
std::string formatNumber(double number) {
    char buf[64];
    std::to_chars_result r;
    // Whole numbers inside the 64-bit range print as integers; the bounds are
    // checked before the cast so that no conversion overflows.
    if (number >= -9223372036854775808.0 && number < 9223372036854775808.0 &&
        static_cast<double>(static_cast<long long>(number)) == number) {
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(number));
    } else {
        r = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 6);
    }
    return std::string(buf, r.ptr);
}

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* start = p;
        while (p < end && !is(*p, kNeedsEscape)) ++p;
        out.append(start, p);
        if (p >= end) break;
        unsigned char c = static_cast<unsigned char>(*p++);
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default: {
                out += "\\u00";
                appendHex(out, static_cast<unsigned char>(c));
            }
        }
    }
    out += '"';
}

}  // namespace

const JsonValue* JsonValue::find(std::string_view name) const {
    if (kind != JsonKind::Object) return nullptr;
    // Both sizes are tested because the fields are public and may differ in length. The result
    // points into items and is void once that vector changes.
    for (std::size_t i = 0; i < keys.size() && i < items.size(); ++i) {
        if (keys[i] == name) return &items[i];
    }
    return nullptr;
}

bool JsonValue::getBool(std::string_view name) const {
    const JsonValue* v = find(name);
    return v && v->kind == JsonKind::Bool && v->boolean;
}

double JsonValue::getNumber(std::string_view name) const {
    const JsonValue* v = find(name);
    return v && v->kind == JsonKind::Number ? v->number : 0.0;
}

int JsonValue::getInt(std::string_view name) const {
    // A value of 3.9 gives 3, and 1e10 gives INT_MAX.
    return jsonToInt(getNumber(name));
}

std::string JsonValue::getString(std::string_view name) const {
    const JsonValue* v = find(name);
    if (!v) return std::string();
    switch (v->kind) {
        case JsonKind::String:
            return v->text;
        case JsonKind::Number:
            return formatNumber(v->number);
        case JsonKind::Bool:
            return v->boolean ? "true" : "false";
        // Null, arrays and objects read as empty, so a caller cannot tell them from an absent
        // member or an empty string; find can.
        default:
            return std::string();
    }
}

std::int64_t jsonInteger(double number, std::int64_t lo, std::int64_t hi) {
    // 2^63: every double below it and above its negation truncates into the
    // 64-bit range.
    constexpr double kLimit = 9223372036854775808.0;
    // NaN fails both limit tests and the last one, so it keeps this zero. The limits come first
    // because casting a double outside the 64-bit range is undefined.
    std::int64_t whole = 0;
    if (number >= kLimit)
        whole = INT64_MAX;
    else if (number <= -kLimit)
        whole = INT64_MIN;
    else if (!std::isnan(number))
        whole = static_cast<std::int64_t>(number);
    // The clamp works on the truncated integer: within 0..10, -2.7 becomes -2 and then 0, while
    // NaN within 5..10 gives 5.
    return whole < lo ? lo : whole > hi ? hi : whole;
}

int jsonToInt(double number) {
    return static_cast<int>(jsonInteger(number, INT_MIN, INT_MAX));
}

bool parseJson(std::string_view text, JsonValue& out) {
    // Clears what an earlier parse left, since the parser appends to text and does not reset
    // unused fields. The input must therefore not be a view into this same value.
    out = JsonValue();
    JsonParser parser(text.data(), text.data() + text.size());
    return parser.parseRoot(out);
}

std::string quoteJson(std::string_view text) {
    std::string out;
    // Room for the text and two quotes; escapes make the string grow beyond it.
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

std::string writeJsonObject(const JsonFields& strings, const JsonIntFields& ints) {
    // An estimate that leaves out escapes: two braces, then per string member four quotes, a colon
    // and a comma. An int member needs two quotes, a colon, a comma and at most 11 characters,
    // which 16 covers.
    std::size_t size = 2;
    for (const auto& f : strings) size += f.first.size() + f.second.size() + 6;
    for (const auto& f : ints) size += f.first.size() + 16;
    std::string out;
    out.reserve(size);
    out += '{';
    // Shared by both loops, so a comma also separates the last string from the first number. Two
    // empty lists give "{}", and repeated names are written as they come.
    bool first = true;
    for (const auto& f : strings) {
        if (!first) out += ',';
        first = false;
        appendQuoted(out, f.first);
        out += ':';
        appendQuoted(out, f.second);
    }
    for (const auto& f : ints) {
        if (!first) out += ',';
        first = false;
        appendQuoted(out, f.first);
        out += ':';
        // The longest int, "-2147483648", takes 11 characters, so the conversion cannot run out of
        // room.
        char buf[16];
        std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, f.second);
        out.append(buf, r.ptr);
    }
    out += '}';
    return out;
}

}  // namespace app
