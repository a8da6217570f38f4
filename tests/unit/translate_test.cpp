/*
 * Exercises the translation code in layers: small text helpers, the parser that turns a
 * tab-separated table into three lookups, the lookups themselves, and the pass that rewrites a
 * parsed form in place. Lookup and form tests supply their table through a PackedTable local, then
 * create a Language local when they need Arabic. Tests without a Language local expect English
 * results, so English has to be the active language when they start. Form tests go from text to
 * tree, translate the tree, and compare the text written back.
 */
#include "forms/lang/translate.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "forms/pack/form_text.h"
#include "tests/unit/lang_test_util.h"

namespace {

using langtest::Language;
using langtest::NoTable;
using langtest::PackedTable;

// The cases sit on both sides of the range edges. U+0590 to U+08FF counts while U+058F and U+0900
// do not; the same holds for U+FB1D to U+FDFF and for U+FE70 to U+FEFF. One such character
// anywhere is enough, as in the room name that mixes it with Latin letters and a digit.
TEST(ContainsRtl, Texts) {
    struct Case {
        std::wstring text;
        bool rtl;
    } cases[] = {
        {L"", false},      {L"0123456789", false}, {L"Hello, world", false}, {L"Room \x063A 1", true},
        {L"\x0590", true}, {L"\x058F", false},     {L"\x05D0", true},  // Hebrew alef
        {L"\x08FF", true}, {L"\x0900", false},     {L"\xFB1C", false},       {L"\xFB1D", true},
        {L"\xFDFF", true}, {L"\xFE00", false},     {L"\xFE6F", false},       {L"\xFE70", true},
        {L"\xFEFF", true}, {L"\xFF10", false},
    };
    for (const Case& c : cases) EXPECT_EQ(app::containsRtl(c.text), c.rtl) << app::wideToUtf8(c.text);
}

// An ampersand is dropped unless it is the last character. A doubled one is therefore not kept as
// a literal: "a&&b" loses both and gives "ab", while "a&&" loses the first and keeps the last,
// giving "a&".
TEST(StripAccelerators, Texts) {
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"&Close", L"Close"},
        {L"Save &As", L"Save As"},
        {L"Save&", L"Save&"},
        {L"&", L"&"},
        {L"a&&b", L"ab"},
        {L"a&&", L"a&"},
        {L"", L""},
        {L"\x0627&\x063A", L"\x0627\x063A"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::stripAccelerators(c.in), c.out) << app::wideToUtf8(c.in);
}

// Three escapes stand for a line feed: backslash-plus, backslash-caret and backslash-#10. Anything
// else stays as written, including the incomplete "\#1", the number 11 and a backslash at the end.
// A backslash does not escape another one: in "\\+" (three characters) the first is copied and the
// second joins the plus, giving a backslash and a line feed.
TEST(UnescapeLangText, Texts) {
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"a\\+b", L"a\nb"},  {L"a\\^b", L"a\nb"}, {L"a\\#10b", L"a\nb"},  {L"\\#10", L"\n"},
        {L"a\\#1", L"a\\#1"}, {L"a\\#", L"a\\#"},  {L"a\\#11", L"a\\#11"}, {L"a\\", L"a\\"},
        {L"a\\nb", L"a\\nb"}, {L"\\\\+", L"\\\n"}, {L"\\+\\+", L"\n\n"},   {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(app::unescapeLangText(c.in), c.out) << app::wideToUtf8(c.in);
}

// The key is the group, a tab, then the name. Only A to Z in the group are lowered, so the UTF-8
// bytes C3 89 pass through untouched, and the name keeps its case because lookups compare it
// exactly.
TEST(MakeFormKey, LowersOnlyTheGroupsAsciiLetters) {
    EXPECT_EQ(app::makeFormKey("TFRMABOUT", "btnOK.Caption"), "tfrmabout\tbtnOK.Caption");
    EXPECT_EQ(app::makeFormKey("TfrmAbout", "btnOK.Caption"), "tfrmabout\tbtnOK.Caption");
    EXPECT_EQ(app::makeFormKey("T\xC3\x89_1", "K"), "t\xC3\x89_1\tK");
    EXPECT_EQ(app::makeFormKey("", ""), "\t");
}

// A row needs three tabs; lines with fewer are skipped without stopping the parse. The input also
// covers a carriage return before the line feed, a tab inside the last column and a last line with
// no line feed.
TEST(ParseLanguageTable, ColumnsAndMalformedLines) {
    const app::LanguageTables t = app::parseLanguageTable(
        "# a comment without tabs\n"
        "\n"
        "G\tonly two tabs\tEnglish\n"
        "TfrmA\tbtn.Caption\t&Open\t&\xD8\xA7\xD9\x81\xD8\xAA\xD8\xAD\n"
        "TfrmA\tmemo.Text\tOne\\+Two\tA\tB\\^C\n"
        "TfrmA\tcr.Caption\tCR\tx\r\n"
        "ResourceStrings\tUnit_rsK\tKey text\t\n"
        "resourcestrings\tUnit_rsLower\tLower\tL\n"
        "TfrmA\tkey\\+\tEsc\tE\n"
        "TfrmB\tlast\tNo line feed\tN");
    // Ten lines give seven keys: the comment, the blank line and the two-tab line add none, and
    // both resource rows are stored here too, under the lowered group name.
    EXPECT_EQ(t.formKeys.size(), 7u);
    const app::LangText& open = t.formKeys.at("tfrma\tbtn.Caption");
    EXPECT_EQ(open.english, L"&Open");
    EXPECT_EQ(open.arabic, L"&\x0627\x0641\x062A\x062D");
    EXPECT_EQ(t.formKeys.at("tfrma\tmemo.Text").english, L"One\nTwo");
    // The fourth column runs to the end of the line, so a further tab belongs to the Arabic text
    // instead of starting a new column.
    EXPECT_EQ(t.formKeys.at("tfrma\tmemo.Text").arabic, L"A\tB\nC");
    // Only the line feed ends a row, so the carriage return stays in the value. The form pass
    // later removes it from list items.
    EXPECT_EQ(t.formKeys.at("tfrma\tcr.Caption").arabic, L"x\r");
    // Escapes are decoded in the two text columns but not in the key column.
    EXPECT_EQ(t.formKeys.count("tfrma\tkey\\+"), 1u);
    EXPECT_EQ(t.formKeys.at("tfrmb\tlast").arabic, L"N");

    // Resource rows are recognised by the exact spelling "ResourceStrings". The lower-case row
    // therefore reaches formKeys but not this map.
    ASSERT_EQ(t.resourceStrings.size(), 1u);
    EXPECT_EQ(t.resourceStrings.at("Unit_rsK").english, L"Key text");
    EXPECT_EQ(t.resourceStrings.at("Unit_rsK").arabic, L"");

    // The text map is keyed by the English text without its accelerator, and its Arabic value
    // loses the ampersand as well, unlike the formKeys entry above.
    EXPECT_EQ(t.texts.at(L"Open"), L"\x0627\x0641\x062A\x062D");
    EXPECT_EQ(t.texts.at(L"One\nTwo"), L"A\tB\nC");
    EXPECT_EQ(t.texts.count(L"Key text"), 0u);  // no Arabic
}

TEST(ParseLanguageTable, LaterRowsReplaceEarlierOnes) {
    const app::LanguageTables t = app::parseLanguageTable(
        "G\tk\tFirst\t1\n"
        "g\tk\tSecond\t2\n"
        "ResourceStrings\tr\tOld\to\n"
        "ResourceStrings\tr\tNew\tn\n");
    // "G" and "g" become the same group once lowered, so the second row overwrites the first.
    EXPECT_EQ(t.formKeys.at("g\tk").english, L"Second");
    EXPECT_EQ(t.resourceStrings.at("r").english, L"New");
    // The text map counts every line, replaced or not.
    EXPECT_EQ(t.texts.at(L"First"), L"1");
    EXPECT_EQ(t.texts.at(L"Old"), L"o");
}

// Votes are counted after ampersands are stripped: "Open" gets B once and A twice, so A wins
// although B came first. An equal count keeps the earlier translation. A translation equal to its
// English text and a row with empty English add nothing, which leaves two entries.
TEST(ParseLanguageTable, MostFrequentTranslationWins) {
    const app::LanguageTables t = app::parseLanguageTable(
        "G\t1\tOpen\tB\n"
        "G\t2\t&Open\tA\n"
        "G\t3\tOpen\t&A\n"
        "G\t4\tTie\tFirst\n"
        "G\t5\tTie\tSecond\n"
        "G\t6\tSame\tSame\n"
        "G\t7\tSame\t&Same\n"
        "G\t8\t\tEmpty English\n");
    EXPECT_EQ(t.texts.at(L"Open"), L"A");
    EXPECT_EQ(t.texts.at(L"Tie"), L"First");
    EXPECT_EQ(t.texts.count(L"Same"), 0u);
    EXPECT_EQ(t.texts.size(), 2u);
}

// The lead byte C3 has no continuation byte, so it decodes to one U+FFFD. The tab after it still
// separates the columns, and the row is kept.
TEST(ParseLanguageTable, InvalidUtf8BecomesReplacementCharacters) {
    const app::LanguageTables t = app::parseLanguageTable("G\tk\t\xC3\tA\n");
    EXPECT_EQ(t.formKeys.at("g\tk").english, L"\xFFFD");
}

// Two rows have an empty Arabic column to show how the lookups differ on it. "Cancel" also exists
// in the built-in table with another translation, so a result tells which source answered.
const char kTable[] =
    "TfrmAbout\tbtnOK.Caption\t&Close\t&\xD8\xA7\xD8\xBA\xD9\x84\xD8\xA7\xD9\x82\n"
    "TfrmAbout\tlblEmpty.Caption\tNothing\t\n"
    "ResourceStrings\tUnitMain_rsTalk\tTalk\t\xD8\xAA\xD8\xAD\xD8\xAF\xD8\xAB\n"
    "ResourceStrings\tUnitMain_rsOnlyEnglish\tOnly English\t\n"
    "Other\tk\tCancel\tPack cancel\n";
// Holds no ampersand although the table row has one. Text lookups return this form; form-key
// lookups return it with the ampersand in front.
const wchar_t kClose[] = L"\x0627\x063A\x0644\x0627\x0642";

TEST(TranslateText, EnglishPassesEverythingUnchanged) {
    PackedTable table(kTable);
    for (const wchar_t* text : {L"&Close", L"Close", L"Cancel", L"Unknown words", L""}) {
        EXPECT_EQ(app::translateText(text), text);
    }
}

// The pack is asked first, with the accelerator removed from the query, so "&Close" and "Close"
// give the same result. The built-in table comes next and the input itself is the last resort.
TEST(TranslateText, ArabicFromThePackThenTheBuiltInTable) {
    PackedTable table(kTable);
    Language arabic(app::kLanguageArabic);
    EXPECT_EQ(app::translateText(L"&Close"), kClose);
    EXPECT_EQ(app::translateText(L"Close"), kClose);
    EXPECT_EQ(app::translateText(L"Cancel"), L"Pack cancel");
    EXPECT_EQ(app::translateText(L"Login"), L"\x062F\x062E\x0648\x0644");
    EXPECT_EQ(app::translateText(L"&Login"), L"&Login");  // the built-in table is exact
    EXPECT_EQ(app::translateText(L"Unknown words"), L"Unknown words");
    EXPECT_EQ(app::translateText(L""), L"");
}

// A pause affects only translateText; resource strings and form keys stay translated while it
// lasts.
TEST(TranslateText, PauseKeepsTextsButNotTheOtherLookups) {
    PackedTable table(kTable);
    Language arabic(app::kLanguageArabic);
    {
        app::TranslationPause outer;
        {
            app::TranslationPause inner;
            EXPECT_EQ(app::translateText(L"Close"), L"Close");
        }
        // The inner pause is gone but the outer one still holds, so pauses must nest. A plain flag
        // cleared by the inner destructor would fail here.
        EXPECT_EQ(app::translateText(L"Cancel"), L"Cancel");
        EXPECT_EQ(app::resourceString("UnitMain_rsTalk"), L"\x062A\x062D\x062F\x062B");
        EXPECT_EQ(app::translateFormKey("TfrmAbout", "btnOK.Caption", L"x"), std::wstring(L"&") + kClose);
    }
    EXPECT_EQ(app::translateText(L"Close"), kClose);
}

// An unknown or null key gives an empty string in English, and an unknown one does in Arabic too.
// A row with an empty Arabic column falls back to its English text.
TEST(ResourceString, BothLanguages) {
    PackedTable table(kTable);
    EXPECT_EQ(app::resourceString("UnitMain_rsTalk"), L"Talk");
    EXPECT_EQ(app::resourceString("UnitMain_rsMissing"), L"");
    EXPECT_EQ(app::resourceString(nullptr), L"");
    Language arabic(app::kLanguageArabic);
    EXPECT_EQ(app::resourceString("UnitMain_rsTalk"), L"\x062A\x062D\x062F\x062B");
    EXPECT_EQ(app::resourceString("UnitMain_rsOnlyEnglish"), L"Only English");
    EXPECT_EQ(app::resourceString("UnitMain_rsMissing"), L"");
}

TEST(TranslateFormKey, BothLanguages) {
    PackedTable table(kTable);
    EXPECT_EQ(app::translateFormKey("TfrmAbout", "btnOK.Caption", L"fallback"), L"&Close");
    EXPECT_EQ(app::translateFormKey("TFRMABOUT", "btnOK.Caption", L"fallback"), L"&Close");
    EXPECT_EQ(app::translateFormKey("TfrmAbout", "btnok.caption", L"fallback"), L"fallback");
    EXPECT_EQ(app::translateFormKey("Unknown", "Caption", L"Untranslated source"), L"Untranslated source");
    Language arabic(app::kLanguageArabic);
    EXPECT_EQ(app::translateFormKey("TFRMABOUT", "btnOK.Caption", L"fallback"), std::wstring(L"&") + kClose);
    // A row that exists but has no Arabic gives an empty string, not the fallback and not the
    // English text. The fallback is used only when the key is missing, which is where this lookup
    // differs from resourceString.
    EXPECT_EQ(app::translateFormKey("TfrmAbout", "lblEmpty.Caption", L"fallback"), L"");
    EXPECT_EQ(app::translateFormKey("ResourceStrings", "UnitMain_rsOnlyEnglish", L"fallback"), L"");
}

// With no pack, resource strings are empty and form keys return their fallback, but translateText
// still has the built-in table. Its word for "Close" begins with a different letter from kClose,
// so the two sources can be told apart.
TEST(Translation, WithoutAPackTable) {
    NoTable none;
    Language arabic(app::kLanguageArabic);
    EXPECT_EQ(app::resourceString("UnitMain_rsTalk"), L"");
    EXPECT_EQ(app::translateFormKey("TfrmAbout", "btnOK.Caption", L"fallback"), L"fallback");
    EXPECT_EQ(app::translateText(L"Cancel"), L"\x0625\x0644\x063A\x0627\x0621");
    EXPECT_EQ(app::translateText(L"Close"), L"\x0625\x063A\x0644\x0627\x0642");
}

TEST(BuiltinMessageTable, TellingRows) {
    const auto& table = app::builtinMessageTable();
    // The exact size catches a lost or duplicated row; adding a message means changing this number
    // too.
    EXPECT_EQ(table.size(), 339u);
    struct Row {
        const wchar_t* english;
        const wchar_t* arabic;
    } rows[] = {
        {L"Login", L"\x062F\x062E\x0648\x0644"},
        {L"Cancel", L"\x0625\x0644\x063A\x0627\x0621"},
        {L"OK", L"\x0645\x0648\x0627\x0641\x0642"},
        {L"Ok", L"\x0645\x0648\x0627\x0641\x0642"},
        {L"Yes", L"\x0646\x0639\x0645"},
        {L"No", L"\x0644\x0627"},
        {L"Unknown error", L"\x062E\x0637\x0623 \x063A\x064A\x0631 \x0645\x0639\x0631\x0648\x0641"},
        {L"Server error ", L"\x062E\x0637\x0623 \x0641\x064A \x0627\x0644\x062E\x0627\x062F\x0645 "},
    };
    // Keys are exact, so "OK" and "Ok" are separate rows and "Server error " needs its trailing
    // space.
    for (const Row& row : rows) EXPECT_EQ(table.at(row.english), row.arabic) << app::wideToUtf8(row.english);
    // Each Arabic value must hold a right-to-left character and no English key may, which exposes
    // swapped columns and untranslated rows.
    for (const auto& [english, arabic] : table) {
        EXPECT_TRUE(app::containsRtl(arabic)) << app::wideToUtf8(english);
        EXPECT_FALSE(app::containsRtl(english)) << app::wideToUtf8(english);
    }
}

// Parses a form's text, translates it and returns its text again.
std::string translated(const std::string& text) {
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    // The parse error is returned as text, so the failed comparison in the calling test shows its
    // reason.
    if (!vcl::parseFormText(text, &parsed, &error)) return "parse failed: " + error.describe();
    app::translateForm(*parsed.root);
    return vcl::formToText(*parsed.root);
}

// A key starts with the root's class as its group, then names the objects below the root, joined
// by dots, then the property. The root's own name is left out, and collection items appear as an
// index such as "(1)". The last three rows must have no effect.
const char kFormTable[] =
    "TfrmDemo\tCaption\tDemo\tD\n"
    "TfrmDemo\tHint\tTip\tT\n"
    "TfrmDemo\tpnl.btnOk.Caption\tOK\tO\n"
    "TfrmDemo\tpnl.btnOk.Hint\tPress\tP\n"
    "TfrmDemo\tpnl.edt.Text\tHello\tH\n"
    "TfrmDemo\tpnl.edt.TextHint\tType\tY\n"
    "TfrmDemo\tcmb.Items.Strings\ta\\+b\tx\\+y\r\\^\n"
    "TfrmDemo\tmemo.Lines.Strings\tone\\+two\tone\\+two\n"
    "TfrmDemo\tempty.Items.Strings\tq\t\n"
    "TfrmDemo\tlv.Columns.(0).Caption\tName\tN\n"
    "TfrmDemo\tlv.Columns.(1).Caption\tSize\tS\n"
    "TfrmDemo\tlv.Columns.(1).Text\tIgnored\tI\n"
    "TfrmDemo\tnum.Caption\t7\t8\n"
    "TfrmDemo\tTag\t1\t2\n";

// The root class is in capitals while the table spells it "TfrmDemo", so a match depends on the
// group being lowered.
const char kForm[] =
    "object frmDemo: TFRMDEMO\n"
    "  Caption = 'Demo'\n"
    "  Hint = 'Tip'\n"
    "  Tag = 1\n"
    "  object pnl: TPanel\n"
    "    Caption = 'Untranslated'\n"
    "    object btnOk: TButton\n"
    "      Caption = 'OK'\n"
    "      Hint = 'Press'\n"
    "    end\n"
    "    object edt: TEdit\n"
    "      Text = 'Hello'\n"
    "      TextHint = 'Type'\n"
    "    end\n"
    "  end\n"
    "  object cmb: TComboBox\n"
    "    Items.Strings = (\n"
    "      'a'\n"
    "      'b')\n"
    "  end\n"
    "  object memo: TMemo\n"
    "    Lines.Strings = (\n"
    "      'one'\n"
    "      'two')\n"
    "  end\n"
    "  object empty: TListBox\n"
    "    Items.Strings = (\n"
    "      'q')\n"
    "  end\n"
    "  object lv: TListView\n"
    "    Columns = <\n"
    "      item\n"
    "        Caption = 'Name'\n"
    "      end\n"
    "      item\n"
    "        Caption = 'Size'\n"
    "        Text = 'Ignored'\n"
    "      end>\n"
    "  end\n"
    "  object num: TLabel\n"
    "    Caption = 7\n"
    "  end\n"
    "end\n";

TEST(TranslateForm, ArabicTree) {
    PackedTable table(kFormTable);
    Language arabic(app::kLanguageArabic);
    // The combo box text decodes to x, y with a carriage return, and an empty piece after the
    // final line feed, so two items become three. An empty Arabic column empties the list box. The
    // item's Text, the numeric Caption and Tag stay as they were, although the table has rows for
    // them.
    EXPECT_EQ(translated(kForm),
              "object frmDemo: TFRMDEMO\n"
              "  Caption = 'D'\n"
              "  Hint = 'T'\n"
              "  Tag = 1\n"
              "  object pnl: TPanel\n"
              "    Caption = 'Untranslated'\n"
              "    object btnOk: TButton\n"
              "      Caption = 'O'\n"
              "      Hint = 'P'\n"
              "    end\n"
              "    object edt: TEdit\n"
              "      Text = 'H'\n"
              "      TextHint = 'Y'\n"
              "    end\n"
              "  end\n"
              "  object cmb: TComboBox\n"
              "    Items.Strings = (\n"
              "      'x'\n"
              "      'y'\n"
              "      '')\n"
              "  end\n"
              "  object memo: TMemo\n"
              "    Lines.Strings = (\n"
              "      'one'\n"
              "      'two')\n"
              "  end\n"
              "  object empty: TListBox\n"
              "    Items.Strings = ()\n"
              "  end\n"
              "  object lv: TListView\n"
              "    Columns = <\n"
              "      item\n"
              "        Caption = 'N'\n"
              "      end\n"
              "      item\n"
              "        Caption = 'S'\n"
              "        Text = 'Ignored'\n"
              "      end>\n"
              "  end\n"
              "  object num: TLabel\n"
              "    Caption = 7\n"
              "  end\n"
              "end\n");
}

// After splitting at line feeds the pieces are x, y plus one return, two returns, and z. One
// return is taken from the end of a piece, so the third keeps one and is written as #13.
TEST(TranslateForm, ListPiecesLoseOneTrailingCarriageReturn) {
    PackedTable table("TfrmList\tItems.Strings\ta\\+b\tx\\+y\r\\+\r\r\\+z\n");
    Language arabic(app::kLanguageArabic);
    EXPECT_EQ(translated("object f: TfrmList\n  Items.Strings = (\n    'a'\n    'b')\nend\n"),
              "object f: TfrmList\n  Items.Strings = (\n    'x'\n    'y'\n    #13\n    'z')\nend\n");
}

// English is not a no-op for forms: the table's English column replaces the text stored in the
// form when the two differ.
TEST(TranslateForm, EnglishTakesTheEnglishColumn) {
    PackedTable table("TfrmDemo\tCaption\tEnglish row\tA\n");
    EXPECT_EQ(translated("object f: TFRMDEMO\n  Caption = 'Stream text'\nend\n"),
              "object f: TFRMDEMO\n  Caption = 'English row'\nend\n");
}

}  // namespace
