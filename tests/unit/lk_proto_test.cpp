/*
 * Pins the wire format that lk::ProtoWriter produces and lk::ProtoReader accepts, byte by byte.
 * Messages come from the writer or are spelled out by hand where the writer would not produce
 * them, then go through the reader one field at a time. The reader has two ways to stop, the
 * normal end and a failure, and the tests tell them apart with failed().
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/lk/proto.h"

namespace {

// Takes ints so that values above 0x7F can be listed without a narrowing error, and zero bytes are
// kept as data.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Seven bits go into each byte, lowest first, with 0x80 set while more follow. 300 is 2 * 128 +
// 44, so it becomes 0x2C | 0x80 = 0xAC, then 0x02. UINT64_MAX takes ten bytes: nine carry 63 bits
// and the tenth the last one.
TEST(LkProto, VarintsAreWrittenInBase128) {
    struct Case {
        uint64_t value;
        std::string expected;
    } const cases[] = {
        {0, bytes({0x00})},
        {127, bytes({0x7F})},
        {128, bytes({0x80, 0x01})},
        {300, bytes({0xAC, 0x02})},
        {UINT64_MAX, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
    };
    for (const Case& c : cases) {
        lk::ProtoWriter w;
        w.writeVarint(c.value);
        EXPECT_EQ(w.bytes(), c.expected) << c.value;
        lk::ProtoReader r(w.bytes());
        // Starts at 1 so that the row for 0 passes only if the reader stores its result.
        uint64_t back = 1;
        EXPECT_TRUE(r.readVarint(back));
        EXPECT_EQ(back, c.value);
    }
}

// Nine bytes fill bits 0 to 62, so only the lowest bit of the tenth counts: 0x7F there reads the
// same as 0x01. A tenth byte that asks for another fails, even if an eleventh is present.
TEST(LkProto, VarintReadingStopsAtTenBytesAndAtTheEnd) {
    struct Case {
        const char* name;
        std::string input;
        bool ok;
        uint64_t value;
    } const cases[] = {
        {"ten bytes", bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), true, 1ull << 63},
        {"bits above 63 dropped", bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}), true,
         1ull << 63},
        {"eleventh byte needed", bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
         false, 0},
        {"ends inside", bytes({0x80, 0x80}), false, 0},
        {"empty", "", false, 0},
    };
    for (const Case& c : cases) {
        lk::ProtoReader r(c.input);
        uint64_t value = 0;
        EXPECT_EQ(r.readVarint(value), c.ok) << c.name;
        EXPECT_EQ(r.failed(), !c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
}

TEST(LkProto, FieldsOfEveryWireTypeAreReadAndSkipped) {
    lk::ProtoWriter w;
    w.writeVarintField(1, 150);
    w.writeBytes(2, "hello");
    std::string msg = w.bytes();
    // A tag is the field number shifted left by 3, plus the wire type. Field 16 gives 128, which
    // no longer fits in one varint byte and becomes 0x80 0x01.
    msg += bytes({(3 << 3) | 1, 1, 2, 3, 4, 5, 6, 7, 8});  // fixed64
    msg += bytes({(4 << 3) | 5, 9, 8, 7, 6});              // fixed32
    msg += bytes({0x80, 0x01, 0x00});                      // field 16, varint 0
    lk::ProtoReader r(msg);
    lk::ProtoField f;
    ASSERT_TRUE(r.nextField(f));
    EXPECT_EQ(f.number, 1u);
    EXPECT_EQ(f.wireType, 0u);
    EXPECT_EQ(f.value, 150u);
    ASSERT_TRUE(r.nextField(f));
    EXPECT_EQ(f.number, 2u);
    EXPECT_EQ(f.payload(), "hello");
    // The same ProtoField is reused, so this shows that the 150 of field 1 does not linger; the
    // null data below checks the same for "hello".
    EXPECT_EQ(f.value, 0u);
    ASSERT_TRUE(r.nextField(f));
    EXPECT_EQ(f.wireType, 1u);
    // Fixed-size values are little-endian: the first byte, 1, ends up lowest.
    EXPECT_EQ(f.value, 0x0807060504030201ull);
    EXPECT_EQ(f.data, nullptr);
    ASSERT_TRUE(r.nextField(f));
    EXPECT_EQ(f.wireType, 5u);
    EXPECT_EQ(f.value, 0x06070809u);
    ASSERT_TRUE(r.nextField(f));
    EXPECT_EQ(f.number, 16u);
    EXPECT_FALSE(r.nextField(f));
    EXPECT_FALSE(r.failed()) << "the end is not a failure";
}

// The length row promises 4 bytes and supplies 3, and the fixed rows are one byte short. In the
// last row 0xFF announces another byte that never comes.
TEST(LkProto, MalformedFieldsFailTheReader) {
    struct Case {
        const char* name;
        std::string input;
    } const cases[] = {
        {"group start", bytes({(1 << 3) | 3, 0})},
        {"group end", bytes({(1 << 3) | 4})},
        {"wire type 6", bytes({(1 << 3) | 6, 0})},
        {"wire type 7", bytes({(1 << 3) | 7, 0})},
        {"length beyond the end", bytes({(1 << 3) | 2, 4, 'a', 'b', 'c'})},
        {"short fixed64", bytes({(1 << 3) | 1, 1, 2, 3, 4, 5, 6, 7})},
        {"short fixed32", bytes({(1 << 3) | 5, 1, 2, 3})},
        {"tag cut off", bytes({0x80})},
        {"value cut off", bytes({(1 << 3), 0xFF})},
    };
    for (const Case& c : cases) {
        lk::ProtoReader r(c.input);
        lk::ProtoField f;
        EXPECT_FALSE(r.nextField(f)) << c.name;
        EXPECT_TRUE(r.failed()) << c.name;
        // The failure sticks: a second call must not carry on with the bytes left over.
        EXPECT_FALSE(r.nextField(f)) << c.name << ": stays failed";
    }
}

TEST(LkProto, FieldsBeforeABadOneAreReadFirst) {
    lk::ProtoWriter w;
    w.writeBytes(1, "kept");
    // Field 3 is well formed, but the group start before it stops the reader, so it is not
    // reached.
    std::string msg = w.bytes() + bytes({(2 << 3) | 3}) + bytes({(3 << 3), 1});
    lk::ProtoReader r(msg);
    lk::ProtoField f;
    ASSERT_TRUE(r.nextField(f));
    EXPECT_EQ(f.payload(), "kept");
    EXPECT_FALSE(r.nextField(f));
    EXPECT_TRUE(r.failed());
}

}  // namespace
