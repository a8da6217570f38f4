/*
 * Builds the chat page and the script calls sent to it, parses the messages it sends back, and
 * follows pictures through repeated synchronisations, checking exact strings and keys. Text goes
 * out as complete script expressions and comes back as JSON, with line ids as decimal strings both
 * ways. Picture tests share a fixture: each sync opens a round for one tab, renders its rows,
 * which registers the pictures they name, then closes the round to learn what the page must add or
 * drop. One picture store serves all tabs, so a test's outcome depends on the order of its syncs.
 */
#include "room/chat_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/build_paths.h"

namespace {

// Reads in binary mode so line endings arrive unchanged. A file that cannot be opened gives an
// empty string rather than an error, so callers have to check the content.
std::string sourceFile(const char* relative) {
    std::ifstream in(std::string(buildpaths::kSourceDir) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The second head, body end and charset name in this template are decoys: each insertion or
// replacement must act on the first match and leave the later one alone.
TEST(ChatPage, BuiltFromTheTemplate) {
    const std::string page = app::buildChatPage(
        "<html><head><meta charset=windows-1256><head></head><body x>windows-1256</body></body></html>",
        "B();");
    EXPECT_EQ(page.find("windows-1256"), page.rfind("windows-1256"));  // only the first is switched
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The policy has to come before the charset tag and anything else in the head, because a
    // policy in a meta tag does not govern content that precedes it.
    EXPECT_EQ(
        page.rfind("<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"
                   "script-src 'unsafe-inline';style-src 'unsafe-inline';img-src data:;connect-src 'none';"
                   "frame-src 'none';object-src 'none';base-uri 'none';\"><meta charset=utf-8><head>",
                   0),
        0u);
    const std::size_t script = page.find("<script>B();</script></body>");
    ASSERT_NE(script, std::string::npos);
    EXPECT_LT(page.find("<style>"), script);
    // The first body end must directly follow the script, which shows that the script went in
    // before that one and not before the second.
    EXPECT_EQ(page.find("</body>"), script + std::string("<script>B();</script>").size());
    EXPECT_NE(page.find("@keyframes roomEmojiBob"), std::string::npos);
    EXPECT_NE(page.find(".zuna-server .pb3,.zuna-server .pb4{background:#E4FCCB}"), std::string::npos);
    // An empty template stays empty, without even the script, so a caller can recognise a template
    // that failed to load.
    EXPECT_EQ(app::buildChatPage("", "B();"), "");
}

// Runs the real resources through the builder. Since one charset mention is switched, finding none
// left afterwards also means the template may name the old charset just once.
TEST(ChatPage, TheProgramTemplateNamesUtf8OnceBuilt) {
    const std::string source = sourceFile("resources/chat/chat.html");
    // Stops here if the template was not read or no longer holds the text the builder replaces;
    // the checks below would otherwise mislead.
    ASSERT_NE(source.find("charset=windows-1256"), std::string::npos);
    const std::string page = app::buildChatPage(source, sourceFile("resources/chat/chat_bridge.js"));
    EXPECT_NE(page.find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(page.find("windows-1256"), std::string::npos);
    EXPECT_NE(page.find("window.zunaChatSync"), std::string::npos);
    // The policy must precede the first style. A missing policy fails too, as npos is the largest
    // position.
    EXPECT_LT(page.find("Content-Security-Policy"), page.find("<style"));
}

TEST(ChatPage, Calls) {
    const std::vector<app::ChatPageRow> rows = {{1, "<b>a</b>"}, {12, "say \"hi\"\n"}};
    EXPECT_EQ(app::chatSyncScript(3, rows, "Tahoma", 10),
              "zunaChatSync(\"3\",[{id:\"1\",html:\"<b>a</b>\"},{id:\"12\",html:\"say \\\"hi\\\"\\u000a\"}],"
              "\"Tahoma\",10)");
    // The font name's UTF-8 bytes are passed on unescaped.
    EXPECT_EQ(app::chatSyncScript(1, {}, "\xD8\xAE\xD8\xB7", 10),
              "zunaChatSync(\"1\",[],\"\xD8\xAE\xD8\xB7\",10)");
    // Picture changes append two more arguments, added then dropped. The calls above leave both
    // out; once there is a change, both are written even if one list is empty, so their positions
    // stay fixed.
    EXPECT_EQ(app::chatSyncScript(2, {{5, "r"}}, "Tahoma", 10, {{{3, "data:a"}, {4, "data:b"}}, {}}),
              "zunaChatSync(\"2\",[{id:\"5\",html:\"r\"}],\"Tahoma\",10,"
              "[{id:\"3\",url:\"data:a\"},{id:\"4\",url:\"data:b\"}],[])");
    EXPECT_EQ(app::chatSyncScript(2, {}, "Tahoma", 10, {{}, {1, 9}}),
              "zunaChatSync(\"2\",[],\"Tahoma\",10,[],[\"1\",\"9\"])");
    EXPECT_EQ(app::chatBottomScript(), "zunaChatBottom()");
    EXPECT_EQ(app::chatScrollScript(120), "window.scrollTo(0,120);zunaChatStatus()");
    // The largest 64-bit id shows why ids are quoted: a JavaScript number is exact only up to 2^53
    // and would round this one.
    EXPECT_EQ(app::chatForgetScript(18446744073709551615ull), "zunaChatForget(\"18446744073709551615\")");
}

// Flags count only as JSON booleans: the string "true" and the number 1 both read as false, as
// does an absent flag. An unknown action, a non-object, cut-off JSON or empty text gives Ignored
// with its other fields at their defaults, even where the message carried bottom as true.
TEST(ChatPage, Messages) {
    struct Case {
        const char* text;
        app::ChatPageMessage::Kind kind;
        bool bottom;
        bool selected;
        const char* id;
    };
    const Case cases[] = {
        {R"({"action":"chat-state","bottom":true,"selected":false})", app::ChatPageMessage::State, true,
         false, ""},
        {R"({"action":"chat-state"})", app::ChatPageMessage::State, false, false, ""},
        {R"({"action":"chat-state","bottom":"true","selected":1})", app::ChatPageMessage::State, false, false,
         ""},
        {R"({"action":"chat-context","selected":true})", app::ChatPageMessage::Context, false, true, ""},
        {R"({"action":"chat-sender","id":"42"})", app::ChatPageMessage::Sender, false, false, "42"},
        {R"({"action":"chat-other","bottom":true})", app::ChatPageMessage::Ignored, false, false, ""},
        {R"(["chat-state"])", app::ChatPageMessage::Ignored, false, false, ""},
        {"chat-state", app::ChatPageMessage::Ignored, false, false, ""},
        {"{\"action\":\"chat-state\"", app::ChatPageMessage::Ignored, false, false, ""},
        {"", app::ChatPageMessage::Ignored, false, false, ""},
    };
    for (const Case& c : cases) {
        const app::ChatPageMessage m = app::parseChatPageMessage(c.text);
        EXPECT_EQ(m.kind, c.kind) << c.text;
        EXPECT_EQ(m.bottom, c.bottom) << c.text;
        EXPECT_EQ(m.selected, c.selected) << c.text;
        EXPECT_EQ(m.senderId, c.id) << c.text;
    }
}

// The id text must match exactly: "7" does not find 70, and "07" does not find 7. Id 0 is never
// found although a line holds it, so it acts as "no id". The result points into the vector and is
// valid only while that is unchanged.
TEST(ChatPage, SenderLineById) {
    std::vector<app::ChatMsg> lines(3);
    lines[0].id = 7;
    lines[1].id = 0;
    lines[2].id = 70;
    EXPECT_EQ(app::findChatLine(lines, "7"), &lines[0]);
    EXPECT_EQ(app::findChatLine(lines, "70"), &lines[2]);
    EXPECT_EQ(app::findChatLine(lines, "0"), nullptr);
    EXPECT_EQ(app::findChatLine(lines, "07"), nullptr);
    EXPECT_EQ(app::findChatLine(lines, ""), nullptr);
    EXPECT_EQ(app::findChatLine(lines, "8"), nullptr);
}

// Pictures of picture lines as the page gets them: the pack has nothing, and
// a picture's data URL names its bitmap's slot ("data:0", "data:1", ...), or
// is empty for slot 9.
class PagePictures : public ::testing::Test {
protected:
    // Empty URLs from the pack mean that an img tag in these tests can come only from a picture
    // line's own bitmap.
    struct NoPack : app::ChatPackImages {
        std::string packImageUrl(const std::string&) override { return std::string(); }
        std::string avatarUrl(int) override { return std::string(); }
    };

    // The pointer is just a slot's address in disguise and must not be read through. The encoder
    // below subtracts the array start to recover the number, so slot 2 becomes "data:2".
    vcl::Bitmap* bitmap(int slot) { return reinterpret_cast<vcl::Bitmap*>(&slots_[slot]); }
    // A negative slot makes a line whose picture is not held at the moment: it has a path but a
    // null bitmap.
    app::ChatMsg picture(std::uint64_t id, const std::string& path, int slot) {
        app::ChatMsg line;
        line.kind = app::kChatPicture;
        line.id = id;
        line.picturePath = path;
        line.picture = slot < 0 ? nullptr : bitmap(slot);
        return line;
    }
    // One synchronisation of the tab: the rows' HTML and the pictures' changes.
    std::vector<std::string> sync(std::uint64_t tab, const std::vector<app::ChatMsg>& lines) {
        // Rendering has to happen between beginSync and endSync, since the rows rendered there
        // tell the store which pictures the tab still names. The result overwrites the previous
        // changes, so a test copies any keys it needs later.
        pictures.beginSync(tab);
        std::vector<std::string> rows;
        for (const app::ChatMsg& line : lines) rows.push_back(app::renderChatRow(line, false, pictures));
        changes = pictures.endSync();
        return rows;
    }
    std::vector<std::uint64_t> addedKeys() const {
        std::vector<std::uint64_t> keys;
        for (const app::ChatPagePicture& p : changes.added) keys.push_back(p.key);
        return keys;
    }
    // Cuts the key out of a row's HTML; 14 is the length of the attribute name with its equals
    // sign and opening quote. A row without the attribute gives an empty string.
    static std::string named(const std::string& row) {
        const std::size_t at = row.find("data-picture=\"");
        return at == std::string::npos ? std::string() : row.substr(at + 14, row.find('"', at + 14) - at - 14);
    }

    int slots_[10] = {};
    int encodes = 0;
    NoPack pack;
    // Declared after the pack, the slots and the counter because it refers to them: members are
    // built in this order and destroyed in reverse. The counter shows when a bitmap is really
    // encoded, which the changes alone would not reveal.
    app::ChatPagePictures pictures{pack, [this](const vcl::Bitmap* b) {
                                       ++encodes;
                                       const auto slot = reinterpret_cast<const int*>(b) - slots_;
                                       return slot == 9 ? std::string() : "data:" + std::to_string(slot);
                                   }};
    app::ChatPagePictureChanges changes;
};

TEST_F(PagePictures, EachPictureGoesOnceAndRowsNameIt) {
    std::vector<app::ChatMsg> lines = {picture(1, "/a.png", 0), picture(2, "/b.png", 1)};
    const std::vector<std::string> first = sync(1, lines);
    ASSERT_EQ(changes.added.size(), 2u);
    EXPECT_EQ(changes.added[0].url, "data:0");
    EXPECT_EQ(changes.added[1].url, "data:1");
    EXPECT_EQ(named(first[0]), std::to_string(changes.added[0].key));
    EXPECT_EQ(named(first[1]), std::to_string(changes.added[1].key));
    EXPECT_EQ(first[0].find("data:0"), std::string::npos) << "a row carries the key, not the URL";
    EXPECT_NE(first[0].find("<img class=\"room-picture\" data-picture=\""), std::string::npos);

    // Rows must come out identical when nothing changed, so keys have to be stable between syncs.
    EXPECT_EQ(sync(1, lines), first);
    EXPECT_TRUE(changes.added.empty()) << "a second sync sends no URL again";
    EXPECT_TRUE(changes.dropped.empty());

    lines.push_back(picture(3, "/c.png", 2));
    const std::vector<std::string> third = sync(1, lines);
    ASSERT_EQ(changes.added.size(), 1u) << "a new picture is sent once";
    EXPECT_EQ(changes.added[0].url, "data:2");
    EXPECT_EQ(named(third[2]), std::to_string(changes.added[0].key));
    sync(1, lines);
    EXPECT_TRUE(changes.added.empty());
    // Four syncs rendered ten rows, yet three pictures cost three encodings.
    EXPECT_EQ(encodes, 3);
}

TEST_F(PagePictures, APictureIsKnownByItsPathWhateverHoldsItNow) {
    std::vector<app::ChatMsg> lines = {picture(1, "/a.png", 0), picture(2, "/a.png", 1)};
    const std::vector<std::string> first = sync(1, lines);
    EXPECT_EQ(addedKeys().size(), 1u) << "two lines of one picture share it";
    EXPECT_EQ(named(first[0]), named(first[1]));
    lines[0].picture = bitmap(3);  // decoded again after the cache let it go
    lines[1].picture = nullptr;    // not held at the moment
    // The known path is enough: the new bitmap in slot 3 is not encoded, and the line with a null
    // bitmap still names the picture.
    EXPECT_EQ(sync(1, lines), first);
    EXPECT_TRUE(changes.added.empty());
    EXPECT_EQ(encodes, 1);

    // Without a path a picture is its line's: a line copied into another
    // conversation keeps its id and names the same picture.
    const std::vector<app::ChatMsg> own = {picture(7, "", 4), picture(8, "", 4)};
    const std::vector<std::string> rows = sync(2, own);
    EXPECT_EQ(addedKeys().size(), 2u);
    EXPECT_NE(named(rows[0]), named(rows[1]));
    EXPECT_EQ(sync(3, {own[0]}), std::vector<std::string>{rows[0]});
    EXPECT_TRUE(changes.added.empty());
}

// A missing bitmap is not remembered as a failure, unlike one that cannot be encoded, so the same
// line gets its picture on a later sync.
TEST_F(PagePictures, NoPictureYetNamesNothing) {
    const std::vector<std::string> rows = sync(1, {picture(1, "/a.png", -1)});
    EXPECT_EQ(named(rows[0]), "");
    EXPECT_EQ(rows[0].find("<img"), std::string::npos);
    EXPECT_TRUE(changes.added.empty());
    sync(1, {picture(1, "/a.png", 0)});
    EXPECT_EQ(changes.added.size(), 1u) << "sent once it has arrived";
}

// A picture is dropped when the last tab naming it stops doing so. Here b outlives its removal
// from tab 1 because of tab 2, while a goes as soon as tab 1 is synced empty.
TEST_F(PagePictures, PicturesNoTabNamesAreLetGo) {
    const app::ChatMsg a = picture(1, "/a.png", 0), b = picture(2, "/b.png", 1);
    sync(1, {a, b});
    const std::vector<std::uint64_t> keys = addedKeys();
    ASSERT_EQ(keys.size(), 2u);
    sync(2, {b});
    EXPECT_TRUE(changes.added.empty()) << "one page holds the pictures of every tab";
    sync(1, {a});
    EXPECT_TRUE(changes.dropped.empty()) << "tab 2 still names b";
    // Forgetting a tab returns no changes itself; the drop of b is reported by the next sync,
    // whichever tab that is for.
    pictures.forgetTab(2);
    sync(1, {a});
    EXPECT_EQ(changes.dropped, std::vector<std::uint64_t>{keys[1]});
    sync(1, {});
    EXPECT_EQ(changes.dropped, std::vector<std::uint64_t>{keys[0]}) << "the 500-line limit dropped the row";

    const std::vector<std::string> again = sync(1, {a});
    ASSERT_EQ(changes.added.size(), 1u) << "a picture let go is sent again";
    EXPECT_EQ(changes.added[0].url, "data:0");
    // Keys grow and are not reused, so an old key can't come to mean another picture.
    EXPECT_GT(changes.added[0].key, keys[1]) << "under a key not given before";
    EXPECT_EQ(named(again[0]), std::to_string(changes.added[0].key));
}

// The empty result is remembered, so the second sync does not call the encoder. No key was sent,
// hence removing the line has nothing to drop.
TEST_F(PagePictures, APictureThatCannotBeEncodedIsTriedOnce) {
    const std::vector<app::ChatMsg> lines = {picture(1, "/broken.png", 9)};
    EXPECT_EQ(sync(1, lines)[0].find("<img"), std::string::npos);
    EXPECT_TRUE(changes.added.empty());
    sync(1, lines);
    EXPECT_EQ(encodes, 1);
    sync(1, {});
    EXPECT_TRUE(changes.dropped.empty()) << "the page never had it";
}

TEST_F(PagePictures, ANewPageHoldsNothing) {
    const std::vector<app::ChatMsg> lines = {picture(1, "/a.png", 0)};
    sync(1, lines);
    const std::vector<std::uint64_t> before = addedKeys();
    // Clearing forgets what was sent without reporting drops, as a fresh page has nothing to
    // remove. The picture is then sent again under a different key.
    pictures.clear();
    sync(1, lines);
    ASSERT_EQ(changes.added.size(), 1u);
    EXPECT_NE(addedKeys(), before);
    EXPECT_TRUE(changes.dropped.empty());
}

}  // namespace
