/*
 * Tests the form text parser, the text writer and the binary stream writer and reader against each
 * other, then the formc command-line tool that converts between the two formats. The usual path
 * starts with text that parseFormText turns into a ParsedForm; its tree is then inspected, printed
 * by formToText, or sent through writeFormStream and readFormStream and printed again. Failures
 * are checked by their messages, so wording and line numbers are fixed here too. Tests of file
 * references first write files under the temporary folder, then name the folders in
 * FormTextOptions or after the tool's -I.
 */
#include "forms/pack/form_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "forms/pack/form_stream.h"
#include "tests/unit/build_paths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vcl::FormValueKind;

// Text → tree → stream → tree → text.
std::string throughBinary(const std::string& text) {
    // A stage that fails returns its message in place of the text, so the caller's single
    // comparison shows which stage broke. Canonical text comes back unchanged, and lenient text
    // comes back in canonical form.
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    if (!vcl::parseFormText(text, &parsed, &error)) return "parse failed: " + error.describe();
    Bytes stream;
    std::string message;
    if (!vcl::writeFormStream(*parsed.root, &stream, &message)) return "write failed: " + message;
    // The second tree is built from the bytes alone, so whatever the writer leaves out of the
    // stream shows up as a difference in the final text.
    auto back = vcl::readFormStream(stream.data(), stream.size());
    if (!back) return "the stream does not read back";
    return vcl::formToText(*back);
}

// A text that must come back byte for byte. It has to be laid out just as formToText prints it:
// two-space indents, one property to a line, and the closing bracket of a filled list, collection
// or binary value right after its last part.
struct RoundTripCase {
    const char* label;
    std::string text;  // canonical
};

// The integers sit at the edges of the 1, 2, 4 and 8 byte ranges: 127 still fits one byte, while
// 128 and -129 need two, 32768 needs four and 2147483648 needs eight. An off-by-one in the
// writer's choice of width would change the number that is read back.
TEST(FormTextTest, CanonicalTextSurvivesTheBinaryForm) {
    // Some values have one canonical spelling that is easy to break. -0.0 must keep its sign,
    // 1e9999 lies beyond the range of a double and still has to return as written, and a whole
    // float keeps its ".0" so that it is not read as an integer. In strings, control characters
    // and the direction mark #8207 are written as codes, while a no-break space stays inside the
    // quotes.
    const RoundTripCase cases[] = {
        {"bare object", "object frmAlert: TFRMALERT\nend\n"},
        {"unnamed object", "object TTimer\nend\n"},
        {"integers",
         "object f: T\n  A = 0\n  B = -1\n  C = 127\n  D = 128\n  E = -129\n  F = 32768\n  G = -2147483648\n"
         "  H = 2147483648\n  I = -9223372036854775808\n  J = 9223372036854775807\nend\n"},
        {"floats",
         "object f: T\n  A = 1.5\n  B = -0.25\n  C = 100.0\n  D = 1e+20\n  E = 0.1\n  F = -0.0\n"
         "  G = 1e9999\n  H = NaN\n  I = 3.3333333333333335\nend\n"},
        {"strings",
         "object f: T\n  A = 'Hello'\n  B = ''\n  C = 'It''s'\n  D = 'a'#13#10'b'\n  E = #0\n"
         "  F = '\xC2\xA0'#8207'x'\nend\n"},
        {"arabic and other scripts",
         "object f: T\n  Caption = '\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85'\n"
         "  Emoji = '\xF0\x9F\x98\x80'\n  Mixed = 'Room \xD8\xBA\xD8\xB1\xD9\x81\xD8\xA9 1'\nend\n"},
        {"lone surrogates", "object f: T\n  A = 'x'#55296\n  B = #57343'y'\nend\n"},
        {"long strings", "object f: T\n  Ascii = '" + std::string(300, 'a') + "'\n  Arabic = '" +
                             [] {
                                 std::string s;
                                 // Each letter takes two UTF-8 bytes, so 200 letters make 400
                                 // bytes. The character count would fit a one-byte length but the
                                 // byte count does not, which catches a writer that measures the
                                 // wrong one.
                                 for (int i = 0; i < 200; ++i) s += "\xD8\xB3";
                                 return s;
                             }() +
                             "'\nend\n"},
        {"identifiers and booleans",
         "object f: T\n  Color = clBtnFace\n  PopupMenu = Form1.mnuMain\n"
         "  Visible = True\n  Enabled = False\n  Action = nil\nend\n"},
        {"sets", "object f: T\n  Font.Style = [fsBold, fsItalic]\n  Anchors = []\nend\n"},
        {"lists",
         "object f: T\n  Items.Strings = (\n    'One'\n    '\xD8\xA7\xD8\xAB\xD9\x86\xD8\xA7\xD9\x86'\n"
         "    3\n    nil\n    [a]\n    (\n      1\n      ()))\n  Empty = ()\nend\n"},
        {"binary",
         "object f: T\n  Picture.Data = {\n    " + std::string(64, 'A') + "\n    00FF}\n  None = {}\nend\n"},
        {"collections",
         "object f: T\n  Columns = <\n    item\n      Caption = 'Name'\n      Items = (\n"
         "        1)\n      Width = 10\n    end\n    item\n    end>\n  None = <>\nend\n"},
        {"nested objects",
         "object f: T\n  Left = 1\n  object pnl: TPanel\n    Align = alClient\n"
         "    object btnOk: TButton\n      Caption = 'OK'\n    end\n  end\n"
         "  object lbl: TLabel\n  end\nend\n"},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.label);
        vcl::ParsedForm parsed;
        vcl::FormTextError error;
        // The parse has to be asserted because the next line dereferences the root, which is null
        // after a failed parse. The assertion ends the whole test, so later cases do not run.
        ASSERT_TRUE(vcl::parseFormText(c.text, &parsed, &error)) << error.describe();
        // This comparison leaves the stream out. If it passes and the next one fails, the fault
        // lies in writing or reading the binary form and not in the text code.
        EXPECT_EQ(vcl::formToText(*parsed.root), c.text);
        EXPECT_EQ(throughBinary(c.text), c.text);
    }
}

// Checks the tree itself, since a round trip alone would also pass if parser and printer shared
// the same mistake, such as storing a value under the wrong kind.
TEST(FormTextTest, ParsedValuesHaveTheirKinds) {
    // The hex digits mix upper and lower case on purpose; 0A0b must give the two bytes 0x0A and
    // 0x0B.
    const std::string text =
        "object frmMain: TFRMMAIN\n"
        "  Caption = '\xD9\x84\xD8\xA7'\n"
        "  Font.Style = [fsBold]\n"
        "  Data = {0A0b}\n"
        "  Items = <\n    item\n      Tag = 7\n    end>\n"
        "  object btn: TButton\n  end\nend\n";
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    ASSERT_TRUE(vcl::parseFormText(text, &parsed, &error)) << error.describe();
    const vcl::FormNode& root = *parsed.root;
    EXPECT_EQ(root.className, "TFRMMAIN");
    EXPECT_EQ(root.name, "frmMain");
    // The source holds UTF-8 and the tree holds wide characters, so the four bytes of the caption
    // become two characters.
    EXPECT_EQ(vcl::propText(root, "Caption"), L"\x0644\x0627");
    // A dotted name such as Font.Style is one flat property name, not a nested object.
    EXPECT_TRUE(vcl::propHasFlag(root, "Font.Style", "fsBold"));
    const vcl::FormValue* data = root.findProp("Data");
    ASSERT_EQ(data->kind, FormValueKind::Binary);
    ASSERT_EQ(data->binary.size, 2u);
    EXPECT_EQ(data->binary.data[0], 0x0A);
    EXPECT_EQ(data->binary.data[1], 0x0B);
    const vcl::FormValue* items = root.findProp("Items");
    ASSERT_EQ(items->collection.size(), 1u);
    EXPECT_EQ(items->collection[0].at("Tag").integer, 7);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->name, "btn");

    // Binary values are reached through a pointer and a size. Moving the form must leave that
    // pointer valid, because a loader that returns its ParsedForm by value depends on it.
    vcl::ParsedForm moved = std::move(parsed);
    EXPECT_EQ(moved.root->findProp("Data")->binary.data[1], 0x0B) << "binary bytes move with the form";
}

// The stream of "object f: T / P = <value>": the type byte of P's value is at 10.
Bytes streamOf(const std::string& value) {
    // The ten bytes before the type byte are the four of the signature TPF0 and then the names T,
    // f and P, each a length byte and one character: 4 + 2 + 2 + 2 = 10. A longer name here would
    // shift the offset the test relies on.
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    // The checks are EXPECT because GoogleTest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(vcl::parseFormText("object f: T\n  P = " + value + "\nend\n", &parsed, &error))
        << error.describe();
    Bytes stream;
    std::string message;
    EXPECT_TRUE(vcl::writeFormStream(*parsed.root, &stream, &message)) << message;
    return stream;
}

// Pins the type byte and size chosen for each value, which a round trip cannot see: 128 stored in
// eight bytes would still read back as 128.
TEST(FormTextTest, ValuesTakeTheSmallestFittingType) {
    // The payload counts the bytes after the type byte, written as a sum of its parts. A short
    // string is 1 length byte plus its UTF-8 bytes, and from 256 bytes on the length takes 4. The
    // lone surrogate #55296 has no valid UTF-8, so it is stored as one 2-byte unit after a 4-byte
    // length. [a] is a length byte, the letter and an end mark; (1) is a type byte, the number and
    // an end mark.
    const struct {
        std::string value;
        std::uint8_t type;
        std::size_t payload;
    } cases[] = {
        {"-128", 2, 1},
        {"128", 3, 2},
        {"-32769", 4, 4},
        {"2147483647", 4, 4},
        {"2147483648", 19, 8},
        {"1.5", 17, 8},
        {"'abc'", 6, 1 + 3},
        {"'\xD9\x84\xD8\xA7'", 6, 1 + 4},
        {"'" + std::string(256, 'a') + "'", 12, 4 + 256},
        {"'" + std::string(300, 'a') + "\xD9\x84'", 20, 4 + 302},
        {"#55296", 18, 4 + 2},
        {"nil", 13, 0},
        {"True", 9, 0},
        {"False", 8, 0},
        {"clRed", 7, 1 + 5},
        {"{00}", 10, 4 + 1},
        {"[a]", 11, 2 + 1},
        {"(1)", 1, 2 + 1},
        {"<item end>", 14, 1 + 1 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Bytes stream = streamOf(c.value);
        // Guards the read of stream[10] below, which would otherwise run past the end of a stream
        // that came out too short.
        ASSERT_GT(stream.size(), 10u);
        EXPECT_EQ(stream[10], c.type);
        // For 128 this gives 10 + 1 + 2 + 2 = 15 bytes. Checking the total catches stray bytes
        // that the type byte alone would not reveal.
        EXPECT_EQ(stream.size(), 10 + 1 + c.payload + 2) << "value, then the ends of props and children";
    }
}

// Covers what the parser accepts but formToText does not print: a byte order mark, comments,
// several properties on one line, booleans in any case, hex integers, joined strings and Null for
// nil.
TEST(FormTextTest, LenientInputBecomesCanonicalAndStaysStable) {
    // $00FF00FF is 255 * 65536 + 255 = 16711935, #33 is the exclamation mark, and 2E3 becomes
    // 2000.0 because an exponent makes a float. Width occurs twice in the item: the last value
    // wins, and Caption is printed before it although Width was given first.
    const std::string input =
        "\xEF\xBB\xBF// A comment line\n"
        "object f: T  // trailing comment\n"
        "  Visible = true   Enabled = FALSE\n"
        "  Color = $00FF00FF\n"
        "  Hint = 'one' +\n    ' two' + #33\n"
        "  Cols = <item Width = 1 Caption = 'c' Width = 2 end>\n"
        "  Nothing = Null\n"
        "  Exp = 2E3\n"
        "end\n";
    const std::string canonical =
        "object f: T\n"
        "  Visible = True\n"
        "  Enabled = False\n"
        "  Color = 16711935\n"
        "  Hint = 'one two!'\n"
        "  Cols = <\n    item\n      Caption = 'c'\n      Width = 2\n    end>\n"
        "  Nothing = nil\n"
        "  Exp = 2000.0\n"
        "end\n";
    EXPECT_EQ(throughBinary(input), canonical);
    // Canonical text must be a fixed point; otherwise each pass through the tool would change the
    // file again.
    EXPECT_EQ(throughBinary(canonical), canonical);
}

TEST(FormTextTest, ErrorsNameTheLine) {
    // Several rows sit one step past a limit: 9223372036854775808 is the largest 64-bit integer
    // plus one, #1114112 is one above the last Unicode code point, and the identifier has 256
    // characters where a one-byte length allows 255.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"object f: T\n  Left 0\nend\n", "line 2: expected '=' after property name 'Left', found '0'"},
        {"object f: T\n  Left =\nend\n", "line 3: expected a value, found 'end'"},
        {"object f: T\n  Caption = 'abc\nend\n", "line 2: unterminated string"},
        {"object f: T\n  Left = 1\n", "line 3: missing 'end' of object 'f' opened on line 1"},
        {"object f: T\n  object b: T\n  end\n  Left = 1\nend\n",
         "line 4: property 'Left' after a child object; properties come first"},
        {"object f: T\n  S = [a b]\nend\n", "line 2: expected ',' or ']' in a set, found 'b'"},
        {"object f: T\n  S = [a,]\nend\n", "line 2: expected a set element, found ']'"},
        {"object f: T\n  B = {\n    123}\nend\n", "line 3: odd number of hex digits in binary data"},
        {"object f: T\n  B = {12 zz}\nend\n",
         "line 2: expected hex digits or '}' in binary data, found 'zz'"},
        {"object f: T\n  C = <\n    column\n  >\nend\n",
         "line 3: expected 'item' or '>' in a collection, found 'column'"},
        {"object f: T\n  C = <item\n  Width = 1\n", "line 4: missing 'end' of the item opened on line 2"},
        {"object f: T\nend\nend\n", "line 3: unexpected text after the form's final 'end'"},
        {"form f: T\nend\n", "line 1: expected 'object' at the start of the form"},
        {"object f:\nend\n", "line 2: expected a class name after ':', found 'end'"},
        {"object f: T\n  N = 9223372036854775808\nend\n", "line 2: integer out of range"},
        {"object f: T\n  N = 12px\nend\n", "line 2: unexpected character after a number: 'px'"},
        {"object f: T\n  N = 1.2.3\nend\n", "line 2: unexpected character after a number: '.'"},
        {"object f: T\n  L = (\n    1\n", "line 4: missing ')' of the list opened on line 2"},
        {"object f: T\n  X = '\xFF'\nend\n", "line 2: invalid UTF-8 in a string"},
        {"object f: T\n  X = 'a' +\nend\n", "line 3: expected a string after '+', found 'end'"},
        {"object f: T\n  X = #1114112\nend\n", "line 2: character code out of range (at most #1114111)"},
        {"object f: T\n  X = @\nend\n", "line 2: expected a value, found '@'"},
        {"object f: T\n  \xD8\xA7 = 1\nend\n",
         "line 2: expected a property name, 'object' or 'end', found '\xD8\xA7'"},
        {"object f: T\n  X = " + std::string(256, 'a') + "\nend\n",
         "line 2: identifier longer than 255 bytes"},
        {"", "line 1: expected 'object' at the start of the form"},
    };
    for (const auto& c : cases) {
        vcl::ParsedForm parsed;
        vcl::FormTextError error;
        EXPECT_FALSE(vcl::parseFormText(c.text, &parsed, &error)) << c.text;
        EXPECT_EQ(error.describe(), c.error) << c.text;
        // A failed parse must not hand out a half-built tree, so callers can rely on a null root
        // after an error.
        EXPECT_EQ(parsed.root, nullptr);
    }
}

// A parser that recursed once per bracket without a limit would run out of stack on this input.
// The limit of 200 levels turns it into an ordinary error with a line number.
TEST(FormTextTest, DeepNestingIsAnErrorNotACrash) {
    std::string text = "object f: T\n  L = " + std::string(100000, '(') + "\nend\n";
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    EXPECT_FALSE(vcl::parseFormText(text, &parsed, &error));
    EXPECT_EQ(error.describe(), "line 2: values nested deeper than 200 levels");
}

// Trees built by hand can hold things the stream has no way to express, so writeFormStream has to
// check them itself. An empty property name, for instance, would be written as a zero length byte,
// the same byte that ends the property list.
TEST(FormTextTest, TreesWithoutABinaryFormAreRefused) {
    vcl::FormNode root;
    root.className = "T";
    vcl::FormProp prop;
    prop.value.kind = FormValueKind::Integer;
    root.props.push_back(prop);
    Bytes stream;
    std::string message;
    EXPECT_FALSE(vcl::writeFormStream(root, &stream, &message));
    EXPECT_EQ(message, "T: property with an empty name");

    // The same tree is reused, so each step has to repair the previous fault before adding its
    // own. Without a name here, the empty-name message would come back instead of the one about
    // the set.
    root.props[0].name = "P";
    root.props[0].value.kind = FormValueKind::Set;
    root.props[0].value.items.resize(1);
    EXPECT_FALSE(vcl::writeFormStream(root, &stream, &message));
    EXPECT_EQ(message, "T.P: empty set element");

    // The empty element is still in items, but the kind now decides that text is what gets
    // written. Identifiers are stored as one byte per character, which the letter U+0627 does not
    // fit.
    root.props[0].value.kind = FormValueKind::Identifier;
    root.props[0].value.text = L"\x0627";
    EXPECT_FALSE(vcl::writeFormStream(root, &stream, &message));
    EXPECT_EQ(message, "T.P: identifier has a character outside 0-255");

    // With the bad property gone, the only fault left is the object name, one byte longer than its
    // length byte can express.
    root.props.clear();
    root.name = std::string(256, 'n');
    EXPECT_FALSE(vcl::writeFormStream(root, &stream, &message));
    EXPECT_NE(message.find("object name longer than 255 bytes"), std::string::npos);
}

// In the TPF0 format a child starts with its class name's length byte, but a byte whose high half
// is F announces flags, and a zero ends the list of children. A class name of 245 characters has
// the length byte 0xF5 and an empty one has 0, so a plain length would be misread in both cases.
TEST(FormTextTest, ChildClassNamesThatLookLikeFlagsStillReadBack) {
    vcl::FormNode root;
    root.className = "TFRM";
    auto unnamed = std::make_unique<vcl::FormNode>();
    // Despite the variable's name, this child has a name; it is the class name that stays empty.
    unnamed->name = "x";
    auto longName = std::make_unique<vcl::FormNode>();
    longName->className = "T" + std::string(244, 'c');
    root.children.push_back(std::move(unnamed));
    root.children.push_back(std::move(longName));

    Bytes stream;
    std::string message;
    ASSERT_TRUE(vcl::writeFormStream(root, &stream, &message)) << message;
    auto back = vcl::readFormStream(stream.data(), stream.size());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->children.size(), 2u);
    EXPECT_EQ(back->children[0]->className, "");
    EXPECT_EQ(back->children[0]->name, "x");
    EXPECT_EQ(back->children[1]->className, root.children[1]->className);
}

std::string toolPath(const char* name) {
    return std::string(buildpaths::kToolsDir) + "/" + name;
}

// Reads in binary mode so that line ends and zero bytes arrive unchanged. A file that cannot be
// opened gives an empty string, which then fails the caller's comparison.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(FormcToolTest, CompilesDecompilesAndReportsErrors) {
    // The tool may be left out of a build, and then the test is skipped instead of failing.
    if (!std::ifstream(toolPath("formc")).good()) GTEST_SKIP() << "formc is not built in this configuration";
    // File names are appended without a separator, which relies on TempDir ending in one.
    const std::string dir = ::testing::TempDir();
    const std::string formc = toolPath("formc");
    const std::string text = "object frmAlert: TFRMALERT\n  Caption = '\xD9\x84\xD8\xA7'\n  Tag = 3\nend\n";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(dir + "formc_in.txt", std::ios::binary) << text;

    ASSERT_EQ(std::system((formc + " compile " + dir + "formc_in.txt " + dir + "formc.bin").c_str()), 0);
    const std::string stream = readAll(dir + "formc.bin");
    EXPECT_EQ(stream.compare(0, 4, "TPF0"), 0);
    ASSERT_EQ(std::system((formc + " decompile " + dir + "formc.bin " + dir + "formc_out.txt").c_str()), 0);
    EXPECT_EQ(readAll(dir + "formc_out.txt"), text);

    std::ofstream(dir + "formc_bad.txt", std::ios::binary) << "object f: T\n  Left 0\nend\n";
    const std::string err = dir + "formc_err.txt";
    // The shell sends the tool's error output to a file. Each run truncates that file, so the
    // later check cannot match text left by this one.
    EXPECT_NE(std::system((formc + " compile " + dir + "formc_bad.txt " + dir + "x.bin 2>" + err).c_str()),
              0);
    EXPECT_NE(readAll(err).find("formc_bad.txt: line 2: expected '=' after property name 'Left'"),
              std::string::npos)
        << readAll(err);
    EXPECT_NE(std::system((formc + " decompile " + dir + "formc_in.txt " + dir + "x.txt 2>" + err).c_str()),
              0);
    EXPECT_NE(readAll(err).find("not a valid form stream"), std::string::npos);
}

// A folder under the test's temporary folder holding the given files.
std::string includeFolder(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string dir = ::testing::TempDir() + name;
    // The sub folder must exist before the files are written, because opening an output stream
    // does not create folders. With -p, a folder left by an earlier run is no error, and its files
    // are overwritten.
    std::system(("mkdir -p " + dir + "/sub").c_str());
    for (const auto& f : files) std::ofstream(dir + "/" + f.first, std::ios::binary) << f.second;
    return dir;
}

// Copies the bytes out for comparison. A missing property or one of another kind gives an empty
// result, the same as an empty binary value, so it suits only checks that expect bytes.
Bytes binaryOf(const vcl::ParsedForm& form, const char* property) {
    const vcl::FormValue* value = form.root->findProp(property);
    if (!value || value->kind != FormValueKind::Binary) return {};
    return Bytes(value->binary.data, value->binary.data + value->binary.size);
}

TEST(FormTextTest, FileReferencesBringTheFilesBytesInOrderWithHex) {
    // The length is passed explicitly because the content holds a zero byte, where a plain C
    // string would end after PNG.
    const std::string first = includeFolder("formtext_a", {{"sub/p.png", std::string("\x89PNG\0\x01", 6)}});
    // The same name exists in both folders, and the folder listed first must win. The icon is only
    // in the second one, which shows that the search goes on after a miss.
    const std::string second = includeFolder("formtext_b", {{"sub/p.png", "shadowed"}, {"i.ico", "IC"}});
    vcl::FormTextOptions options;
    options.includeDirs = {first, second};
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    ASSERT_TRUE(
        vcl::parseFormText("object f: T\n"
                           "  A = {@sub/p.png}\n"
                           "  B = {055449636F6E @i.ico\n"
                           "    00 @sub/p.png}\n"
                           "end\n",
                           &parsed, &error, options))
        << error.describe();
    EXPECT_EQ(binaryOf(parsed, "A"), (Bytes{0x89, 'P', 'N', 'G', 0, 1}));
    // The hex 05 54 49 63 6F 6E gives the byte 5 and the letters TIcon; the two bytes of i.ico,
    // the 00 and the six of p.png follow in the order written.
    EXPECT_EQ(binaryOf(parsed, "B"),
              (Bytes{5, 'T', 'I', 'c', 'o', 'n', 'I', 'C', 0, 0x89, 'P', 'N', 'G', 0, 1}));
    Bytes stream;
    std::string message;
    ASSERT_TRUE(vcl::writeFormStream(*parsed.root, &stream, &message));
    auto back = vcl::readFormStream(stream.data(), stream.size());
    ASSERT_TRUE(back);
    EXPECT_NE(vcl::formToText(*back).find("A = {\n    89504E470001}"), std::string::npos)
        << vcl::formToText(*back);
}

// The ../formtext_c/x.png row points at a file that does exist inside the include folder and is
// still refused: the name itself is judged, not where it ends up. In {0 @x.png} the half byte is
// reported at the reference, since a digit after the file must not complete it.
TEST(FormTextTest, FileReferenceErrorsNameTheLine) {
    const std::string dir = includeFolder("formtext_c", {{"x.png", "X"}});
    const struct {
        std::string text;
        bool withFolder;
        const char* error;
    } cases[] = {
        {"object f: T\n  A = {00}\n  B = {\n    @missing.png}\nend\n", true,
         "line 4: file missing.png not found in the include folders"},
        {"object f: T\n  A = {@x.png}\nend\n", false, "line 2: file x.png not found in the include folders"},
        {"object f: T\n  A = {0 @x.png}\nend\n", true,
         "line 2: odd number of hex digits before a file reference"},
        {"object f: T\n  A = {@ x.png}\nend\n", true, "line 2: expected a file name after '@', found ' '"},
        {"object f: T\n  A = {@../formtext_c/x.png}\nend\n", true,
         "line 2: file name ../formtext_c/x.png leaves the include folders"},
        {"object f: T\n  A = {@/etc/passwd}\nend\n", true,
         "line 2: file name /etc/passwd leaves the include folders"},
    };
    for (const auto& c : cases) {
        vcl::FormTextOptions options;
        if (c.withFolder) options.includeDirs = {dir};
        vcl::ParsedForm parsed;
        vcl::FormTextError error;
        EXPECT_FALSE(vcl::parseFormText(c.text, &parsed, &error, options)) << c.text;
        EXPECT_EQ(error.describe(), c.error) << c.text;
    }
}

// The folder holds an a.png with other content, so getting {1, 2} proves that the reader was used
// and the folder was not. The error for b.png therefore does not mention include folders.
TEST(FormTextTest, AGivenReaderReplacesTheIncludeFolders) {
    vcl::FormTextOptions options;
    options.includeDirs = {includeFolder("formtext_d", {{"a.png", "folder"}})};
    std::vector<std::string> asked;
    // The lambda keeps a reference to asked, which must outlive every parse that uses these
    // options.
    options.readFile = [&asked](const std::string& name, Bytes* bytes) {
        asked.push_back(name);
        if (name != "a.png") return false;
        *bytes = {1, 2};
        return true;
    };
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    ASSERT_TRUE(vcl::parseFormText("object f: T\n  A = {@a.png}\nend\n", &parsed, &error, options));
    EXPECT_EQ(binaryOf(parsed, "A"), (Bytes{1, 2}));
    EXPECT_FALSE(vcl::parseFormText("object f: T\n\n  A = {@b.png}\nend\n", &parsed, &error, options));
    EXPECT_EQ(error.describe(), "line 3: file b.png not found");
    // The reader gets each name as written in the text, once per reference and in order.
    EXPECT_EQ(asked, (std::vector<std::string>{"a.png", "b.png"}));
}

TEST(FormcToolTest, CompileResolvesFileReferencesInIncludeFolders) {
    if (!std::ifstream(toolPath("formc")).good()) GTEST_SKIP() << "formc is not built in this configuration";
    const std::string formc = toolPath("formc");
    const std::string dir = ::testing::TempDir();
    const std::string art = includeFolder("formc_art", {{"sub/p.png", "PIC"}});
    std::ofstream(dir + "formc_ref.txt", std::ios::binary) << "object f: T\n  A = {01 @sub/p.png}\nend\n";

    // The first -I names a folder that does not exist; the tool has to pass over it and find the
    // file in the second.
    ASSERT_EQ(std::system((formc + " compile " + dir + "formc_ref.txt " + dir + "formc_ref.bin -I " + dir +
                           "nowhere -I " + art)
                              .c_str()),
              0);
    ASSERT_EQ(
        std::system((formc + " decompile " + dir + "formc_ref.bin " + dir + "formc_ref_out.txt").c_str()), 0);
    // The byte 01 and the letters PIC (50 49 43) come out as one run of hex, because the stream
    // does not record where the file's bytes began.
    EXPECT_EQ(readAll(dir + "formc_ref_out.txt"), "object f: T\n  A = {\n    01504943}\nend\n");

    const std::string err = dir + "formc_ref_err.txt";
    // The same text without -I must fail, which shows that the earlier success came from the given
    // folders.
    EXPECT_NE(std::system((formc + " compile " + dir + "formc_ref.txt " + dir + "x.bin 2>" + err).c_str()),
              0);
    EXPECT_NE(readAll(err).find("formc_ref.txt: line 2: file sub/p.png not found"), std::string::npos)
        << readAll(err);
}

}  // namespace
