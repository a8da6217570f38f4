// Helpers of the tests that need a translation table or a language.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forms/lang/translate.h"
#include "forms/pack/pack.h"
#include "tests/unit/build_paths.h"

namespace langtest {

// The shipped table's text (resources/lang/lang.tsv).
inline std::string shippedTable() {
    std::ifstream in(std::string(buildpaths::kSourceDir) + "/resources/lang/lang.tsv", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the text the pack's "L:LANG" for the object's lifetime; afterwards the
// pack is empty and the tables are read again (empty).
class PackedTable {
public:
    explicit PackedTable(const std::string& table) {
        std::string error;
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
        entries.emplace_back(app::kLanguageTableEntry, std::vector<std::uint8_t>(table.begin(), table.end()));
        EXPECT_TRUE(app::buildPack(entries, &block_, &error)) << error;
        EXPECT_TRUE(app::indexPack(block_.data(), block_.size()));
        app::reloadLanguageTable();
    }
    ~PackedTable() {
        app::resetPack();
        app::reloadLanguageTable();
    }
    PackedTable(const PackedTable&) = delete;
    PackedTable& operator=(const PackedTable&) = delete;

private:
    std::vector<std::uint8_t> block_;
};

// No pack table for the object's lifetime (nor afterwards).
class NoTable {
public:
    NoTable() {
        app::resetPack();
        app::reloadLanguageTable();
    }
};

// Sets the language for the object's lifetime; English afterwards.
class Language {
public:
    explicit Language(int id) { app::setLanguage(id); }
    ~Language() { app::setLanguage(app::kLanguageEnglish); }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;
};

}  // namespace langtest
