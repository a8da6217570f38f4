// The user-profile page's models, social links and message guards.
#include <gtest/gtest.h>

#include <string>

#include "core/json.h"
#include "profile/profile_page_model.h"

namespace {

using app::PageAction;

// EXPECT_TRUE does not stop the test, so after a failed parse the checks that follow run on
// whatever value holds.
app::JsonValue parsed(const std::string& text) {
    app::JsonValue value;
    EXPECT_TRUE(app::parseJson(text, value)) << text;
    return value;
}

// The parsed value dies when this returns, so the result must own its strings instead of pointing
// into the JSON. readProfileReply takes a pointer because null stands for no reply at all.
app::ProfileReplyData reply(const std::string& body) {
    const app::JsonValue value = parsed(body);
    return app::readProfileReply(&value);
}

// The index selects the network whose base address a bare name is joined to; an empty link means
// that the value cannot be opened.
struct LinkCase {
    int index;
    const char* value;
    const char* link;
};

TEST(SocialLink, ValuesBecomeLinksOfTheirNetwork) {
    const LinkCase cases[] = {
        {0, "FBWX/abc", "https://fb.watch/abc"},
        {1, "FBWX/abc", "https://www.instagram.com/_u/FBWX/abc"},
        {4, "instagram.com/someone", "https://instagram.com/someone"},
        {2, "youtu.be/xyz", "https://youtu.be/xyz"},
        {3, "Http://x", "Http://x"},
        {3, "someone", "https://x.com/someone"},
        {3, "/someone", "https://x.com/someone"},
        {0, "  page.name  ", "https://www.facebook.com/page.name"},
        {2, "@channel", "https://www.youtube.com/@channel"},
        {4, "@dancer", "https://www.tiktok.com/@dancer"},
        {3, "x.company/about", "https://x.com/x.company/about"},
        {0, "", ""},
        {0, "   ", ""},
        {0, "httpfoo", ""},
        {0, "javascript:alert(1)", "https://www.facebook.com/javascript:alert(1)"},
        {3, "some one", ""},
        {3, "some\"one", ""},
        {3, "https://x.com/a\tb", ""},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(app::normalizeSocialLink(c.index, c.value), c.link) << c.index << " " << c.value;
}

// Both "_Cf" and a line feed stand for a break and become CR LF. Carriage returns from the input
// are dropped first, so "\r\n" does not turn into two breaks and the lone one in "c\rd"
// disappears.
TEST(AboutText, LineBreaksBecomeCrLf) {
    EXPECT_EQ(app::aboutTextToWide("a_Cfb"), L"a\r\nb");
    EXPECT_EQ(app::aboutTextToWide("a\r\nb\nc\rd"), L"a\r\nb\r\ncd");
    EXPECT_EQ(app::aboutTextToWide("_Cf_Cf"), L"\r\n\r\n");
    EXPECT_EQ(app::aboutTextToWide("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"), L"\x0645\x0631\x062D\x0628\x0627");
}

// One reply feeds two forms of the same data. The labels are trimmed and show "-" for a blank or
// absent field, while fieldsJson keeps the raw text under the page's own names, such as birthPlace
// as nationality and livesIn as location. Numbers in the statistics become strings, so the page
// sees one type whether the server sent 12 or "25%".
TEST(ProfileReply, FillsFieldsStatsMoodAndSocial) {
    const app::ProfileReplyData d = reply(R"({"own":true,"user":{"profilePhotoUrl":" /media/p.jpg ","profileMood":"x"},
        "profile":{"realName":" Amal ","gender":"","birthdate":"1990","birthPlace":"SA","livesIn":"Riyadh",
        "work":"Dev","mood":"  Happy ","aboutMe":"one_Cftwo",
        "stats":{"views":12,"presence":"25%","talk":5,"bans":0,"presenceLevel":2},
        "social":[{"enabled":true,"value":"FBWX/abc"},{"enabled":false,"value":"insta"},
                  {"enabled":true,"value":"bad value"}]}})");
    EXPECT_TRUE(d.own);
    EXPECT_TRUE(d.hasProfile);
    EXPECT_EQ(d.labels[0], "Amal");
    EXPECT_EQ(d.labels[1], "-");
    EXPECT_EQ(d.labels[5], "-");
    EXPECT_EQ(d.fieldsJson, R"({"realName":" Amal ","gender":"","birthDate":"1990","nationality":"SA",)"
                            R"("location":"Riyadh","relationship":"","work":"Dev"})");
    EXPECT_EQ(d.statsJson, R"({"views":"12","active":"25%","talking":"5","bans":"0","presenceLevel":"2"})");
    EXPECT_EQ(d.statLabels[0], "12");
    EXPECT_EQ(d.statLabels[1], "25%");
    EXPECT_EQ(d.statusLine, "Happy");
    EXPECT_EQ(d.message, "one\r\ntwo");
    EXPECT_EQ(d.socialLinks[0], "https://fb.watch/abc");
    EXPECT_EQ(d.socialLinks[1], "");
    EXPECT_EQ(d.socialLinks[2], "");
    // "bad value" contains a blank and yields no link, so its entry is switched off although the
    // reply enabled it; the text itself is kept. Missing networks are filled in, giving five
    // entries whose positions match the link indexes.
    EXPECT_EQ(d.socialJson, R"([{"enabled":true,"value":"FBWX/abc"},{"enabled":false,"value":"insta"},)"
                            R"({"enabled":false,"value":"bad value"},{"enabled":false,"value":""},)"
                            R"({"enabled":false,"value":""}])");
    EXPECT_EQ(d.portraitUrl, "/media/p.jpg");
}

// Both keys end up in the one "talking" value, and talkMinutes takes precedence when a reply
// carries both.
TEST(ProfileReply, TalkMinutesWinOverTalk) {
    EXPECT_EQ(parsed(reply(R"({"profile":{"stats":{"talk":5}}})").statsJson).getString("talking"), "5");
    EXPECT_EQ(parsed(reply(R"({"profile":{"stats":{"talk":5,"talkMinutes":7}}})").statsJson).getString("talking"),
              "7");
}

// The profile's mood is trimmed before it is tested, so blanks alone count as no mood and the
// user's own mood is used.
TEST(ProfileReply, BlankMoodFallsBackToTheUsersMood) {
    EXPECT_EQ(reply(R"({"user":{"profileMood":" Away "},"profile":{"mood":"   "}})").statusLine, "Away");
}

// Without a reply the page still gets complete structures: seven field names, five social entries
// and zeros for the statistics. It can therefore be drawn without checking for absent members.
TEST(ProfileReply, NoDataGivesEmptyFieldsAndZeroStats) {
    const app::ProfileReplyData d = app::readProfileReply(nullptr);
    EXPECT_FALSE(d.hasProfile);
    EXPECT_EQ(d.statsJson, R"({"views":"0","active":"0","talking":"0","bans":"0","presenceLevel":"0"})");
    EXPECT_EQ(parsed(d.fieldsJson).keys.size(), 7u);
    EXPECT_EQ(d.labels[6], "-");
    EXPECT_EQ(d.statLabels[1], "0%");
    EXPECT_EQ(parsed(d.socialJson).items.size(), 5u);
    // A photo address sent as the word "null" counts as no photo.
    EXPECT_EQ(reply(R"({"user":{"profilePhotoUrl":"null"}})").portraitUrl, "");
    // A profile that is present but lacks a number gives an empty string, unlike the "0" used when
    // there is no reply.
    EXPECT_EQ(parsed(reply(R"({"profile":{"stats":{}}})").statsJson).getString("views"), "");
}

// Markup and quotes in the name must survive a round trip through JSON unchanged, because the
// model carries plain text and not HTML. The key order is checked as well. With no cover set here,
// the portrait serves as the cover, and the album's empty second picture keeps its place so that
// later indexes do not shift.
TEST(PageModels, ProfileModelKeepsMarkupAsText) {
    app::ProfileModel m;
    m.name = "Fixture <img src=x> \"q\"";
    m.portrait = "data:image/png;base64,AA==";
    m.album = {"data:image/jpeg;base64,BB==", ""};
    m.own = true;
    m.page = 2;
    const std::string text = app::buildProfileModel(app::profilePagePrefix(true, 0x54, 0x54, 0x5D), m,
                                                    app::readProfileReply(nullptr));
    const app::JsonValue v = parsed(text);
    const std::vector<std::string> keys = {"language", "accent", "name", "portrait", "cover", "message",
                                           "statusLine", "fields", "stats", "social", "album", "own", "page"};
    EXPECT_EQ(v.keys, keys);
    EXPECT_EQ(v.getString("language"), "ar");
    EXPECT_EQ(v.getString("accent"), "#54545D");
    EXPECT_EQ(v.getString("name"), m.name);
    EXPECT_EQ(v.getString("cover"), m.portrait);
    EXPECT_EQ(v.find("album")->items.size(), 2u);
    EXPECT_TRUE(v.getBool("own"));
    EXPECT_EQ(v.getInt("page"), 2);
}

// The capabilities come from the fields of the model, not from the comments reply: canComment is
// true in the JSON, yet submitComment stays false because buildCommentsJson passes on just the
// list. The numeric id 7 becomes the string "7", which matches the text form used when a comment
// is deleted. The accent pads each colour to two digits, so 1, 2, 3 gives #010203.
TEST(PageModels, PhotoModelCapabilitiesFollowOwnership) {
    app::PhotoModel m;
    m.caption = "<b>caption</b>";
    m.draftKey = "p1:0";
    m.commentsJson = app::buildCommentsJson(parsed(
        R"({"canComment":true,"own":false,"comments":[{"id":7,"username":"W","text":"<i>","createdAt":"d","canDelete":true},
            {"id":"c2","username":"V","text":"t"}]})"), true);
    const app::JsonValue v = parsed(app::buildPhotoModel(app::profilePagePrefix(false, 1, 2, 3), m));
    EXPECT_EQ(v.getString("accent"), "#010203");
    EXPECT_EQ(v.getString("caption"), "<b>caption</b>");
    EXPECT_EQ(v.getString("draftKey"), "p1:0");
    const app::JsonValue& comments = *v.find("comments");
    ASSERT_EQ(comments.items.size(), 2u);
    EXPECT_EQ(comments.items[0].getString("id"), "7");
    const app::JsonValue* caps = v.find("capabilities");
    EXPECT_FALSE(caps->getBool("deletePhoto"));
    EXPECT_TRUE(caps->getBool("legacyFlag"));
    EXPECT_FALSE(caps->getBool("submitComment"));
}

// A comment shows Delete only where the window sends the delete: in the own
// album, every comment when the reply says "own", else as it says.
TEST(PageModels, CommentsAreDeletableOnlyInTheOwnAlbum) {
    struct Case {
        bool ownAlbum;
        const char* replyOwn;
        const char* canDelete;
        bool deletable;
    };
    // The outcome is ownAlbum and (own or canDelete). The first row is deletable through "own"
    // although canDelete is false, and the fourth is not, since the album belongs to someone else.
    const Case cases[] = {
        {true, "true", "false", true},   {true, "false", "true", true},   {true, "false", "false", false},
        {false, "false", "true", false}, {false, "true", "true", false}, {false, "true", "false", false},
    };
    for (const Case& c : cases) {
        // The words true and false are pasted in without quotes so that they parse as JSON
        // booleans.
        const std::string body = std::string(R"({"own":)") + c.replyOwn + R"(,"comments":[{"id":"a","canDelete":)" +
                                 c.canDelete + "}]}";
        const app::JsonValue list = parsed(app::buildCommentsJson(parsed(body), c.ownAlbum));
        ASSERT_EQ(list.items.size(), 1u);
        EXPECT_EQ(list.items[0].getBool("canDelete"), c.deletable) << body << " own album " << c.ownAlbum;
    }
}

// Text that is not JSON, an unknown action and an array in place of an object all become None
// instead of an error. A fraction is cut, not rounded, so page 2.9 is 2. The comment id and the
// comment share the text member, and blanks around a comment are still there at this stage;
// commentToPost trims them later.
TEST(PageMessages, ReadActionsAndTruncatedNumbers) {
    EXPECT_EQ(app::parsePageMessage("not json").action, PageAction::None);
    EXPECT_EQ(app::parsePageMessage(R"({"action":"androidProfileReady"})").action, PageAction::None);
    EXPECT_EQ(app::parsePageMessage(R"(["page"])").action, PageAction::None);
    const app::PageMessage page = app::parsePageMessage(R"({"action":"page","page":2.9})");
    EXPECT_EQ(page.action, PageAction::Page);
    EXPECT_EQ(page.number, 2);
    EXPECT_TRUE(app::parsePageMessage(R"({"action":"viewerDocumentReady","detail":true})").detail);
    EXPECT_EQ(app::parsePageMessage(R"({"action":"deleteComment","commentId":"comment-1"})").text, "comment-1");
    EXPECT_EQ(app::parsePageMessage(R"({"action":"submitComment","text":" hi "})").text, " hi ");
}

// The three flags describe the viewer at the moment the message arrives, and accepted is the
// verdict expected for that combination.
struct GuardCase {
    const char* message;
    bool detail;
    bool own;
    bool busy;
    bool accepted;
};

// Messages are judged against the state, since a page can send one that no longer applies. The
// ready message must name the view being shown, and a snapshot must carry the current token, 3, so
// a late answer with 2 is refused. Paging and opening photos belong to the list, going back and
// commenting to the detail view. With an album of 2, photo indexes 0 and 1 exist, so 2 and -1 are
// refused.
TEST(PageMessages, GuardsOfEachAction) {
    const GuardCase cases[] = {
        {R"({"action":"viewerDocumentReady","detail":true})", false, false, false, false},
        {R"({"action":"viewerDocumentReady","detail":false})", false, false, false, true},
        {R"({"action":"viewerSnapshotReady","token":3})", false, false, false, true},
        {R"({"action":"viewerSnapshotReady","token":2})", false, false, false, false},
        {R"({"action":"page","page":2})", false, false, false, true},
        {R"({"action":"page","page":3})", false, false, false, false},
        {R"({"action":"page","page":1})", true, false, false, false},
        {R"({"action":"photoOpen","index":1})", false, false, false, true},
        {R"({"action":"photoOpen","index":2})", false, false, false, false},
        {R"({"action":"photoOpen","index":-1})", false, false, false, false},
        {R"({"action":"socialOpen","index":1})", false, false, false, true},
        {R"({"action":"socialOpen","index":0})", false, false, false, false},
        {R"({"action":"socialOpen","index":5})", false, false, false, false},
        {R"({"action":"reportProfile"})", false, false, false, true},
        {R"({"action":"reportProfile"})", true, false, false, false},
        {R"({"action":"uploadPhoto"})", false, false, false, false},
        {R"({"action":"uploadPhoto"})", false, true, false, true},
        {R"({"action":"back"})", true, false, false, true},
        {R"({"action":"back"})", false, false, false, false},
        {R"({"action":"deletePhoto"})", true, false, false, true},
        {R"({"action":"legacyFlag"})", true, false, false, true},
        {R"({"action":"legacyFlag"})", true, true, false, false},
        {R"({"action":"submitComment","text":"x"})", true, false, false, true},
        {R"({"action":"submitComment","text":"x"})", true, false, true, false},
        {R"({"action":"deleteComment","commentId":"c"})", true, false, false, false},
        {R"({"action":"deleteComment","commentId":"c"})", true, true, false, true},
        {R"({"action":"deleteComment","commentId":"c"})", true, true, true, false},
    };
    for (const GuardCase& c : cases) {
        // A fresh state for each case keeps one row from influencing the next. The values set
        // below the flags satisfy the remaining conditions, so a refusal comes from the flags or
        // from the message's own number.
        app::ViewerState s;
        s.detail = c.detail;
        s.own = c.own;
        s.busy = c.busy;
        s.pageReady = true;
        s.snapshotToken = 3;
        s.albumCount = 2;
        s.photoSelected = true;
        s.commentsAllowed = true;
        // Index 1 is the one network with a link. Index 5 lies past the five entries and has to be
        // refused before the array is read.
        s.socialLinked = {false, true, false, false, false};
        EXPECT_EQ(app::acceptsPageMessage(s, app::parsePageMessage(c.message)), c.accepted)
            << c.message << " detail=" << c.detail << " own=" << c.own << " busy=" << c.busy;
    }
}

// Each condition is switched off while the other holds, which shows that either one alone is
// enough to refuse the comment.
TEST(PageMessages, CommentsNeedASelectedPhotoAndPermission) {
    app::ViewerState s;
    s.detail = true;
    s.commentsAllowed = false;
    s.photoSelected = true;
    const app::PageMessage post = app::parsePageMessage(R"({"action":"submitComment","text":"x"})");
    EXPECT_FALSE(app::acceptsPageMessage(s, post));
    s.commentsAllowed = true;
    s.photoSelected = false;
    EXPECT_FALSE(app::acceptsPageMessage(s, post));
}

}  // namespace
