#include "forms/pack/pack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/build_paths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct RawEntry {
    std::string name;  // written into the 56-byte field, cut at 56
    std::uint64_t offset;
    std::uint64_t size;
};

void putLe(Bytes& out, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// A pack block written field by field, so that a directory may say anything.
Bytes rawPack(std::uint32_t count, const std::vector<RawEntry>& entries, const Bytes& tail,
              const char* magic = "ZPK1") {
    Bytes out(magic, magic + 4);
    putLe(out, count, 4);
    for (const RawEntry& e : entries) {
        char name[56] = {};
        std::memcpy(name, e.name.data(), std::min<std::size_t>(e.name.size(), 56));
        out.insert(out.end(), name, name + 56);
        putLe(out, e.offset, 8);
        putLe(out, e.size, 8);
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

class PackTest : public ::testing::Test {
protected:
    void TearDown() override { app::resetPack(); }
};

TEST_F(PackTest, LookupBeforeAnyPackFails) {
    std::uint32_t size = 99;
    EXPECT_EQ(app::findPackEntry("L:LANG", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(PackTest, FindsEntriesByExactName) {
    // One entry "P:APPICON" of 5 bytes right after the directory (8 + 72 = 80).
    Bytes block = rawPack(1, {{"P:APPICON", 80, 5}}, {'h', 'e', 'l', 'l', 'o'});
    ASSERT_TRUE(app::indexPack(block.data(), block.size()));

    std::uint32_t size = 0;
    const std::uint8_t* data = app::findPackEntry("P:APPICON", &size);
    ASSERT_EQ(data, block.data() + 80);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(app::findPackEntry("p:appicon", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(app::findPackEntry("P:APPICON ", nullptr), nullptr);
    EXPECT_EQ(app::findPackEntry("P:APPICO", nullptr), nullptr);
}

TEST_F(PackTest, NullSizePointerStillGivesTheData) {
    Bytes block = rawPack(1, {{"W:IM", 80, 1}}, {7});
    ASSERT_TRUE(app::indexPack(block.data(), block.size()));
    EXPECT_EQ(app::findPackEntry("W:IM", nullptr), block.data() + 80);
    EXPECT_EQ(app::findPackEntry("W:NONE", nullptr), nullptr);
}

TEST_F(PackTest, CountZeroOpensWithEveryLookupFailing) {
    Bytes block = rawPack(0, {}, {});
    ASSERT_TRUE(app::indexPack(block.data(), block.size()));
    EXPECT_EQ(app::findPackEntry("", nullptr), nullptr);
    EXPECT_EQ(app::findPackEntry("L:LANG", nullptr), nullptr);
}

TEST_F(PackTest, NameFillingAll56BytesIsIndexedWhole) {
    const std::string name56 = "P:" + std::string(54, 'A');
    Bytes block = rawPack(1, {{name56, 80, 0}}, {});
    ASSERT_TRUE(app::indexPack(block.data(), block.size()));
    EXPECT_NE(app::findPackEntry(name56, nullptr), nullptr);
    EXPECT_EQ(app::findPackEntry(name56.substr(0, 55), nullptr), nullptr);
}

TEST_F(PackTest, RepeatedNameKeepsTheLaterEntry) {
    Bytes block = rawPack(2, {{"H:CHAT", 152, 1}, {"H:CHAT", 153, 2}}, {1, 2, 3});
    ASSERT_TRUE(app::indexPack(block.data(), block.size()));
    std::uint32_t size = 0;
    EXPECT_EQ(app::findPackEntry("H:CHAT", &size), block.data() + 153);
    EXPECT_EQ(size, 2u);
}

struct BadPackCase {
    const char* label;
    Bytes block;
};

TEST_F(PackTest, MalformedPacksAreRefusedWhole) {
    const std::uint64_t kNearWrap = 0xFFFFFFFFFFFFFFF0ull;
    const Bytes data(16, 0xAB);
    const RawEntry good = {"F:GOOD", 152, 4};
    const BadPackCase cases[] = {
        {"short block", Bytes{'Z', 'P', 'K', '1', 0, 0, 0}},
        {"bad magic", rawPack(0, {}, {}, "ZPK2")},
        {"count past the block", rawPack(2, {good}, data)},
        {"count huge", rawPack(0xFFFFFFFFu, {good}, data)},
        {"count that wraps 72 x count in 32 bits", rawPack(0x038E38E4u, {good}, data)},
        {"data one byte past the end", rawPack(2, {good, {"F:BAD", 152, 17}}, data)},
        {"offset past the end", rawPack(2, {good, {"F:BAD", 169, 0}}, data)},
        {"offset near 2^64", rawPack(2, {good, {"F:BAD", kNearWrap, 0x20}}, data)},
        {"size near 2^64", rawPack(2, {good, {"F:BAD", 152, kNearWrap}}, data)},
        {"offset above 4 GiB", rawPack(2, {good, {"F:BAD", 0x100000000ull + 152, 0}}, data)},
        {"size above 4 GiB", rawPack(2, {good, {"F:BAD", 0, 0x100000000ull}}, data)},
        {"size wrapping 32-bit offset", rawPack(2, {good, {"F:BAD", 152, 0xFFFFFFF0ull}}, data)},
    };
    for (const BadPackCase& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes good1 = rawPack(1, {{"F:GOOD", 80, 0}}, {});
        ASSERT_TRUE(app::indexPack(good1.data(), good1.size()));
        EXPECT_FALSE(app::indexPack(c.block.data(), c.block.size()));
        EXPECT_EQ(app::findPackEntry("F:GOOD", nullptr), nullptr) << "a refused pack leaves the index empty";
    }
    EXPECT_FALSE(app::indexPack(nullptr, 100));
}

TEST_F(PackTest, EntriesReachingExactlyTheEndAreAccepted) {
    const Bytes data(16, 0xAB);
    Bytes block = rawPack(2, {{"F:A", 152, 16}, {"F:EMPTY", 168, 0}}, data);
    ASSERT_TRUE(app::indexPack(block.data(), block.size()));
    std::uint32_t size = 0;
    EXPECT_EQ(app::findPackEntry("F:EMPTY", &size), block.data() + block.size());
    EXPECT_EQ(size, 0u);
}

TEST(PackNameTest, ValidNames) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"F:TFRMMAIN", true},  {"P:ANDROID_U0", true}, {"L:CAROOTS", true},    {"W:X", true},
        {"f:TFRMMAIN", false}, {"F:tfrmmain", false},  {"F:TFRM-MAIN", false}, {"F:", false},
        {"FF:MAIN", false},    {"F;MAIN", false},      {":MAIN", false},       {"", false},
        {"F:A B", false},
    };
    for (const auto& c : cases) EXPECT_EQ(app::isValidPackName(c.name), c.valid) << c.name;
    EXPECT_TRUE(app::isValidPackName("P:" + std::string(54, 'Z')));
    EXPECT_FALSE(app::isValidPackName("P:" + std::string(55, 'Z')));
}

TEST_F(PackTest, BuiltPackIsAlignedPaddedAndReadsBack) {
    std::vector<std::pair<std::string, Bytes>> entries = {
        {"L:LANG", {1, 2, 3}},
        {"F:EMPTY", {}},
        {"P:IMG", {9, 9, 9, 9, 9}},
    };
    Bytes pack;
    std::string error;
    ASSERT_TRUE(app::buildPack(entries, &pack, &error)) << error;

    const std::size_t first = 8 + 3 * 72;
    EXPECT_EQ(pack.size() % 4, 0u);
    EXPECT_EQ(pack.size(), first + 4 + 0 + 8);
    EXPECT_EQ(std::memcmp(pack.data(), "ZPK1", 4), 0);
    EXPECT_EQ(pack[first + 3], 0) << "padding is zero";
    EXPECT_EQ(pack[first + 4 + 5], 0);

    ASSERT_TRUE(app::indexPack(pack.data(), pack.size()));
    std::uint32_t size = 0;
    const std::uint8_t* lang = app::findPackEntry("L:LANG", &size);
    EXPECT_EQ(lang, pack.data() + first);
    EXPECT_EQ(Bytes(lang, lang + size), entries[0].second);
    const std::uint8_t* img = app::findPackEntry("P:IMG", &size);
    EXPECT_EQ(img, pack.data() + first + 4);
    EXPECT_EQ(Bytes(img, img + size), entries[2].second);
    EXPECT_NE(app::findPackEntry("F:EMPTY", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(PackTest, FirstEntryOfA638EntryPackStartsAt45944) {
    std::vector<std::pair<std::string, Bytes>> entries;
    for (int i = 0; i < 638; ++i) entries.push_back({"P:E" + std::to_string(i), {std::uint8_t(i)}});
    Bytes pack;
    std::string error;
    ASSERT_TRUE(app::buildPack(entries, &pack, &error)) << error;
    ASSERT_TRUE(app::indexPack(pack.data(), pack.size()));
    EXPECT_EQ(app::findPackEntry("P:E0", nullptr), pack.data() + 45944);
    EXPECT_EQ(*app::findPackEntry("P:E637", nullptr), std::uint8_t(637 & 0xFF));
}

TEST(PackBuildTest, RefusesBadAndRepeatedNames) {
    Bytes pack;
    std::string error;
    EXPECT_FALSE(app::buildPack({{"F:OK", {}}, {"f:bad", {}}}, &pack, &error));
    EXPECT_NE(error.find("'f:bad'"), std::string::npos) << error;
    EXPECT_FALSE(app::buildPack({{"F:TWICE", {1}}, {"F:TWICE", {2}}}, &pack, &error));
    EXPECT_NE(error.find("'F:TWICE' given twice"), std::string::npos) << error;
}

std::string toolPath(const char* name) {
    return std::string(buildpaths::kToolsDir) + "/" + name;
}

bool toolBuilt(const char* name) {
    std::ifstream probe(toolPath(name));
    return probe.good();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(ZpackToolTest, WritesAPackAndRefusesBadInput) {
    if (!toolBuilt("zpack")) GTEST_SKIP() << "zpack is not built in this configuration";
    const std::string dir = ::testing::TempDir();
    const std::string input = dir + "zpack_in.txt";
    const std::string pak = dir + "zpack_out.pak";
    const std::string err = dir + "zpack_err.txt";
    std::ofstream(input, std::ios::binary) << "abc";

    const std::string zpack = toolPath("zpack");
    ASSERT_EQ(std::system((zpack + " " + pak + " L:ONE=" + input + " H:TWO=" + input).c_str()), 0);
    const std::string bytes = readAll(pak);
    ASSERT_TRUE(app::indexPack(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    std::uint32_t size = 0;
    const std::uint8_t* two = app::findPackEntry("H:TWO", &size);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(two), size), "abc");
    app::resetPack();

    EXPECT_NE(std::system((zpack + " " + pak + " l:one=" + input + " 2>" + err).c_str()), 0);
    EXPECT_NE(readAll(err).find("bad entry name 'l:one'"), std::string::npos);
    EXPECT_NE(std::system((zpack + " " + pak + " L:A=" + input + " L:A=" + input + " 2>" + err).c_str()), 0);
    EXPECT_NE(readAll(err).find("given twice"), std::string::npos);
    EXPECT_NE(std::system((zpack + " " + pak + " L:A=" + dir + "missing_file 2>" + err).c_str()), 0);
    EXPECT_NE(readAll(err).find("cannot read"), std::string::npos);
    EXPECT_NE(std::system((zpack + " " + pak + " @" + dir + "missing_list 2>" + err).c_str()), 0);
    EXPECT_NE(readAll(err).find("cannot read"), std::string::npos);
    EXPECT_EQ(readAll(pak), bytes) << "a failed run leaves the old pack alone";

    const std::string list = dir + "zpack_list.txt";
    std::ofstream(list, std::ios::binary) << "W:THREE=" << input << "\r\n\nP:FOUR=" << input << "\n";
    ASSERT_EQ(std::system((zpack + " " + pak + " L:ONE=" + input + " @" + list).c_str()), 0);
    const std::string listed = readAll(pak);
    ASSERT_TRUE(app::indexPack(reinterpret_cast<const std::uint8_t*>(listed.data()), listed.size()));
    for (const char* name : {"L:ONE", "W:THREE", "P:FOUR"}) EXPECT_NE(app::findPackEntry(name, nullptr), nullptr) << name;
    app::resetPack();
}

}  // namespace
