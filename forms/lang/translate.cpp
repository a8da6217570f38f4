/*
 * Turns the pack's table text into three maps, keyed by form row, by resource name and by plain
 * English text, and answers lookups from them. The maps live in one process-wide state that the
 * first lookup fills, so the pack must be ready by then. translateForm walks a parsed form and
 * overwrites its texts through the form rows. Language and pause are plain globals read at each
 * lookup: changing the language does not touch texts already handed out or written into a form.
 */
#include "forms/lang/translate.h"

#include <utility>
#include <vector>

#include "core/text.h"
#include "forms/pack/pack.h"

namespace app {
namespace {

int g_language = kLanguageEnglish;
// A count and not a flag, so pauses can nest: translation resumes when the last one ends.
int g_pauseCount = 0;

// `loaded` is kept apart from the tables because empty tables are also a valid outcome of loading.
struct TableState {
    bool loaded = false;
    LanguageTables tables;
};

TableState& tableState() {
    static TableState state;
    return state;
}

// Marked as loaded before the search, so a pack without the entry is not searched again at each
// lookup. The old tables are dropped first, so a reload that finds nothing leaves them empty.
void readTableFromPack(TableState& state) {
    state.loaded = true;
    state.tables = LanguageTables();
    std::uint32_t size = 0;
    const std::uint8_t* data = findPackEntry(kLanguageTableEntry, &size);
    if (!data) return;
    state.tables = parseLanguageTable(std::string_view(reinterpret_cast<const char*>(data), size));
}

// The Arabic candidates of one English text with their line counts, in the
// order they first appeared.
using Candidates = std::vector<std::pair<std::wstring, int>>;

// Candidates stay in order of first appearance, which parseLanguageTable relies on to settle ties.
void countPair(std::unordered_map<std::wstring, Candidates>& counts, const std::wstring& english,
               const std::wstring& arabic) {
    Candidates& list = counts[english];
    for (auto& candidate : list) {
        if (candidate.first == arabic) {
            ++candidate.second;
            return;
        }
    }
    list.emplace_back(arabic, 1);
}

bool isTranslatedProp(const std::string& name) {
    return name == "Caption" || name == "Hint" || name == "TextHint" || name == "Text";
}

// Unlike isTranslatedProp this leaves out "Text", so such a property of a collection item stays as
// written.
bool isTranslatedItemProp(const std::string& name) {
    return name == "Caption" || name == "Hint" || name == "TextHint";
}

// A list is one row of the table, its lines parted by line feeds: "One", "Two" is looked up with
// the fallback "One\nTwo". The translation decides the new number of items, which may differ from
// the old one.
void translateList(vcl::FormValue& list, const std::string& group, const std::string& path) {
    std::wstring joined;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (i > 0) joined += L'\n';
        // An item of another kind adds an empty line, which keeps the later lines at their
        // positions.
        if (list.items[i].kind == vcl::FormValueKind::String) joined += list.items[i].text;
    }
    const std::wstring translated = translateFormKey(group, path, joined);
    // Returning here keeps the original items, including those that are not strings.
    if (translated == joined) return;
    list.items.clear();
    // An empty translation gives an empty list, where the loop below would make one empty item.
    if (translated.empty()) return;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = translated.find(L'\n', start);
        std::wstring piece =
            translated.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!piece.empty() && piece.back() == L'\r') piece.pop_back();
        vcl::FormValue item;
        item.kind = vcl::FormValueKind::String;
        item.text = std::move(piece);
        list.items.push_back(std::move(item));
        // The test comes after the push, so the text behind the last line feed counts as well:
        // "A\n" gives "A" and an empty item.
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
}

}  // namespace

// Pass 0 or 1. translateText compares with English and the other lookups with Arabic, so any other
// id would split them.
void setLanguage(int id) {
    g_language = id;
}

int languageId() {
    return g_language;
}

TranslationPause::TranslationPause() {
    ++g_pauseCount;
}

TranslationPause::~TranslationPause() {
    --g_pauseCount;
}

// Each mark is judged alone, so a doubled one goes completely: "&File" becomes "File" and "A&&B"
// becomes "AB". A mark at the very end stays.
std::wstring stripAccelerators(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) continue;
        out += text[i];
    }
    return out;
}

std::wstring unescapeLangText(std::wstring text) {
    std::wstring out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == L'\\' && i + 1 < n) {
            const wchar_t next = text[i + 1];
            if (next == L'+' || next == L'^') {
                // The extra step skips the second character of the escape, as the loop's own step
                // covers only the backslash. A doubled backslash is no escape: the first is kept
                // and the second is looked at again, so "\\+" gives a backslash and a line feed.
                out += L'\n';
                ++i;
                continue;
            }
            if (next == L'#' && i + 3 < n && text[i + 2] == L'1' && text[i + 3] == L'0') {
                out += L'\n';
                // Three more characters and the loop's own step cover the four of "\#10".
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Only the group ignores case; the key must match exactly. Columns cannot contain a tab, so two
// different rows never share a key. "TMain" and "Ok.Caption" give "tmain", a tab, "Ok.Caption".
std::string makeFormKey(std::string group, const std::string& key) {
    group = app::asciiLower(std::move(group));
    group += '\t';
    group += key;
    return group;
}

LanguageTables parseLanguageTable(std::string_view utf8) {
    LanguageTables tables;
    const std::wstring text = utf8ToWide(utf8);
    std::unordered_map<std::wstring, Candidates> counts;
    std::vector<std::wstring> order;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(L'\n', pos);
        // A last line without a line feed ends with the text.
        if (end == std::wstring::npos) end = text.size();
        const std::wstring_view line(text.data() + pos, end - pos);
        pos = end + 1;

        std::size_t tabs[3];
        std::size_t found = 0;
        // Stops at the third tab. In "G\tK\tHi\tX" the tabs are at 1, 3 and 6, so the columns
        // start at 0, 2, 4 and 7.
        for (std::size_t i = 0; i < line.size() && found < 3; ++i) {
            if (line[i] == L'\t') tabs[found++] = i;
        }
        if (found < 3) continue;
        const std::wstring group(line.substr(0, tabs[0]));
        const std::wstring key(line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1));
        LangText value;
        value.english = unescapeLangText(std::wstring(line.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1)));
        value.arabic = unescapeLangText(std::wstring(line.substr(tabs[2] + 1)));

        const std::string groupUtf8 = wideToUtf8(group);
        const std::string keyUtf8 = wideToUtf8(key);
        // Form rows keep their accelerator marks and empty columns; only the text map below is
        // stripped and filtered.
        tables.formKeys[makeFormKey(groupUtf8, keyUtf8)] = value;
        if (groupUtf8 == kResourceStringsGroup) tables.resourceStrings[keyUtf8] = value;

        const std::wstring english = stripAccelerators(value.english);
        const std::wstring arabic = stripAccelerators(value.arabic);
        if (english.empty() || arabic.empty() || english == arabic) continue;
        // Must come before countPair, which creates the entry and would make every text look
        // already known.
        if (counts.find(english) == counts.end()) order.push_back(english);
        countPair(counts, english, arabic);
    }
    for (const std::wstring& english : order) {
        const Candidates& list = counts[english];
        const std::pair<std::wstring, int>* best = &list.front();
        for (const auto& candidate : list) {
            // Strictly greater, so the earliest candidate wins a tie: with counts 2, 3, 3 the
            // second is taken. The list is never empty, as each text in `order` was counted at
            // least once.
            if (candidate.second > best->second) best = &candidate;
        }
        tables.texts.emplace(english, best->first);
    }
    return tables;
}

const LanguageTables& loadLanguageTable() {
    TableState& state = tableState();
    if (!state.loaded) readTableFromPack(state);
    return state.tables;
}

// Assigns into the same object: a reference from loadLanguageTable stays valid and shows the new
// tables, but iterators and references to single entries do not survive.
void reloadLanguageTable() {
    readTableFromPack(tableState());
}

std::wstring translateText(const std::wstring& english) {
    // Tested before the tables are fetched, so English or paused lookups do not cause the pack to
    // be read.
    if (g_pauseCount > 0 || g_language == kLanguageEnglish || english.empty()) return english;
    const LanguageTables& tables = loadLanguageTable();
    auto found = tables.texts.find(stripAccelerators(english));
    // The result has no accelerator mark even if the argument had one: "&File" is found as "File"
    // and gives the stripped Arabic text. The pack goes before the built-in table.
    if (found != tables.texts.end()) return found->second;
    const auto& builtin = builtinMessageTable();
    auto known = builtin.find(english);
    if (known != builtin.end()) return known->second;
    return english;
}

// English also comes from the table here, so without the table every key gives an empty text in
// both languages. A TranslationPause has no effect.
std::wstring resourceString(const char* key) {
    if (!key) return std::wstring();
    const LanguageTables& tables = loadLanguageTable();
    auto found = tables.resourceStrings.find(key);
    if (found == tables.resourceStrings.end()) return std::wstring();
    if (g_language == kLanguageArabic && !found->second.arabic.empty()) return found->second.arabic;
    return found->second.english;
}

std::wstring translateFormKey(const std::string& group, const std::string& key,
                              const std::wstring& fallback) {
    const LanguageTables& tables = loadLanguageTable();
    auto found = tables.formKeys.find(makeFormKey(group, key));
    if (found == tables.formKeys.end()) return fallback;
    // In English too the row replaces the form's own text, and an empty column is returned as it
    // is, so a row can blank a caption.
    return g_language == kLanguageArabic ? found->second.arabic : found->second.english;
}

void translateForm(vcl::FormNode& form) {
    // The form is both the starting node and the root, whose class name serves as group for the
    // whole tree.
    translateFormTree(form, form, std::string());
}

// Paths leave out the root's name: the caption of "Ok" inside "Panel1" is "Panel1.Ok.Caption". The
// group stays the root's class at every depth, so a child's own class plays no part.
void translateFormTree(vcl::FormNode& node, const vcl::FormNode& root, const std::string& prefix) {
    const std::string& group = root.className;
    for (vcl::FormProp& prop : node.props) {
        const std::string path = prefix.empty() ? prop.name : prefix + "." + prop.name;
        vcl::FormValue& value = prop.value;
        if (value.kind == vcl::FormValueKind::String && isTranslatedProp(prop.name)) {
            value.text = translateFormKey(group, path, value.text);
        } else if (value.kind == vcl::FormValueKind::List &&
                   (prop.name == "Items.Strings" || prop.name == "Lines.Strings")) {
            translateList(value, group, path);
        } else if (value.kind == vcl::FormValueKind::Collection) {
            for (std::size_t i = 0; i < value.collection.size(); ++i) {
                for (auto& [name, itemValue] : value.collection[i]) {
                    if (itemValue.kind != vcl::FormValueKind::String || !isTranslatedItemProp(name)) continue;
                    // The index counts from zero and stands in round brackets: the third item of
                    // "Columns" in "Grid" has the path "Grid.Columns.(2).Caption".
                    const std::string itemPath = path + ".(" + std::to_string(i) + ")." + name;
                    itemValue.text = translateFormKey(group, itemPath, itemValue.text);
                }
            }
        }
    }
    for (auto& child : node.children) {
        const std::string childPrefix = prefix.empty() ? child->name : prefix + "." + child->name;
        translateFormTree(*child, root, childPrefix);
    }
}

// Looks at single UTF-16 units, so right-to-left characters stored as surrogate pairs are not
// detected. The first match ends the search; an empty text gives false.
bool containsRtl(const std::wstring& text) {
    for (wchar_t c : text) {
        const auto u = static_cast<std::uint32_t>(c);
        if ((u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF)) {
            return true;
        }
    }
    return false;
}

}  // namespace app
