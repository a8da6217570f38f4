// One synchronisation of the chat page as the chat view makes it after every
// event of the room: the rows of a conversation of 40 text lines and ten
// picture lines of 1000 x 1000 pixels, rendered and put into one script call,
// once the pictures are known (the first synchronisation, which encodes them,
// is left out). Each picture's PNG stands in as one byte a pixel (1 MB, a
// photograph's order of size), so that the script carries what a real one
// would; the pack pictures and avatars stand in as one short data URL.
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

// The pixels of the pictures; a line's picture pointer is its index plus one.
struct Pictures {
    std::vector<std::vector<std::uint8_t>> pixels;

    Pictures() {
        benchutil::Random random;
        for (int p = 0; p < kPictures; ++p) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kSide) * kSide * 4);
            for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random.next());
            pixels.push_back(std::move(bytes));
        }
    }
    static vcl::Bitmap* pointer(int index) { return reinterpret_cast<vcl::Bitmap*>(index + 1); }
    const std::vector<std::uint8_t>& of(const vcl::Bitmap* picture) const {
        return pixels[reinterpret_cast<std::uintptr_t>(picture) - 1];
    }
};

bool standInPng(std::string& png) {
    png.assign(static_cast<std::size_t>(kSide) * kSide, 'p');
    return true;
}

struct BenchImages : app::ChatImageSource {
    explicit BenchImages(const Pictures& p) : pictures(p) {}
    std::string packImageUrl(const std::string&) override { return small; }
    std::string avatarUrl(int) override { return small; }
    std::string pictureUrl(const vcl::Bitmap* picture) override {
        return cache.dataUrl(kSide, kSide, kSide * 4, pictures.of(picture).data(), standInPng);
    }

    const Pictures& pictures;
    app::PictureUrlCache cache;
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
            line.picture = Pictures::pointer(i / 5);
        } else {
            line.text = L"Sunny here [e209] look at ^B^this^B^ everyone";
        }
        lines.push_back(line);
    }
    return lines;
}

// The script of one synchronisation, as ChatView::syncPage builds it.
std::string syncScript(std::vector<app::ChatMsg>& lines, BenchImages& images) {
    std::vector<app::ChatPageRow> rows;
    rows.reserve(lines.size());
    for (const app::ChatMsg& line : lines) rows.push_back({line.id, app::renderChatRow(line, false, images)});
    return app::chatSyncScript(kTab, rows, "Tahoma", 10);
}

void BM_ChatSyncTenPictures(benchmark::State& state) {
    const Pictures pictures;
    BenchImages images(pictures);
    std::vector<app::ChatMsg> lines = conversation();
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
