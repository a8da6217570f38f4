// Binary form streams ("TPF0"): a tree of components, each with a class name,
// an instance name, typed property values and child components.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

enum class FormValueKind : std::uint8_t {
    Null = 0,
    Integer = 1,
    Float = 2,
    String = 3,
    Identifier = 4,
    Boolean = 5,
    Binary = 6,
    Set = 7,
    List = 8,
    Collection = 9,
};

// A block of bytes that a value refers to; not owned (the bytes belong to the
// stream's owner, for the program the resource pack).
struct FormBinary {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

struct FormValue;
using FormCollectionItem = std::map<std::string, FormValue>;

// One property value; only the members of its kind are set. Texts hold UTF-16
// code units, one per wchar_t, on every platform.
struct FormValue {
    FormValueKind kind = FormValueKind::Null;
    std::int64_t integer = 0;
    double number = 0.0;
    std::wstring text;
    std::vector<FormValue> items;
    FormBinary binary;
    std::vector<FormCollectionItem> collection;
};

struct FormProp {
    std::string name;
    FormValue value;
};

struct FormNode {
    std::string className;
    std::string name;
    std::vector<FormProp> props;
    std::vector<std::unique_ptr<FormNode>> children;

    // The value of the first property with exactly this name, or null.
    const FormValue* findProp(const std::string& propName) const;
};

// The cursor of one parse. A read past the end sets `error`.
struct FormReader {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    bool error = false;
    int depth = 0;

    // The next byte, or 0 with the error set at the end.
    std::uint8_t readByte();
    // The next n bytes inside the stream, or null with the error set and the
    // position moved to the end when they do not all lie inside it.
    const std::uint8_t* readBytes(std::uint64_t n);
    // One length byte and that many bytes.
    std::string readShortString();
};

// The form of a whole stream, or null when the signature is missing or the
// stream is malformed anywhere. Binary values point into `data`.
std::unique_ptr<FormNode> readFormStream(const std::uint8_t* data, std::size_t size);

// One component at the cursor; check the reader's error afterwards.
std::unique_ptr<FormNode> readComponent(FormReader& reader);
// One typed value at the cursor; check the reader's error afterwards.
FormValue readFormValue(FormReader& reader);

// UTF-16 units of strictly valid UTF-8 (no overlong forms, no surrogates, at
// most U+10FFFF); false on any invalid sequence.
bool decodeUtf8(const std::uint8_t* bytes, std::size_t count, std::wstring* out);

// Text of stored string bytes: UTF-8 when they are valid UTF-8, otherwise the
// Arabic Windows code page 1256.
std::wstring decodeFormString(const std::uint8_t* bytes, std::size_t count);

// The 10-byte x87 extended number (mantissa, then sign and exponent) as a double.
double extendedToDouble(const std::uint8_t* bytes);

bool hasProp(const FormNode& node, const std::string& name);
// Integer or boolean value, or a float truncated toward zero; `def` otherwise.
int propInt(const FormNode& node, const std::string& name, int def);
// Integer or boolean not 0, or the identifier "True"; `def` when absent or of another kind.
bool propBool(const FormNode& node, const std::string& name, bool def);
// Text of a string or identifier; `def` otherwise.
std::wstring propText(const FormNode& node, const std::string& name,
                      const std::wstring& def = std::wstring());
// Text of an identifier or string narrowed to one byte per unit; empty otherwise.
std::string propIdent(const FormNode& node, const std::string& name);
// True when the property is a set or a list holding an item with exactly this text.
bool propHasFlag(const FormNode& node, const std::string& name, const std::string& element);

}  // namespace vcl
