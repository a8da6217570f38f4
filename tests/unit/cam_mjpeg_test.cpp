/*
 * Checks the JPEG marker walk and the completion of camera frames that lack Huffman tables, on
 * frames put together from small byte segments. The scan test pins where the walk stops and
 * whether it met a table segment. The table test checks the layout of the four standard segments,
 * and the last test then expects those same segments right before the scan. The segments have
 * consistent lengths but toy contents, so the tests rest on headers and not on decodable pictures.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/video/mjpeg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the left side by value, so a chain of + grows a copy and the shared constants stay
// unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kStart = {0xFF, 0xD8};
const Bytes kApp0 = {0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F'};
// The length field counts itself but not the marker: 3 means two length bytes and one byte of
// payload, so the whole segment takes 5 bytes.
const Bytes kQuant = {0xFF, 0xDB, 0x00, 0x03, 0x00};
const Bytes kFrame = {0xFF, 0xC0, 0x00, 0x04, 0x08, 0x01};
const Bytes kHuffman = {0xFF, 0xC4, 0x00, 0x04, 0x00, 0x00};
// The data after the scan header holds a stuffed FF 00 and a restart marker FF D0, which must come
// through completion unchanged.
const Bytes kScan = {0xFF, 0xDA, 0x00, 0x04, 0x01, 0x00, 0x12, 0x34,
                     0xFF, 0x00, 0xFF, 0xD0, 0x56, 0xFF, 0xD9};

TEST(CamMjpeg, MarkerScanFindsTheStartOfScan) {
    // scanAt is the offset of the scan marker's FF: 2 + 8 + 5 + 6 = 21 in the plain case. Fill
    // bytes count too, giving 2 + 2 + 5 = 9, and bare markers take 2 bytes with no length, giving
    // 2 + 6 = 8.
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::size_t scanAt;
        bool huffman;
    } cases[] = {
        {"plain", kStart + kApp0 + kQuant + kFrame + kScan, true, 21, false},
        {"with tables", kStart + kQuant + kHuffman + kFrame + kScan, true, 19, true},
        {"fill bytes", kStart + Bytes{0xFF, 0xFF} + kQuant + kScan, true, 9, false},
        {"bare markers", kStart + Bytes{0xFF, 0x01, 0xFF, 0xD0, 0xFF, 0xD8} + kScan, true, 8, false},
        {"no start of image", Bytes{0xFF, 0xD9} + kQuant + kScan, false, 0, false},
        {"too short", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0x00}, false, 0, false},
        {"not a marker", kStart + Bytes{0x00, 0xDB, 0x00, 0x02} + kScan, false, 0, false},
        {"segment past the end", kStart + Bytes{0xFF, 0xDB, 0x10, 0x00, 0x00, 0x00}, false, 0, false},
        {"no start of scan", kStart + kQuant + kFrame, false, 0, false},
    };
    for (const Case& c : cases) {
        std::size_t scanAt = 0;
        // Starts as the opposite of the expected value, so a scan that leaves the flag unwritten
        // fails the test.
        bool huffman = !c.huffman;
        ASSERT_EQ(cam::scanJpegMarkers(c.bytes.data(), c.bytes.size(), scanAt, huffman), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(scanAt, c.scanAt) << c.name;
        EXPECT_EQ(huffman, c.huffman) << c.name;
    }
    std::size_t scanAt = 0;
    bool huffman = false;
    EXPECT_FALSE(cam::scanJpegMarkers(nullptr, 10, scanAt, huffman));
}

// The segment heads and sizes of the tables of ITU-T T.81 Annex K.3: 12 DC
// values and 162 AC values each, class and id 00, 10, 01, 11.
TEST(CamMjpeg, TheStandardTablesAreFourSegments) {
    const Bytes& t = cam::standardHuffmanSegments();
    // A segment is 2 marker bytes plus its length: 0x1F = 31 gives 33 and 0xB5 = 181 gives 183.
    ASSERT_EQ(t.size(), 33u + 183 + 33 + 183);
    struct Head {
        std::size_t at;
        Bytes head;
    } heads[] = {{0, {0xFF, 0xC4, 0x00, 0x1F, 0x00}},
                 {33, {0xFF, 0xC4, 0x00, 0xB5, 0x10}},
                 {216, {0xFF, 0xC4, 0x00, 0x1F, 0x01}},
                 {249, {0xFF, 0xC4, 0x00, 0xB5, 0x11}}};
    for (const Head& h : heads) {
        EXPECT_EQ(Bytes(t.begin() + h.at, t.begin() + h.at + 5), h.head) << h.at;
        const std::size_t length = t[h.at + 2] << 8 | t[h.at + 3];
        std::size_t codes = 0;
        for (int i = 0; i < 16; ++i) codes += t[h.at + 5 + i];
        // The length also covers its own 2 bytes, the class and id byte and 16 counts, so 31 - 19
        // = 12 and 181 - 19 = 162.
        EXPECT_EQ(codes, length - 19) << "code counts match the values, at " << h.at;
    }
    // The values start 21 bytes into a segment, after marker, length, class and id byte and
    // counts.
    EXPECT_EQ(Bytes(t.begin() + 33 + 21, t.begin() + 33 + 27), (Bytes{0x01, 0x02, 0x03, 0x00, 0x04, 0x11}));
    EXPECT_EQ(Bytes(t.end() - 4, t.end()), (Bytes{0xF7, 0xF8, 0xF9, 0xFA}));
}

TEST(CamMjpeg, TablesAreInsertedRightBeforeTheScanWhenMissing) {
    const Bytes head = kStart + kApp0 + kQuant + kFrame;
    const Bytes frame = head + kScan;
    // Holds old bytes so that the comparison below shows the result replacing them, not following
    // them.
    Bytes out{1, 2, 3};
    ASSERT_TRUE(cam::completeMjpeg(frame.data(), frame.size(), out));
    EXPECT_EQ(out, head + cam::standardHuffmanSegments() + kScan);

    const Bytes complete = kStart + kQuant + kHuffman + kFrame + kScan;
    ASSERT_TRUE(cam::completeMjpeg(complete.data(), complete.size(), out));
    EXPECT_EQ(out, complete) << "a frame with its own tables stays as it is";

    const Bytes broken = Bytes{0x00, 0x00} + kScan;
    out = {7};
    EXPECT_FALSE(cam::completeMjpeg(broken.data(), broken.size(), out));
}

}  // namespace
