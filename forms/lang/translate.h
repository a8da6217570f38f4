// The user interface's two languages: English as written (language 0) and
// Arabic (language 1) from the pack's translation table "L:LANG" and a built-in
// English-to-Arabic table. UI thread only; the tables are built on first use.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "forms/pack/form_stream.h"

namespace app {

constexpr int kLanguageEnglish = 0;
constexpr int kLanguageArabic = 1;
constexpr char kLanguageTableEntry[] = "L:LANG";
// The group of the named texts of the code in the translation table.
constexpr char kResourceStringsGroup[] = "ResourceStrings";

struct LangText {
    std::wstring english;
    std::wstring arabic;
};

struct LanguageTables {
    // makeFormKey(group, key) -> texts; every line of the table.
    std::unordered_map<std::string, LangText> formKeys;
    // Key column -> texts; lines of the group "ResourceStrings" only.
    std::unordered_map<std::string, LangText> resourceStrings;
    // English -> Arabic, both without accelerator marks; for an English text
    // with several translations, the one on the most lines.
    std::unordered_map<std::wstring, std::wstring> texts;
};

void setLanguage(int id);
int languageId();

// Tables of the UTF-8 table text: lines end at line feeds; four tab-separated
// columns (group, key, English, Arabic, the last one keeping further tabs);
// lines with fewer than three tabs are skipped; a later line of the same key
// replaces an earlier one.
LanguageTables parseLanguageTable(std::string_view utf8);

// The process-wide tables, read from the pack's "L:LANG" on the first call
// (empty when the pack has no table; not retried).
const LanguageTables& loadLanguageTable();
// Reads the tables from the pack again, now; for tests and tools that change
// the pack after the first lookup.
void reloadLanguageTable();

// The text in the current language: unchanged in English, while a
// TranslationPause lives, and when neither the pack's text map (looked up
// without accelerator marks) nor the built-in table (exact) knows it.
std::wstring translateText(const std::wstring& english);

// The named text of the code: Arabic in language 1 when its Arabic column is
// not empty, else English; empty for a key that is not in the table.
std::wstring resourceString(const char* key);

// The form row's text in the current language, as stored (also when empty);
// fallback when the table has no such row.
std::wstring translateFormKey(const std::string& group, const std::string& key, const std::wstring& fallback);

// The group with ASCII A-Z made lower-case, a tab, then the key.
std::string makeFormKey(std::string group, const std::string& key);

// Translates the captions, hints and text lists of a parsed form in place, by
// the rows of the form's class name.
void translateForm(vcl::FormNode& form);
// One node and its children; prefix is the node's path inside the root
// (empty for the root itself).
void translateFormTree(vcl::FormNode& node, const vcl::FormNode& root, const std::string& prefix);

// Drops every "&" that is followed by another character.
std::wstring stripAccelerators(const std::wstring& text);
// "\+", "\^" and "\#10" become line feeds; other backslashes stay.
std::wstring unescapeLangText(std::wstring text);

// English -> Arabic texts built into the program; exact lookups.
const std::unordered_map<std::wstring, std::wstring>& builtinMessageTable();

// While one lives, translateText returns its argument unchanged.
class TranslationPause {
public:
    TranslationPause();
    ~TranslationPause();
    TranslationPause(const TranslationPause&) = delete;
    TranslationPause& operator=(const TranslationPause&) = delete;
};

// True when the text holds a character of U+0590..U+08FF, U+FB1D..U+FDFF or
// U+FE70..U+FEFF (Hebrew, Arabic and their presentation forms).
bool containsRtl(const std::wstring& text);

}  // namespace app
