// Pictures of the painted chat as users see it, in English and in Arabic:
// names, badges, emoticons, a picture, notices, a welcome, a broadcast and a
// selection. With ZUNA_CHAT_PICTURES naming a folder they are kept there as
// chat-painted-en.png and chat-painted-ar.png.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/avatar_lists.h"
#include "forms/base/form.h"
#include "forms/draw/image.h"
#include "room/chat_view.h"
#include "tests/win/program_pack.h"
#include "tests/win/win_test_util.h"

namespace {

// One row of the tables below, filled by position. Time and picture are missing because
// conversation supplies them.
struct Line {
    int kind;
    const wchar_t* name;
    const wchar_t* text;
    int avatar;
    const char* flags;
    COLORREF color;
    int noticeKind;
};

// A sunset of 200 x 110: a sky fading to orange, a sun and dark hills.
std::unique_ptr<vcl::Bitmap> sunset() {
    auto picture = vcl::createBitmap(200, 110);
    auto* px = static_cast<std::uint32_t*>(picture->bits);
    for (int y = 0; y < 110; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Blends over the height in integers: the top row is (40, 70, 160), the bottom row at
            // y = 109 is (253, 159, 61). All channels stay within 0 to 255, so the shifts below
            // cannot spill into each other.
            int r = 40 + y * 215 / 110, g = 70 + y * 90 / 110, b = 160 - y * 100 / 110;
            const int dx = x - 130, dy = y - 70;
            // The commas keep all three assignments under the if; the hill line below relies on
            // the same form.
            if (dx * dx + dy * dy < 18 * 18) r = 255, g = 220, b = 120;
            // A wave of up to 14 rows around y = 80 that sinks by one row every 6 columns right of
            // x = 100. At x = 130 it is 80 - 12 + 5 = 73.
            const int hill = 80 + static_cast<int>(14 * std::sin(x / 25.0)) + (x > 100 ? (x - 100) / 6 : 0);
            // Drawn after the sun, so the hill hides its lower part: the disc reaches down to y =
            // 87 but is cut at 73. The green grows with the depth below the ridge.
            if (y > hill) r = 40, g = 60 + (y - hill), b = 50;
            px[y * 200 + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return picture;
}

// Turns the table rows into chat lines one minute apart, so nine rows run from 21:02 to 21:10. The
// bitmap is only borrowed, and the caller must keep it while the lines are in use.
std::vector<app::ChatMsg> conversation(const std::vector<Line>& spec, vcl::Bitmap* picture) {
    std::vector<app::ChatMsg> lines;
    int minute = 2;
    for (const Line& l : spec) {
        app::ChatMsg m;
        m.kind = l.kind;
        m.senderName = l.name;
        m.text = l.text;
        m.avatar = l.avatar;
        m.sourceFlags = l.flags;
        m.color = l.color;
        m.noticeKind = l.noticeKind;
        wchar_t time[8];
        swprintf(time, 8, L"21:%02d", minute++);
        m.time = time;
        if (m.kind == app::kChatPicture) m.picture = picture;
        lines.push_back(m);
    }
    return lines;
}

constexpr COLORREF kSystem = 1612505;

const std::vector<Line> kEnglish = {
    {app::kChatWelcome, L"Server Message", L"Welcome to the Coffee Lounge!\nBe kind and have fun :1.", -1, "",
     kSystem, 0},
    {app::kChatNotice, L"", L"Alice joined the room", -1, "", 7237230, app::kNoticeJoin},
    {app::kChatMessage, L"Alice", L"Good evening everyone :1. how was your day?", 3, "r",
     RGB(0x1F, 0x34, 0xF1), 0},
    {app::kChatMessage, L"Omar", L"Great, thanks! ^B^Coffee^B^ is ready [e209] :44.", 12, "\xCB\xAB",
     RGB(0x00, 0x80, 0x29), 0},
    {app::kChatPicture, L"Carol", L"", 21, "", RGB(0xCC, 0x99, 0xFF), 0},
    {app::kChatBroadcast, L"SERVER", L"Maintenance tonight at 23:00 :12.", -1, "", kSystem, 0},
    {app::kChatAlertNotice, L"Server Message", L"Please keep the chat friendly.", -1, "", kSystem, 0},
    {app::kChatWarning, L"Moderator", L"Last warning: no spamming.", 5, "r", 200, 0},
    {app::kChatNotice, L"", L"Dave left the room", -1, "", 7237230, app::kNoticeLeave},
};

// Keeps the row order of kEnglish, since the test selects lines by index for both. A \x escape
// swallows every hex digit after it, so each one here is followed by another escape, a space,
// punctuation or the end of its literal; keep to that when editing the text.
const std::vector<Line> kArabic = {
    {app::kChatWelcome, L"\x0631\x0633\x0627\x0644\x0629 \x0627\x0644\x062E\x0627\x062F\x0645",
     L"\x0623\x0647\x0644\x0627\x064B \x0628\x0643\x0645 \x0641\x064A \x0645\x0642\x0647\x0649 "
     L"\x0627\x0644\x0623\x0635\x062F\x0642\x0627\x0621!\n\x0643\x0648\x0646\x0648\x0627 "
     L"\x0644\x0637\x0641\x0627\x0621 :1.",
     -1, "", kSystem, 0},
    {app::kChatNotice, L"",
     L"\x062F\x062E\x0644\x062A \x0633\x0627\x0631\x0629 \x0627\x0644\x063A\x0631\x0641\x0629", -1, "",
     7237230, app::kNoticeJoin},
    {app::kChatMessage, L"\x0633\x0627\x0631\x0629",
     L"\x0645\x0633\x0627\x0621 \x0627\x0644\x062E\x064A\x0631 \x064A\x0627 \x062C\x0645\x0627\x0639\x0629 "
     L":1. "
     L"\x0643\x064A\x0641 \x062D\x0627\x0644\x0643\x0645\x061F",
     3, "r", RGB(0x1F, 0x34, 0xF1), 0},
    {app::kChatMessage, L"\x0639\x0645\x0631",
     L"\x0645\x0631\x062D\x0628\x0627 hello world \x0627\x0644\x0642\x0647\x0648\x0629 "
     L"\x062C\x0627\x0647\x0632\x0629 [e209]",
     12, "\xCB\xAB", RGB(0x00, 0x80, 0x29), 0},
    {app::kChatPicture, L"\x0643\x0631\x064A\x0645", L"", 21, "", RGB(0xCC, 0x99, 0xFF), 0},
    {app::kChatBroadcast, L"SERVER",
     L"\x0635\x064A\x0627\x0646\x0629 \x0627\x0644\x0644\x064A\x0644\x0629 "
     L"\x0627\x0644\x0633\x0627\x0639\x0629 "
     L"23:00 :12.",
     -1, "", kSystem, 0},
    {app::kChatAlertNotice, L"\x0631\x0633\x0627\x0644\x0629 \x0627\x0644\x062E\x0627\x062F\x0645",
     L"\x0627\x0644\x0631\x062C\x0627\x0621 \x0627\x0644\x0627\x0644\x062A\x0632\x0627\x0645 "
     L"\x0628\x0627\x0644\x0627\x062D\x062A\x0631\x0627\x0645.",
     -1, "", kSystem, 0},
    {app::kChatWarning, L"\x0627\x0644\x0645\x0634\x0631\x0641",
     L"\x062A\x062D\x0630\x064A\x0631 \x0623\x062E\x064A\x0631: \x0645\x0645\x0646\x0648\x0639 "
     L"\x0627\x0644\x062A\x0643\x0631\x0627\x0631.",
     5, "r", 200, 0},
    {app::kChatNotice, L"",
     L"\x063A\x0627\x062F\x0631 \x062E\x0627\x0644\x062F \x0627\x0644\x063A\x0631\x0641\x0629", -1, "",
     7237230, app::kNoticeLeave},
};

// The folder that keeps the pictures: ZUNA_CHAT_PICTURES, else `fallback`.
std::wstring pictureFolder(const std::wstring& fallback) {
    wchar_t folder[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"ZUNA_CHAT_PICTURES", folder, MAX_PATH);
    // A result of 0 means not set, and MAX_PATH or more means the value did not fit; both use the
    // fallback. The fallback is returned as it is and must already end in a backslash, while the
    // variable's value gets one added. The named folder is not created here.
    return n > 0 && n < MAX_PATH ? std::wstring(folder) + L"\\" : fallback;
}

TEST(ChatPictures, EnglishAndArabicConversations) {
    ASSERT_TRUE(vcl::initGraphics());
    ASSERT_TRUE(wintest::indexProgramPack());
    app::buildAvatarImageLists();
    wintest::ScratchDir scratch(L"chat-pictures");
    const std::wstring folder = pictureFolder(scratch.path());
    // Made once and lent to both conversations, so it has to outlive the loop.
    std::unique_ptr<vcl::Bitmap> picture = sunset();
    struct Case {
        const wchar_t* file;
        const std::vector<Line>* lines;
    } cases[] = {{L"chat-painted-en.png", &kEnglish}, {L"chat-painted-ar.png", &kArabic}};
    // Every case gets a form and view of its own, so no selection or layout carries over from
    // English to Arabic.
    for (const Case& c : cases) {
        std::vector<app::ChatMsg> lines = conversation(*c.lines, picture.get());
        vcl::Form form;
        form.initBlank(L"Chat", 640, 560, vcl::bsNone, 0);
        app::ChatView* view = app::createChatView(&form, 0, 0, 640, 560);
        ASSERT_TRUE(form.createWindow(nullptr));
        view->setMessages(&lines);
        // Alice's and Omar's lines selected.
        view->anchor = 2;
        view->end = 3;
        const std::wstring path = folder + c.file;
        EXPECT_TRUE(form.saveSnapshot(path));
        const std::string png = wintest::readFile(path);
        EXPECT_GT(png.size(), 1000u);
        // A PNG file starts with one non-text byte followed by the letters PNG, hence the
        // comparison from index 1.
        EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
        // The view holds a plain pointer to lines, which is cleared before this round's objects
        // are destroyed.
        view->messages = nullptr;
    }
}

}  // namespace
