// The room window's form text, resources/forms/tfrmmain.txt: the controls,
// menus and image lists the room window and its neighbours look up by name,
// the sizes they rely on, and its translation rows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "admin/room_theme.h"
#include "forms/lang/translate.h"
#include "tests/unit/build_paths.h"
#include "tests/unit/form_text_util.h"

namespace {

using formtext::child;
using formtext::loadForm;
using formtext::pictureNames;

// Class names exactly as the form text spells them. They are compared as plain text, so a renamed
// class in the form must be changed here as well.
constexpr char kGlossy[] = "TaVqxaecWQd441";
constexpr char kGradient[] = "Tqabtfyaoeldn";

// Loads the form text anew for each test and offers lookups by control name. The tests examine the
// parsed tree; no window is created.
class RoomForm : public ::testing::Test {
protected:
    void SetUp() override {
        form = loadForm("tfrmmain.txt");
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the root
        // without checking it.
        ASSERT_TRUE(form.root);
    }
    // Searches below the root at any depth: btnTalk is found this way although it sits inside
    // AudioBar. It gives null for an unknown name, and the pointer belongs to the form.
    const vcl::FormNode* node(const std::string& name) const { return child(*form.root, name); }
    // Returns -1 when the control or the property is missing, so a property that really holds -1
    // cannot be told apart from a missing one.
    std::int64_t number(const std::string& name, const char* prop) const {
        const vcl::FormNode* n = node(name);
        const vcl::FormValue* v = n ? n->findProp(prop) : nullptr;
        return v ? v->integer : -1;
    }
    // True only for a Visible property written out as False. A control without that property
    // counts as shown, and so does a name that is not found. Parents are not considered, so a
    // control inside a hidden panel can still give false.
    bool hidden(const std::string& name) const {
        const vcl::FormNode* n = node(name);
        const vcl::FormValue* v = n ? n->findProp("Visible") : nullptr;
        return v && v->kind == vcl::FormValueKind::Boolean && v->integer == 0;
    }
    // Owns the whole tree; every node pointer the tests hold is valid as long as this member
    // lives.
    vcl::ParsedForm form;
};

// The table pairs each name with the class expected for it, since a control found under the right
// name but with another class would not serve code written for its type. Position and parent are
// left to the other tests.
TEST_F(RoomForm, HoldsEveryControlByNameAndClass) {
    struct Case {
        const char* name;
        const char* className;
    } cases[] = {
        {"pnlTT", "TPanel"},
        {"Image9", "TImage"},
        {"btnRoomName", kGlossy},
        {"TBClose", "TImage"},
        {"TBMax", "TImage"},
        {"TBMin", "TImage"},
        {"AudioBar", kGradient},
        {"btnTalk", kGlossy},
        {"btnMute", kGlossy},
        {"vstprbrVoice", "TQavy1FqmAwp"},
        {"lblTTimeF", kGlossy},
        {"btnSettings", kGlossy},
        {"btnCam", kGlossy},
        {"pnlMain", "TPanel"},
        {"pnlUsers", "TPanel"},
        {"btnStatus", kGlossy},
        {"btnCount", kGlossy},
        {"SBZ", "TPanel"},
        {"edtSel", "TEdit"},
        {"pnlMute", "TPanel"},
        {"imgxMic", "TImage"},
        {"imgxCam", "TImage"},
        {"ImgxTxt", "TImage"},
        {"ImgxPVT", "TImage"},
        {"Label7", "TLabel"},
        {"lblMuteTF", "TLabel"},
        {"PT1", "TPanel"},
        {"pnlTextChat", "TPanel"},
        {"PTab", "TQafhA4Set"},
        {"lblTitle", kGlossy},
        {"pnlNewMSGs", "TPanel"},
        {"pnlNoFlood", "TPanel"},
        {"pnlTPC", "TPanel"},
        {"PnlReconnect", "TPanel"},
        {"lblReconnect", "TLabel"},
        {"Label3", "TLabel"},
        {"lblAttemps", "TLabel"},
        {"Label8", "TLabel"},
        {"btnUserName", kGlossy},
        {"btnTalking", kGlossy},
        {"vstprbr1", "TQavy1FqmAwp"},
        {"TLine13", "TPanel"},
        {"txtBar", kGradient},
        {"txtMessage", "TMemo"},
        {"btnSmiles", kGlossy},
        {"btnPres", kGlossy},
        {"btnSend", kGlossy},
        {"Panel6", "TPanel"},
        {"xpnl1", kGradient},
        {"btnBold", kGlossy},
        {"btnItalic", kGlossy},
        {"btnUnderLine", kGlossy},
        {"btnxFColor", kGlossy},
        {"btnFS1", kGlossy},
        {"btnFS2", kGlossy},
        {"btnFS3", kGlossy},
        {"btn2", kGlossy},
        {"btnClear", kGlossy},
        {"btnNPvt", kGlossy},
        {"btnSText", kGlossy},
        {"btnPause", kGlossy},
        {"btnSave", kGlossy},
        {"lblTyping", "TLabel"},
        {"barMMenu", kGradient},
        {"mnuFile", kGlossy},
        {"mnuOptions", kGlossy},
        {"mnuFav", kGlossy},
        {"menuHelp", kGlossy},
        {"MnuBar", kGradient},
        {"QuickBar", kGradient},
        {"btnVOL", kGlossy},
        {"btnTitle", kGlossy},
        {"pnlAudio", "TPanel"},
        {"WaveInBar", "TTrackBar"},
        {"WaveOutBar", "TTrackBar"},
        {"TrackBar1", "TTrackBar"},
        {"btnInDev", kGlossy},
        {"btnOutDev", kGlossy},
        {"BtnADVAudio", kGlossy},
        {"ILMenuX", "TPngImageList"},
        {"ILMenus", "TPngImageList"},
        {"txtbarIL", "TPngImageList"},
        {"ILBar", "TPngImageList"},
        {"inDevices", "TPopupMenu"},
        {"outDevices", "TPopupMenu"},
    };
    for (const Case& c : cases) {
        const vcl::FormNode* n = node(c.name);
        // Stops the test before the null pointer is used, and prints the name that was not found.
        ASSERT_NE(n, nullptr) << c.name;
        EXPECT_EQ(n->className, c.className) << c.name;
    }
    // Checks btnQ1 to btnQ6 for presence alone, not for their class.
    for (int i = 1; i <= 6; ++i) EXPECT_NE(node("btnQ" + std::to_string(i)), nullptr) << i;
    // The window frame and the lines the room theme colours.
    for (const char* name : {"pnlTR", "pnlTL", "pnlTB", "pnlRSZ", "PU1", "PU2", "PU3", "PU4", "PT2", "PT3", "PT4",
                             "PT5", "TLine4", "TLine6", "TLine8", "TLine12", "TLine14", "TLine18", "TLine20",
                             "pMnu1", "pnlMnu2", "pnlMnu3", "pnlTLine100"}) {
        const vcl::FormNode* n = node(name);
        ASSERT_NE(n, nullptr) << name;
        EXPECT_EQ(n->className, "TPanel") << name;
    }
}

// Pins the measurements that must not drift and leaves the others open. For example, btnUserName
// starts at 119 and is 192 wide, so it ends at 311, four short of btnTalking at 315.
TEST_F(RoomForm, SizesTheWindowRelies) {
    struct Case {
        const char* name;
        int left, top, width, height;  // -1: free
    } cases[] = {
        {"Image9", 4, 4, 31, 31},         {"pnlUsers", -1, -1, 414, -1}, {"btnUserName", 119, -1, 192, -1},
        {"btnTalking", 315, -1, 218, -1}, {"Panel6", -1, -1, 297, 102},  {"xpnl1", -1, -1, 246, 30},
        {"pnlAudio", -1, -1, 244, 236},
    };
    for (const Case& c : cases) {
        // Pairs each expected number with its property name, so that one loop can check all four
        // and name the failing one.
        const std::pair<const char*, int> expected[] = {
            {"Left", c.left}, {"Top", c.top}, {"Width", c.width}, {"Height", c.height}};
        for (const auto& [prop, value] : expected) {
            // Skips the free measurements. A required one that is missing from the form reads as
            // -1 and fails the comparison.
            if (value >= 0) {
                EXPECT_EQ(number(c.name, prop), value) << c.name << "." << prop;
            }
        }
    }
    // The picture's lower edge, 4 + 31 = 35, has to lie within the height of its panel.
    EXPECT_LE(number("Image9", "Top") + 31, number("pnlTT", "Height"));
    // The inner bar must fit into its parent: with widths 246 and 297 its left edge may be at most
    // 51, and with heights 30 and 102 its top at most 72.
    EXPECT_LE(number("xpnl1", "Left") + number("xpnl1", "Width"), number("Panel6", "Width"));
    EXPECT_LE(number("xpnl1", "Top") + number("xpnl1", "Height"), number("Panel6", "Height"));
    const vcl::FormNode* panel6 = node("Panel6");
    // Checked first because the next line reads through the pointer.
    ASSERT_NE(panel6->findProp("Caption"), nullptr);
    EXPECT_EQ(panel6->findProp("Caption")->text, L"unusedbuttons");
    EXPECT_EQ(number("TrackBar1", "Min"), 100);
    EXPECT_EQ(number("TrackBar1", "Max"), 8000);
    // The starting position lies inside the range of 100 to 8000 set by the two lines above.
    EXPECT_EQ(number("TrackBar1", "Position"), 1000);
    EXPECT_EQ(number("WaveInBar", "Max"), 255);
    EXPECT_EQ(number("WaveOutBar", "Max"), 65535);
    // Limits how many characters can be typed into the message box.
    EXPECT_EQ(number("txtMessage", "MaxLength"), 300);
}

TEST_F(RoomForm, PanelsBoundLaterStartHidden) {
    for (const char* name : {"Panel6", "xpnl1", "pnlAudio", "pnlMute", "PnlReconnect", "pnlNoFlood", "pnlTPC",
                             "pnlNewMSGs", "edtSel", "btnUserName", "btnTalking", "vstprbr1", "btnSettings"})
        EXPECT_TRUE(hidden(name)) << name;
    // These must not be switched off in the form. A missing control would pass here too, but the
    // test of names and classes covers each of these names.
    for (const char* name : {"btnTalk", "btnMute", "vstprbrVoice", "btnCam", "txtMessage", "PTab", "btnSend"})
        EXPECT_FALSE(hidden(name)) << name;
}

// Checks the immediate parent. Moving a control into another panel would leave the lookup by name
// working but break any path that goes through the old parent.
TEST_F(RoomForm, ControlsSitWhereTheirNamesArePathsOf) {
    // The code and the translation table reach these through their parents.
    struct Case {
        const char* parent;
        const char* name;
    } cases[] = {
        {"pnlMain", "pnlTextChat"}, {"pnlTextChat", "pnlNoFlood"}, {"pnlNoFlood", "pnlTPC"},
        {"AudioBar", "btnTalk"},    {"AudioBar", "btnMute"},       {"AudioBar", "vstprbrVoice"},
        {"pnlUsers", "SBZ"},        {"pnlTextChat", "txtBar"},     {"txtBar", "txtMessage"},
        {"Panel6", "xpnl1"},        {"xpnl1", "btnFS1"},           {"pnlMute", "lblMuteTF"},
        {"pnlTT", "Image9"},        {"PnlReconnect", "vstprbr1"},  {"pnlUsers", "QuickBar"},
        {"QuickBar", "btnQ1"},      {"QuickBar", "btnQ6"},         {"Panel6", "barMMenu"},
        {"barMMenu", "mnuFile"},    {"barMMenu", "menuHelp"},      {"AudioBar", "btnVOL"},
        {"Panel6", "MnuBar"},       {"MnuBar", "pnlMnu3"},
    };
    for (const Case& c : cases) {
        const vcl::FormNode* parent = node(c.parent);
        ASSERT_NE(parent, nullptr) << c.parent;
        bool direct = false;
        // Looks at one level only, unlike node(), which would also find the control deeper down.
        for (const auto& n : parent->children) direct = direct || n->name == c.name;
        EXPECT_TRUE(direct) << c.name << " in " << c.parent;
    }
}

// Walks the palette table and checks that each row for this form names a control of a class
// fitting the property. Other forms' rows are skipped.
TEST_F(RoomForm, EveryControlTheRoomPaletteNamesIsThereInItsClass) {
    std::size_t count = 0;
    const app::DialogPaletteRow* rows = app::dialogPaletteTable(count);
    int roomRows = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const app::DialogPaletteRow& row = rows[i];
        // Wrapping the text in a string compares the letters rather than pointers. The table
        // spells the form name in capitals.
        if (std::string(row.form) != "TFRMMAIN") continue;
        ++roomRows;
        const vcl::FormNode* n = node(row.control);
        ASSERT_NE(n, nullptr) << row.control;
        const std::string property = row.property;
        // Matches two-character names that begin with c. The length test keeps cShadow out, which
        // belongs to the other class and is handled below.
        if (property[0] == 'c' && property.size() == 2) {
            EXPECT_EQ(n->className, kGradient) << row.control;
        }
        if (property == "cShadow" || property == "fontShadow" || property == "colorDisabled") {
            EXPECT_EQ(n->className, kGlossy) << row.control;
        }
    }
    // Pins the number of rows, so a filter that matches nothing cannot pass unnoticed. Adding or
    // removing a row for this form means changing this number.
    EXPECT_EQ(roomRows, 102);
    // The look's own controls beyond the table.
    EXPECT_EQ(node("QuickBar")->className, kGradient);
    EXPECT_EQ(node("MnuBar")->className, kGradient);
    EXPECT_NE(node("pnlRSZ"), nullptr);
    EXPECT_EQ(node("btnStatus")->className, kGlossy);
}

// Lists items the menus must contain. Further items in the form do not fail the test, and neither
// the order nor the nesting is compared.
TEST_F(RoomForm, MenusHoldTheirItems) {
    struct Case {
        const char* menu;
        std::vector<const char*> items;
    } cases[] = {
        {"ULMenu",
         {"Status2",
          "Available2",
          "Away2",
          "Busy2",
          "Phone1",
          "Lunch1",
          "Sleeping1",
          "PrivateChat1",
          "N1",
          "mnuViewWebCam",
          "ViewProfile1",
          "mnuName",
          "mnuIgnore",
          "N2",
          "AdminMenu1",
          "BanMachine1",
          "Silent1",
          "UnMuteUser1",
          "mnuKick",
          "Mute1",
          "UpdateMicTime1",
          "UnlimitedMicTime1",
          "LowerHand1",
          "LowerAllHandsButMe1",
          "LowerAllHandsButSelected1",
          "GiveMicToSelectedUser1",
          "DuplexTalk1",
          "N4",
          "SendWarning1",
          "ClearTheTextChat1",
          "SendVote1",
          "GetUsersInfo1",
          "BroadcastMessage1",
          "N5",
          "Manage1"}},
        {"ChatMenu",
         {"MenuItem8", "mnuCopyChat", "MenuItem10", "mnuClearTAll", "MenuItem13", "N6", "CloseConversation1",
          "Closeotherconversations1"}},
        {"PrivateMenu", {"MenuItem34", "MenuItem35"}},
        {"txtMenu", {"Cut1", "Copy1", "Paste1", "Delete1", "MenuItem7"}},
        {"STextPP", {"ST1", "ST6", "ST12", "MenuItem16"}},
        {"OptionsMenu",
         {"MenuItem18", "Available1", "Away1", "Busy1", "Phone2", "Eating1", "Sleeping2", "Language1", "N7",
          "English2", "MenuItem17", "mnuNoSoundAlerts", "ShowRoomNotices1", "MnuNoSoundWTalk", "Settings1",
          "mnuChangePW"}},
        {"FileMenu", {"MenuItem3", "N3", "English1", "MenuItem4", "ChangeFont1", "MenuItem14"}},
        {"FavMenu", {"mnuaddtofav", "btnFavManage", "fr1", "fr20"}},
        {"HelpMenu", {"MenuItem20", "MenuItem31", "MenuItem33"}},
    };
    for (const Case& c : cases) {
        const vcl::FormNode* menu = node(c.menu);
        ASSERT_NE(menu, nullptr) << c.menu;
        EXPECT_EQ(menu->className, "TPopupMenu") << c.menu;
        // Searches from the menu itself, so an item of the same name in another menu does not
        // count.
        for (const char* item : c.items) EXPECT_NE(child(*menu, item), nullptr) << c.menu << "." << item;
    }
    // These items are looked up from the form's root, not inside a particular menu.
    for (const char* hiddenItem : {"MenuItem17", "mnuNoSoundAlerts", "ShowRoomNotices1", "MnuNoSoundWTalk",
                                   "MenuItem31", "fr1", "ST1"})
        EXPECT_TRUE(hidden(hiddenItem)) << hiddenItem;
}

TEST_F(RoomForm, TheJoinButtonsTwoImagesAreTheDoor) {
    const std::vector<std::string> bar = pictureNames(*node("ILBar"));
    // Index 27 is read below, so at least 28 pictures are needed; the test must stop here if there
    // are fewer.
    ASSERT_GE(bar.size(), 28u);
    for (const std::string& name : bar) EXPECT_NE(name, "?");
    EXPECT_EQ(bar[17], "gate");
    EXPECT_EQ(bar[27], "gate_on");
    // Ties the button to the list: its image index 17 is the picture "gate" checked above.
    EXPECT_EQ(number("btnQ6", "ImageIdx"), 17);
    // Both lists must hold the same pictures in the same order, so that an index means the same
    // picture in either.
    EXPECT_EQ(pictureNames(*node("ILMenuX")), pictureNames(*node("ILMenus")));
}

// Takes every translation row of this form, follows its path through the tree, and requires the
// English text to equal the text in the form. Changing a caption in one place therefore means
// changing it in the other.
TEST_F(RoomForm, TranslationRowsNameRealTexts) {
    std::ifstream in(std::filesystem::path(buildpaths::kSourceDir) / "resources" / "lang" / "lang.tsv",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const app::LanguageTables tables = app::parseLanguageTable(text.str());
    int rows = 0;
    for (const auto& [key, texts] : tables.formKeys) {
        // An empty path gives the part that all keys of this form share.
        const std::string prefix = app::makeFormKey("TfrmMain", "");
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for a prefix.
        if (key.rfind(prefix, 0) != 0) continue;
        ++rows;
        const std::string path = key.substr(prefix.size());
        // The last dot parts the property from its owner: "AudioBar.btnTalk.Caption" would give
        // the owner "AudioBar.btnTalk" and the property "Caption".
        const std::size_t dot = path.rfind('.');
        ASSERT_NE(dot, std::string::npos) << path;
        const std::string owner = path.substr(0, dot);
        const std::string prop = path.substr(dot + 1);
        const vcl::FormNode* n = form.root.get();
        std::size_t from = 0;
        // Goes down one level per name. For "AudioBar.btnTalk", 16 characters long, the first part
        // ends at 8 and the second starts at 9; from then becomes 17 and the loop ends. A name
        // that is not found makes n null, which also ends it.
        while (n && from <= owner.size()) {
            // When no dot is left, find returns the largest possible value, and min turns that
            // into the end of the text.
            const std::size_t next = std::min(owner.find('.', from), owner.size());
            const std::string part = owner.substr(from, next - from);
            // Only direct children are compared, so the path must name every parent on the way.
            const vcl::FormNode* found = nullptr;
            for (const auto& c : n->children)
                if (c->name == part) found = c.get();
            n = found;
            from = next + 1;
        }
        ASSERT_NE(n, nullptr) << path;
        const vcl::FormValue* value = n->findProp(prop);
        ASSERT_NE(value, nullptr) << path;
        EXPECT_EQ(value->text, texts.english) << path;
        // The Arabic column must contain right-to-left characters, so an English text left there
        // is caught.
        EXPECT_TRUE(app::containsRtl(texts.arabic)) << path;
    }
    // Without this check an unreadable or empty table would pass, because the loop would have
    // nothing to compare.
    EXPECT_GT(rows, 100);
}

}  // namespace
