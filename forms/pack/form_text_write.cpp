// Writing form trees as their text form and as binary streams.
#include "forms/pack/form_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/text.h"

namespace vcl {
namespace {

// Turns a form tree into readable text or into the "TPF0" binary stream. Both walks go depth first
// and put an object's properties ahead of its children. For text, writeObjectText passes values to
// writeValueText, which calls itself for nested ones and lays them out the way TextParser reads
// them. For the stream, StreamWriter appends to one byte buffer, closes open-ended sequences with
// a zero byte and stops at the first name or value it cannot store. Only the stream side reports
// errors.
constexpr std::size_t kMaxShortString = 255;
constexpr std::size_t kHexBytesPerLine = 32;
// A prefix byte with its low four bits clear, put ahead of some class names; component tells when.
constexpr std::uint8_t kPlainFlags = 0xF0;
constexpr char kIndent[] = "  ";

// The byte that goes in front of a value to tell its kind. None of them is 0, which leaves 0 free
// to end a list.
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

bool isSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The code point that starts at text[i] and how many units it takes; a lone
// surrogate is returned as itself with a width of 1.
std::uint32_t codePointAt(const std::wstring& text, std::size_t i, std::size_t* width) {
    const std::uint32_t unit = std::uint32_t(text[i]);
    *width = 1;
    // A high surrogate counts as half of a pair only when a low one follows. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
        const std::uint32_t next = std::uint32_t(text[i + 1]);
        if (next >= 0xDC00 && next <= 0xDFFF) {
            *width = 2;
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
        // Pairs were joined by codePointAt, so a surrogate seen here stands alone.
        if (isSurrogate(cp) || cp > 0x10FFFF) {
            cp = 0xFFFD;
            exact = false;
        }
        app::appendUtf8(*out, cp);
        i += width;
    }
    return exact;
}

bool isAscii(const std::string& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// ---------------------------------------------------------------- tree → text

bool needsCharCode(std::uint32_t cp) {
    // Line breaks need a code because parseQuoted refuses them inside quotes. Zero-width
    // characters, direction marks and the byte order mark get one because they would be invisible
    // or change how the line is displayed.
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || isSurrogate(cp) || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || cp > 0x10FFFF;
}

// Switches between quoted runs and #codes, with open telling whether a quote still has to be
// closed. The text a, line feed, b, quote becomes 'a'#10'b''': the feed closes the first run, b
// opens a new one, and the quote is doubled.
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
            app::appendUtf8(out, cp);
        }
        i += width;
    }
    if (open) out.push_back('\'');
    // Empty text still needs a pair of quotes, or the parser would find no value after '='.
    if (out.empty()) out = "''";
    return out;
}

std::string formatNumber(double number) {
    if (std::isnan(number)) return "NaN";
    // The text form has no word for infinity. 1e9999 is beyond the range of a double, so strtod
    // turns it back into infinity on reading.
    if (std::isinf(number)) return number < 0 ? "-1e9999" : "1e9999";
    char buffer[40];
    // Whole numbers get a plain form such as 40.0, where the ".0" makes the parser read a Float
    // and not an Integer.
    if (number == std::trunc(number) && std::fabs(number) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.1f", number);
        return buffer;
    }
    // Looks for the fewest digits that read back as the same double; 17 are enough for a 64-bit
    // one. 0.1 is done at precision 1.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, number);
        if (std::strtod(buffer, nullptr) == number) break;
    }
    std::string text = buffer;
    // %g can print a large whole number without a dot or exponent: 1234567890123456 comes out that
    // way at precision 16, and would be read back as an Integer.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// The result of unitsToUtf8 is ignored on purpose of layout alone: a lone surrogate in a name
// shows up as U+FFFD in the text and raises no error.
std::string narrowName(const std::wstring& text) {
    std::string out;
    unitsToUtf8(text, &out);
    return out;
}

// Declared ahead because writeItemProps and writeValueText call each other.
void writeValueText(std::string& out, const FormValue& value, const std::string& indent);

// Puts the line break before a property and none after the last, since the caller starts a new
// line for 'end'.
void writeItemProps(std::string& out, const FormCollectionItem& item, const std::string& indent) {
    for (const auto& prop : item) {
        out += "\n" + indent + prop.first + " = ";
        writeValueText(out, prop.second, indent);
    }
}

// Writes no line end after the value, so that it can follow " = " or stand on its own line in a
// list. indent belongs to the line on which the value starts; nested lines go one step deeper.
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
            out += "{";
            for (std::uint32_t i = 0; i < value.binary.size; ++i) {
                // Starts a new row at byte 0 and after every 32 bytes, so 40 bytes give rows of 32
                // and 8. An empty value stays "{}".
                if (i % kHexBytesPerLine == 0) out += "\n" + inner;
                app::appendHex(out, value.binary.data[i], true);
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
                // The line break also separates the values: two quoted strings that touch would be
                // read as one.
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
    // An object without a name is written as its class alone, which parseObject reads back the
    // same way.
    out += node.name.empty() ? node.className : node.name + ": " + node.className;
    out += "\n";
    const std::string inner = indent + kIndent;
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
    // What was appended before a failure stays in the buffer, so its content is not usable once
    // component has returned false.
    explicit StreamWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    std::string error;

    // The layout is class name, object name, properties, 0, children, 0. path grows with each
    // level and serves the error messages only.
    bool component(const FormNode& node, const std::string& path) {
        // A class name starts with its length, which must not look like a prefix byte or like the
        // 0 that ends a list of children. A name of 240 bytes has the length 0xF0, and an empty
        // one has 0; in both cases the prefix goes first.
        if (node.className.empty() || node.className.size() >= kPlainFlags) out_.push_back(kPlainFlags);
        if (!shortString(node.className, path + ": class name") ||
            !shortString(node.name, path + ": object name"))
            return false;
        for (const FormProp& prop : node.props)
            if (!property(prop.name, prop.value, path)) return false;
        // A property starts with the length of its name, and property refuses empty names, so this
        // 0 cannot be taken for another property.
        out_.push_back(0);
        for (const auto& child : node.children)
            if (!component(*child, path + "." + (child->name.empty() ? child->className : child->name)))
                return false;
        out_.push_back(0);
        return true;
    }

private:
    std::vector<std::uint8_t>& out_;

    bool fail(const std::string& message) {
        error = message;
        return false;
    }

    // Writes the low 32 bits, lowest byte first. Higher bits are dropped, so a size that may
    // exceed them has to be checked beforehand, as string does.
    void putU32(std::uint64_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(std::uint8_t(v >> (8 * i)));
    }

    void putLittleEndian(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) out_.push_back(std::uint8_t(v >> (8 * i)));
    }

    bool shortString(const std::string& text, const std::string& what) {
        // The length has to fit the single byte written next.
        if (text.size() > kMaxShortString) return fail(what + " longer than 255 bytes");
        out_.push_back(std::uint8_t(text.size()));
        out_.insert(out_.end(), text.begin(), text.end());
        return true;
    }

    // One byte per unit, as identifiers and set elements are stored.
    bool byteName(const std::wstring& text, const std::string& what) {
        std::string bytes;
        for (wchar_t unit : text) {
            // Units are stored as they are and not as UTF-8: U+00E9 becomes the one byte E9, and a
            // unit above FF has no place.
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

    // Picks the narrowest type that holds the value. 200 is over the 127 of one signed byte, so it
    // takes two, C8 00; -2 fits in one, FE, the low byte of its two's complement.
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
        // UTF-8 has no form for a lone surrogate, so such text goes out as 16-bit units instead of
        // with U+FFFD in its place. The length is then a count of units, not of bytes.
        if (!unitsToUtf8(text, &bytes)) {
            if (text.size() > std::numeric_limits<std::uint32_t>::max())
                return fail(where + ": string too long");
            out_.push_back(kTypeWideString);
            putU32(text.size());
            for (wchar_t unit : text) putLittleEndian(std::uint32_t(unit), 2);
            return true;
        }
        // The limit applies to the encoded bytes: 150 letters of two bytes each make 300 and
        // therefore need the four-byte length.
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

    // Writes the kind byte and then the content. List elements come back here, while collection
    // items go through property because their values have names.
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
                // The bits are copied into an integer so that the bytes come out lowest first
                // whatever the byte order of the machine.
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
                // An empty value may carry a null data pointer, as an empty block from parseBinary
                // can, so it is left untouched.
                if (value.binary.size)
                    out_.insert(out_.end(), value.binary.data, value.binary.data + value.binary.size);
                return true;
            case FormValueKind::Set:
                out_.push_back(kTypeSet);
                for (const FormValue& element : value.items) {
                    // A set ends with an empty string, that is a 0 length byte, so an empty
                    // element would cut it short.
                    if (element.text.empty()) return fail(where + ": empty set element");
                    if (!byteName(element.text, where + ": set element")) return false;
                }
                out_.push_back(0);
                return true;
            case FormValueKind::List:
                out_.push_back(kTypeList);
                for (const FormValue& item : value.items)
                    if (!valueBytes(item, where)) return false;
                out_.push_back(0);
                return true;
            case FormValueKind::Collection:
                out_.push_back(kTypeCollection);
                for (const FormCollectionItem& item : value.collection) {
                    // The list byte announces an item and a 0 closes its properties. After the
                    // last item a further 0 stands where the next list byte would be, and so ends
                    // the collection.
                    out_.push_back(kTypeList);
                    for (const auto& prop : item)
                        if (!property(prop.first, prop.second, where)) return false;
                    out_.push_back(0);
                }
                out_.push_back(0);
                return true;
        }
        // Reached only when kind holds none of the values listed above, since each case returns.
        return fail(where + ": unknown value kind");
    }
};

}  // namespace

std::string formToText(const FormNode& root) {
    std::string out;
    writeObjectText(out, root, std::string());
    return out;
}

bool writeFormStream(const FormNode& root, std::vector<std::uint8_t>* out, std::string* error) {
    // The stream is built apart and swapped in at the end, so *out keeps its old content when
    // writing fails.
    std::vector<std::uint8_t> bytes = {'T', 'P', 'F', '0'};
    StreamWriter writer(bytes);
    if (!writer.component(root, root.name.empty() ? root.className : root.name)) {
        *error = writer.error;
        return false;
    }
    out->swap(bytes);
    return true;
}
}  // namespace vcl
