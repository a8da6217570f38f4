// Speed of the painted chat: 500 lines of mixed Arabic and English with
// emoticons laid out and painted once, then one line appended to the full
// view (the oldest dropped, as the room does at its limit, and without a
// drop), and one scroll step. Prints the time of each operation.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/avatar_lists.h"
#include "forms/draw/image.h"
#include "forms/draw/scratch_dc.h"
#include "forms/pack/pack.h"
#include "room/chat_view.h"

namespace {

constexpr int kLines = 500;
constexpr int kRepeats = 20;

// Emoticon codes among the words: small, animated and large ones.
const wchar_t* const kEmoticons[] = {L":1.", L"[e209]", L":12.", L"[e326]", L":44.", L"[e321]"};

// A small deterministic generator, so that every run lays out the same text.
class Random {
public:
    unsigned next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state_ >> 33);
    }
    unsigned below(unsigned n) { return next() % n; }

private:
    unsigned long long state_ = 0x5A554E41ULL;
};

// An emoticon code one time in ten, else a word of 2 to 8 Arabic or Latin
// letters, so that most words of a log are new to the measure.
std::wstring makeWord(Random& random) {
    if (random.below(10) == 0) return kEmoticons[random.below(sizeof kEmoticons / sizeof kEmoticons[0])];
    const bool arabic = random.below(2) == 0;
    std::wstring word;
    for (unsigned n = 2 + random.below(7); n > 0; --n)
        word.push_back(static_cast<wchar_t>(arabic ? 0x0627 + random.below(20) : L'a' + random.below(26)));
    return word;
}

app::ChatMsg makeLine(Random& random, int index) {
    app::ChatMsg m;
    m.senderName = index % 2 ? L"\x0633\x0627\x0631\x0629" : L"Alice";
    m.time = L"12:34";
    m.color = RGB(0x1F, 0x34, 0xF1);
    m.avatar = static_cast<int>(random.below(45));
    const unsigned words = 4 + random.below(20);
    for (unsigned w = 0; w < words; ++w) {
        if (w) m.text += L' ';
        m.text += makeWord(random);
    }
    return m;
}

double millis(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Prints the median and the slowest of `kRepeats` runs.
void report(const char* name, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < kRepeats; ++i) times.push_back(millis(run));
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %8.3f ms   max %8.3f ms\n", name, times[times.size() / 2], times.back());
}

bool indexPack(const wchar_t* exePath) {
    HMODULE exe = LoadLibraryExW(exePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = exe ? FindResourceW(exe, MAKEINTRESOURCEW(100), MAKEINTRESOURCEW(10)) : nullptr;
    HGLOBAL loaded = found ? LoadResource(exe, found) : nullptr;
    const void* block = loaded ? LockResource(loaded) : nullptr;
    return block && app::indexPack(static_cast<const std::uint8_t*>(block), SizeofResource(exe, found));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || !vcl::initGraphics() || !indexPack(argv[1])) {
        std::fprintf(stderr, "usage: chat_paint_bench_win zuna.exe (the program's pack is read from it)\n");
        return 2;
    }
    app::buildAvatarImageLists();
    Random random;
    std::vector<app::ChatMsg> lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(makeLine(random, i));

    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = vcl::createDibSection32(640, 480, &bits);
    HGDIOBJ old = SelectObject(dc, bitmap);

    app::ChatView view;
    view.setBounds(0, 0, 640, 480);
    std::printf("painted chat, %d lines of mixed Arabic and English with emoticons, 640 x 480\n", kLines);
    const double first = millis([&] { view.setMessages(&lines); });
    const double firstPaint = millis([&] { view.paint(dc, 0, 0); });
    std::printf("%-44s %8.3f ms\n", "first layout of 500 lines (attach)", first);
    std::printf("%-44s %8.3f ms\n", "first paint", firstPaint);

    report("relayout of every line", [&] { view.relayout(); });
    report("paint of the full view", [&] { view.paint(dc, 0, 0); });
    report("append to a full view, oldest dropped + paint", [&] {
        lines.erase(lines.begin());
        lines.push_back(makeLine(random, 1));
        view.messagesChanged(true);
        view.paint(dc, 0, 0);
    });
    report("append without a drop + paint", [&] {
        lines.push_back(makeLine(random, 0));
        view.messagesChanged(false);
        view.paint(dc, 0, 0);
    });
    report("scroll step (30 px up) + paint", [&] {
        view.scrollTo(view.scrollOffset - 30);
        view.paint(dc, 0, 0);
    });
    view.messages = nullptr;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
