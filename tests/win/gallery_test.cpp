// The gallery form of the tests: one control of every class, built from its
// text form with an Arabic translation table, checked and saved as a picture
// in both languages (gallery-en.png and gallery-ar.png beside the program).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "forms/base/form.h"
#include "forms/base/timer_ctl.h"
#include "forms/controls/button.h"
#include "forms/controls/check_box.h"
#include "forms/controls/combo.h"
#include "forms/controls/decor.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/grad_panel.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/list_box.h"
#include "forms/controls/list_view.h"
#include "forms/controls/panel.h"
#include "forms/controls/progress_marquee.h"
#include "forms/controls/splitter.h"
#include "forms/controls/tab_set.h"
#include "forms/controls/track_bar.h"
#include "forms/controls/vlist.h"
#include "forms/draw/draw_win.h"
#include "forms/lang/translate.h"
#include "forms/pack/form_text.h"
#include "forms/pack/pack.h"
#include "tests/win/program_path.h"
#include "tests/win/win_test_util.h"

namespace {

// Cuts the path of this source file after its last slash or backslash, so the test data is found
// beside the source and not in the working directory: "a/b/gallery_test.cpp" leads to "a/b/forms/"
// plus the name. Without a separator, npos + 1 is 0 and "forms/" is taken as a relative path.
std::string testFile(const char* name) {
    std::string dir = __FILE__;
    dir.resize(dir.find_last_of("/\\") + 1);
    return wintest::readFile(wintest::hostPath((dir + "forms/" + name).c_str()));
}

// Only a backslash counts as separator here, so the cut relies on hostPath giving a path in
// Windows form.
std::wstring besideProgram(const wchar_t* name) {
    std::wstring path = wintest::hostPath(wintest::kProgramPath);
    path.resize(path.find_last_of(L'\\') + 1);
    return path + name;
}

// Indexes a pack of the gallery form and its translation table while it
// lives, in the given language.
class GalleryPack {
public:
    // The steps depend on each other: the language table is an entry of the pack, so the pack is
    // indexed before the table is reloaded, and the language is chosen last. The checks are
    // EXPECT_ ones because the fatal ASSERT_ macros cannot be used in a constructor.
    explicit GalleryPack(int language) {
        vcl::ParsedForm parsed;
        vcl::FormTextError error;
        const std::string text = testFile("tfrmgallery.txt");
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(vcl::parseFormText(text, &parsed, &error)) << error.describe();
        std::vector<std::uint8_t> stream;
        std::string message;
        // Without a tree the stream stays empty. The entry is still added, and the failed parse
        // has already been recorded above.
        if (parsed.root) {
            EXPECT_TRUE(vcl::writeFormStream(*parsed.root, &stream, &message)) << message;
        }
        const std::string table = testFile("gallery_lang.tsv");
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries = {
            {"F:TFRMGALLERY", stream}, {app::kLanguageTableEntry, {table.begin(), table.end()}}};
        std::string packError;
        EXPECT_TRUE(app::buildPack(entries, &block_, &packError)) << packError;
        EXPECT_TRUE(app::indexPack(block_.data(), block_.size()));
        app::reloadLanguageTable();
        app::setLanguage(language);
    }
    // The index is dropped before the table is reloaded, so the reload cannot pick up this pack's
    // translations again. All of this runs before block_ is destroyed, so its bytes are still
    // there during the reset.
    ~GalleryPack() {
        app::setLanguage(app::kLanguageEnglish);
        app::resetPack();
        app::reloadLanguageTable();
    }
    // Index and language are shared by the whole program; a copy's destructor would reset them
    // while the other object still needs them.
    GalleryPack(const GalleryPack&) = delete;
    GalleryPack& operator=(const GalleryPack&) = delete;

private:
    // The index is built from a pointer to these bytes, so they are kept as long as the object
    // lives.
    std::vector<std::uint8_t> block_;
};

// Also true for classes derived from T, and false for null. Each instance is a plain function, so
// its address fits into the table below.
template <typename T>
bool is(vcl::Ctl* c) {
    return dynamic_cast<T*>(c) != nullptr;
}

struct Expected {
    const char* name;
    bool (*check)(vcl::Ctl*);
};

// Several names share a class on purpose of the check: rdoPublic must be a CheckBox, memNotes an
// Edit, and sbxList and sbxItem are both Panels.
const Expected kEveryClass[] = {
    {"pnlTop", is<vcl::Panel>},
    {"lblTitle", is<vcl::Label>},
    {"imgLogo", is<vcl::Image>},
    {"grdHeader", is<vcl::GradPanel>},
    {"btnOk", is<vcl::Button>},
    {"btnGlossy", is<vcl::GlossyBtn>},
    {"chkRemember", is<vcl::CheckBox>},
    {"rdoPublic", is<vcl::CheckBox>},
    {"edtName", is<vcl::Edit>},
    {"cboRoom", is<vcl::Combo>},
    {"memNotes", is<vcl::Edit>},
    {"lstUsers", is<vcl::ListBox>},
    {"lvwRooms", is<vcl::ListView>},
    {"grpOptions", is<vcl::GroupBox>},
    {"trkVolume", is<vcl::TrackBar>},
    {"prgLoad", is<vcl::ProgressMarquee>},
    {"prgBusy", is<vcl::ProgressMarquee>},
    {"shpDot", is<vcl::Shape>},
    {"pbxSwatch", is<vcl::PaintBox>},
    {"tmrTick", is<vcl::TimerCtl>},
    {"bvlLine", is<vcl::Bevel>},
    {"splMid", is<vcl::Splitter>},
    {"sbxList", is<vcl::Panel>},
    {"sbxItem", is<vcl::Panel>},
    {"tabChat", is<vcl::TabSet>},
};

// Loads the gallery, fills what only code can fill and saves its picture.
void buildAndSnap(vcl::Form& f, const wchar_t* picture) {
    ASSERT_TRUE(f.load("TFRMGALLERY", nullptr));
    for (const Expected& e : kEveryClass) {
        vcl::Ctl* c = f.findChild(e.name);
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_TRUE(e.check(c)) << e.name << " is a " << typeid(*c).name();
    }
    auto* busy = f.findChildAs<vcl::ProgressMarquee>("prgBusy");
    // Sets a running state with a fixed offset by hand, so no time has to pass before the picture
    // is taken.
    busy->running = true;
    busy->offset = 90;
    f.findChildAs<vcl::PaintBox>("pbxSwatch")->onPaint = [](HDC dc, int x, int y, int w, int h) {
        vcl::fillGradientV(dc, x, y, x + w, y + h, 0x00C0FF, 0x0040A0);
    };
    auto* lvw = f.findChildAs<vcl::ListView>("lvwRooms");
    // setItemText addresses rows by index, so it follows the addItem that made the row. These
    // texts do not come from the form, so they are translated here.
    lvw->addItem(app::translateText(L"Public"), -1);
    lvw->setItemText(0, 1, L"12");
    lvw->addItem(app::translateText(L"Private"), -1);
    lvw->setItemText(1, 1, L"3");
    lvw->selectItem(0);
    auto* item = f.findChild("sbxItem");
    vcl::VList* list = vcl::createVList(item, 0, 0, item->width, item->height);
    list->align = vcl::alClient;
    // Rows 1, 4, 7 and 10 are 36 high and the others 24, so the 12 rows take 4 * 36 + 8 * 24 = 336
    // in total.
    list->rowHeightFn = [](int row) { return row % 3 == 1 ? 36 : 24; };
    list->onDrawItem = [](vcl::VList*, HDC dc, const RECT& r, int row, bool, bool) {
        vcl::drawText(dc, std::to_wstring(row + 1) + L". " + app::translateText(L"Room"), r.left + 6, r.top,
                      r.right, r.bottom, DT_SINGLELINE | DT_VCENTER, vcl::getFont(vcl::Font()), 0x303030);
    };
    // The count comes first, since row 2 exists only then. Rows count from 0, so the selected one
    // is drawn as number 3.
    list->setCount(12, false);
    list->setSelected(2, false);
    // The list was added and aligned after loading, so the layout has to run again before the
    // picture.
    f.relayoutTree();
    auto* tabs = f.findChildAs<vcl::TabSet>("tabChat");
    EXPECT_EQ(tabs->tabs.size(), 3u);
    // Both tests run this check, so later tabs must lie further right in Arabic too.
    EXPECT_GT(tabs->tabs[2].x, tabs->tabs[1].x);
    const std::wstring path = besideProgram(picture);
    // Removes the picture of an earlier run, which could otherwise satisfy the size check below.
    DeleteFileW(path.c_str());
    ASSERT_TRUE(f.saveSnapshot(path));
    EXPECT_GT(wintest::readFile(path).size(), 2000u) << "the picture was written";
}

// The pack is declared before the form, so the form is destroyed first and the index outlives it.
// The Arabic test keeps the same order.
TEST(GalleryTest, EveryControlClassInEnglish) {
    GalleryPack pack(app::kLanguageEnglish);
    vcl::Form f;
    buildAndSnap(f, L"gallery-en.png");
    EXPECT_EQ(f.findChildAs<vcl::Edit>("edtName")->getText(), L"Guest");
    EXPECT_EQ(f.findChildAs<vcl::Combo>("cboRoom")->itemCount(), 2);
    EXPECT_EQ(f.findChildAs<vcl::Combo>("cboRoom")->itemIndex(), 0);
    EXPECT_EQ(f.findChildAs<vcl::Combo>("cboRoom")->getText(), L"Lobby");
    EXPECT_EQ(f.findChildAs<vcl::TabSet>("tabChat")->tabs[0].caption, L"Public");
    auto* split = f.findChildAs<vcl::Splitter>("splMid");
    EXPECT_EQ(split->left, 121) << "docked right of the left panel";
}

TEST(GalleryTest, EveryControlClassInArabic) {
    GalleryPack pack(app::kLanguageArabic);
    vcl::Form f;
    buildAndSnap(f, L"gallery-ar.png");
    auto* name = f.findChildAs<vcl::Edit>("edtName");
    EXPECT_EQ(name->getText(), L"\u0636\u064A\u0641");
    // Reads the style from the real window, so the edit must have its handle by now.
    EXPECT_TRUE(GetWindowLongPtrW(name->hwnd, GWL_EXSTYLE) & WS_EX_RTLREADING)
        << "Arabic text reads right to left";
    EXPECT_EQ(f.findChildAs<vcl::Combo>("cboRoom")->itemCount(), 2);
    // This caption comes with the loaded form, unlike the row texts, which buildAndSnap translates
    // itself.
    EXPECT_EQ(f.findChildAs<vcl::ListView>("lvwRooms")->columns[1].caption,
              L"\u0627\u0644\u0645\u0633\u062A\u062E\u062F\u0645\u0648\u0646");
    EXPECT_EQ(f.findChildAs<vcl::TabSet>("tabChat")->tabs[0].caption, L"\u0639\u0627\u0645");
}

}  // namespace
