#include "profile/own_profile.h"

#include <gtest/gtest.h>

#include "admin/capabilities.h"
#include "core/text.h"

namespace {

struct SocialCase {
    int index;
    const char* typed;
    const char* stored;
    const char* shown;  // the edit text of the stored value
};

TEST(OwnProfile, SocialLinksStoredAndShownAgain) {
    const SocialCase cases[] = {
        {0, "HTTPS://WWW.FACEBOOK.COM/Some.Name", "/Some.Name", "https://www.facebook.com/Some.Name"},
        {1, "@handle", "/@handle", "https://www.instagram.com/@handle"},
        {1, "  instagram.com/proftest ", "/proftest", "https://www.instagram.com/proftest"},
        {2, "https://youtu.be/abc123", "watch?v=abc123", "https://www.youtube.com/watch?v=abc123"},
        {2, "https://m.youtube.com/watch?v=Q", "/watch?v=Q", "https://www.youtube.com/watch?v=Q"},
        {0, "https://fb.watch/v/1", "FBWX/v/1", "https://fb.watch/v/1"},
        {3, "https://twitter.com/proftest", "/proftest", "https://www.x.com/proftest"},
        {3, "https://mobile.twitter.com/a", "/a", "https://www.x.com/a"},
        {4, "https://m.tiktok.com/@me", "/@me", "https://www.tiktok.com/@me"},
        {4, "https://www.tiktok.com", "", ""},
        {0, "https://www.facebook.com", "", ""},
        {2, "", "", ""},
        {3, "/already", "/already", "https://www.x.com/already"},
    };
    for (const SocialCase& c : cases) {
        const std::string stored = app::normalizeSocialValue(c.typed, c.index);
        EXPECT_EQ(stored, c.stored) << c.typed;
        EXPECT_EQ(app::socialValueForEdit(stored, c.index), c.shown) << c.typed;
    }
    // The Facebook video mark under another network is only a path there.
    EXPECT_EQ(app::socialValueForEdit("FBWX/v/1", 2), "https://www.youtube.com/FBWX/v/1");
}

TEST(OwnProfile, IndexOutsideTheTableIsClamped) {
    EXPECT_STREQ(app::socialNetwork(-3).canonical, "https://www.facebook.com");
    EXPECT_STREQ(app::socialNetwork(9).canonical, "https://www.tiktok.com");
}

TEST(OwnProfile, TextHelpers) {
    EXPECT_EQ(app::trimBlanks(L" \t\r\n a b \n"), L"a b");
    EXPECT_EQ(app::trimBlanks(L"\u00a0x\u00a0"), L"\u00a0x\u00a0");
    std::string text = "aaa";
    app::replaceAll(text, "a", "aa");
    EXPECT_EQ(text, "aaaaaa");
    app::replaceAll(text, "", "x");
    EXPECT_EQ(text, "aaaaaa");
    std::wstring wide = L"a\nb\r\nc";
    app::replaceAllWide(wide, L"\r\n", L"\n");
    EXPECT_EQ(wide, L"a\nb\nc");
    EXPECT_EQ(app::aboutTextForEdit("a_Cfb\r\nc\nd"), L"a\r\nb\r\nc\r\nd");
    const std::pair<const char*, const wchar_t*> expiries[] = {
        {"2027-03-09T10:00:00Z", L"09/03/2027"}, {"2027-03-09", L"09/03/2027"}, {"2027/03/09", L"-"},
        {"2027-03-9", L"-"}, {"", L"-"}};
    for (const auto& [in, out] : expiries) EXPECT_EQ(app::formatExpiry(in), out) << in;
}

TEST(OwnProfile, MeasureCountsEveryTextAndTheStyle) {
    app::OwnProfile empty;
    EXPECT_EQ(app::profileMeasure(app::profileToSave(empty, false)), 39);

    app::OwnProfile typed;
    typed.about = L"a\r\nb";
    const app::OwnProfile saved = app::profileToSave(typed, false);
    EXPECT_EQ(saved.about, L"a\nb");
    EXPECT_EQ(app::profileMeasure(saved), 39 + 5);

    typed = {};
    typed.style = 12;
    typed.mood = L"  happy ";
    EXPECT_EQ(app::profileMeasure(app::profileToSave(typed, true)), 40 + 5);
    EXPECT_EQ(app::profileToSave(typed, false).style, 0);
    EXPECT_EQ(app::profileToSave(typed, false).mood, L"");

    typed = {};
    typed.fields[0] = std::wstring(661, L'x');
    EXPECT_EQ(app::profileMeasure(app::profileToSave(typed, false)), 700);
}

TEST(OwnProfile, ReadsTheReply) {
    app::JsonValue reply;
    ASSERT_TRUE(app::parseJson(
        "{\"realName\":\"R\",\"birthPlace\":\"B\",\"aboutMe\":\"x_Cfy\",\"mood\":\"m\",\"style\":3.9,"
        "\"social\":[{\"enabled\":true,\"value\":\"/a\"},{\"enabled\":\"true\",\"value\":\"b\"}]}",
        reply));
    const app::OwnProfile p = app::readOwnProfile(reply);
    EXPECT_EQ(p.fields[0], L"R");
    EXPECT_EQ(p.fields[3], L"B");
    EXPECT_EQ(p.about, L"x\r\ny");
    EXPECT_EQ(p.mood, L"m");
    EXPECT_EQ(p.style, 3);
    EXPECT_TRUE(p.enabled[0]);
    EXPECT_FALSE(p.enabled[1]);
    EXPECT_EQ(p.links[0], "https://www.facebook.com/a");
    EXPECT_EQ(p.links[1], "https://www.instagram.com/b");
    EXPECT_EQ(p.links[2], "");

    ASSERT_TRUE(app::parseJson("{\"style\":\"3\"}", reply));
    EXPECT_EQ(app::readOwnProfile(reply).style, 0);
}

TEST(OwnProfile, PasswordHook) {
    std::string current, fresh;
    EXPECT_TRUE(app::parsePasswordHook("pw:old:new:x", current, fresh));
    EXPECT_EQ(current, "old");
    EXPECT_EQ(fresh, "new:x");
    EXPECT_TRUE(app::parsePasswordHook("pw::n", current, fresh));
    EXPECT_EQ(current, "");
    EXPECT_FALSE(app::parsePasswordHook("pw:nocolon", current, fresh));
    EXPECT_FALSE(app::parsePasswordHook("profile", current, fresh));
}

TEST(OwnProfile, RightsAndPages) {
    app::Capabilities caps;
    caps.canMute = true;
    caps.canAdminLog = true;
    const auto rights = app::profileRights(caps);
    for (int i = 0; i < app::kProfileRights; ++i) EXPECT_EQ(rights[i], i == 1 || i == 7 || i == 14) << i;

    const std::pair<int, int> counts[] = {{0, 0}, {1, 0}, {2, 6}, {3, 8}, {4, 15}, {6, 15}};
    for (const auto& [rank, count] : counts) EXPECT_EQ(app::permissionBoxCount(rank), count) << rank;
    EXPECT_EQ(app::permissionPanelHeight(6), 119);
    EXPECT_EQ(app::permissionPanelHeight(8), 151);
    EXPECT_EQ(app::permissionPanelHeight(15), 271);

    struct Start {
        int requested;
        bool registered;
        int rank;
        int page;
    };
    const Start starts[] = {{1, false, 6, 0}, {2, false, 6, 0}, {2, true, 0, 2}, {3, true, 1, 0},
                            {3, false, 2, 3}, {4, true, 6, 0}, {-1, true, 6, 0}, {1, true, 0, 1}};
    for (const Start& s : starts)
        EXPECT_EQ(app::profileStartPage(s.requested, s.registered, s.rank), s.page) << s.requested << s.rank;
    EXPECT_EQ(app::profileHtmlHeight(1000), 820);
    EXPECT_EQ(app::profileHtmlHeight(550), 500);
    EXPECT_EQ(app::profileHtmlHeight(768), 668);
}

}  // namespace
