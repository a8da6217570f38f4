#include "room/chat_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/build_paths.h"

namespace {

std::string sourceFile(const char* relative) {
    std::ifstream in(std::string(buildpaths::kSourceDir) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ChatPage, BuiltFromTheTemplate) {
    const std::string page = app::buildChatPage(
        "<html><head><meta charset=windows-1256><head></head><body x>windows-1256</body></body></html>",
        "B();");
    EXPECT_EQ(page.find("windows-1256"), page.rfind("windows-1256"));  // only the first is switched
    EXPECT_EQ(
        page.rfind("<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"
                   "script-src 'unsafe-inline';style-src 'unsafe-inline';img-src data:;connect-src 'none';"
                   "frame-src 'none';object-src 'none';base-uri 'none';\"><meta charset=utf-8><head>",
                   0),
        0u);
    const std::size_t script = page.find("<script>B();</script></body>");
    ASSERT_NE(script, std::string::npos);
    EXPECT_LT(page.find("<style>"), script);
    EXPECT_EQ(page.find("</body>"), script + std::string("<script>B();</script>").size());
    EXPECT_NE(page.find("@keyframes roomEmojiBob"), std::string::npos);
    EXPECT_NE(page.find(".zuna-server .pb3,.zuna-server .pb4{background:#E4FCCB}"), std::string::npos);
    EXPECT_EQ(app::buildChatPage("", "B();"), "");
}

TEST(ChatPage, TheProgramTemplateNamesUtf8OnceBuilt) {
    const std::string source = sourceFile("resources/chat/chat.html");
    ASSERT_NE(source.find("charset=windows-1256"), std::string::npos);
    const std::string page = app::buildChatPage(source, sourceFile("resources/chat/chat_bridge.js"));
    EXPECT_NE(page.find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(page.find("windows-1256"), std::string::npos);
    EXPECT_NE(page.find("window.zunaChatSync"), std::string::npos);
    EXPECT_LT(page.find("Content-Security-Policy"), page.find("<style"));
}

TEST(ChatPage, Calls) {
    const std::vector<app::ChatPageRow> rows = {{1, "<b>a</b>"}, {12, "say \"hi\"\n"}};
    EXPECT_EQ(app::chatSyncScript(3, rows, "Tahoma", 10),
              "zunaChatSync(\"3\",[{id:\"1\",html:\"<b>a</b>\"},{id:\"12\",html:\"say \\\"hi\\\"\\u000a\"}],"
              "\"Tahoma\",10)");
    EXPECT_EQ(app::chatSyncScript(1, {}, "\xD8\xAE\xD8\xB7", 10),
              "zunaChatSync(\"1\",[],\"\xD8\xAE\xD8\xB7\",10)");
    EXPECT_EQ(app::chatBottomScript(), "zunaChatBottom()");
    EXPECT_EQ(app::chatScrollScript(120), "window.scrollTo(0,120);zunaChatStatus()");
    EXPECT_EQ(app::chatForgetScript(18446744073709551615ull), "zunaChatForget(\"18446744073709551615\")");
}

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

}  // namespace
