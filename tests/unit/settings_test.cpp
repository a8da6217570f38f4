/*
 * Checks how settings text is parsed, limited and written back, without touching a real file.
 * readSettingsText fills a Settings from key=value lines, writeSettingsText turns one into text in
 * a fixed key order, and applySettingsFile joins the reader with a client id maker and tells
 * whether the result must be saved. Bad values are limited, skipped or left at their default, and
 * the reader's result says only whether a valid client id was found. Several tests compare two
 * Settings by their written text, so they exercise reader and writer together.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <sstream>

namespace {

constexpr char kId[] = "0123456789abcdef0123456789abcdef";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string keyOf(const std::string& line) {
    return line.substr(0, line.find('='));
}

// Leading blanks and a sign are taken, then digits up to the first other character. No digits give
// 0, and a value outside the int range stops at INT_MAX or INT_MIN instead of wrapping.
TEST(SettingsNumber, ReadsSignAndLeadingDigits) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12},
        {"-3", -3},
        {"+4", 4},
        {"", 0},
        {"x1", 0},
        {"12px", 12},
        {" 7", 7},
        {"-", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(app::parseDecimal(c.text), c.value) << c.text;
}

// Upper case is refused, as are 31 and 33 characters and a letter past f.
TEST(SettingsClientId, OnlyLowerCaseHexOf32) {
    EXPECT_TRUE(app::isValidClientId(kId));
    EXPECT_FALSE(app::isValidClientId("0123456789ABCDEF0123456789abcdef"));
    EXPECT_FALSE(app::isValidClientId("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(app::isValidClientId("0123456789abcdef0123456789abcdef0"));
    EXPECT_FALSE(app::isValidClientId("0123456789abcdef0123456789abcdeg"));
    EXPECT_FALSE(app::isValidClientId(""));
}

// Each file is read into default settings; `expect` turns default settings
// into the expected ones, and the two are compared through their file text.
TEST(SettingsRead, FileTable) {
    // The limits shown are 0 to 44 for avatar, 0 to 2 for loginMode and 8 to 30 for chatFontSize.
    // soundAlerts, on by default, stays on for "no", while roomNotices goes off for 0;
    // rejectPrivate, off by default, stays off for "yes", while msgBold goes on for 1.
    struct Case {
        const char* name;
        std::string text;
        bool clientIdRead;
        std::function<void(app::Settings&)> expect;
    } cases[] = {
        {"empty file", "", false, [](app::Settings&) {}},
        {"garbage", "\x01\x02zz\xff\n==\n\n", false, [](app::Settings&) {}},
        {"avatar clamped high", "avatar=99\n", false, [](app::Settings& s) { s.avatar = 44; }},
        {"avatar clamped low", "avatar=-5\n", false, [](app::Settings& s) { s.avatar = 0; }},
        {"login mode clamped", "loginMode=7\n", false, [](app::Settings& s) { s.loginMode = 2; }},
        {"negative login mode", "loginMode=-1\n", false, [](app::Settings& s) { s.loginMode = 0; }},
        {"font size low", "chatFontSize=4\n", false, [](app::Settings& s) { s.chatFontSize = 8; }},
        {"font size high", "chatFontSize=31\n", false, [](app::Settings& s) { s.chatFontSize = 30; }},
        {"font size with text", "chatFontSize=12pt\n", false, [](app::Settings& s) { s.chatFontSize = 12; }},
        {"client id", std::string("clientId=") + kId + "\n", true,
         [](app::Settings& s) { s.clientId = kId; }},
        {"upper-case client id", "clientId=0123456789ABCDEF0123456789ABCDEF\n", false, [](app::Settings&) {}},
        {"arabic marks the language chosen", "language=1\n", false,
         [](app::Settings& s) {
             // Reading language=1 also sets languageChosen. Lines are applied in order, so a
             // languageChosen=0 after it takes that back.
             s.language = 1;
             s.languageChosen = true;
         }},
        {"a later languageChosen wins", "language=1\nlanguageChosen=0\n", false,
         [](app::Settings& s) { s.language = 1; }},
        {"other languages are English", "language=2\n", false,
         [](app::Settings& s) { s.languageChosen = true; }},
        {"no keeps sound alerts on", "soundAlerts=no\nroomNotices=0\n", false,
         [](app::Settings& s) { s.roomNotices = false; }},
        {"yes does not reject private", "rejectPrivate=yes\nmsgBold=1\n", false,
         [](app::Settings& s) { s.msgBold = true; }},
        {"empty server ignored", "server=\n", false, [](app::Settings&) {}},
        {"server", "server=http://127.0.0.1:8080\n", false,
         [](app::Settings& s) { s.server = "http://127.0.0.1:8080"; }},
        {"unknown keys and lines without =", "colour=red\njust text\nmsgItalic=1\n", false,
         [](app::Settings& s) { s.msgItalic = true; }},
        {"CR LF line ends and trailing blanks", "username=bob  \r\nchatFont=Arial\r\r\n", false,
         [](app::Settings& s) {
             s.username = L"bob";
             s.chatFont = L"Arial";
         }},
        {"last scalar wins, lists append", "avatar=3\navatar=5\nfav=a\nfav=b\nname=x\nname=y\n", false,
         [](app::Settings& s) {
             s.avatar = 5;
             s.fav = {"a", "b"};
             s.name = {L"x", L"y"};
         }},
        {"numbers taken as they are",
         "inputBoost=99999999999\nmsgColor=-7\ninputDevice=3\noutputVolume=250\n", false,
         [](app::Settings& s) {
             // 99999999999 stops at INT_MAX in the number parser, but these keys have no range of
             // their own: 250 is kept, and it is outputVolumePercent that limits such a value to
             // 200.
             s.inputBoost = INT_MAX;
             s.msgColor = -7;
             s.inputDevice = 3;
             s.outputVolume = 250;
         }},
        {"legacy and JSON status texts", "st=old\nstJson=\"new \\u0041\"\nstJson=5\nstJson=\"broken\n", false,
         [](app::Settings& s) {
             // A plain st line is taken as it is and joins the same list, while stJson needs a
             // complete JSON string, so 5 and the unclosed text are skipped.
             s.stJson = {L"old", L"new A"};
         }},
        {"emoticons", "emo=5\nemo=193\nemo=209\nemo=0\nemo=326\n", false,
         [](app::Settings& s) {
             // 193 and 0 are not ids the list accepts; the others keep their order.
             s.emo = {5, 209, 326};
         }},
        {"emoticon use", "emoUse=5:0\nemoUse=6:2000000\nemoUse=7:3\nemoUse=7:9\nemoUse=193:4\nemoUse=8\n",
         false,
         [](app::Settings& s) {
             // 5:0 has no uses, 193 is not an accepted id and 8 has no count, so none of them
             // shows. 2000000 is cut to 1000000, and the later 7:9 replaces 7:3.
             s.emoUse = {{6, 1000000}, {7, 9}};
         }},
        {"a CR inside a line is dropped",
         "username=bob\rlanguage=1\nchatFont=A\rB\nfav=r1\rx\nname=n\rm\nst=s\rt\nserver=h\rs\n", false,
         [](app::Settings& s) {
             // Only a line feed ends a line. The CR is removed, so the text after it stays part of
             // the username and does not become a language key.
             s.username = L"boblanguage=1";
             s.chatFont = L"AB";
             s.fav = {"r1x"};
             s.name = {L"nm"};
             s.stJson = {L"st"};
             s.server = "hs";
         }},
        {"a cut-off file keeps what it holds", std::string("clientId=") + kId + "\navatar=12\nchatFontSi",
         true,
         [](app::Settings& s) {
             s.clientId = kId;
             s.avatar = 12;
         }},
    };
    for (const Case& c : cases) {
        app::Settings read;
        EXPECT_EQ(app::readSettingsText(c.text, read), c.clientIdRead) << c.name;
        app::Settings expected;
        c.expect(expected);
        EXPECT_EQ(app::writeSettingsText(read), app::writeSettingsText(expected)) << c.name;
    }
}

TEST(SettingsRead, StatusListKeepsTheFirstTwelve) {
    std::string text;
    for (int i = 0; i < 13; ++i) text += "stJson=\"s" + std::to_string(i) + "\"\n";
    app::Settings s;
    app::readSettingsText(text, s);
    // 13 lines are read; the last one, s12, is dropped rather than pushing out s0.
    ASSERT_EQ(s.stJson.size(), 12u);
    EXPECT_EQ(s.stJson.front(), L"s0");
    EXPECT_EQ(s.stJson.back(), L"s11");
}

TEST(SettingsRead, EmoticonListKeeps48) {
    std::string text;
    for (int id = 1; id <= 60; ++id) text += "emo=" + std::to_string(id) + "\n";
    app::Settings s;
    app::readSettingsText(text, s);
    // Ids 1 to 60 are all acceptable, so it is the cap alone that stops the list at id 48.
    ASSERT_EQ(s.emo.size(), 48u);
    EXPECT_EQ(s.emo.back(), 48);
}

TEST(SettingsRead, ListsAreEmptiedScalarsKept) {
    app::Settings s;
    s.fav = {"old"};
    s.emoUse = {{3, 4}};
    s.avatar = 9;
    // Reading empties the lists first, even emoUse, which has no line here, so entries from before
    // do not pile up. avatar keeps 9 because no line names it.
    app::readSettingsText("fav=new\n", s);
    EXPECT_EQ(s.fav, std::vector<std::string>{"new"});
    EXPECT_TRUE(s.emoUse.empty());
    EXPECT_EQ(s.avatar, 9);
}

TEST(SettingsWrite, DefaultsInFileOrder) {
    app::Settings s;
    s.clientId = kId;
    // Empty lists write no lines at all, while an empty username still writes its key.
    EXPECT_EQ(app::writeSettingsText(s),
              std::string("clientId=") + kId + "\nserver=" + app::kDefaultServer +
                  "\nlanguage=0\nlanguageChosen=0\navatar=0\nloginMode=0\nusername=\n"
                  "soundAlerts=1\nroomNotices=1\nrejectPrivate=0\nnoSoundWhileTalking=0\nnoAdminNotices=0\n"
                  "noAutoPause=0\nlobbyFeaturedOnly=0\nchatFont=Tahoma\nchatFontSize=10\ninputDevice=0\n"
                  "outputDevice=0\ninputVolume=100\noutputVolume=100\ninputBoost=1000\nmsgColor=-1\n"
                  "msgBold=0\nmsgItalic=0\nmsgUnderline=0\n");
}

app::Settings everyFieldChanged() {
    // Values here must differ from the defaults and lie inside the reader's limits. A field left
    // at its default would pass the round trip even if the reader ignored its key, so a new
    // setting needs a changed value here.
    app::Settings s;
    s.clientId = kId;
    s.server = "http://10.0.0.2:9000";
    s.language = 1;
    s.languageChosen = true;
    s.avatar = 17;
    s.loginMode = 2;
    s.username = L"\x0633\x0627\x0645\x064A";
    s.name = {L"one", L"\x00E9t\x00E9"};
    // The quotes and the line break survive because status texts are written as JSON strings; in
    // the plain text values a line break is removed.
    s.stJson = {L"busy \"now\"", L"line\nbreak", L"\x2764"};
    s.fav = {"room1", "room2"};
    s.soundAlerts = false;
    s.roomNotices = false;
    s.rejectPrivate = true;
    s.noSoundWhileTalking = true;
    s.noAdminNotices = true;
    s.noAutoPause = true;
    s.lobbyFeaturedOnly = true;
    s.emo = {3, 252};
    s.emoUse = {{3, 2}, {252, 40}};
    s.chatFont = L"\x5B8B\x4F53";
    s.chatFontSize = 14;
    s.inputDevice = 2;
    s.outputDevice = 3;
    s.inputVolume = 80;
    s.outputVolume = 90;
    s.inputBoost = 2500;
    s.msgColor = 0x0000FF;
    s.msgBold = true;
    s.msgItalic = true;
    s.msgUnderline = true;
    return s;
}

TEST(SettingsWrite, RoundTripsEveryField) {
    const app::Settings s = everyFieldChanged();
    const std::string text = app::writeSettingsText(s);
    app::Settings back;
    EXPECT_TRUE(app::readSettingsText(text, back));
    EXPECT_EQ(app::writeSettingsText(back), text);
    EXPECT_EQ(back.username, s.username);
    EXPECT_EQ(back.stJson, s.stJson);
    EXPECT_EQ(back.chatFont, s.chatFont);
    EXPECT_EQ(back.emoUse, s.emoUse);
    // The font name is stored as UTF-8, where each of its two characters takes three bytes.
    EXPECT_NE(text.find("chatFont=\xE5\xAE\x8B\xE4\xBD\x93\n"), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::set<std::string> keys;
    for (const std::string& line : lines(text)) keys.insert(keyOf(line));
    // 25 single-value keys plus name, stJson, fav, emo and emoUse make 30; the old st key is read
    // but not written.
    EXPECT_EQ(keys.size(), 30u);
}

TEST(SettingsWrite, DropsUnknownEmoticonUse) {
    app::Settings s;
    s.emoUse = {{193, 5}, {4, 0}, {5, 2}};
    // The chatFont line must follow directly, so the search fails if another line is written
    // between the two.
    EXPECT_NE(app::writeSettingsText(s).find("\nemoUse=5:2\nchatFont="), std::string::npos);
}

// A text value with a line break must not add or change another key.
TEST(SettingsWrite, LineBreaksInValuesCannotInjectKeys) {
    app::Settings s;
    s.clientId = kId;
    s.username = L"bob\nlanguage=1";
    s.chatFont = L"Arial\r\nmsgBold=1";
    s.server = "http://a\nrejectPrivate=1";
    s.name = {L"ok", L"x\rclientId=ffffffffffffffffffffffffffffffff"};
    s.fav = {"room\nsoundAlerts=0", "good"};
    const std::string text = app::writeSettingsText(s);

    app::Settings back;
    ASSERT_TRUE(app::readSettingsText(text, back));
    EXPECT_EQ(back.clientId, kId);
    EXPECT_EQ(back.language, 0);
    EXPECT_FALSE(back.msgBold);
    EXPECT_FALSE(back.rejectPrivate);
    EXPECT_TRUE(back.soundAlerts);
    // The line break is removed and the rest is kept, so what looked like a second key ends up
    // inside the value.
    EXPECT_EQ(back.server, "http://arejectPrivate=1");
    EXPECT_EQ(back.username, L"boblanguage=1");
    EXPECT_EQ(back.chatFont, L"ArialmsgBold=1");
    EXPECT_EQ(back.name, (std::vector<std::wstring>{L"ok", L"xclientId=ffffffffffffffffffffffffffffffff"}));
    EXPECT_EQ(back.fav, (std::vector<std::string>{"roomsoundAlerts=0", "good"}));
    const std::vector<std::string> written = lines(text);
    std::vector<std::string> expectedKeys;
    for (const std::string& line : lines(app::writeSettingsText(app::Settings())))
        expectedKeys.push_back(keyOf(line));
    std::vector<std::string> keys;
    for (const std::string& line : written) {
        // The number of name and fav lines depends on the lists, and default settings have none,
        // so they are left out before the key order is compared.
        if (keyOf(line) != "name" && keyOf(line) != "fav") keys.push_back(keyOf(line));
    }
    EXPECT_EQ(keys, expectedKeys);
}

// Loading writes the file back only to keep a new client id, and never over a
// file that exists but could not be read now.
TEST(SettingsLoad, SavesOnlyANewIdOverAReadableOrMissingFile) {
    struct Case {
        const char* name;
        app::FileRead read;
        std::string text;
        bool save;
        int avatar;
    } cases[] = {
        {"missing", app::FileRead::Missing, "", true, 0},
        {"garbage", app::FileRead::Ok, "\xff\x01 junk\n", true, 0},
        {"no client id", app::FileRead::Ok, "avatar=3\n", true, 3},
        {"with client id", app::FileRead::Ok, std::string("clientId=") + kId + "\navatar=4\n", false, 4},
        {"cannot be read now", app::FileRead::Unreadable, "", false, 0},
        {"too large", app::FileRead::TooLarge, "", true, 0},
    };
    for (const Case& c : cases) {
        app::Settings s;
        int made = 0;
        // An id is made whenever none was read. For a file that cannot be read now it stays in
        // memory, since save is false; a file that is too large may be written over like a missing
        // one.
        bool save = app::applySettingsFile(c.read, c.text, s, [&] {
            ++made;
            return std::string("ffffffffffffffffffffffffffffffff");
        });
        EXPECT_EQ(save, c.save) << c.name;
        EXPECT_TRUE(app::isValidClientId(s.clientId)) << c.name;
        EXPECT_EQ(made, s.clientId == kId ? 0 : 1) << c.name;
        EXPECT_EQ(s.avatar, c.avatar) << c.name;
    }
}

TEST(SettingsEmoticons, FrequentByCountThenId) {
    app::Settings s;
    s.emoUse = {{10, 5}, {3, 5}, {7, 9}, {8, 1}, {193, 50}, {209, 2}};
    // 7 has 9 uses, 3 and 10 tie at 5 and go by lower id, and 209 has 2. 8 was used only once and
    // 193 is not an accepted id, so both are left out in spite of the 50 uses of 193.
    EXPECT_EQ(s.frequentEmoticons(), (std::vector<int>{7, 3, 10, 209}));
    for (int id = 1; id <= 60; ++id) s.emoUse[id] = 100 + id;
    std::vector<int> top = s.frequentEmoticons();
    ASSERT_EQ(top.size(), 48u);
    // Ids 1 to 60 now have 101 to 160 uses, so the 48 places go to 60 down to 13.
    EXPECT_EQ(top.front(), 60);
}

}  // namespace
