/*
 * Turns component forms between three shapes: the text notation, a tree of FormNode objects, and a
 * tagged binary stream. A recursive descent parser walks the text once with a single cursor and
 * builds the tree; two separate recursive walks turn a tree back into text or into bytes. Failure
 * travels as a false return through each level, with one message kept for the caller. Binary
 * values in a parsed tree point into blocks owned by the same ParsedForm, so the tree must not be
 * used after that object is gone. The text writer's choices of quoting, number form and member
 * order follow what the parser accepts.
 */
#include "forms/pack/form_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace vcl {
namespace {

// Bounds the recursion of parseObject and parseValue, which share one depth count: the root object
// is at depth 0, its property values at depth 1, and items of a list inside such a value at depth
// 2.
constexpr int kMaxNesting = 200;
// Short strings carry their length in a single byte, so 255 is the largest size that can be
// stored.
constexpr std::size_t kMaxShortString = 255;
// Affects the layout of the text only, since parseBinary skips white space between hex digits.
constexpr std::size_t kHexBytesPerLine = 32;
// Prefix byte of a component whose class name length could be misread. A length of 240 or more
// would itself fall in 0xF0-0xFF, the range this prefix occupies.
constexpr std::uint8_t kPlainFlags = 0xF0;
constexpr char kIndent[] = "  ";

// Tag bytes that stand in front of each value in the stream. The numbers are part of the stored
// format and must not change, and none may be 0, because a zero byte closes lists.
enum : std::uint8_t {
    kTypeList = 1,
    kTypeInt8 = 2,
    kTypeInt16 = 3,
    kTypeInt32 = 4,
    kTypeString = 6,
    kTypeIdent = 7,
    kTypeFalse = 8,
    kTypeTrue = 9,
    kTypeBinary = 10,
    kTypeSet = 11,
    kTypeLongString = 12,
    kTypeNil = 13,
    kTypeCollection = 14,
    kTypeDouble = 17,
    kTypeWideString = 18,
    kTypeInt64 = 19,
    kTypeUtf8String = 20,
};

// Covers both halves, high and low. Callers use it on the result of codePointAt, where a value in
// this range can only be an unpaired half.
bool isSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, std::uint32_t cp) {
    // Does no validation: surrogates and values above 0x10FFFF must be replaced or filtered by the
    // caller beforehand.
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | cp >> 6));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // The shift binds tighter than the bitwise or. For 0x20AC the three bytes are 0xE0 | 2,
        // 0x80 | 0x02 and 0x80 | 0x2C, that is E2 82 AC.
        out.push_back(char(0xE0 | cp >> 12));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | cp >> 18));
        out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The code point that starts at text[i] and how many units it takes; a lone
// surrogate is returned as itself with a width of 1.
std::uint32_t codePointAt(const std::wstring& text, std::size_t i, std::size_t* width) {
    // The width and signedness of wchar_t vary by platform, so the unit is widened to an unsigned
    // 32-bit value before any range test.
    const std::uint32_t unit = std::uint32_t(text[i]);
    *width = 1;
    // The bound on i + 1 keeps a high surrogate at the very end of the text from reading past it;
    // it is then returned as a lone unit.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
        const std::uint32_t next = std::uint32_t(text[i + 1]);
        if (next >= 0xDC00 && next <= 0xDFFF) {
            *width = 2;
            // Each half carries ten bits. 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        }
    }
    return unit;
}

// UTF-8 of UTF-16 units; false when a lone surrogate or a unit past U+10FFFF
// has no UTF-8 form (lone surrogates then become U+FFFD).
bool unitsToUtf8(const std::wstring& text, std::string* out) {
    bool exact = true;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width;
        std::uint32_t cp = codePointAt(text, i, &width);
        // Valid pairs have already been merged, so a surrogate seen here has no partner.
        if (isSurrogate(cp) || cp > 0x10FFFF) {
            // Conversion goes on after a replacement, so a caller that ignores the result still
            // gets the whole text. StreamWriter::string instead drops the text and writes the raw
            // units.
            cp = 0xFFFD;
            exact = false;
        }
        appendUtf8(*out, cp);
        i += width;
    }
    return exact;
}

bool isAscii(const std::string& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// ---------------------------------------------------------------- text → tree

bool isIdentStart(char c) {
    // Plain ASCII ranges keep the result independent of the locale and allow identifiers to be
    // widened byte by byte later.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isIdentChar(char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for anything that is not a hex digit, including the '\0' that peek gives at the end
// of the text, so digit loops stop there.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Words that open or close a block and so stand for no name or value.
bool isKeyword(const std::string& word) {
    // The comparison is case-sensitive, so "End" is an ordinary identifier. The word "item" is not
    // reserved either; only parseCollection looks for it.
    return word == "object" || word == "end";
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    // Both strings must run out together: "TRUE" matches "True", while "Tru" and "Trues" do not.
    return i == a.size() && !b[i];
}

// Each parse method starts with the cursor on the first character of its construct, or just behind
// its keyword, and on success leaves it behind the last one. On failure it returns false at once
// and the callers unwind without reading further. The text and the options are held by reference
// and must outlive the parser.
class TextParser {
public:
    TextParser(const std::string& text, ParsedForm* out, const FormTextOptions& options)
        : text_(text), out_(out), options_(options) {}

    bool parse(FormTextError* error) {
        // Skips a UTF-8 byte order mark. Comparing is well defined for texts shorter than three
        // bytes, which simply do not match.
        if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
        // The root stays local until the trailing text has been checked, so out_->root is assigned
        // only for a complete form.
        auto root = std::make_unique<FormNode>();
        bool ok =
            expectKeyword("object", "expected 'object' at the start of the form") && parseObject(*root, 0);
        if (ok) {
            // White space and comments may follow the final 'end', but nothing else.
            skipSpace();
            if (pos_ < text_.size()) ok = fail("unexpected text after the form's final 'end'");
        }
        if (!ok) {
            error->line = errorLine_;
            error->message = errorMessage_;
            return false;
        }
        out_->root = std::move(root);
        return true;
    }

private:
    const std::string& text_;
    ParsedForm* out_;
    const FormTextOptions& options_;
    // Byte offset into text_, not a character index. It is advanced only past characters known to
    // exist, so it never exceeds the size and substr(pos_) stays valid.
    std::size_t pos_ = 0;
    // Counted from 1 and advanced only in skipSpace. Other methods must therefore not step over a
    // newline themselves.
    int line_ = 1;
    int errorLine_ = 0;
    std::string errorMessage_;

    // Records the line of the cursor at the time of the call and always returns false, so callers
    // can return it directly. Most callers skip white space first, which makes the line that of
    // the offending token.
    bool fail(const std::string& message) {
        errorLine_ = line_;
        errorMessage_ = message;
        return false;
    }

    // A NUL byte inside the text looks the same as the end of it here, which is why places that
    // must tell the two apart ask atEnd.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    bool atEnd() const { return pos_ >= text_.size(); }

    // What stands at the cursor, for messages: "'x'" or "the end of the text".
    std::string found() const {
        if (atEnd()) return "the end of the text";
        if (isIdentStart(peek())) {
            std::size_t end = pos_;
            while (end < text_.size() && isIdentChar(text_[end])) ++end;
            return "'" + text_.substr(pos_, end - pos_) + "'";
        }
        // Takes the continuation bytes (10xxxxxx) along with the first byte, so that a message
        // never quotes half of a UTF-8 character.
        std::size_t end = pos_ + 1;
        while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
        return "'" + text_.substr(pos_, end - pos_) + "'";
    }

    void skipSpace() {
        // A comment is skipped up to its newline but not over it; the next round then counts that
        // line. A '\r' is passed over without counting, so CRLF endings count once.
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    // An identifier at the cursor (with dotted parts when allowed); empty when none.
    std::string readWord(bool dotted) {
        std::string word;
        if (!isIdentStart(peek())) return word;
        while (true) {
            while (!atEnd() && isIdentChar(peek())) word.push_back(text_[pos_++]);
            // A dot belongs to the word only when another identifier part follows. "Font.Name" is
            // read as one word, while "Font." stops before the dot and leaves it for the caller to
            // reject.
            if (!dotted || peek() != '.' || pos_ + 1 >= text_.size() || !isIdentStart(text_[pos_ + 1])) break;
            word.push_back(text_[pos_++]);
        }
        return word;
    }

    // The plain identifier at the cursor, without moving it.
    std::string nextWord() const {
        std::size_t end = pos_;
        if (end < text_.size() && isIdentStart(text_[end]))
            while (end < text_.size() && isIdentChar(text_[end])) ++end;
        return text_.substr(pos_, end - pos_);
    }

    // Moves past white space but leaves the word itself in place; callers consume it with
    // readWord(false) once they accept it.
    bool peekKeyword(const char* keyword) {
        skipSpace();
        return nextWord() == keyword;
    }

    bool expectKeyword(const char* keyword, const char* message) {
        if (!peekKeyword(keyword)) return fail(message);
        readWord(false);
        return true;
    }

    // Rejects over-long names while a line number is still at hand; StreamWriter applies the same
    // limit when it writes them.
    bool checkShort(const std::string& name, const char* what) {
        if (name.size() > kMaxShortString) return fail(std::string(what) + " longer than 255 bytes");
        return true;
    }

    bool parseObject(FormNode& node, int depth) {
        if (depth >= kMaxNesting) return fail("objects nested deeper than 200 levels");
        // Taken before white space is skipped, so it is the line of the 'object' keyword, to be
        // named if the matching 'end' never comes.
        const int openLine = line_;
        skipSpace();
        // Without this test "object end" would take 'end' as the object's name, because readWord
        // knows nothing of keywords.
        if (isKeyword(nextWord())) return fail("expected an object name after 'object', found " + found());
        // The meaning of the first word depends on what follows: "object Button1: TButton" gives a
        // name and a class, while "object TPanel" gives a class and leaves the name empty.
        std::string first = readWord(false);
        if (first.empty()) return fail("expected an object name after 'object', found " + found());
        skipSpace();
        if (peek() == ':') {
            ++pos_;
            skipSpace();
            node.name = first;
            if (isKeyword(nextWord())) return fail("expected a class name after ':', found " + found());
            node.className = readWord(false);
            if (node.className.empty()) return fail("expected a class name after ':', found " + found());
        } else {
            node.className = first;
        }
        if (!checkShort(node.name, "object name") || !checkShort(node.className, "class name")) return false;

        while (true) {
            skipSpace();
            if (atEnd()) {
                return fail("missing 'end' of object '" + (node.name.empty() ? node.className : node.name) +
                            "' opened on line " + std::to_string(openLine));
            }
            // The keywords must be tested before a property name is read, since readWord would
            // accept either of them as a name.
            if (peekKeyword("end")) {
                readWord(false);
                return true;
            }
            if (peekKeyword("object")) {
                readWord(false);
                auto child = std::make_unique<FormNode>();
                if (!parseObject(*child, depth + 1)) return false;
                // The child is attached only after its own 'end' was found, so a node's children
                // are complete objects.
                node.children.push_back(std::move(child));
                continue;
            }
            FormProp prop;
            prop.name = readWord(true);
            if (prop.name.empty())
                return fail("expected a property name, 'object' or 'end', found " + found());
            // The tree keeps properties and children in separate lists, and the stream stores all
            // properties before the first child, so a later property could not keep its place.
            if (!node.children.empty())
                return fail("property '" + prop.name + "' after a child object; properties come first");
            if (!checkShort(prop.name, "property name") || !parseAssignment(prop, depth)) return false;
            // Properties are kept in source order and a repeated name is kept twice, unlike in
            // collection items.
            node.props.push_back(std::move(prop));
        }
    }

    bool parseAssignment(FormProp& prop, int depth) {
        skipSpace();
        if (peek() != '=')
            return fail("expected '=' after property name '" + prop.name + "', found " + found());
        ++pos_;
        // Values continue the depth count of the object or item that holds them, so mixed nesting
        // is limited as a whole.
        return parseValue(prop.value, depth + 1);
    }

    // The first character alone decides which kind of value follows. On success only the fields
    // belonging to that kind are filled in.
    bool parseValue(FormValue& value, int depth) {
        if (depth >= kMaxNesting) return fail("values nested deeper than 200 levels");
        skipSpace();
        const char c = peek();
        if (c == '\'' || c == '#') {
            value.kind = FormValueKind::String;
            return parseString(value.text);
        }
        if (isDigit(c) || c == '-' || c == '+' || c == '$') return parseNumber(value);
        if (c == '[') return parseSet(value);
        if (c == '(') return parseList(value, depth);
        if (c == '{') return parseBinary(value);
        if (c == '<') return parseCollection(value, depth);
        // Excluding keywords makes a property with no value fail here, instead of swallowing the
        // 'end' that closes its object.
        if (isIdentStart(c) && !isKeyword(nextWord())) {
            std::string word = readWord(true);
            if (equalsIgnoringCase(word, "True") || equalsIgnoringCase(word, "False")) {
                value.kind = FormValueKind::Boolean;
                value.integer = equalsIgnoringCase(word, "True") ? 1 : 0;
            } else if (equalsIgnoringCase(word, "nil") || equalsIgnoringCase(word, "Null")) {
                value.kind = FormValueKind::Null;
            } else if (word == "NaN") {
                // Matched in this exact spelling, the one formatNumber writes; "nan" becomes an
                // ordinary identifier.
                value.kind = FormValueKind::Float;
                value.number = std::numeric_limits<double>::quiet_NaN();
            } else {
                if (!checkShort(word, "identifier")) return false;
                value.kind = FormValueKind::Identifier;
                // The word consists of ASCII letters, digits, underscores and dots, so copying one
                // byte into one unit is exact.
                value.text.assign(word.begin(), word.end());
            }
            return true;
        }
        return fail("expected a value, found " + found());
    }

    // One or more pieces 'quoted' and #code, joined directly or with '+'.
    bool parseString(std::wstring& text) {
        while (true) {
            const char c = peek();
            if (c == '\'') {
                if (!parseQuoted(text)) return false;
            } else if (c == '#') {
                if (!parseCharCode(text)) return false;
            } else {
                // White space is passed only to look for a '+'. Without one it is given back, so
                // in ('a' 'b') the list sees two items, while 'a' + 'b' is a single string.
                std::size_t mark = pos_;
                int markLine = line_;
                skipSpace();
                if (peek() != '+') {
                    pos_ = mark;
                    // The line must go back together with the position, or the newlines just
                    // passed would be counted again by the next skipSpace.
                    line_ = markLine;
                    return true;
                }
                ++pos_;
                skipSpace();
                if (peek() != '\'' && peek() != '#')
                    return fail("expected a string after '+', found " + found());
            }
        }
    }

    bool parseQuoted(std::wstring& text) {
        ++pos_;
        std::string bytes;
        while (true) {
            // A quoted piece must close on its own line. Longer texts are split into pieces joined
            // with '+', and line breaks are given as codes such as #13#10.
            if (atEnd() || peek() == '\n' || peek() == '\r') return fail("unterminated string");
            const char c = text_[pos_++];
            if (c == '\'') {
                // A quote directly after a quote stands for one quote character, so 'It''s' yields
                // It's. Any other character after it means the piece has ended.
                if (peek() != '\'') break;
                ++pos_;
            }
            bytes.push_back(c);
        }
        std::wstring piece;
        // The piece is decoded as a whole after its end is found, so a multi-byte character must
        // lie within one piece and cannot be spread over two.
        if (!decodeUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &piece))
            return fail("invalid UTF-8 in a string");
        text += piece;
        return true;
    }

    bool parseCharCode(std::wstring& text) {
        ++pos_;
        std::uint32_t code = 0;
        int digits = 0;
        const bool hex = peek() == '$';
        if (hex) ++pos_;
        while (!atEnd() && (hex ? hexValue(peek()) >= 0 : isDigit(peek()))) {
            code = code * (hex ? 16 : 10) + std::uint32_t(hex ? hexValue(peek()) : peek() - '0');
            ++pos_;
            if (++digits > 8) break;
        }
        if (digits == 0) return fail("expected a character code after '#'");
        if (code > 0x10FFFF) return fail("character code out of range (at most #1114111)");
        // Codes beyond 16 bits are stored as a surrogate pair, the reverse of codePointAt. #128512
        // is 0x1F600; less 0x10000 that is 0xF600, giving 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            text.push_back(wchar_t(0xD800 + (code >> 10)));
            text.push_back(wchar_t(0xDC00 + (code & 0x3FF)));
        } else {
            // A surrogate code is stored unchanged as one unit. This lets quoteText write a lone
            // surrogate as a code and get it back, and #55357#56832 forms a pair.
            text.push_back(wchar_t(code));
        }
        return true;
    }

    bool parseNumber(FormValue& value) {
        // Includes the sign, because strtod later receives the literal from here on.
        const std::size_t start = pos_;
        bool negative = false;
        if (peek() == '-' || peek() == '+') negative = text_[pos_++] == '-';
        std::uint64_t magnitude = 0;
        bool overflow = false;
        if (peek() == '$') {
            ++pos_;
            int digits = 0;
            while (hexValue(peek()) >= 0) {
                // Counts digits rather than value, so leading zeros count too. The loop still
                // reads to the end of the digits before the error is reported.
                if (++digits > 16) overflow = true;
                magnitude = magnitude << 4 | std::uint64_t(hexValue(text_[pos_++]));
            }
            if (digits == 0) return fail("expected hex digits after '$'");
            if (overflow) return fail("integer out of range");
            value.kind = FormValueKind::Integer;
            // Hex digits give the bit pattern itself, so $FFFFFFFFFFFFFFFF is -1 rather than out
            // of range. Negating in unsigned arithmetic wraps instead of overflowing.
            value.integer = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
            return endOfNumber();
        }
        if (!isDigit(peek())) return fail("expected a number, found " + found());
        bool isFloat = false;
        while (isDigit(peek())) {
            const std::uint64_t digit = std::uint64_t(text_[pos_++] - '0');
            // Tested before multiplying, as the product would wrap unnoticed. It is only noted
            // here, because the digits may turn out to be the whole part of a float, where
            // 99999999999999999999.5 is acceptable.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
            magnitude = magnitude * 10 + digit;
        }
        // A dot counts only with a digit behind it. In "1." it stays unread and endOfNumber
        // rejects it.
        if (peek() == '.' && pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1])) {
            isFloat = true;
            ++pos_;
            while (isDigit(peek())) ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
            isFloat = true;
            ++pos_;
            if (peek() == '-' || peek() == '+') ++pos_;
            if (!isDigit(peek())) return fail("expected digits of the exponent");
            while (isDigit(peek())) ++pos_;
        }
        if (isFloat) {
            const std::string literal = text_.substr(start, pos_ - start);
            value.kind = FormValueKind::Float;
            // A literal too large for a double, such as 1e9999, comes back as infinity;
            // formatNumber relies on this to write infinities.
            value.number = std::strtod(literal.c_str(), nullptr);
            return endOfNumber();
        }
        // The negative side reaches one further: -9223372036854775808 is accepted, and
        // 9223372036854775808 is not.
        const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
        if (overflow || magnitude > limit) return fail("integer out of range");
        value.kind = FormValueKind::Integer;
        // Subtracting while still unsigned allows a magnitude of 2^63, whose negation would
        // overflow in signed arithmetic.
        value.integer =
            negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        return endOfNumber();
    }

    bool endOfNumber() {
        // Stops text such as "12abc" or "1.2.3" from being split into a number and a second token.
        if (isIdentChar(peek()) || peek() == '.')
            return fail("unexpected character after a number: " + found());
        return true;
    }

    bool parseSet(FormValue& value) {
        ++pos_;
        value.kind = FormValueKind::Set;
        skipSpace();
        // The empty set is handled apart because the loop below demands an element first and after
        // each comma, so "[a, ]" is an error.
        if (peek() == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            skipSpace();
            std::string element = readWord(false);
            if (element.empty()) return fail("expected a set element, found " + found());
            if (!checkShort(element, "set element")) return false;
            FormValue item;
            item.kind = FormValueKind::Identifier;
            item.text.assign(element.begin(), element.end());
            // Elements are kept in order, and a repeated one is kept again.
            value.items.push_back(std::move(item));
            skipSpace();
            if (peek() == ']') {
                ++pos_;
                return true;
            }
            if (peek() != ',') return fail("expected ',' or ']' in a set, found " + found());
            ++pos_;
        }
    }

    // Items are separated by white space alone and may be of any kind, including further lists and
    // collections.
    bool parseList(FormValue& value, int depth) {
        const int openLine = line_;
        ++pos_;
        value.kind = FormValueKind::List;
        while (true) {
            skipSpace();
            if (peek() == ')') {
                ++pos_;
                return true;
            }
            // Checked before parseValue so that the message names the line where the list was
            // opened.
            if (atEnd()) return fail("missing ')' of the list opened on line " + std::to_string(openLine));
            FormValue item;
            if (!parseValue(item, depth + 1)) return false;
            value.items.push_back(std::move(item));
        }
    }

    bool parseBinary(FormValue& value) {
        ++pos_;
        std::vector<std::uint8_t> bytes;
        // First digit of a byte still waiting for its second, or -1 when none is pending. It
        // survives white space, so the two digits of a byte may even stand on different lines.
        int high = -1;
        while (true) {
            skipSpace();
            if (atEnd()) return fail("missing '}' of binary data");
            const char c = text_[pos_];
            if (c == '}') break;
            if (c == '@') {
                // A file's content can start only on a whole byte, so a pending half byte is an
                // error.
                if (high >= 0) return fail("odd number of hex digits before a file reference");
                if (!appendFile(bytes)) return false;
                // Hex digits and file references may alternate in one block; their bytes are
                // joined in the order written.
                continue;
            }
            const int digit = hexValue(c);
            if (digit < 0) return fail("expected hex digits or '}' in binary data, found " + found());
            ++pos_;
            if (high < 0) {
                high = digit;
            } else {
                // The earlier digit is the upper half: '4' followed by 'A' gives 0x4A.
                bytes.push_back(std::uint8_t(high << 4 | digit));
                high = -1;
            }
        }
        if (high >= 0) return fail("odd number of hex digits in binary data");
        ++pos_;
        value.kind = FormValueKind::Binary;
        // The bytes are moved into the form before their address is taken. A vector keeps its heap
        // buffer when moved, so the pointer in the value still holds after parseFormText moves the
        // whole ParsedForm.
        out_->blocks.push_back(std::move(bytes));
        const std::vector<std::uint8_t>& block = out_->blocks.back();
        value.binary = FormBinary{block.data(), std::uint32_t(block.size())};
        return true;
    }

    // Reads the "@name" at the cursor and appends the file's bytes, found in
    // the first include folder that has it.
    bool appendFile(std::vector<std::uint8_t>& bytes) {
        ++pos_;
        std::size_t end = pos_;
        while (end < text_.size() && isFileNameChar(text_[end])) ++end;
        // The name ends at the first character outside isFileNameChar, such as a space or '}'. Hex
        // digits after a reference thus need a space before them, or they become part of the name.
        const std::string name = text_.substr(pos_, end - pos_);
        pos_ = end;
        if (name.empty()) return fail("expected a file name after '@', found " + found());
        // Parent steps are matched as whole path parts at the start, in the middle and at the end,
        // so a name like "a..b.bin" passes.
        if (name[0] == '/' || name == ".." || name.compare(0, 3, "../") == 0 ||
            name.find("/../") != std::string::npos ||
            (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0))
            return fail("file name " + name + " leaves the include folders");
        std::vector<std::uint8_t> content;
        // When a reader function is supplied it replaces the folder search entirely; includeDirs
        // is not consulted even if it fails.
        if (options_.readFile) {
            if (!options_.readFile(name, &content)) return fail("file " + name + " not found");
        } else if (!readIncluded(name, &content)) {
            return fail("file " + name + " not found in the include folders");
        }
        // FormBinary holds its size in 32 bits, so the sum with the bytes gathered so far is
        // checked before they are appended.
        if (bytes.size() + content.size() > std::numeric_limits<std::uint32_t>::max())
            return fail("binary data larger than 4 GB");
        bytes.insert(bytes.end(), content.begin(), content.end());
        return true;
    }

    // The bytes of name in the first include folder that can read it.
    bool readIncluded(const std::string& name, std::vector<std::uint8_t>* content) const {
        // The order of the folders sets the priority. An empty entry means the name is opened as
        // it stands, relative to the working directory.
        for (const std::string& dir : options_.includeDirs) {
            std::ifstream in(dir.empty() ? name : dir + "/" + name, std::ios::binary);
            if (!in) continue;
            content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!in.bad()) return true;
        }
        return false;
    }

    static bool isFileNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.' || c == '/';
    }

    bool parseCollection(FormValue& value, int depth) {
        const int openLine = line_;
        ++pos_;
        value.kind = FormValueKind::Collection;
        while (true) {
            skipSpace();
            if (peek() == '>') {
                ++pos_;
                return true;
            }
            if (atEnd())
                return fail("missing '>' of the collection opened on line " + std::to_string(openLine));
            if (!peekKeyword("item")) return fail("expected 'item' or '>' in a collection, found " + found());
            readWord(false);
            // The cursor is still right behind 'item', so this is the line to name when the item's
            // 'end' is missing.
            const int itemLine = line_;
            FormCollectionItem item;
            while (true) {
                skipSpace();
                if (atEnd())
                    return fail("missing 'end' of the item opened on line " + std::to_string(itemLine));
                if (peekKeyword("end")) {
                    readWord(false);
                    break;
                }
                FormProp prop;
                prop.name = readWord(true);
                if (prop.name.empty())
                    return fail("expected a property name or 'end' in an item, found " + found());
                if (!checkShort(prop.name, "property name") || !parseAssignment(prop, depth)) return false;
                // Items are keyed by property name, so a repeated name replaces the earlier value.
                item[prop.name] = std::move(prop.value);
            }
            value.collection.push_back(std::move(item));
        }
    }
};

// ---------------------------------------------------------------- tree → text

bool needsCharCode(std::uint32_t cp) {
    // Selects characters that are written as #code: control characters, which would include line
    // breaks that parseQuoted refuses, invisible and direction-changing marks, line separators,
    // the byte order mark, and units with no UTF-8 form.
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || isSurrogate(cp) || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || cp > 0x10FFFF;
}

// Switches between quoted runs and codes with no separator, as parseString joins adjoining pieces.
// The units a, 13, 10, b become 'a'#13#10'b'.
std::string quoteText(const std::wstring& text) {
    std::string out;
    bool open = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width;
        const std::uint32_t cp = codePointAt(text, i, &width);
        if (needsCharCode(cp)) {
            if (open) out.push_back('\'');
            open = false;
            for (std::size_t k = 0; k < width; ++k) out += "#" + std::to_string(std::uint32_t(text[i + k]));
        } else {
            if (!open) out.push_back('\'');
            open = true;
            if (cp == '\'') out.push_back('\'');
            appendUtf8(out, cp);
        }
        i += width;
    }
    if (open) out.push_back('\'');
    // An empty text produces no run at all, and a property needs some value after its '=', so the
    // pair of quotes is written explicitly.
    if (out.empty()) out = "''";
    return out;
}

std::string formatNumber(double number) {
    if (std::isnan(number)) return "NaN";
    // Both literals lie beyond the range of a double, so parseNumber reads them back as infinities
    // of the same sign.
    if (std::isinf(number)) return number < 0 ? "-1e9999" : "1e9999";
    char buffer[40];
    // The forced decimal place keeps whole numbers floats on reading: 3 is written as "3.0", where
    // "3" would come back as an Integer. The limit keeps the digits well within the buffer.
    if (number == std::trunc(number) && std::fabs(number) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.1f", number);
        return buffer;
    }
    // Looks for the fewest digits that read back as the same double, so 0.1 stays "0.1". Seventeen
    // significant digits are enough for every finite double, so the last round is exact.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, number);
        if (std::strtod(buffer, nullptr) == number) break;
    }
    std::string text = buffer;
    // A large whole number can still come out bare: 1234567890123456 needs 16 digits and gets ".0"
    // here, while 1e+15 already reads as a float.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string narrowName(const std::wstring& text) {
    std::string out;
    // The result is ignored on purpose of layout: a name with a lone surrogate is still written,
    // with U+FFFD in its place.
    unitsToUtf8(text, &out);
    return out;
}

// Declared ahead because values and collection items write each other recursively.
void writeValueText(std::string& out, const FormValue& value, const std::string& indent);

void writeItemProps(std::string& out, const FormCollectionItem& item, const std::string& indent) {
    for (const auto& prop : item) {
        // The line break comes before each property, so an item without properties adds nothing
        // and the caller places the 'end' line itself.
        out += "\n" + indent + prop.first + " = ";
        writeValueText(out, prop.second, indent);
    }
}

// Starts on the current line and adds no newline at the end. The indent passed in is that of the
// line holding the value; nested lines go one step deeper.
void writeValueText(std::string& out, const FormValue& value, const std::string& indent) {
    const std::string inner = indent + kIndent;
    switch (value.kind) {
        case FormValueKind::Null:
            out += "nil";
            break;
        case FormValueKind::Integer:
            out += std::to_string(value.integer);
            break;
        case FormValueKind::Float:
            out += formatNumber(value.number);
            break;
        case FormValueKind::String:
            out += quoteText(value.text);
            break;
        case FormValueKind::Identifier:
            out += narrowName(value.text);
            break;
        case FormValueKind::Boolean:
            out += value.integer ? "True" : "False";
            break;
        case FormValueKind::Binary: {
            static const char kHex[] = "0123456789ABCDEF";
            out += "{";
            for (std::uint32_t i = 0; i < value.binary.size; ++i) {
                // Breaks the line before bytes 0, 32, 64 and so on. The closing brace follows the
                // last byte directly, and empty data becomes "{}".
                if (i % kHexBytesPerLine == 0) out += "\n" + inner;
                out.push_back(kHex[value.binary.data[i] >> 4]);
                out.push_back(kHex[value.binary.data[i] & 15]);
            }
            out += "}";
            break;
        }
        case FormValueKind::Set:
            out += "[";
            for (std::size_t i = 0; i < value.items.size(); ++i) {
                if (i) out += ", ";
                out += narrowName(value.items[i].text);
            }
            out += "]";
            break;
        case FormValueKind::List:
            out += "(";
            for (const FormValue& item : value.items) {
                out += "\n" + inner;
                writeValueText(out, item, inner);
            }
            out += ")";
            break;
        case FormValueKind::Collection:
            out += "<";
            for (const FormCollectionItem& item : value.collection) {
                out += "\n" + inner + "item";
                writeItemProps(out, item, inner + kIndent);
                out += "\n" + inner + "end";
            }
            out += ">";
            break;
    }
}

void writeObjectText(std::string& out, const FormNode& node, const std::string& indent) {
    out += indent + "object ";
    // Mirrors parseObject: without a name the class stands alone and no colon is written.
    out += node.name.empty() ? node.className : node.name + ": " + node.className;
    out += "\n";
    const std::string inner = indent + kIndent;
    // Properties go before children because parseObject rejects a property that follows a child.
    for (const FormProp& prop : node.props) {
        out += inner + prop.name + " = ";
        writeValueText(out, prop.value, inner);
        out += "\n";
    }
    for (const auto& child : node.children) writeObjectText(out, *child, inner);
    out += indent + "end\n";
}

// ---------------------------------------------------------------- tree → binary

class StreamWriter {
public:
    explicit StreamWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // Set when a method returns false. The message starts with the dotted path of object names,
    // because a tree has no line numbers.
    std::string error;

    bool component(const FormNode& node, const std::string& path) {
        // An empty class name would put a 0 first, which a reader would take as the end of the
        // parent's children. The prefix avoids that, and also marks a length of 240 or more as a
        // length.
        if (node.className.empty() || node.className.size() >= kPlainFlags) out_.push_back(kPlainFlags);
        if (!shortString(node.className, path + ": class name") ||
            !shortString(node.name, path + ": object name"))
            return false;
        for (const FormProp& prop : node.props)
            if (!property(prop.name, prop.value, path)) return false;
        // Ends the property list. It cannot be confused with a property, whose name length is at
        // least 1 because property rejects empty names.
        out_.push_back(0);
        for (const auto& child : node.children)
            if (!component(*child, path + "." + (child->name.empty() ? child->className : child->name)))
                return false;
        // Ends the child list and is written even when there are no children.
        out_.push_back(0);
        return true;
    }

private:
    std::vector<std::uint8_t>& out_;

    bool fail(const std::string& message) {
        error = message;
        return false;
    }

    // Stores the low 32 bits only, so callers holding a larger size check the range first.
    void putU32(std::uint64_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(std::uint8_t(v >> (8 * i)));
    }

    // Writes the lowest bytes of the two's complement form, at most eight: -2 with a width of 1 is
    // the byte 0xFE.
    void putLittleEndian(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) out_.push_back(std::uint8_t(v >> (8 * i)));
    }

    bool shortString(const std::string& text, const std::string& what) {
        if (text.size() > kMaxShortString) return fail(what + " longer than 255 bytes");
        out_.push_back(std::uint8_t(text.size()));
        out_.insert(out_.end(), text.begin(), text.end());
        return true;
    }

    // One byte per unit, as identifiers and set elements are stored.
    bool byteName(const std::wstring& text, const std::string& what) {
        std::string bytes;
        for (wchar_t unit : text) {
            // Units are stored as single bytes without any encoding, so a larger one is refused
            // rather than cut down.
            if (std::uint32_t(unit) > 0xFF) return fail(what + " has a character outside 0-255");
            bytes.push_back(char(unit));
        }
        return shortString(bytes, what);
    }

    bool property(const std::string& name, const FormValue& value, const std::string& path) {
        const std::string where = path + "." + name;
        if (name.empty()) return fail(path + ": property with an empty name");
        return shortString(name, where + ": property name") && valueBytes(value, where);
    }

    // Picks the narrowest type that holds the value: 127 takes one byte after its tag, and 200
    // takes two, C8 00.
    void integer(std::int64_t v) {
        if (v >= INT8_MIN && v <= INT8_MAX) {
            out_.push_back(kTypeInt8);
            putLittleEndian(std::uint64_t(v), 1);
        } else if (v >= INT16_MIN && v <= INT16_MAX) {
            out_.push_back(kTypeInt16);
            putLittleEndian(std::uint64_t(v), 2);
        } else if (v >= INT32_MIN && v <= INT32_MAX) {
            out_.push_back(kTypeInt32);
            putLittleEndian(std::uint64_t(v), 4);
        } else {
            out_.push_back(kTypeInt64);
            putLittleEndian(std::uint64_t(v), 8);
        }
    }

    bool string(const std::wstring& text, const std::string& where) {
        std::string bytes;
        // Text with an unpaired surrogate has no exact UTF-8 form, so it is stored as 16-bit units
        // to keep that surrogate.
        if (!unitsToUtf8(text, &bytes)) {
            if (text.size() > std::numeric_limits<std::uint32_t>::max())
                return fail(where + ": string too long");
            out_.push_back(kTypeWideString);
            // The count is in units here, while the other string types count bytes.
            putU32(text.size());
            for (wchar_t unit : text) putLittleEndian(std::uint32_t(unit), 2);
            return true;
        }
        // The size is that of the UTF-8 form, not the number of characters: 128 two-byte
        // characters make 256 bytes and need the four-byte count.
        if (bytes.size() <= kMaxShortString) {
            out_.push_back(kTypeString);
            out_.push_back(std::uint8_t(bytes.size()));
        } else {
            if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
                return fail(where + ": string too long");
            out_.push_back(isAscii(bytes) ? kTypeLongString : kTypeUtf8String);
            putU32(bytes.size());
        }
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return true;
    }

    bool valueBytes(const FormValue& value, const std::string& where) {
        switch (value.kind) {
            case FormValueKind::Null:
                out_.push_back(kTypeNil);
                return true;
            case FormValueKind::Integer:
                integer(value.integer);
                return true;
            case FormValueKind::Float: {
                std::uint64_t bits;
                static_assert(sizeof bits == sizeof value.number, "double is 64 bits");
                // Copies the bit pattern without a conversion; reading the double through an
                // integer pointer would break the aliasing rules.
                std::memcpy(&bits, &value.number, sizeof bits);
                out_.push_back(kTypeDouble);
                putLittleEndian(bits, 8);
                return true;
            }
            case FormValueKind::String:
                return string(value.text, where);
            case FormValueKind::Identifier:
                out_.push_back(kTypeIdent);
                return byteName(value.text, where + ": identifier");
            case FormValueKind::Boolean:
                out_.push_back(value.integer ? kTypeTrue : kTypeFalse);
                return true;
            case FormValueKind::Binary:
                out_.push_back(kTypeBinary);
                putU32(value.binary.size);
                // An empty block may have a null data pointer, so no address is formed from it.
                if (value.binary.size)
                    out_.insert(out_.end(), value.binary.data, value.binary.data + value.binary.size);
                return true;
            case FormValueKind::Set:
                out_.push_back(kTypeSet);
                for (const FormValue& element : value.items) {
                    // Elements are bare short strings closed by a zero byte, so an empty one would
                    // end the set early.
                    if (element.text.empty()) return fail(where + ": empty set element");
                    if (!byteName(element.text, where + ": set element")) return false;
                }
                out_.push_back(0);
                return true;
            case FormValueKind::List:
                out_.push_back(kTypeList);
                for (const FormValue& item : value.items)
                    if (!valueBytes(item, where)) return false;
                // Each item begins with a nonzero tag, so a zero byte marks the end of the list at
                // any nesting level.
                out_.push_back(0);
                return true;
            case FormValueKind::Collection:
                out_.push_back(kTypeCollection);
                for (const FormCollectionItem& item : value.collection) {
                    // Each item opens with the list tag and closes with its own zero. The zero
                    // after the loop then ends the collection.
                    out_.push_back(kTypeList);
                    for (const auto& prop : item)
                        if (!property(prop.first, prop.second, where)) return false;
                    out_.push_back(0);
                }
                out_.push_back(0);
                return true;
        }
        // Reached only when the kind matches no enumerator above. Leaving out a default case lets
        // compilers point out a newly added kind that is not handled.
        return fail(where + ": unknown value kind");
    }
};

}  // namespace

std::string FormTextError::describe() const {
    return "line " + std::to_string(line) + ": " + message;
}

bool parseFormText(const std::string& text, ParsedForm* out, FormTextError* error,
                   const FormTextOptions& options) {
    // Parsing fills a local form, so on failure *out keeps its former content and the blocks
    // gathered so far are released. The error is written only on failure.
    ParsedForm parsed;
    TextParser parser(text, &parsed, options);
    if (!parser.parse(error)) return false;
    *out = std::move(parsed);
    return true;
}

std::string formToText(const FormNode& root) {
    std::string out;
    // Binary data is read through the pointers in the tree, so the blocks behind them must still
    // be alive.
    writeObjectText(out, root, std::string());
    return out;
}

bool writeFormStream(const FormNode& root, std::vector<std::uint8_t>* out, std::string* error) {
    // The four signature bytes come before the root component and are not part of it.
    std::vector<std::uint8_t> bytes = {'T', 'P', 'F', '0'};
    StreamWriter writer(bytes);
    if (!writer.component(root, root.name.empty() ? root.className : root.name)) {
        *error = writer.error;
        return false;
    }
    // The result is handed over only when complete; on failure the caller's vector is unchanged.
    // The swap avoids copying the bytes.
    out->swap(bytes);
    return true;
}

}  // namespace vcl
