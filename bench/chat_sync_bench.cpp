// One synchronisation of the chat page as the chat view makes it after every
// event of the room: the rows of a conversation of 40 text lines and ten
// picture lines of 1000 x 1000 pixels, rendered and put into one script call,
// once the page has the pictures (the first synchronisation, which encodes
// them and sends them, is left out; its size is the first_script_bytes
// counter). Each picture's PNG stands in as one byte a pixel (1 MB, a
// photograph's order of size), so that a script that carries it carries what
// a real one would; the pack pictures and avatars stand in as one short data
// URL.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "room/chat_msg.h"
#include "room/chat_page.h"

namespace {

constexpr int kSide = 1000;
constexpr int kPictures = 10;
constexpr int kTextLines = 40;
constexpr std::uint64_t kTab = 1;

// A picture line's picture: nothing reads it but the stand-in encoder.
vcl::Bitmap* pictureOf(int index) {
    return reinterpret_cast<vcl::Bitmap*>(static_cast<std::uintptr_t>(index + 1));
}

bool standInPng(std::string& png) {
    png.assign(static_cast<std::size_t>(kSide) * kSide, 'p');
    return true;
}

std::string standInUrl(const vcl::Bitmap*) {
    std::string url;
    app::pngDataUrl(kSide, kSide, standInPng, url);
    return url;
}

struct BenchPack : app::ChatPackImages {
    std::string packImageUrl(const std::string&) override { return small; }
    std::string avatarUrl(int) override { return small; }

    std::string small = "data:image/png;base64," + std::string(1500, 'A');
};

std::vector<app::ChatMsg> conversation() {
    std::vector<app::ChatMsg> lines;
    for (int i = 0; i < kTextLines + kPictures; ++i) {
        app::ChatMsg line;
        line.id = static_cast<std::uint64_t>(i + 1);
        line.senderName = L"Omar";
        line.time = L"20:03";
        line.avatar = 12;
        line.roleRank = 2;
        if (i % 5 == 4) {
            line.kind = app::kChatPicture;
            line.picturePath = "/uploads/picture" + std::to_string(i / 5) + ".png";
            line.picture = pictureOf(i / 5);
        } else {
            line.text = L"Sunny here [e209] look at ^B^this^B^ everyone";
        }
        lines.push_back(line);
    }
    return lines;
}

// The script of one synchronisation, as ChatView::syncPage builds it.
std::string syncScript(const std::vector<app::ChatMsg>& lines, app::ChatPagePictures& images) {
    std::vector<app::ChatPageRow> rows;
    rows.reserve(lines.size());
    images.beginSync(kTab);
    for (const app::ChatMsg& line : lines) rows.push_back({line.id, app::renderChatRow(line, false, images)});
    return app::chatSyncScript(kTab, rows, "Tahoma", 10, images.endSync());
}

void BM_ChatSyncTenPictures(benchmark::State& state) {
    BenchPack pack;
    app::ChatPagePictures images(pack, standInUrl);
    const std::vector<app::ChatMsg> lines = conversation();
    const std::size_t firstBytes = syncScript(lines, images).size();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string script = syncScript(lines, images);
        bytes = script.size();
        benchmark::DoNotOptimize(script.data());
    }
    state.counters["first_script_bytes"] = static_cast<double>(firstBytes);
    state.counters["script_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ChatSyncTenPictures)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchutil::TimeKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ns = reporter.nanoseconds("BM_ChatSyncTenPictures");
    if (ns > 0)
        std::printf("one chat page sync with %d pictures of %dx%d: %.3f ms\n", kPictures, kSide, kSide, ns / 1e6);
    benchmark::Shutdown();
    return 0;
}
