// Arbitrary bytes as the translation table: the parser must not read out of
// bounds, its maps must agree with each other, and a form translated by the
// table must stay well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "forms/lang/translate.h"
#include "forms/pack/form_stream.h"
#include "forms/pack/pack.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// No "&" before another character: what stripAccelerators leaves.
bool stripped(const std::wstring& text) {
    // Looking at the first "&" is enough: if it is the last character, no other can follow. "a&"
    // passes, while "a&b" and "&&" fail.
    const std::size_t amp = text.find(L'&');
    return amp == std::wstring::npos || amp + 1 == text.size();
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(std::string_view text, std::string_view word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

std::string asciiLowered(std::string_view text) {
    return app::asciiLower(std::string(text));
}

vcl::FormValue stringValue(const wchar_t* text) {
    vcl::FormValue v;
    v.kind = vcl::FormValueKind::String;
    v.text = text;
    return v;
}

// object f: TfrmF with a caption, a list and a collection, and a child "c".
vcl::FormNode sampleForm() {
    // The order of the properties matters: the fuzz entry reads the list as props[1] and the
    // collection as props[2].
    vcl::FormNode root;
    root.className = "TfrmF";
    root.name = "f";
    root.props.push_back({"Caption", stringValue(L"Caption")});
    vcl::FormValue list;
    list.kind = vcl::FormValueKind::List;
    list.items = {stringValue(L"a"), stringValue(L"b")};
    root.props.push_back({"Items.Strings", list});
    vcl::FormValue columns;
    columns.kind = vcl::FormValueKind::Collection;
    columns.collection.resize(2);
    columns.collection[0]["Caption"] = stringValue(L"one");
    columns.collection[1]["Hint"] = stringValue(L"two");
    root.props.push_back({"Columns", columns});
    auto child = std::make_unique<vcl::FormNode>();
    child->className = "TLabel";
    child->name = "c";
    child->props.push_back({"Text", stringValue(L"text")});
    root.children.push_back(std::move(child));
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const app::LanguageTables tables = app::parseLanguageTable(bytes);

    // The form-key map folds the group's case and the resource-string map
    // does not: a later "resourceStrings" line replaces only the former.
    const bool groupCaseVaries =
        occurrences(asciiLowered(bytes), "resourcestrings") != occurrences(bytes, app::kResourceStringsGroup);
    for (const auto& [key, text] : tables.resourceStrings) {
        // The key must be found whatever the group's case; only the equality of the texts depends
        // on it.
        auto row = tables.formKeys.find(app::makeFormKey(app::kResourceStringsGroup, key));
        require(row != tables.formKeys.end());
        require(groupCaseVaries ||
                (row->second.english == text.english && row->second.arabic == text.arabic));
    }
    for (const auto& [english, arabic] : tables.texts) {
        require(!english.empty() && !arabic.empty() && english != arabic);
        require(stripped(english) && stripped(arabic));
    }
    // This ties the number of keys to the input's length: 10 bytes may give at most 10 / 3 + 1 = 4
    // keys.
    require(tables.formKeys.size() <= size / 3 + 1);

    // Each byte becomes one wide character without UTF-8 decoding, so invalid sequences reach the
    // text functions too.
    const std::wstring wide(bytes.begin(), bytes.end());
    const std::wstring plain = app::unescapeLangText(wide);
    require(plain.size() <= wide.size());
    // Stripping must be finished after one pass, so a second pass may change nothing.
    require(app::stripAccelerators(app::stripAccelerators(wide)) == app::stripAccelerators(wide));

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    entries.emplace_back(app::kLanguageTableEntry, std::vector<std::uint8_t>(data, data + size));
    std::vector<std::uint8_t> block;
    std::string error;
    require(app::buildPack(entries, &block, &error));
    // The index is built over block's memory, so block has to outlive its use; resetPack below
    // runs before block is destroyed. The table is reloaded only after indexing, so that the
    // reload can find the new entry.
    require(app::indexPack(block.data(), block.size()));
    app::reloadLanguageTable();
    for (int language : {app::kLanguageEnglish, app::kLanguageArabic}) {
        app::setLanguage(language);
        vcl::FormNode form = sampleForm();
        app::translateForm(form);
        // An item stands for one line of the list, so a translation holding a line feed would
        // split it in two.
        for (const vcl::FormValue& item : form.props[1].value.items) {
            require(item.kind == vcl::FormValueKind::String);
            require(item.text.find(L'\n') == std::wstring::npos);
        }
        require(form.props[2].value.collection.size() == 2);
        // These results are dropped; the calls only have to return without a crash in both
        // languages.
        app::translateText(L"Caption");
        app::resourceString("UnitF_rsA");
    }
    // Language, pack and table outlive this call, so they are put back for the next input. The
    // pack is reset before the reload, otherwise the table could be read from this input again.
    app::setLanguage(app::kLanguageEnglish);
    app::resetPack();
    app::reloadLanguageTable();
    return 0;
}
