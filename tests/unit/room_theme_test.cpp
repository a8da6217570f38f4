// The room theme without a window: the colour arithmetic, the look a room
// object asks for, its signature and the dialog palette table.
#include "admin/room_theme.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"

namespace {

using app::ColorRef;

// A parse failure is reported with the text but does not stop the test: the fatal ASSERT macros
// need a function returning void. The caller goes on with whatever the value holds, so read a
// test's first failure before the later ones.
app::JsonValue parse(const std::string& text) {
    app::JsonValue value;
    EXPECT_TRUE(app::parseJson(text, value)) << text;
    return value;
}

// Lightening adds 0x50 to a channel and stops at 0xFF; darkening takes off 0x40 and stops at 0.
// Channels do not carry into each other: in 0x30F080 the middle one would reach 0x140 and is held
// at 0xFF, giving 0x80FFD0, while darkening holds the top one at 0, giving 0x00B040.
TEST(RoomThemeColours, LightenAndDarkenMoveEachChannelAndCap) {
    const struct {
        ColorRef colour, lightened, darkened;
    } cases[] = {
        {0x000000, 0x505050, 0x000000}, {0xFFFFFF, 0xFFFFFF, 0xBFBFBF}, {0x665544, 0xB6A594, 0x261504},
        {0x30F080, 0x80FFD0, 0x00B040}, {0x3F4041, 0x8F9091, 0x000001},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::lightenColor(c.colour), c.lightened) << std::hex << c.colour;
        EXPECT_EQ(app::darkenColor(c.colour), c.darkened) << std::hex << c.colour;
    }
}

// The scale runs to 240 and a ColorRef holds red in its low byte, so 0x0000FF is red. Red, green
// and blue lie a third of the circle apart at 0, 80 and 160, with yellow between the first two at
// 40. Greys have no hue of their own and must come out as hue 160 with saturation 0.
TEST(RoomThemeColours, HlsOfKnownColoursOnTheSystemScale) {
    // The values the system colour dialog shows for these colours.
    const struct {
        ColorRef colour;
        int hue, luminance, saturation;
    } cases[] = {
        {0x0000FF, 0, 120, 240},   {0x00FF00, 80, 120, 240},  {0xFF0000, 160, 120, 240},
        {0x00FFFF, 40, 120, 240},  {0xFFFF00, 120, 120, 240}, {0xFF00FF, 200, 120, 240},
        {0x000080, 0, 60, 240},    {0x800000, 160, 60, 240},  {0x008080, 40, 60, 240},
        {0x0080FF, 20, 120, 240},  {0xFFFFFF, 160, 240, 0},   {0x000000, 160, 0, 0},
        {0xC0C0C0, 160, 181, 0},
    };
    for (const auto& c : cases) {
        const app::Hls hls = app::rgbToHls(c.colour);
        EXPECT_EQ(hls.hue, c.hue) << std::hex << c.colour;
        EXPECT_EQ(hls.luminance, c.luminance) << std::hex << c.colour;
        EXPECT_EQ(hls.saturation, c.saturation) << std::hex << c.colour;
        // The way back has to be exact for these colours although the scale is coarser than a
        // byte, so rounding counts: the dark red 0x80 has luminance 60, which stands for 127.5 and
        // must return as 0x80, not 0x7F.
        EXPECT_EQ(app::hlsToRgb(hls), c.colour) << std::hex << c.colour;
    }
}

// A tint replaces the luminance and keeps the other two parts: the dark red 0x000080 has luminance
// 60, and raised to 120 it becomes the pure red 0x0000FF.
TEST(RoomThemeColours, TintsKeepHueAndSaturation) {
    EXPECT_EQ(app::tintColor(0x665544, app::kHlsMax), 0xFFFFFFu);
    EXPECT_EQ(app::tintColor(0x665544, 0), 0x000000u);
    EXPECT_EQ(app::tintColor(0x000080, 120), 0x0000FFu);
    EXPECT_EQ(app::tintColor(0x808080, 240), 0xFFFFFFu);
    // These are compared within margins because the tint is rounded to bytes and then converted to
    // the coarser scale again.
    for (ColorRef colour : {0x665544u, 0x1E90FFu, 0x20B050u}) {
        const app::Hls before = app::rgbToHls(colour);
        const app::Hls after = app::rgbToHls(app::tintColor(colour, app::kSelectedRowLuminance));
        EXPECT_NEAR(after.hue, before.hue, 2) << std::hex << colour;
        EXPECT_NEAR(after.luminance, app::kSelectedRowLuminance, 1) << std::hex << colour;
        EXPECT_NEAR(after.saturation, before.saturation, 3) << std::hex << colour;
    }
}

// Five readable items fill the five slots in order and the room's own colour is ignored, so the
// frame, the last slot, is 0xF0E0D0 and not red. Text is written red first while a ColorRef keeps
// red lowest: "#102030" is read as 0x302010.
TEST(RoomThemeLook, FiveThemeTextsReplaceTheColours) {
    const ColorRef start[app::kPaletteColours] = {1, 2, 3, 4, 5};
    const app::RoomLook look = app::readRoomLook(
        parse(R"({"color":"#FF0000","settings":{"desktopTheme":["#102030","#405060","#708090","#A0B0C0",)"
              R"("#D0E0F0"],"desktopThemeFlat":true,"desktopTextStyle":"classic"}})"),
        start);
    const ColorRef expected[] = {0x302010, 0x605040, 0x908070, 0xC0B0A0, 0xF0E0D0};
    for (int i = 0; i < app::kPaletteColours; ++i) EXPECT_EQ(look.colours[i], expected[i]) << i;
    EXPECT_TRUE(look.flat);
    EXPECT_TRUE(look.classicText);
    // The signature is the word flat or gradient and the five colours in decimal, 0x302010 being
    // 3153936. The classic text style is set here yet leaves no trace in it.
    EXPECT_EQ(app::lookSignature(look), "flat:3153936:6312000:9470064:12628128:15786192");
}

// A theme has to be an array of five items. Four items or a plain string are dropped as a whole,
// and the room colour sets the frame; five are read one by one, so a number, null or "red" leaves
// just its own slot at the start value.
TEST(RoomThemeLook, WhatIsNotAFullThemeKeepsColours) {
    const ColorRef start[app::kPaletteColours] = {1, 2, 3, 4, 5};
    const struct {
        const char* room;
        ColorRef colours[app::kPaletteColours];
        bool flat, classic;
    } cases[] = {
        // Four items: only the room colour, as the frame.
        {R"({"color":"#123456","settings":{"desktopTheme":["#111111","#222222","#333333","#444444"]}})",
         {1, 2, 3, 4, 0x563412},
         false,
         false},
        {R"({"color":"","settings":{"desktopThemeFlat":true,"desktopTextStyle":"modern"}})", {1, 2, 3, 4, 5}, true,
         false},
        {R"({"color":"#123456"})", {1, 2, 3, 4, 0x563412}, false, false},
        // Non-text and unreadable items keep their colours.
        {R"({"settings":{"desktopTheme":[7,"#0000FF",null,"red","#00FF00"],"desktopTextStyle":"classic"}})",
         {1, 0xFF0000, 3, 4, 0x00FF00},
         false,
         true},
        {R"({"color":"#123456","settings":{"desktopTheme":"#112233"}})", {1, 2, 3, 4, 0x563412}, false, false},
    };
    for (const auto& c : cases) {
        const app::RoomLook look = app::readRoomLook(parse(c.room), start);
        for (int i = 0; i < app::kPaletteColours; ++i) EXPECT_EQ(look.colours[i], c.colours[i]) << c.room << " " << i;
        EXPECT_EQ(look.flat, c.flat) << c.room;
        EXPECT_EQ(look.classicText, c.classic) << c.room;
    }
}

// storeLook returns whether the palette changed: true for a new look, false when the same one is
// stored again. Going flat with the same colours counts as a change, since the signature's first
// word differs.
TEST(RoomThemeLook, TheSameLookIsStoredOnceAndFlatnessCounts) {
    app::RoomPalette palette;
    app::RoomLook look;
    look.colours[app::kPaletteFrame] = 0xFFFFFF;
    EXPECT_TRUE(app::storeLook(palette, look));
    EXPECT_EQ(palette.signature, "gradient:0:0:0:0:16777215");
    EXPECT_FALSE(app::isFlatLook(palette));
    EXPECT_FALSE(app::storeLook(palette, look));
    look.flat = true;
    EXPECT_TRUE(app::storeLook(palette, look));
    EXPECT_TRUE(app::isFlatLook(palette));
    look.colours[app::kPaletteBars] = 0x10;
    EXPECT_TRUE(app::storeLook(palette, look));
    EXPECT_EQ(palette.colours[app::kPaletteBars], 0x10u);
}

// Copies the rows of one form in table order, which the index checks in the tests below depend on.
// A form that is not in the table gives an empty vector.
std::vector<app::DialogPaletteRow> rowsOf(const std::string& form) {
    std::size_t count = 0;
    const app::DialogPaletteRow* rows = app::dialogPaletteTable(count);
    std::vector<app::DialogPaletteRow> found;
    for (std::size_t i = 0; i < count; ++i)
        if (form == rows[i].form) found.push_back(rows[i]);
    return found;
}

// In "btnbar.c1=1w" the 1 is the palette slot and the w marks a row that turns white in gradient
// looks. The form is left out, so rows of two forms can be compared.
std::string describe(const app::DialogPaletteRow& row) {
    return std::string(row.control) + "." + row.property + "=" + std::to_string(row.colour) +
           (row.whiteInGradient ? "w" : "");
}

// The total and the counts per form must change together: eleven forms of 18 rows make 198, and
// 21, 19, 151 and 102 bring that to 491.
TEST(DialogPaletteTable, FifteenFormsWithTheirRowCounts) {
    std::size_t count = 0;
    const app::DialogPaletteRow* rows = app::dialogPaletteTable(count);
    EXPECT_EQ(count, 491u);
    std::map<std::string, int> perForm;
    const std::set<std::string> properties = {"color", "fontColor", "colorDisabled", "fontShadow", "cShadow",
                                              "c1",    "c2",        "c3",            "c4",         "cFrame"};
    for (std::size_t i = 0; i < count; ++i) {
        ++perForm[rows[i].form];
        EXPECT_TRUE(properties.count(rows[i].property)) << describe(rows[i]);
        // colour is an index into the palette, not a colour value, so it has to stay below
        // kPaletteColours.
        EXPECT_GE(rows[i].colour, 0);
        EXPECT_LT(rows[i].colour, app::kPaletteColours);
    }
    const std::map<std::string, int> expected = {
        {"TFRMADDUSER", 18}, {"TFRMALERT", 18},      {"TFRMBANUSER", 18},      {"TFRMBROADCAST", 18},
        {"TFRMGOTVOTE", 18}, {"TFRMMUTEUSER", 18},   {"TFRMMYALBUM", 18},      {"TFRMSENDVOTE", 18},
        {"TFRMSETTINGS", 18}, {"TFRMUSERPROFILE", 18}, {"TFRMJOINREQUESTS", 21}, {"TFRMPROFILE", 18},
        {"TFRMNAMEBG", 19},  {"TFRMMANAGE", 151},    {"TFRMMAIN", 102},
    };
    EXPECT_EQ(perForm, expected);
}

// One dialog serves as the model and the others must match its rows, order included. TFRMNAMEBG
// has one row more, so sizes are checked as at least 18, before the loop indexes both vectors.
TEST(DialogPaletteTable, TheTenStandardDialogsShareTheirRows) {
    const std::vector<app::DialogPaletteRow> reference = rowsOf("TFRMADDUSER");
    ASSERT_EQ(reference.size(), 18u);
    EXPECT_EQ(describe(reference[0]), "pnlTT.color=4");
    EXPECT_EQ(describe(reference[13]), "TLine10.color=2");
    EXPECT_EQ(describe(reference[14]), "btnbar.c1=1w");
    EXPECT_EQ(describe(reference[17]), "btnbar.c4=1");
    for (const char* form : {"TFRMALERT", "TFRMBANUSER", "TFRMBROADCAST", "TFRMGOTVOTE", "TFRMMUTEUSER",
                             "TFRMMYALBUM", "TFRMSENDVOTE", "TFRMSETTINGS", "TFRMUSERPROFILE", "TFRMNAMEBG"}) {
        const std::vector<app::DialogPaletteRow> rows = rowsOf(form);
        ASSERT_GE(rows.size(), reference.size()) << form;
        for (std::size_t i = 0; i < reference.size(); ++i)
            EXPECT_EQ(describe(rows[i]), describe(reference[i])) << form << " row " << i;
    }
    EXPECT_EQ(describe(rowsOf("TFRMNAMEBG").back()), "Panel1.color=2");
    // The join-request and profile editors' bars have no white start.
    for (const char* form : {"TFRMJOINREQUESTS", "TFRMPROFILE"})
        for (const auto& row : rowsOf(form)) EXPECT_NE(std::string(row.property), "c1") << form;
}

TEST(DialogPaletteTable, RoomFormRowsApplyInTheirOrder) {
    const std::vector<app::DialogPaletteRow> rows = rowsOf("TFRMMAIN");
    ASSERT_EQ(rows.size(), 102u);
    EXPECT_EQ(describe(rows[0]), "pnlMain.color=0");
    EXPECT_EQ(describe(rows[8]), "barMMenu.c1=1w");
    EXPECT_EQ(describe(rows[34]), "QuickBar.c2=1");
    EXPECT_EQ(describe(rows[48]), "MnuBar.c2=0");
    // btnTalk's shadow is first the bars colour, then the lightened text.
    std::vector<std::string> talk;
    for (const auto& row : rows)
        if (std::string(row.control) == "btnTalk") talk.push_back(describe(row));
    EXPECT_EQ(talk, (std::vector<std::string>{"btnTalk.cShadow=1", "btnTalk.fontColor=3", "btnTalk.fontShadow=3"}));
    int lblTitleShadows = 0;
    // Two rows set the same property of this control and both have to stay in the table; the bool
    // adds 0 or 1.
    for (const auto& row : rows)
        lblTitleShadows += std::string(row.control) == "lblTitle" && std::string(row.property) == "fontShadow";
    EXPECT_EQ(lblTitleShadows, 2);
}

TEST(DialogPaletteTable, ManageFormEndsWithTheButtonsPanel) {
    const std::vector<app::DialogPaletteRow> rows = rowsOf("TFRMMANAGE");
    ASSERT_EQ(rows.size(), 151u);
    EXPECT_EQ(describe(rows.back()), "pnlButtons.color=0");
    int gradientStarts = 0;
    for (const auto& row : rows) gradientStarts += row.whiteInGradient;
    EXPECT_EQ(gradientStarts, 15);
}

TEST(DialogPaletteTable, RowsPaintWhiteOnlyInGradientLooks) {
    const app::DialogPaletteRow start = {"F", "bar", "c1", app::kPaletteBars, true};
    const app::DialogPaletteRow line = {"F", "line", "color", app::kPaletteLines, false};
    app::RoomPalette palette;
    app::RoomLook look;
    look.colours[app::kPaletteBars] = 0x445566;
    look.colours[app::kPaletteLines] = 0x778899;
    // A new look is not flat, so the row marked white gives white although its slot holds
    // 0x445566, while the unmarked one gives its slot's 0x778899.
    app::storeLook(palette, look);
    EXPECT_EQ(app::rowColour(start, palette), app::kThemeWhite);
    EXPECT_EQ(app::rowColour(line, palette), 0x778899u);
    look.flat = true;
    // rowColour reads the palette, not the look, so the flat flag has no effect until the look is
    // stored again.
    app::storeLook(palette, look);
    EXPECT_EQ(app::rowColour(start, palette), 0x445566u);
}

}  // namespace
