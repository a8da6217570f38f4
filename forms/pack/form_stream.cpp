/*
 * Parses a binary form stream into a tree of nodes and converts property values for callers.
 * readFormStream checks the signature and passes one FormReader to readComponent, which calls
 * itself for children and readFormValue for properties; lists and collections call readFormValue
 * again. The reader carries the position, the nesting depth and an error flag that stays set once
 * raised. Parsing functions report failure through that flag and still return a partial or empty
 * result, so the flag must be checked before a result is used. The property helpers work on the
 * finished tree and fall back when a property is absent or of an unsuitable kind.
 */
#include "forms/pack/form_stream.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vcl {
namespace {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};
// Deeper nesting than any form has; it keeps a hostile stream off the stack's end.
constexpr int kMaxNesting = 200;
// A first byte of 0xF0 or more is taken as flags, so a class name without that prefix can be at
// most 239 bytes long.
constexpr std::uint8_t kFlagsMask = 0xF0;
constexpr std::uint8_t kFlagChildPos = 0x02;
// 16383, the exponent bias of the extended format, plus 63 for the mantissa's fraction bits, which
// lets the mantissa be used as a whole number.
constexpr int kExtendedBias = 16446;

// Bytes 0x80 to 0xFF of the Arabic Windows code page, eight to a row.
// clang-format off
const wchar_t kCodePage1256[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};
// clang-format on

std::uint64_t readLittleEndian(const std::uint8_t* p, int width) {
    std::uint64_t v = 0;
    // Starts at the highest byte: 34 12 becomes 0x12, then 0x1234.
    for (int i = width - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// Reads a little-endian unsigned integer of `width` bytes; 0 on a short stream.
std::uint64_t readUnsigned(FormReader& reader, int width) {
    const std::uint8_t* p = reader.readBytes(std::uint64_t(width));
    return p ? readLittleEndian(p, width) : 0;
}

std::int64_t readSigned(FormReader& reader, int width) {
    std::uint64_t v = readUnsigned(reader, width);
    // Extends the sign bit: the single byte 0xFE becomes -2. Width 8 is left out because it needs
    // no extension and a shift by 64 bits is undefined.
    if (width < 8 && (v >> (8 * width - 1)) & 1) v |= ~std::uint64_t(0) << (8 * width);
    return static_cast<std::int64_t>(v);
}

// True when a loop that runs to a 0 byte must stop: at that byte (consumed),
// at the end of the stream (error) or after an error.
bool atTerminator(FormReader& reader) {
    if (reader.error) return true;
    if (reader.pos >= reader.size) {
        reader.error = true;
        return true;
    }
    if (reader.data[reader.pos] == 0) {
        ++reader.pos;
        return true;
    }
    // False guarantees that a byte is left at the cursor and that it is not 0; readCollection
    // relies on this to peek without a bounds check.
    return false;
}

// Components, lists and collections share this one counter. A caller that gets true must decrement
// the depth on leaving; one that gets false must not, since nothing was added.
bool enterNesting(FormReader& reader) {
    if (reader.depth >= kMaxNesting) {
        reader.error = true;
        return false;
    }
    ++reader.depth;
    return true;
}

std::wstring decodeLongString(FormReader& reader) {
    std::uint64_t length = readUnsigned(reader, 4);
    // The length is checked against the remaining bytes before any text is allocated, so a huge
    // length costs nothing.
    const std::uint8_t* bytes = reader.readBytes(length);
    return bytes ? decodeFormString(bytes, std::size_t(length)) : std::wstring();
}

// Items have no count; a 0 byte ends them. A null inside a list must therefore use type 13, as
// type 0 would be taken for the end.
void readList(FormReader& reader, FormValue& value) {
    if (!enterNesting(reader)) return;
    while (!atTerminator(reader)) value.items.push_back(readFormValue(reader));
    --reader.depth;
}

// A set is a run of short names closed by a zero length: 02 61 62 00 gives the single item "ab".
// There is no recursion, hence no depth check.
void readSet(FormReader& reader, FormValue& value) {
    while (!reader.error) {
        std::uint8_t length = reader.readByte();
        if (reader.error || length == 0) break;
        const std::uint8_t* bytes = reader.readBytes(length);
        if (!bytes) break;
        FormValue element;
        element.kind = FormValueKind::Identifier;
        // Widens each byte to one unit without decoding; propHasFlag compares on the same basis.
        element.text.assign(bytes, bytes + length);
        value.items.push_back(std::move(element));
    }
}

void readCollection(FormReader& reader, FormValue& value) {
    if (!enterNesting(reader)) return;
    while (!atTerminator(reader)) {
        std::uint8_t next = reader.data[reader.pos];
        // An optional integer may precede an item. It is read only to move the cursor past it, and
        // its value is dropped.
        if (next == 2 || next == 3 || next == 4) readFormValue(reader);
        // Each item opens with a byte 1, then holds name and value pairs up to a 0 byte. Another 0
        // byte in place of an item ends the collection.
        if (reader.readByte() != 1) {
            reader.error = true;
            break;
        }
        FormCollectionItem item;
        while (!atTerminator(reader)) {
            std::string name = reader.readShortString();
            // A name repeated within an item keeps its last value, whereas findProp returns the
            // first match among a node's properties.
            item[name] = readFormValue(reader);
        }
        value.collection.push_back(std::move(item));
    }
    --reader.depth;
}

}  // namespace

// The pointer refers into props, so it is valid only while the node lives and its property list is
// unchanged.
const FormValue* FormNode::findProp(const std::string& propName) const {
    for (const FormProp& prop : props)
        if (prop.name == propName) return &prop.value;
    return nullptr;
}

std::uint8_t FormReader::readByte() {
    if (pos >= size) {
        error = true;
        return 0;
    }
    return data[pos++];
}

const std::uint8_t* FormReader::readBytes(std::uint64_t n) {
    // Compares with the bytes left instead of adding n to pos, since the sum could wrap. With size
    // 10 and pos 8, a request for 3 fails.
    if (pos > size || n > std::uint64_t(size - pos)) {
        error = true;
        // Moving to the end makes later byte reads fail too. A request for 0 bytes still succeeds
        // there, so callers get an empty result, not null.
        pos = size;
        return nullptr;
    }
    const std::uint8_t* start = data + pos;
    pos += std::size_t(n);
    return start;
}

std::string FormReader::readShortString() {
    std::uint8_t length = readByte();
    const std::uint8_t* bytes = readBytes(length);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
}

bool decodeUtf8(const std::uint8_t* bytes, std::size_t count, std::wstring* out) {
    std::wstring text;
    text.reserve(count);
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            text.push_back(wchar_t(lead));
            ++i;
            continue;
        }
        int extra;
        std::uint32_t cp;
        // Limits for the first continuation byte only. They are narrowed after E0 and F0 to refuse
        // overlong forms, after ED to refuse surrogates, and after F4 to stay within U+10FFFF.
        std::uint8_t low = 0x80, high = 0xBF;
        // C0 and C1 are left out because they could only encode values below 0x80. They and stray
        // continuation bytes reach the final else.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (std::size_t(extra) > count - i - 1) return false;
        for (int k = 1; k <= extra; ++k) {
            const std::uint8_t c = bytes[i + k];
            const std::uint8_t lo = k == 1 ? low : 0x80;
            const std::uint8_t hi = k == 1 ? high : 0xBF;
            if (c < lo || c > hi) return false;
            // Each continuation byte adds six bits: D9 85 starts as 0x19 and becomes 0x645.
            cp = cp << 6 | (c & 0x3F);
        }
        i += std::size_t(extra) + 1;
        if (cp >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
            // DE00.
            cp -= 0x10000;
            text.push_back(wchar_t(0xD800 + (cp >> 10)));
            text.push_back(wchar_t(0xDC00 + (cp & 0x3FF)));
        } else {
            text.push_back(wchar_t(cp));
        }
    }
    // The output is touched only on success, so a caller's string survives a failed decode.
    out->swap(text);
    return true;
}

// The choice covers the whole string: one invalid sequence makes every byte from 0x80 up go
// through the code page table, including those that formed valid UTF-8.
std::wstring decodeFormString(const std::uint8_t* bytes, std::size_t count) {
    std::wstring text;
    if (count == 0 || decodeUtf8(bytes, count, &text)) return text;
    text.clear();
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        text.push_back(bytes[i] < 0x80 ? wchar_t(bytes[i]) : kCodePage1256[bytes[i] - 0x80]);
    return text;
}

// Computes mantissa times 2 to the power of (exponent - 16446). For 1.0 the mantissa is 2^63 and
// the exponent 16383, so the value is halved 63 times.
double extendedToDouble(const std::uint8_t* bytes) {
    const std::uint64_t mantissa = readLittleEndian(bytes, 8);
    const std::uint16_t word = std::uint16_t(readLittleEndian(bytes + 8, 2));
    const bool negative = (word & 0x8000) != 0;
    const int exponent = word & 0x7FFF;
    if (exponent == 0 && mantissa == 0) return 0.0;
    double value = double(mantissa);
    // Both loops stop once the value reaches infinity or zero, since further steps would not
    // change it.
    for (int shift = exponent - kExtendedBias; shift > 0 && !std::isinf(value); --shift) value *= 2.0;
    for (int shift = exponent - kExtendedBias; shift < 0 && value != 0.0; ++shift) value *= 0.5;
    return negative ? -value : value;
}

// The type byte selects the payload's layout. The kind is set before the payload is read, so after
// an error a value may have a kind but default contents.
FormValue readFormValue(FormReader& reader) {
    FormValue value;
    const std::uint8_t type = reader.readByte();
    if (reader.error) return value;
    switch (type) {
        case 0:
        case 13:
            value.kind = FormValueKind::Null;
            break;
        case 1:
            value.kind = FormValueKind::List;
            readList(reader, value);
            break;
        case 2:
        case 3:
        case 4:
        case 19:
            value.kind = FormValueKind::Integer;
            // Types 2, 3, 4 and 19 hold 1, 2, 4 and 8 bytes; FE FF under type 3 gives -2.
            value.integer = readSigned(reader, type == 2 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 8);
            break;
        case 5:
            value.kind = FormValueKind::Float;
            if (const std::uint8_t* p = reader.readBytes(10)) value.number = extendedToDouble(p);
            break;
        case 6: {
            value.kind = FormValueKind::String;
            std::uint8_t length = reader.readByte();
            if (const std::uint8_t* p = reader.readBytes(length)) value.text = decodeFormString(p, length);
            break;
        }
        case 7: {
            value.kind = FormValueKind::Identifier;
            std::uint8_t length = reader.readByte();
            // Identifiers are widened byte by byte, unlike strings, which go through
            // decodeFormString.
            if (const std::uint8_t* p = reader.readBytes(length)) value.text.assign(p, p + length);
            break;
        }
        case 8:
        case 9:
            value.kind = FormValueKind::Boolean;
            value.integer = type == 9 ? 1 : 0;
            break;
        case 10: {
            value.kind = FormValueKind::Binary;
            std::uint64_t length = readUnsigned(reader, 4);
            // Keeps a pointer into the stream, not a copy, so the stream's bytes must outlive the
            // tree.
            if (const std::uint8_t* p = reader.readBytes(length))
                value.binary = FormBinary{p, std::uint32_t(length)};
            break;
        }
        case 11:
            value.kind = FormValueKind::Set;
            readSet(reader, value);
            break;
        case 12:
        case 20:
            value.kind = FormValueKind::String;
            value.text = decodeLongString(reader);
            break;
        case 14:
            value.kind = FormValueKind::Collection;
            readCollection(reader, value);
            break;
        case 15: {
            value.kind = FormValueKind::Float;
            std::uint32_t bits = std::uint32_t(readUnsigned(reader, 4));
            float single;
            std::memcpy(&single, &bits, sizeof single);
            value.number = single;
            break;
        }
        case 16:
            value.kind = FormValueKind::Float;
            // A 64-bit integer counting ten-thousandths: 12500 becomes 1.25.
            value.number = double(readSigned(reader, 8)) / 10000.0;
            break;
        case 17: {
            value.kind = FormValueKind::Float;
            std::uint64_t bits = readUnsigned(reader, 8);
            std::memcpy(&value.number, &bits, sizeof value.number);
            break;
        }
        case 18: {
            value.kind = FormValueKind::String;
            std::uint64_t units = readUnsigned(reader, 4);
            // Doubling a 32-bit count cannot overflow in 64 bits, and the bounds check precedes
            // the resize.
            if (const std::uint8_t* p = reader.readBytes(units * 2)) {
                value.text.resize(std::size_t(units));
                for (std::size_t i = 0; i < value.text.size(); ++i)
                    value.text[i] = wchar_t(p[2 * i] | p[2 * i + 1] << 8);
            }
            break;
        }
        default:
            // The length of an unknown type's payload is unknown too, so it cannot be skipped and
            // parsing has to stop.
            reader.error = true;
            break;
    }
    return value;
}

std::unique_ptr<FormNode> readComponent(FormReader& reader) {
    auto node = std::make_unique<FormNode>();
    // Too deep a nesting yields an empty node, not null, with the error set.
    if (!enterNesting(reader)) return node;
    if (reader.pos < reader.size && (reader.data[reader.pos] & kFlagsMask) == kFlagsMask) {
        const std::uint8_t flags = reader.readByte();
        // The position value is consumed to keep the cursor aligned and then discarded.
        if (flags & kFlagChildPos) readFormValue(reader);
    }
    node->className = reader.readShortString();
    node->name = reader.readShortString();
    // Properties come first, then children, each run closed by its own 0 byte. After the names, 00
    // 00 means neither; an empty property name would read as the end.
    while (!atTerminator(reader)) {
        FormProp prop;
        prop.name = reader.readShortString();
        prop.value = readFormValue(reader);
        node->props.push_back(std::move(prop));
    }
    while (!atTerminator(reader)) node->children.push_back(readComponent(reader));
    --reader.depth;
    return node;
}

std::unique_ptr<FormNode> readFormStream(const std::uint8_t* data, std::size_t size) {
    if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return nullptr;
    FormReader reader;
    reader.data = data;
    reader.size = size;
    reader.pos = sizeof kSignature;
    std::unique_ptr<FormNode> root = readComponent(reader);
    // An error anywhere discards the whole tree. Bytes after the root component are not examined.
    if (reader.error) return nullptr;
    return root;
}

bool hasProp(const FormNode& node, const std::string& name) {
    return node.findProp(name) != nullptr;
}

int propInt(const FormNode& node, const std::string& name, int def) {
    const FormValue* v = node.findProp(name);
    if (!v) return def;
    switch (v->kind) {
        case FormValueKind::Integer:
        case FormValueKind::Boolean:
            // Keeps the low 32 bits, so a stored 4294967295 comes back as -1.
            return static_cast<int>(static_cast<std::uint32_t>(v->integer));
        case FormValueKind::Float: {
            const double t = std::trunc(v->number);
            // NaN has to be caught first: it fails both range comparisons below and would reach
            // the cast.
            if (std::isnan(t)) return def;
            // Values outside int are clamped, as casting them would be undefined; -2.7 is in range
            // and gives -2.
            if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
            if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
            return static_cast<int>(t);
        }
        default:
            return def;
    }
}

bool propBool(const FormNode& node, const std::string& name, bool def) {
    const FormValue* v = node.findProp(name);
    if (!v) return def;
    switch (v->kind) {
        case FormValueKind::Integer:
        case FormValueKind::Boolean:
            return v->integer != 0;
        case FormValueKind::Identifier:
            // The match is case-sensitive, and any other identifier gives false, not the default.
            return v->text == L"True";
        default:
            return def;
    }
}

std::wstring propText(const FormNode& node, const std::string& name, const std::wstring& def) {
    const FormValue* v = node.findProp(name);
    // An empty string that is present is returned as it is; it does not trigger the default.
    if (v && (v->kind == FormValueKind::String || v->kind == FormValueKind::Identifier)) return v->text;
    return def;
}

// Only the low byte of each unit survives, so 0x0645 would become 0x45. This suits names stored
// one byte per character.
std::string propIdent(const FormNode& node, const std::string& name) {
    const FormValue* v = node.findProp(name);
    std::string narrow;
    if (v && (v->kind == FormValueKind::String || v->kind == FormValueKind::Identifier))
        for (wchar_t unit : v->text) narrow.push_back(static_cast<char>(unit));
    return narrow;
}

bool propHasFlag(const FormNode& node, const std::string& name, const std::string& element) {
    const FormValue* v = node.findProp(name);
    if (!v || (v->kind != FormValueKind::Set && v->kind != FormValueKind::List)) return false;
    for (const FormValue& item : v->items) {
        // List items without text, such as integers, have an empty text and so cannot match a
        // non-empty element.
        if (item.text.size() != element.size()) continue;
        bool same = true;
        // The unsigned cast makes a byte such as 0xE9 compare as 0x00E9, the way readSet widened
        // it; a signed char would turn negative.
        for (std::size_t i = 0; i < element.size() && same; ++i)
            same = item.text[i] == wchar_t(static_cast<unsigned char>(element[i]));
        if (same) return true;
    }
    return false;
}

}  // namespace vcl
