/*
 * Tables of inputs and expected results pin down the decisions behind an embedded browser page:
 * where it may navigate, which web requests are answered from memory, which folders the browser
 * uses, and how text crosses between page and program. The functions get plain strings and flags,
 * with no browser object passed in. Navigation and web requests go through separate functions that
 * can judge the same address differently.
 */
#include "forms/html/html_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace {

const std::wstring kLocal = app::kLocalPageUrl;

// What follows the local address decides: nothing or '#' passes, while '?', '/' and 'x' are
// refused. A bare prefix test would let those three through.
TEST(HtmlRules, OnlyTheLocalPageAndItsFragmentsNavigate) {
    struct Case {
        std::wstring uri;
        bool allowed;
    };
    const Case cases[] = {
        {kLocal, true},
        {kLocal + L"#", true},
        {kLocal + L"#row-12", true},
        {kLocal + L"?x=1", false},
        {kLocal + L"/other", false},
        {kLocal + L"x", false},
        {L"https://example.com/profile", false},
        {L"http://zuna.localhost/profile", false},
        {L"about:blank", false},
        {L"data:text/html,hi", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::isAllowedNavigation(c.uri), c.allowed) << app::wideToUtf8(c.uri);
}

TEST(HtmlRules, WebRequestsAnsweredFromMemoryOrRefused) {
    struct Case {
        std::wstring uri;
        app::LocalAnswer::Kind kind;
    };
    const Case cases[] = {
        {kLocal, app::LocalAnswer::Page},
        {kLocal + L"?q=1", app::LocalAnswer::Refused},
        {kLocal + L"#top", app::LocalAnswer::Refused},
        {L"https://example.com/a.png", app::LocalAnswer::Refused},
        {L"http://127.0.0.1/", app::LocalAnswer::Refused},
        {L"data:image/png;base64,AAAA", app::LocalAnswer::EngineLoads},
        {L"HTTPS://example.com/", app::LocalAnswer::EngineLoads},  // the comparison is exact
        {L"blob:https://x/1", app::LocalAnswer::EngineLoads},
        {L"ftp://x/", app::LocalAnswer::EngineLoads},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::answerWebRequest(c.uri).kind, c.kind) << app::wideToUtf8(c.uri);

    const app::LocalAnswer page = app::answerWebRequest(kLocal);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.reason, "OK");
    EXPECT_EQ(page.headers, "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store");
    const app::LocalAnswer refused = app::answerWebRequest(kLocal + L"?q");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.reason, "Local content only");
    EXPECT_EQ(refused.headers, "Content-Type: text/plain");
}

// The last separator of either kind ends the folder, and the mixed separators before it stay as
// they are.
TEST(HtmlRules, SideBySideRuntimeFolder) {
    EXPECT_EQ(app::sideBySideRuntimeFolder(L"C:\\Zuna\\zuna.exe"), L"C:\\Zuna\\WebView2Runtime109");
    EXPECT_EQ(app::sideBySideRuntimeFolder(L"C:\\a/b\\c/zuna.exe"), L"C:\\a/b\\c\\WebView2Runtime109");
    EXPECT_EQ(app::sideBySideRuntimeFolder(L"zuna.exe"), L"");
}

TEST(HtmlRules, UserDataFolderByMajorVersion) {
    struct Case {
        const wchar_t* version;
        bool known;
        const wchar_t* folder;
        bool createBase;
    };
    // The folder gets a version part only if the text before the first dot is a plain number:
    // 109.0.1518.78 gives 109, while 1a, -1 and an empty part fall back to the base folder.
    const Case cases[] = {
        {L"109.0.1518.78", true, L"D:\\data\\ProfileWebView\\109", true},
        {L"120", true, L"D:\\data\\ProfileWebView\\120", true},
        {L"1a.0", true, L"D:\\data\\ProfileWebView", false},
        {L".5", true, L"D:\\data\\ProfileWebView", false},
        {L"", true, L"D:\\data\\ProfileWebView", false},
        {L"109.0", false, L"D:\\data\\ProfileWebView", false},
        {L"-1.0", true, L"D:\\data\\ProfileWebView", false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected value proves that the call writes the flag in
        // both directions.
        bool create = !c.createBase;
        EXPECT_EQ(app::browserUserDataFolder(L"D:\\data", c.version, c.known, create), c.folder)
            << app::wideToUtf8(c.version);
        EXPECT_EQ(create, c.createBase) << app::wideToUtf8(c.version);
    }
}

// The code is printed as its 32-bit pattern in eight hex digits, so a negative value shows no
// minus sign.
TEST(HtmlRules, ErrorText) {
    EXPECT_EQ(app::htmlErrorText(app::kStageEnvironmentCreation, static_cast<std::int32_t>(0x80070002u)),
              "environment creation 0x80070002");
    EXPECT_EQ(app::htmlErrorText(app::kStageInitialization, 0), "initialization 0x00000000");
    EXPECT_EQ(app::htmlErrorText(app::kStageLocalNavigation, 7), "local navigation 0x00000007");
}

TEST(HtmlRules, OnlyStringMessagesReachTheOwner) {
    std::string text = "unchanged";
    EXPECT_FALSE(app::pageMessageText(nullptr, text));
    EXPECT_EQ(text, "unchanged");
    // The text arrives as UTF-16 and leaves as UTF-8: U+0645 becomes the bytes D9 85.
    const std::wstring arabic = L"\u0645\u0631\u062d\u0628\u0627 {\"a\":1}";
    EXPECT_TRUE(app::pageMessageText(&arabic, text));
    EXPECT_EQ(text, "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 {\"a\":1}");
}

// The script result is compared as JSON text, so a quoted "true" is a string and does not count.
TEST(HtmlRules, CopySucceedsOnlyOnTrue) {
    EXPECT_TRUE(app::copyScriptSucceeded(true, L"true"));
    EXPECT_FALSE(app::copyScriptSucceeded(true, L"false"));
    EXPECT_FALSE(app::copyScriptSucceeded(true, L"\"true\""));
    EXPECT_FALSE(app::copyScriptSucceeded(false, L"true"));
}

TEST(HtmlRules, JsQuote) {
    EXPECT_EQ(app::jsQuote(""), "\"\"");
    EXPECT_EQ(app::jsQuote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(app::jsQuote("1\n2\t\x1f"), "\"1\\u000a2\\u0009\\u001f\"");
    EXPECT_EQ(app::jsQuote("</script>\xD9\x85'"), "\"</script>\xD9\x85'\"");
}

}  // namespace
