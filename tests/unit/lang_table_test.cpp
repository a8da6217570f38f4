// Checks of the shipped translation table, resources/lang/lang.tsv.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "forms/lang/translate.h"
#include "forms/pack/form_stream.h"
#include "tests/unit/build_paths.h"
#include "tests/unit/lang_test_util.h"

namespace {

// A final newline adds no empty line at the end, while empty lines in the middle are kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Keeps empty columns, also after a trailing tab, so the count is always the number of tabs plus
// one. The check for four columns relies on this.
std::vector<std::string> columns(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

TEST(ShippedLanguageTable, RowsAreWellFormed) {
    const std::string text = langtest::shippedTable();
    // A file that could not be opened also yields an empty text, and back() on an empty string is
    // undefined, so the test has to stop here.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::wstring decoded;
    EXPECT_TRUE(vcl::decodeUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &decoded));
    EXPECT_EQ(text.find('\r'), std::string::npos);

    std::set<std::string> keys;
    int rows = 0;
    for (const std::string& line : lines(text)) {
        // A line without a tab has to be a comment. For a blank line substr gives an empty string,
        // which is not "#", so blank lines fail as well. A comment that contains a tab would be
        // taken for a row.
        if (line.find('\t') == std::string::npos) {
            EXPECT_EQ(line.substr(0, 1), "#") << line;
            continue;
        }
        ++rows;
        const std::vector<std::string> cols = columns(line);
        // Asserted before the columns are indexed: the first two form the key, followed by the
        // English and the Arabic text.
        ASSERT_EQ(cols.size(), 4u) << line;
        EXPECT_FALSE(cols[0].empty() || cols[1].empty() || cols[2].empty()) << line;
        EXPECT_TRUE(keys.insert(app::makeFormKey(cols[0], cols[1])).second) << "repeated row: " << line;
        const std::wstring english = app::utf8ToWide(cols[2]);
        const std::wstring arabic = app::utf8ToWide(cols[3]);
        EXPECT_FALSE(app::containsRtl(english)) << line;
        // A row whose Arabic column repeats the English text keeps English on purpose.
        EXPECT_TRUE(app::containsRtl(arabic) || arabic == english) << line;
    }
    // Without a minimum, a table cut down to a few good rows would pass every check above.
    EXPECT_GT(rows, 200);
}

// ASCII only and independent of the locale; it also accepts negative char values, for which
// std::isalnum is undefined.
bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The quoted texts of the form "Unit<letters>_rs<letters>" in one source text.
void addResourceKeys(const std::string& source, std::set<std::string>* keys) {
    for (std::size_t at = source.find("\"Unit"); at != std::string::npos;
         at = source.find("\"Unit", at + 1)) {
        std::size_t end = at + 1;
        while (end < source.size() && (isAlnum(source[end]) || source[end] == '_')) ++end;
        // The run of letters, digits and underscores must end at the closing quote, so a literal
        // with a space or other sign in it is skipped.
        if (end >= source.size() || source[end] != '"') continue;
        const std::string key = source.substr(at + 1, end - at - 1);
        const std::size_t rs = key.find("_rs");
        // Needs at least one character after _rs and no further underscore. In UnitMain_rsTalk,
        // _rs is at 8 and 8 + 3 is less than the length 15, so it counts; Unit_rs gives 7 < 7 and
        // does not.
        if (rs != std::string::npos && rs + 3 < key.size() && key.find('_', rs + 1) == std::string::npos) {
            keys->insert(key);
        }
    }
}

// Every resource-string key written in the program's sources.
std::set<std::string> resourceKeysInSources() {
    std::set<std::string> keys;
    // The tests' own directory is not scanned, so keys quoted in tests do not have to be in the
    // table.
    for (const char* dir : {"core", "forms", "lobby", "room", "media", "admin", "profile"}) {
        const std::filesystem::path root = std::filesystem::path(buildpaths::kSourceDir) / dir;
        if (!std::filesystem::is_directory(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            addResourceKeys(text.str(), &keys);
        }
    }
    return keys;
}

TEST(ShippedLanguageTable, HoldsEveryResourceStringOfTheCode) {
    const std::set<std::string> keys = resourceKeysInSources();
    // A known key proves that the scan works; with an empty set the loop below would pass without
    // checking anything.
    EXPECT_EQ(keys.count("UnitMain_rsNOPVT"), 1u) << "the scan of the sources finds no key";
    const app::LanguageTables tables = app::parseLanguageTable(langtest::shippedTable());
    for (const std::string& key : keys) {
        auto found = tables.resourceStrings.find(key);
        ASSERT_NE(found, tables.resourceStrings.end()) << key << " is missing from resources/lang/lang.tsv";
        EXPECT_FALSE(found->second.english.empty()) << key;
    }
}

TEST(ShippedLanguageTable, FormRowsThatTheCodeReadsDirectly) {
    langtest::PackedTable table(langtest::shippedTable());
    // Declared after the table and so destroyed first: the language is English again before the
    // pack is emptied.
    langtest::Language arabic(app::kLanguageArabic);
    // This form and the next have the same button name and English text but expect different
    // Arabic, so the form name has to take part in the lookup.
    EXPECT_EQ(app::translateFormKey("TfrmJoinRequests", "btnbar.btnAccept.Caption", L"Accept"),
              L"\x0645\x0648\x0627\x0641\x0642");
    EXPECT_EQ(app::translateFormKey("TfrmMyCam", "pnlRequest.btnAccept.Caption", L"Accept"),
              L"\x0642\x0628\x0648\x0644");
    EXPECT_EQ(
        app::translateFormKey("TfrmChangePW", "Label3.Caption", L"Confirm password :"),
        L"\x062A\x0623\x0643\x064A\x062F \x0643\x0644\x0645\x0629 \x0627\x0644\x0645\x0631\x0648\x0631 :");
    // With no row for the key, the source text passed in comes back even though Arabic is set.
    EXPECT_EQ(app::translateFormKey("Unknown", "Caption", L"Untranslated source"), L"Untranslated source");
    EXPECT_EQ(app::translateFormKey("TfrmAlert", "btnbar.btnCancel.Caption", L"OK"),
              app::builtinMessageTable().at(L"OK"));
}

TEST(ShippedLanguageTable, ResourceStringsInBothLanguages) {
    langtest::PackedTable table(langtest::shippedTable());
    EXPECT_EQ(app::resourceString("UnitMain_rsTalk"), L"Talk");
    // The leading space is part of the text and has to survive reading the table.
    EXPECT_EQ(app::resourceString("UnitMain_rsJND"), L" has joined the room.");
    // Read while English is still active; the last check expects the same text under Arabic,
    // because this string is one that stays English.
    const std::wstring backup = app::resourceString("UnitMain_rsErrBKUC1");
    langtest::Language arabic(app::kLanguageArabic);
    EXPECT_TRUE(app::containsRtl(app::resourceString("UnitMain_rsTalk")));
    EXPECT_EQ(app::resourceString("UnitMain_rsErrBKUC1"), backup);
}

}  // namespace
