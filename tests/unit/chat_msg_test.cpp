/*
 * Checks how a chat line becomes HTML, plain text and a one-line summary, and how pictures become
 * data URLs. Emoticon pictures come from a global pack, which the fixture fills before each of its
 * tests and clears afterwards, while avatars, badges and row pictures come through an image source
 * that the tests replace with short names. The row tests compare whole strings, so a change of one
 * attribute or blank in the markup shows up here. The last tests cover the cache that encodes a
 * picture once per content and remembers some failures.
 */
#include "room/chat_msg.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "forms/pack/pack.h"

namespace {

using app::ChatMsg;

// A pack with emoticons 1 (a GIF), 12 and 209 (GIF), 326 (PNG bytes).
class ChatPack : public ::testing::Test {
protected:
    // Builds the pack in memory and makes it the current one. Numbers 2, 7 and 210 are left out on
    // purpose, as tests need emoticons without a picture. A failed ASSERT here keeps the test body
    // from running.
    void SetUp() override {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries = {
            {"P:E1", {'G', 'I', 'F', '8', '9', 'a', 1}},
            {"P:E12", {1, 2, 3}},
            {"P:E209", {'G', 'I', 'F', '8', '9', 'a', 2}},
            {"P:E321", {'P', 'N', 'G'}},
            {"P:E326", {'P', 'N', 'G'}},
        };
        std::string error;
        ASSERT_TRUE(app::buildPack(entries, &pack_, &error)) << error;
        ASSERT_TRUE(app::indexPack(pack_.data(), pack_.size()));
    }
    // Runs before the fixture's members are destroyed, so the index is cleared while pack_ still
    // exists.
    void TearDown() override { app::resetPack(); }

    std::vector<std::uint8_t> pack_;
};

// Pictures of the rows as short named data URLs, so rows read plainly.
struct NamedImages : app::ChatImageSource {
    std::vector<std::string> missing;  // pack names that have no picture
    std::string packImageUrl(const std::string& name) override {
        for (const std::string& m : missing)
            if (m == name) return std::string();
        return "data:" + name;
    }
    std::string avatarUrl(int index) override { return index == 3 ? "data:avatar3" : std::string(); }
    std::string pictureKey(const ChatMsg& line) override { return line.picture ? "7" : std::string(); }
};

ChatMsg message(const std::wstring& text) {
    ChatMsg line;
    line.text = text;
    return line;
}

TEST(ChatMsg, DefaultLine) {
    const ChatMsg line;
    EXPECT_EQ(line.kind, app::kChatMessage);
    EXPECT_EQ(line.avatar, -1);
    // -1 means not laid out yet, as no real width equals it.
    EXPECT_EQ(line.layoutWidth, -1);
    // 0 marks a line without an id; the ids handed out start at 1.
    EXPECT_EQ(line.id, 0u);
    EXPECT_EQ(line.picture, nullptr);
    EXPECT_FALSE(line.own || line.bold || line.framed || line.hasTextColor || line.pictureRequested);
}

TEST(ChatMsg, LineIdsCountUpAndNeverRepeat) {
    const std::uint64_t a = app::nextChatLineId();
    const std::uint64_t b = app::nextChatLineId();
    // Not compared with exactly 1, because the counter belongs to the whole process and other code
    // may have taken ids before.
    EXPECT_GE(a, 1u);
    EXPECT_EQ(b, a + 1);
}

TEST(ChatMsg, EscapesTheFiveHtmlCharacters) {
    EXPECT_EQ(app::htmlEscape(L"<a href=\"x\">Tom & Jerry's</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
    // Letters outside ASCII are written as UTF-8 bytes and not as numbered entities.
    EXPECT_EQ(app::htmlEscape(L"مرحبا"), "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7");
}

TEST(ChatMsg, ColorHexIsRedGreenBlue) {
    // The number holds red in its lowest byte: 1612505 is 0x189AD9, so the bytes are read from the
    // low end as d9, 9a, 18.
    EXPECT_EQ(app::colorHex(1612505), "#d99a18");
    EXPECT_EQ(app::colorHex(263370), "#ca0404");
    EXPECT_EQ(app::colorHex(0), "#000000");
}

TEST(ChatMsg, EmoticonCodes) {
    struct Case {
        const wchar_t* text;
        std::size_t position;
        bool found;
        int id;
        std::size_t length;
    };
    // A match depends on the neighbours as well as on the code. The colon form is refused after a
    // digit and before a letter, but another code, a blank or a backslash may follow. The ids are
    // not one unbroken range: 193 is refused while 209 and 326 are valid. No pack is loaded here,
    // so a match says nothing about whether a picture exists.
    const Case cases[] = {
        {L"[e1]", 0, true, 1, 4},
        {L"[e0012]", 0, true, 12, 7},
        {L"[e1000]", 0, false, 0, 0},   // not an emoticon id
        {L"[e12345]", 0, false, 0, 0},  // five digits
        {L"[e]", 0, false, 0, 0},
        {L"[E1]", 0, false, 0, 0},
        {L"[e193]", 0, false, 0, 0},
        {L":12.", 0, true, 12, 4},
        {L":12.x", 0, false, 0, 0},  // a letter after the point
        {L":12. x", 0, true, 12, 4},
        {L":12.:13.", 0, true, 12, 4},
        {L":12.[e1]", 0, true, 12, 4},
        {L":12.\\n", 0, true, 12, 4},
        {L"5:12.", 1, false, 0, 0},  // after a digit
        {L"a:12.", 1, true, 12, 4},  // after a letter
        {L":1234.", 0, false, 0, 0},
        {L":12", 0, false, 0, 0},
        {L":209.:210.:326.", 5, true, 210, 5},
        {L"x", 0, false, 0, 0},
        {L"", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        const app::EmoticonMatch m = app::matchEmoticon(c.text, c.position);
        EXPECT_EQ(m.found, c.found) << app::wideToUtf8(c.text);
        // Id and length are compared only for a match; their values after a miss are left open.
        if (!c.found) continue;
        EXPECT_EQ(m.id, c.id) << app::wideToUtf8(c.text);
        EXPECT_EQ(m.length, c.length) << app::wideToUtf8(c.text);
    }
}

TEST_F(ChatPack, EmoticonElementCarriesItsDataAndSize) {
    // The image type follows from the data: bytes starting with GIF89a give image/gif, and the
    // "PNG" bytes of 326 below give image/png. The size depends on the emoticon, 28 px here and 52
    // px for 326.
    EXPECT_EQ(app::emoticonHtml(1),
              "<img class=\"room-emoji\" data-emoji=\"1\" src=\"data:image/gif;base64,R0lGODlhAQ==\" "
              "style=\"vertical-align:middle;width:28px;height:28px;max-width:none;object-fit:contain;\">");
    EXPECT_NE(app::emoticonHtml(326).find("src=\"data:image/png;base64,UE5H\" style=\"vertical-align:middle;"
                                          "width:52px;height:52px;"),
              std::string::npos);
    // Searching backwards from position 0 can only match at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(app::emoticonHtml(321).rfind("<img class=\"room-emoji still-emoji\" data-emoji=\"321\"", 0),
              0u);
    EXPECT_EQ(app::emoticonHtml(2), "");  // no picture in the pack
}

TEST_F(ChatPack, MissingEmoticonIsTriedAgain) {
    // The empty result must not be kept: once a pack with number 7 is indexed, the same call has
    // to find it.
    EXPECT_EQ(app::emoticonHtml(7), "");
    app::resetPack();
    std::vector<std::uint8_t> block;
    std::string error;
    ASSERT_TRUE(app::buildPack({{"P:E7", {'G', 'I', 'F', '8', '7', 'a', 0}}}, &block, &error));
    ASSERT_TRUE(app::indexPack(block.data(), block.size()));
    EXPECT_NE(app::emoticonHtml(7), "");
}

TEST_F(ChatPack, TextMarkup) {
    struct Case {
        const wchar_t* text;
        bool bold;
        const char* html;
    };
    // Tags are always nested with underline outside, then italic, then bold, in whatever order the
    // markers came, so that they close properly. A bold line opens its tag at the start and closes
    // it around the part switched off. A lone ^, an unknown marker and an unknown or final
    // backslash stay as typed.
    const Case cases[] = {
        {L"a <b> & c", false, "a &lt;b&gt; &amp; c"},
        {L"x ^B^bold^B^ y", false, "x <b>bold</b> y"},
        {L"x ^b^word^b^ rest", true, "<b>x </b>word<b> rest</b>"},
        {L"^I^^U^z", false, "<u><i>z</i></u>"},
        {L"^B^^I^^U^z", false, "<u><i><b>z</b></i></u>"},
        {L"a^x^b ^", false, "a^x^b ^"},
        {L"1\n2\r3\r\n4", false, "1<br>2<br>3<br>4"},
        {L"1\\n2\\r3\\r\\n4", false, "1<br>2<br>3<br>4"},
        {L"a\\qb\\", false, "a\\qb\\"},
        {L"Welcome <safe>\nSecond line", false, "Welcome &lt;safe&gt;<br>Second line"},
        {L"[e1000] :12.x 5:12.", false, "[e1000] :12.x 5:12."},
    };
    for (const Case& c : cases) {
        ChatMsg line = message(c.text);
        line.bold = c.bold;
        EXPECT_EQ(app::formatChatText(line), c.html) << app::wideToUtf8(c.text);
    }
}

TEST_F(ChatPack, EmoticonsInText) {
    const std::string html = app::formatChatText(message(L"Public <safe> [e1]"));
    EXPECT_EQ(
        html.rfind("Public &lt;safe&gt; <img class=\"room-emoji\" data-emoji=\"1\" src=\"data:image/gif;", 0),
        0u);
    // 210 is a valid code without a picture, so it vanishes, unlike [e1000], which is no emoticon
    // code and stays as text.
    const std::string three = app::formatChatText(message(L":209.:210.:326."));
    EXPECT_NE(three.find("data-emoji=\"209\""), std::string::npos);
    EXPECT_EQ(three.find("data-emoji=\"210\""), std::string::npos);  // no picture: nothing in its place
    EXPECT_NE(three.find("data-emoji=\"326\""), std::string::npos);
    EXPECT_EQ(three.find(":210."), std::string::npos);  // not left as text either
    const std::string letter = app::formatChatText(message(L"a:12."));
    EXPECT_EQ(letter.rfind("a<img class=\"room-emoji\" data-emoji=\"12\"", 0), 0u);
}

TEST(ChatMsg, PlainText) {
    struct Case {
        const wchar_t* text;
        const wchar_t* plain;
    };
    // Both emoticon forms come out as the colon form without leading zeros, so [e0012] gives :12.
    // here. Typed backslash codes become carriage return and line feed, while a real line feed is
    // left as it is. Nothing is escaped, since this text is not HTML.
    const Case cases[] = {
        {L"^B^hi^b^ [e0012] :5. there", L"hi :12. :5. there"},
        {L"a\\nb\\rc\\r\\nd", L"a\r\nb\r\nc\r\nd"},
        {L"real\nbreak", L"real\nbreak"},
        {L"[e1000]", L"[e1000]"},
        {L"<b>", L"<b>"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::chatPlainText(c.text), c.plain) << app::wideToUtf8(c.text);
}

TEST(ChatMsg, SummaryLines) {
    ChatMsg line = message(L"^B^hi^B^ [e1]");
    line.senderName = L"Ali";
    EXPECT_EQ(app::chatSummaryLine(line), L"(Ali) hi :1.");
    line.kind = app::kChatPicture;
    // The picture's label replaces the text, which is still set on the line.
    EXPECT_EQ(app::chatSummaryLine(line), L"(Ali) [image]");
    line.kind = app::kChatNotice;
    line.text = L"Ali joined";
    // A notice leaves out the sender, although the name is still set.
    EXPECT_EQ(app::chatSummaryLine(line), L"Ali joined");
}

// The shared sender line, with characters that need escaping in both name and text. Its color
// 5253140 is 0x502814, which appears in the markup as #142850.
ChatMsg fixtureSender() {
    ChatMsg line = message(L"hi <there>");
    line.id = 42;
    line.senderName = L"Fixture <sender>";
    line.time = L"12:34";
    line.color = 5253140;
    return line;
}

TEST(ChatRow, ModernSenderRow) {
    NamedImages images;
    ChatMsg line = fixtureSender();
    line.avatar = 3;
    line.roleRank = 2;
    line.sourceFlags = "r";
    // The rank gives the number in the class Q2. Without a text colour of its own the text takes
    // the sender's colour, the same as the border, and size 0 is written as 10pt.
    EXPECT_EQ(
        app::renderChatRow(line, false, images),
        "<div class=\"Q2\" style=\"border-left-color:#142850\">"
        "<img class=\"p\" src=\"data:avatar3\">"
        "<div class=\"ti\">12:34</div>"
        "<div class=\"n2\"><span data-sender=\"42\">Fixture &lt;sender&gt; <img class=\"r sender-identity\" "
        "src=\"data:R\" data-file=\"R\" style=\"vertical-align:middle\"></span></div>"
        "<div class=\"t2\" style=\"color:#142850;font-size:10pt\">hi &lt;there&gt;</div></div>");
}

TEST(ChatRow, ClassicSenderRow) {
    NamedImages images;
    ChatMsg line = fixtureSender();
    line.avatar = 3;
    line.textColor = 0xFF;
    // A separate flag is needed because 0 is a real colour, black, and so cannot mean "not set".
    line.hasTextColor = true;
    line.fontSize = 18;
    EXPECT_EQ(app::renderChatRow(line, true, images),
              "<div class=\"e0\" style=\"color:#ff0000;font-size:18pt\"><span data-sender=\"42\">"
              "<img class=\"pe\" src=\"data:avatar3\"> Fixture &lt;sender&gt;</span>"
              "<font style=\"font-size:1pt\" color=\"#ffffff\">i</font><p>hi &lt;there&gt;</p></div>");
}

TEST(ChatRow, BadgeAndRankAndSize) {
    NamedImages images;
    ChatMsg line = fixtureSender();
    // The letter r alone gives badge R; followed by these two bytes, one character in UTF-8, it
    // gives P instead, never both.
    line.sourceFlags = "r\xCB\xAB";
    EXPECT_NE(app::renderChatRow(line, false, images).find("data-file=\"P\""), std::string::npos);
    EXPECT_EQ(app::renderChatRow(line, false, images).find("data-file=\"R\""), std::string::npos);
    line.sourceFlags = "x";
    EXPECT_EQ(app::renderChatRow(line, false, images).find("sender-identity"), std::string::npos);
    // A badge whose picture is missing is left out entirely, so the row has no broken image.
    images.missing = {"R"};
    line.sourceFlags = "r";
    EXPECT_EQ(app::renderChatRow(line, true, images).find("sender-identity"), std::string::npos);

    // Sizes are held between 8 and 30 points, with 0 as the default of 10; the pixel layout uses
    // the same limits.
    const std::pair<int, const char*> sizes[] = {{0, "10pt"}, {4, "8pt"}, {40, "30pt"}, {12, "12pt"}};
    for (const auto& [size, text] : sizes) {
        line.fontSize = size;
        EXPECT_NE(app::renderChatRow(line, false, images).find(std::string("font-size:") + text),
                  std::string::npos)
            << size;
    }
    // Ranks outside 0 to 6 are pulled to the nearest end, so the class name stays one of seven in
    // both styles.
    const std::pair<int, const char*> ranks[] = {{9, "6"}, {-3, "0"}, {4, "4"}};
    for (const auto& [rank, text] : ranks) {
        line.roleRank = rank;
        EXPECT_EQ(app::renderChatRow(line, false, images).rfind(std::string("<div class=\"Q") + text, 0), 0u);
        EXPECT_EQ(app::renderChatRow(line, true, images).rfind(std::string("<div class=\"e") + text, 0), 0u);
    }
}

TEST(ChatRow, AlertNoticeFallsBackToTheAlertPicture) {
    NamedImages images;
    ChatMsg line = fixtureSender();
    line.kind = app::kChatAlertNotice;
    // The fixture line has no avatar, so the alert picture takes its place; a real avatar wins
    // over it below.
    EXPECT_NE(app::renderChatRow(line, false, images).find("<img class=\"p\" src=\"data:ALERT\">"),
              std::string::npos);
    line.avatar = 3;
    EXPECT_NE(app::renderChatRow(line, false, images).find("data:avatar3"), std::string::npos);
    line.kind = app::kChatMessage;
    line.avatar = 5;  // not in the list: no avatar, no alert picture
    EXPECT_EQ(app::renderChatRow(line, false, images).find("<img"), std::string::npos);
}

TEST(ChatRow, PictureLine) {
    NamedImages images;
    ChatMsg line = fixtureSender();
    line.kind = app::kChatPicture;
    // Until the picture arrives the text area is empty: the line's own text is not shown in its
    // place.
    EXPECT_NE(app::renderChatRow(line, false, images).find("font-size:10pt\"></div>"), std::string::npos);
    vcl::Bitmap* anyPicture = reinterpret_cast<vcl::Bitmap*>(&line);
    line.picture = anyPicture;
    // The row carries only the picture's key, not its data. The limits of 280 x 240 are the same
    // as in the pixel layout.
    EXPECT_NE(app::renderChatRow(line, false, images)
                  .find("<img class=\"room-picture\" data-picture=\"7\" style=\"display:inline-block;"
                        "max-width:280px;max-height:240px;width:auto;height:auto;object-fit:contain;"
                        "border:1px solid #d7d7d7;padding:2px;background:#fff\">"),
              std::string::npos);
}

TEST(ChatRow, Notices) {
    NamedImages images;
    ChatMsg line = message(L"Notice <safe> [e1]");
    line.kind = app::kChatNotice;
    struct Case {
        int noticeKind;
        bool classic;
        const char* html;
    };
    // Notices are escaped, but their emoticon codes stay as text. That [e1] is still readable
    // shows it was not looked up, since a code without a picture would have vanished. Kinds 1, 2
    // and 3 choose the picture and the text class, and 0 has no picture.
    const Case cases[] = {
        {1, false,
         "<div class=\"AA2\"><img class=\"p\" src=\"data:IN\"><div class=\"t4\">Notice &lt;safe&gt; "
         "[e1]</div></div>"},
        {2, false,
         "<div class=\"AA2\"><img class=\"p\" src=\"data:OUT\"><div class=\"t5\">Notice &lt;safe&gt; "
         "[e1]</div></div>"},
        {3, false,
         "<div class=\"AA2\"><img class=\"p\" src=\"data:ALERT\"><div class=\"t3\">Notice &lt;safe&gt; "
         "[e1]</div></div>"},
        {0, false, "<div class=\"AA2\"><div class=\"t3\">Notice &lt;safe&gt; [e1]</div></div>"},
        {1, true, "<div id=\"jo2\">Notice &lt;safe&gt; [e1]</div>"},
        {2, true, "<div id=\"in2\">Notice &lt;safe&gt; [e1]</div>"},
        {3, true,
         "<table class=\"tx1\" align=\"center\"><tr><th><span>Notice &lt;safe&gt; "
         "[e1]</span></th></tr></table>"},
    };
    for (const Case& c : cases) {
        line.noticeKind = c.noticeKind;
        EXPECT_EQ(app::renderChatRow(line, c.classic, images), c.html) << c.noticeKind << c.classic;
    }
}

TEST(ChatRow, BroadcastsAndWelcome) {
    NamedImages images;
    ChatMsg line = message(L"Public <safe>");
    line.kind = app::kChatBroadcast;
    line.senderName = L"Broadcast fixture";
    EXPECT_EQ(
        app::renderChatRow(line, false, images),
        "<div class=\"pb1\"><img class=\"pb2\" src=\"data:BB\"><div class=\"pb3\"><span2>Broadcast fixture"
        "</span2></div><div class=\"pb4\">Public &lt;safe&gt;</div></div>");
    line.senderName = L"SERVER";
    EXPECT_EQ(app::renderChatRow(line, false, images).rfind("<div class=\"pb1 zuna-server\">", 0), 0u);
    // Either name marks a broadcast as coming from the server.
    line.senderName = app::kServerBroadcastLabel;
    EXPECT_EQ(app::renderChatRow(line, false, images).rfind("<div class=\"pb1 zuna-server\">", 0), 0u);
    const std::string framed =
        "<table class=\"tb3\" align=\"center\"><tr><th><div align=\"center\"><div class=\"al1\"><div "
        "class=\"al2\">"
        "<span>SERVER</span></div><div class=\"al3\"><span>Public "
        "&lt;safe&gt;</span></div></div></div></th></tr>"
        "</table>";
    line.senderName = L"SERVER";
    EXPECT_EQ(app::renderChatRow(line, true, images), framed);
    // The framed flag gives the modern style the same table as the classic one, so one expected
    // string serves both.
    line.framed = true;
    EXPECT_EQ(app::renderChatRow(line, false, images), framed);

    ChatMsg welcome = message(L"Welcome <safe>\nSecond line");
    welcome.kind = app::kChatWelcome;
    EXPECT_EQ(app::renderChatRow(welcome, false, images),
              "<div class=\"wl3\"><div class=\"wl4\">Welcome &lt;safe&gt;<br>Second line</div></div>");
    EXPECT_EQ(
        app::renderChatRow(welcome, true, images),
        "<table class=\"tb2\" align=\"center\"><tr><th><div class=\"wl1\"><div class=\"wl2\"><span>Welcome "
        "&lt;safe&gt;<br>Second line</span></div></div></th></tr></table>");
}

TEST(PictureUrls, KeyIsFnv1aOverSizeAndPixels) {
    // FNV-1a 64 of no bytes is its offset basis; the key always hashes the
    // twelve size bytes first, so it differs from it.
    const std::uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint64_t key = app::pixelKey(2, 1, 8, pixels);
    // The same eight bytes, as two rows of one pixel instead of one row of two, must get another
    // key; without the size in the hash both would share one URL.
    EXPECT_NE(key, app::pixelKey(1, 2, 4, pixels));
    std::uint64_t expected = 14695981039346656037ull;
    // Width, height and row length as four bytes each with the lowest first, then the pixels.
    const std::uint8_t bytes[20] = {2, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    // The product is meant to overflow; unsigned 64-bit arithmetic keeps the low bits, as the hash
    // requires.
    for (std::uint8_t b : bytes) expected = (expected ^ b) * 1099511628211ull;
    EXPECT_EQ(key, expected);
}

TEST(PictureUrls, EncodesOncePerContent) {
    app::PictureUrlCache cache;
    int encodes = 0;
    auto encoder = [&encodes](std::string& png) {
        ++encodes;
        png = "PNG";
        return true;
    };
    std::uint8_t pixels[4] = {9, 9, 9, 255};
    EXPECT_EQ(cache.dataUrl(1, 1, 4, pixels, encoder), "data:image/png;base64,UE5H");
    EXPECT_EQ(cache.dataUrl(1, 1, 4, pixels, encoder), "data:image/png;base64,UE5H");
    EXPECT_EQ(encodes, 1);
    // The same buffer at the same address with other content is encoded again: the key comes from
    // the bytes, not from the pointer.
    pixels[0] = 8;
    cache.dataUrl(1, 1, 4, pixels, encoder);
    EXPECT_EQ(encodes, 2);
}

TEST(PictureUrls, RefusalsAndFailures) {
    app::PictureUrlCache cache;
    int encodes = 0;
    auto fine = [&encodes](std::string& png) {
        ++encodes;
        png = "x";
        return true;
    };
    std::uint8_t pixel[4] = {};
    EXPECT_EQ(cache.dataUrl(0, 1, 4, pixel, fine), "");
    // The buffer has only four bytes, so the width must be refused before any pixel is read for
    // the key.
    EXPECT_EQ(cache.dataUrl(8193, 1, 32772, pixel, fine), "");
    EXPECT_EQ(cache.dataUrl(1, 1, 4, nullptr, fine), "");
    EXPECT_EQ(encodes, 0);

    auto noStream = [&encodes](std::string&) {
        ++encodes;
        return false;
    };
    // An encoder that returns false had no chance to try, so nothing is stored and the next call
    // asks again.
    EXPECT_EQ(cache.dataUrl(1, 1, 4, pixel, noStream), "");
    EXPECT_EQ(cache.size(), 0u);  // nothing remembered: tried again next time

    auto badPng = [&encodes](std::string& png) {
        ++encodes;
        png.clear();
        return true;
    };
    // The pixel is the same as before, so a count of 1 also shows that the earlier failure left no
    // entry behind.
    encodes = 0;
    EXPECT_EQ(cache.dataUrl(1, 1, 4, pixel, badPng), "");
    EXPECT_EQ(cache.dataUrl(1, 1, 4, pixel, badPng), "");
    EXPECT_EQ(encodes, 1);  // the failure is remembered

    auto huge = [](std::string& png) {
        png.assign(16u * 1024 * 1024, 'x');
        return true;
    };
    // Changes the key; with the old content the remembered failure would answer and the 16 MiB
    // result would never be produced.
    pixel[1] = 1;
    EXPECT_EQ(cache.dataUrl(1, 1, 4, pixel, huge), "");
}

TEST(PictureUrls, EmptiesPastFiveHundredTwelve) {
    app::PictureUrlCache cache;
    auto encoder = [](std::string& png) {
        png = "p";
        return true;
    };
    std::uint32_t pixel = 0;
    // The counter itself is the pixel, so its values 0 to 512 are 513 different pictures. It is
    // declared outside the loop because its final value, 513, is the next new picture.
    for (pixel = 0; pixel < 513; ++pixel)
        cache.dataUrl(1, 1, 4, reinterpret_cast<const std::uint8_t*>(&pixel), encoder);
    EXPECT_EQ(cache.size(), 513u);
    cache.dataUrl(1, 1, 4, reinterpret_cast<const std::uint8_t*>(&pixel), encoder);
    // The size is checked before adding: at 513 entries the whole cache is emptied, and only the
    // new picture is in it.
    EXPECT_EQ(cache.size(), 1u);
}

TEST(PictureUrls, ImgTag) {
    EXPECT_EQ(app::imgTagFromUrl("data:a", "c d", "x=\"1\""), "<img class=\"c d\" src=\"data:a\" x=\"1\">");
    // Without extra attributes no blank is left before the closing bracket.
    EXPECT_EQ(app::imgTagFromUrl("data:a", "c", ""), "<img class=\"c\" src=\"data:a\">");
    // An empty URL gives no tag at all, so callers can add the result without checking it.
    EXPECT_EQ(app::imgTagFromUrl("", "c", "x"), "");
}

}  // namespace
