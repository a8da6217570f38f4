// Reading the text form of form streams into a tree.
#include "forms/pack/form_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/text.h"

namespace vcl {
namespace {

// Reads the text form of a form into a tree of FormNode objects by recursive descent, working
// directly on the characters without a separate token step. parseFormText runs a TextParser over
// the text; parseObject reads properties and child objects, and parseValue picks a reader by the
// first character of a value, with lists and collections leading back into parseValue. The methods
// share one cursor and one line counter. A method that fails stores a message through fail and
// returns false, which its callers pass straight up. Bytes of binary values are collected in the
// ParsedForm's blocks, and the tree points into them.
constexpr int kMaxNesting = 200;
// The binary stream stores the length of a name in one byte, so a longer name is refused here,
// while its line is still known.
constexpr std::size_t kMaxShortString = 255;

// ---------------------------------------------------------------- text → tree

bool isIdentStart(char c) {
    // Only ASCII letters count, so a byte of a UTF-8 sequence can start no name; such text belongs
    // inside quotes.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isIdentChar(char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Words that open or close a block and so stand for no name or value.
bool isKeyword(const std::string& word) {
    // The match is exact in case, so "End" is an ordinary word. "item" is left out because it has
    // a meaning only where parseCollection expects it, and so it stays usable as a property name.
    return word == "object" || word == "end";
}

// Good for one text: the cursor, line counter and error are not reset. The text and options are
// held by reference and the result by pointer, so they must outlive the parser.
class TextParser {
public:
    TextParser(const std::string& text, ParsedForm* out, const FormTextOptions& options)
        : text_(text), out_(out), options_(options) {}

    bool parse(FormTextError* error) {
        // The byte order mark is not white space to skipSpace, so 'object' would not be found
        // behind it. compare also copes with a text shorter than three bytes.
        if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
        auto root = std::make_unique<FormNode>();
        bool ok =
            expectKeyword("object", "expected 'object' at the start of the form") && parseObject(*root, 0);
        if (ok) {
            // Blank space and comments may follow the last 'end', but not a second object, since
            // ParsedForm has room for one root.
            skipSpace();
            if (pos_ < text_.size()) ok = fail("unexpected text after the form's final 'end'");
        }
        if (!ok) {
            error->line = errorLine_;
            error->message = errorMessage_;
            return false;
        }
        // The root is handed over last, so a failed parse leaves it unset, though blocks may
        // already hold some data.
        out_->root = std::move(root);
        return true;
    }

private:
    const std::string& text_;
    ParsedForm* out_;
    const FormTextOptions& options_;
    std::size_t pos_ = 0;
    // Advanced only in skipSpace. That is enough because no token spans a line break: parseQuoted
    // refuses one inside a string.
    int line_ = 1;
    int errorLine_ = 0;
    std::string errorMessage_;

    // Returns false so that callers can write "return fail(...)". The line recorded is where the
    // cursor stands, which for a missing 'end' is the end of the text; such messages therefore
    // name the opening line too.
    bool fail(const std::string& message) {
        errorLine_ = line_;
        errorMessage_ = message;
        return false;
    }

    // Gives '\0' past the end, so callers can compare without a bounds check. A NUL byte in the
    // text looks the same; use atEnd where the two must be told apart.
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
        // Continuation bytes (10xxxxxx) are taken along with the first byte, so that the message
        // quotes a whole UTF-8 character and not a fragment.
        std::size_t end = pos_ + 1;
        while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
        return "'" + text_.substr(pos_, end - pos_) + "'";
    }

    // The loop over a "//" comment stops in front of the '\n', so that the next round counts it.
    // Consuming it there would make later line numbers too small.
    void skipSpace() {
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
            // A dot belongs to the word only when another identifier follows. "Font.Style" is read
            // whole, while "Font.2" stops after "Font" and leaves the dot for the caller to
            // refuse.
            if (!dotted || peek() != '.' || pos_ + 1 >= text_.size() || !isIdentStart(text_[pos_ + 1])) break;
            word.push_back(text_[pos_++]);
        }
        return word;
    }

    // The plain identifier at the cursor, without moving it.
    std::string nextWord() const {
        // Without an identifier here, end stays at pos_ and the result is empty, which matches no
        // keyword.
        std::size_t end = pos_;
        if (end < text_.size() && isIdentStart(text_[end]))
            while (end < text_.size() && isIdentChar(text_[end])) ++end;
        return text_.substr(pos_, end - pos_);
    }

    // Moves past white space but leaves the word unread, so found() called afterwards describes
    // the next token. Whole words are compared: "ending" is not "end".
    bool peekKeyword(const char* keyword) {
        skipSpace();
        return nextWord() == keyword;
    }

    bool expectKeyword(const char* keyword, const char* message) {
        if (!peekKeyword(keyword)) return fail(message);
        // The word is known to be there, so reading it merely steps over it.
        readWord(false);
        return true;
    }

    bool checkShort(const std::string& name, const char* what) {
        if (name.size() > kMaxShortString) return fail(std::string(what) + " longer than 255 bytes");
        return true;
    }

    // Expects the cursor just behind the word 'object' and reads through the matching 'end'. A
    // child is read by recursion, which depth limits: the root has depth 0, and depths 0 to 199
    // are accepted.
    bool parseObject(FormNode& node, int depth) {
        if (depth >= kMaxNesting) return fail("objects nested deeper than 200 levels");
        // Taken before skipSpace, while the cursor is still on the line of the word 'object'.
        const int openLine = line_;
        skipSpace();
        if (isKeyword(nextWord())) return fail("expected an object name after 'object', found " + found());
        std::string first = readWord(false);
        if (first.empty()) return fail("expected an object name after 'object', found " + found());
        skipSpace();
        // The meaning of the first word depends on what follows: "btnOk: TButton" gives a name and
        // a class, while a lone "TButton" is a class with an empty name.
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
            // Both keywords have to be tested before a property name is read, because readWord
            // would accept them as names.
            if (peekKeyword("end")) {
                readWord(false);
                return true;
            }
            if (peekKeyword("object")) {
                readWord(false);
                auto child = std::make_unique<FormNode>();
                if (!parseObject(*child, depth + 1)) return false;
                node.children.push_back(std::move(child));
                continue;
            }
            FormProp prop;
            prop.name = readWord(true);
            if (prop.name.empty())
                return fail("expected a property name, 'object' or 'end', found " + found());
            // The writers put an object's properties ahead of its children in the text and in the
            // stream, so a property found later would lose its position.
            if (!node.children.empty())
                return fail("property '" + prop.name + "' after a child object; properties come first");
            if (!checkShort(prop.name, "property name") || !parseAssignment(prop, depth)) return false;
            // Properties keep the order of the text, and a name given twice is kept twice, unlike
            // in collection items.
            node.props.push_back(std::move(prop));
        }
    }

    bool parseAssignment(FormProp& prop, int depth) {
        skipSpace();
        if (peek() != '=')
            return fail("expected '=' after property name '" + prop.name + "', found " + found());
        ++pos_;
        // Value levels count on from the depth of the object, so objects and values share one
        // limit.
        return parseValue(prop.value, depth + 1);
    }

    // The first character is enough to choose, since no two forms of value share one. Pass a fresh
    // value: the readers append to its text, items and collection without clearing them.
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
        // A bare 'end' or 'object' here means that the value was left out, so it goes on to the
        // error below instead of becoming an identifier.
        if (isIdentStart(c) && !isKeyword(nextWord())) {
            std::string word = readWord(true);
            if (app::equalsIgnoringAsciiCase(word, "True") || app::equalsIgnoringAsciiCase(word, "False")) {
                value.kind = FormValueKind::Boolean;
                value.integer = app::equalsIgnoringAsciiCase(word, "True") ? 1 : 0;
            } else if (app::equalsIgnoringAsciiCase(word, "nil") ||
                       app::equalsIgnoringAsciiCase(word, "Null")) {
                value.kind = FormValueKind::Null;
            } else if (word == "NaN") {
                value.kind = FormValueKind::Float;
                value.number = std::numeric_limits<double>::quiet_NaN();
            } else {
                if (!checkShort(word, "identifier")) return false;
                value.kind = FormValueKind::Identifier;
                // readWord yields ASCII only, so widening char by char keeps the text intact.
                value.text.assign(word.begin(), word.end());
            }
            return true;
        }
        return fail("expected a value, found " + found());
    }

    // One or more pieces 'quoted' and #code, joined directly or with '+'.
    bool parseString(std::wstring& text) {
        // Pieces that touch are joined, as in 'a'#13'b'. Across white space a '+' is required;
        // without that rule 'One' and 'Two' on two lines of a list would become one string.
        while (true) {
            const char c = peek();
            if (c == '\'') {
                if (!parseQuoted(text)) return false;
            } else if (c == '#') {
                if (!parseCharCode(text)) return false;
            } else {
                // The search for a '+' may cross line breaks. Both cursor and line are put back
                // when there is none, or the same breaks would be counted twice.
                std::size_t mark = pos_;
                int markLine = line_;
                skipSpace();
                if (peek() != '+') {
                    pos_ = mark;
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
            // A forgotten quote is thus reported on its own line and does not swallow the lines
            // after it.
            if (atEnd() || peek() == '\n' || peek() == '\r') return fail("unterminated string");
            const char c = text_[pos_++];
            if (c == '\'') {
                // Two quotes in a row stand for one quote character and the string goes on, so
                // 'it''s' gives it's. Anything else after a quote means that the string has ended.
                if (peek() != '\'') break;
                ++pos_;
            }
            bytes.push_back(c);
        }
        // Decoding waits for the whole piece because a character may take several bytes. A UTF-8
        // sequence must therefore be complete within one pair of quotes.
        std::wstring piece;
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
        while (!atEnd() && (hex ? app::hexDigitValue(peek()) >= 0 : isDigit(peek()))) {
            code = code * (hex ? 16 : 10) + std::uint32_t(hex ? app::hexDigitValue(peek()) : peek() - '0');
            ++pos_;
            if (++digits > 8) break;
        }
        if (digits == 0) return fail("expected a character code after '#'");
        if (code > 0x10FFFF) return fail("character code out of range (at most #1114111)");
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair. #128512 is 0x1F600; less 0x10000 that is
            // 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give
            // 0xDE00.
            code -= 0x10000;
            text.push_back(wchar_t(0xD800 + (code >> 10)));
            text.push_back(wchar_t(0xDC00 + (code & 0x3FF)));
        } else {
            // A code in the surrogate range is kept as one unit, so a lone surrogate written by
            // quoteText can be read back.
            text.push_back(wchar_t(code));
        }
        return true;
    }

    // Reads a decimal integer, a '$' hex integer or a float. Digits are first gathered as an
    // integer; when a fraction or exponent turns up, the literal is converted afresh from start,
    // sign included.
    bool parseNumber(FormValue& value) {
        const std::size_t start = pos_;
        bool negative = false;
        if (peek() == '-' || peek() == '+') negative = text_[pos_++] == '-';
        std::uint64_t magnitude = 0;
        bool overflow = false;
        if (peek() == '$') {
            ++pos_;
            int digits = 0;
            while (app::hexDigitValue(peek()) >= 0) {
                // Sixteen hex digits fill 64 bits. Leading zeros count towards the sixteen.
                if (++digits > 16) overflow = true;
                magnitude = magnitude << 4 | std::uint64_t(app::hexDigitValue(text_[pos_++]));
            }
            if (digits == 0) return fail("expected hex digits after '$'");
            if (overflow) return fail("integer out of range");
            value.kind = FormValueKind::Integer;
            // Hex digits give a bit pattern and are not held to the signed range as decimals are:
            // $FFFFFFFFFFFFFFFF becomes -1.
            value.integer = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
            return endOfNumber();
        }
        if (!isDigit(peek())) return fail("expected a number, found " + found());
        bool isFloat = false;
        while (isDigit(peek())) {
            const std::uint64_t digit = std::uint64_t(text_[pos_++] - '0');
            // Tests before the multiplication whether the next value still fits 64 bits. The
            // overflow is only noted, because the digits may yet turn out to belong to a float
            // such as 100000000000000000000.5.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
            magnitude = magnitude * 10 + digit;
        }
        // A dot with no digit behind it is left alone, so "1." is refused by endOfNumber.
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
            value.number = std::strtod(literal.c_str(), nullptr);
            return endOfNumber();
        }
        // The negative range reaches one further: -9223372036854775808 is accepted,
        // 9223372036854775808 is not.
        const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
        if (overflow || magnitude > limit) return fail("integer out of range");
        value.kind = FormValueKind::Integer;
        // Negation is done on the unsigned value, because 2^63 itself does not fit a signed 64-bit
        // integer.
        value.integer =
            negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        return endOfNumber();
    }

    // Keeps "12px" or "1.2.3" from being split into a number and a following token.
    bool endOfNumber() {
        if (isIdentChar(peek()) || peek() == '.')
            return fail("unexpected character after a number: " + found());
        return true;
    }

    bool parseSet(FormValue& value) {
        ++pos_;
        value.kind = FormValueKind::Set;
        skipSpace();
        // The empty set is handled before the loop, which demands an element in each round. For
        // the same reason "[a,]" is an error.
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

    // Values follow one another without commas and may differ in kind; nested lists are allowed
    // and count towards the depth limit.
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
            if (atEnd()) return fail("missing ')' of the list opened on line " + std::to_string(openLine));
            FormValue item;
            if (!parseValue(item, depth + 1)) return false;
            value.items.push_back(std::move(item));
        }
    }

    // Joins hex digits and '@' files in the order they stand. Digits pair up even across blanks
    // and line breaks, with high holding the first of a pair, or -1 when none is waiting: for "0A"
    // it becomes 0, then 0 << 4 | 10 gives the byte 10.
    bool parseBinary(FormValue& value) {
        ++pos_;
        std::vector<std::uint8_t> bytes;
        int high = -1;
        while (true) {
            skipSpace();
            if (atEnd()) return fail("missing '}' of binary data");
            const char c = text_[pos_];
            if (c == '}') break;
            if (c == '@') {
                // The file's bytes would land between the two halves of a byte, so a pair must be
                // complete before '@'.
                if (high >= 0) return fail("odd number of hex digits before a file reference");
                if (!appendFile(bytes)) return false;
                continue;
            }
            const int digit = app::hexDigitValue(c);
            if (digit < 0) return fail("expected hex digits or '}' in binary data, found " + found());
            ++pos_;
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(std::uint8_t(high << 4 | digit));
                high = -1;
            }
        }
        if (high >= 0) return fail("odd number of hex digits in binary data");
        ++pos_;
        value.kind = FormValueKind::Binary;
        // The bytes move into blocks before their address is taken. When blocks grows, its vectors
        // may be relocated but their heap buffers stay where they are, so the pointer remains
        // valid as long as the block itself is not changed.
        out_->blocks.push_back(std::move(bytes));
        const std::vector<std::uint8_t>& block = out_->blocks.back();
        value.binary = FormBinary{block.data(), std::uint32_t(block.size())};
        return true;
    }

    // Reads the "@name" at the cursor and appends the file's bytes, found in
    // the first include folder that has it.
    bool appendFile(std::vector<std::uint8_t>& bytes) {
        ++pos_;
        // The name runs as far as file name characters go. Hex digits after it need a blank in
        // between, while '}' ends it directly.
        std::size_t end = pos_;
        while (end < text_.size() && isFileNameChar(text_[end])) ++end;
        const std::string name = text_.substr(pos_, end - pos_);
        pos_ = end;
        if (name.empty()) return fail("expected a file name after '@', found " + found());
        // Refuses a leading '/' and ".." as a whole path part at the start, in the middle or at
        // the end. "lobby/../x.png" is caught by the "/../" test, while "a..b.png" passes because
        // its dots are inside a name.
        if (name[0] == '/' || name == ".." || name.compare(0, 3, "../") == 0 ||
            name.find("/../") != std::string::npos ||
            (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0))
            return fail("file name " + name + " leaves the include folders");
        std::vector<std::uint8_t> content;
        // The callback takes the place of the include folders; they are not tried when it finds
        // nothing.
        if (options_.readFile) {
            if (!options_.readFile(name, &content)) return fail("file " + name + " not found");
        } else if (!readIncluded(name, &content)) {
            return fail("file " + name + " not found in the include folders");
        }
        // parseBinary stores the size in 32 bits, so the sum is checked before the bytes are
        // added.
        if (bytes.size() + content.size() > std::numeric_limits<std::uint32_t>::max())
            return fail("binary data larger than 4 GB");
        bytes.insert(bytes.end(), content.begin(), content.end());
        return true;
    }

    // The bytes of name in the first include folder that can read it.
    bool readIncluded(const std::string& name, std::vector<std::uint8_t>* content) const {
        for (const std::string& dir : options_.includeDirs) {
            // With an empty folder the name is opened as it stands, relative to the current
            // directory; joining it with "/" would make it absolute.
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

    // Reads through the closing '>'. Item properties go through the same parseAssignment as those
    // of objects, which adds a level to the depth, so collections may nest inside items.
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
                // Items are keyed by property name: a repeated property replaces the earlier
                // value, and the order of the text is not kept.
                item[prop.name] = std::move(prop.value);
            }
            value.collection.push_back(std::move(item));
        }
    }
};

}  // namespace

std::string FormTextError::describe() const {
    return "line " + std::to_string(line) + ": " + message;
}

bool parseFormText(const std::string& text, ParsedForm* out, FormTextError* error,
                   const FormTextOptions& options) {
    // Parsing fills a local result, so *out is left as it was when the text has an error. Moving
    // the result afterwards leaves the block buffers in place, and with them the pointers in the
    // tree.
    ParsedForm parsed;
    TextParser parser(text, &parsed, options);
    if (!parser.parse(error)) return false;
    *out = std::move(parsed);
    return true;
}
}  // namespace vcl
