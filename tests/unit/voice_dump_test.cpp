/*
 * Writes three tone frames through WavDump, then reads the file back byte by byte and holds it to
 * a 44-byte mono PCM header followed by the unchanged samples. A second test keeps using a dump
 * whose open failed. Both build their paths with scratch, and le turns the file's bytes back into
 * numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/voice/dsp.h"
#include "media/voice/dump.h"

namespace {

std::string scratch(const char* name) {
    const char* dir = std::getenv("TEST_TMPDIR");
    return std::string(dir ? dir : "/tmp/") + name;
}

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    // Works down from the highest byte, so 80 BB 00 00 becomes 0xBB80, which is 48000.
    for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

TEST(VoiceDump, WholeFramesBehindAPcmHeader) {
    const std::string path = scratch("voice_dump_test.wav");
    std::vector<std::int16_t> written;
    {
        voice::WavDump dump;
        ASSERT_TRUE(dump.open(path));
        voice::ToneSource tone(440);
        for (int i = 0; i < 3; ++i) {
            std::int16_t frame[voice::kFrameSamples];
            tone.fill(frame);
            // A negative sample, FE FF in the file, shows that sign and byte order survive.
            frame[0] = -2;
            dump.append(frame, voice::kFrameSamples);
            written.insert(written.end(), frame, frame + voice::kFrameSamples);
        }
        EXPECT_EQ(dump.dataBytes(), 3 * voice::kFrameBytes);
    }
    // The block has destroyed the dump without a call to finish, so the header has to be complete
    // once the object is gone.
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 44 + 3 * voice::kFrameBytes);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le(b, 4, 4), 36 + 3 * voice::kFrameBytes);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    // Offset, width in bytes and expected value. The rate at 28 is 48000 samples times 2 bytes.
    const std::uint32_t format[][3] = {{16, 4, 16},    {20, 2, 1}, {22, 2, 1}, {24, 4, 48000},
                                       {28, 4, 96000}, {32, 2, 2}, {34, 2, 16}};
    for (const auto& f : format) EXPECT_EQ(le(b, f[0], f[1]), f[2]) << "offset " << f[0];
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le(b, 40, 4), 3 * voice::kFrameBytes);
    for (std::size_t i = 0; i < written.size(); ++i) {
        ASSERT_EQ(static_cast<std::int16_t>(le(b, 44 + 2 * i, 2)), written[i]) << i;
    }
    std::remove(path.c_str());
}

TEST(VoiceDump, UncreatableFileWritesNothing) {
    voice::WavDump dump;
    EXPECT_FALSE(dump.open(scratch("no-such-folder/dump.wav")));
    const std::int16_t frame[4] = {1, 2, 3, 4};
    dump.append(frame, 4);
    dump.finish();
    EXPECT_EQ(dump.dataBytes(), 0u);
}

}  // namespace
