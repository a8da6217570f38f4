/*
 * Checks the STUN codec and the TURN ChannelData framing against fixed bytes and against messages
 * the codec builds itself. The sample vectors go through parseStun() into a StunMessage, whose
 * getters are compared with known values. In the other direction add calls fill a message,
 * encode() writes it out, and the result is compared with a vector or parsed back. parseStun()
 * takes no key, so a wrong fingerprint makes it fail, while integrity needs a separate
 * checkIntegrity() call with the key.
 */
#include "media/rtc/ice/stun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/rtc/ice/stun_crypto.h"

namespace {

using namespace rtc::ice;

// The test vectors of RFC 5769, transcribed byte for byte.
const std::vector<std::uint8_t> kSampleRequest = {
    0x00, 0x01, 0x00, 0x58, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x10, 0x53, 0x54, 0x55, 0x4e, 0x20, 0x74, 0x65, 0x73,
    0x74, 0x20, 0x63, 0x6c, 0x69, 0x65, 0x6e, 0x74, 0x00, 0x24, 0x00, 0x04, 0x6e, 0x00, 0x01, 0xff,
    0x80, 0x29, 0x00, 0x08, 0x93, 0x2f, 0xf9, 0xb1, 0x51, 0x26, 0x3b, 0x36, 0x00, 0x06, 0x00, 0x09,
    0x65, 0x76, 0x74, 0x6a, 0x3a, 0x68, 0x36, 0x76, 0x59, 0x20, 0x20, 0x20, 0x00, 0x08, 0x00, 0x14,
    0x9a, 0xea, 0xa7, 0x0c, 0xbf, 0xd8, 0xcb, 0x56, 0x78, 0x1e, 0xf2, 0xb5, 0xb2, 0xd3, 0xf2, 0x49,
    0xc1, 0xb5, 0x71, 0xa2, 0x80, 0x28, 0x00, 0x04, 0xe5, 0x7a, 0x3b, 0xcf,
};
// The length 0x003c is 60, so the message takes 80 bytes with its 20-byte header.
// MESSAGE-INTEGRITY starts at offset 48 and FINGERPRINT at 72; tests below index by these offsets.
const std::vector<std::uint8_t> kSampleIpv4Response = {
    0x01, 0x01, 0x00, 0x3c, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x0b, 0x74, 0x65, 0x73, 0x74, 0x20, 0x76, 0x65, 0x63,
    0x74, 0x6f, 0x72, 0x20, 0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0xa1, 0x47, 0xe1, 0x12, 0xa6, 0x43,
    0x00, 0x08, 0x00, 0x14, 0x2b, 0x91, 0xf5, 0x99, 0xfd, 0x9e, 0x90, 0xc3, 0x8c, 0x74, 0x89, 0xf9,
    0x2a, 0xf9, 0xba, 0x53, 0xf0, 0x6b, 0xe7, 0xd7, 0x80, 0x28, 0x00, 0x04, 0xc0, 0x7d, 0x4c, 0x96,
};
// The first four address bytes are XORed with the magic cookie (0x0113a9fa ^ 0x2112a442 =
// 0x20010db8) and the other twelve with the transaction ID, so a decoder using just the cookie
// would fail here and still pass the IPv4 vector.
const std::vector<std::uint8_t> kSampleIpv6Response = {
    0x01, 0x01, 0x00, 0x48, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x0b, 0x74, 0x65, 0x73, 0x74, 0x20, 0x76, 0x65, 0x63,
    0x74, 0x6f, 0x72, 0x20, 0x00, 0x20, 0x00, 0x14, 0x00, 0x02, 0xa1, 0x47, 0x01, 0x13, 0xa9, 0xfa,
    0xa5, 0xd3, 0xf1, 0x79, 0xbc, 0x25, 0xf4, 0xb5, 0xbe, 0xd2, 0xb9, 0xd9, 0x00, 0x08, 0x00, 0x14,
    0xa3, 0x82, 0x95, 0x4e, 0x4b, 0xe6, 0x7b, 0xf1, 0x17, 0x84, 0xc9, 0x7c, 0x82, 0x92, 0xc2, 0x75,
    0xbf, 0xe3, 0xed, 0x41, 0x80, 0x28, 0x00, 0x04, 0xc8, 0xfb, 0x0b, 0x4c,
};
// Has no SOFTWARE and no FINGERPRINT. With padding, USERNAME, NONCE, REALM and the integrity take
// 24 + 32 + 16 + 24 = 96 bytes, the 0x0060 of the header.
const std::vector<std::uint8_t> kSampleLongTermRequest = {
    0x00, 0x01, 0x00, 0x60, 0x21, 0x12, 0xa4, 0x42, 0x78, 0xad, 0x34, 0x33, 0xc6, 0xad, 0x72, 0xc0, 0x29,
    0xda, 0x41, 0x2e, 0x00, 0x06, 0x00, 0x12, 0xe3, 0x83, 0x9e, 0xe3, 0x83, 0x88, 0xe3, 0x83, 0xaa, 0xe3,
    0x83, 0x83, 0xe3, 0x82, 0xaf, 0xe3, 0x82, 0xb9, 0x00, 0x00, 0x00, 0x15, 0x00, 0x1c, 0x66, 0x2f, 0x2f,
    0x34, 0x39, 0x39, 0x6b, 0x39, 0x35, 0x34, 0x64, 0x36, 0x4f, 0x4c, 0x33, 0x34, 0x6f, 0x4c, 0x39, 0x46,
    0x53, 0x54, 0x76, 0x79, 0x36, 0x34, 0x73, 0x41, 0x00, 0x14, 0x00, 0x0b, 0x65, 0x78, 0x61, 0x6d, 0x70,
    0x6c, 0x65, 0x2e, 0x6f, 0x72, 0x67, 0x00, 0x00, 0x08, 0x00, 0x14, 0xf6, 0x70, 0x24, 0x65, 0x6d, 0xd6,
    0x4a, 0x3e, 0x02, 0xb8, 0xe0, 0x71, 0x2e, 0x85, 0xc9, 0xa2, 0x8c, 0xa8, 0x96, 0x66,
};

// With short-term credentials the password itself is the HMAC key. The long-term vector first
// needs longTermKey() to derive one from user, realm and password.
const char kShortTermPassword[] = "VOgYmcXo6WrTqBz/QlBxDz";
// "マトリックス" in UTF-8; the password is "TheMatrIX" after SASLprep.
const char kLongTermUser[] = "\xe3\x83\x9e\xe3\x83\x88\xe3\x83\xaa\xe3\x83\x83\xe3\x82\xaf\xe3\x82\xb9";

// Bytes the list leaves out stay zero. The copy has no bound of its own, so a list must not be
// longer than a TransactionId.
TransactionId id(std::initializer_list<std::uint8_t> bytes) {
    TransactionId t{};
    std::copy(bytes.begin(), bytes.end(), t.begin());
    return t;
}

TEST(StunVectors, ParseAndVerify) {
    Address v4;
    Address v6;
    // Port 32853 is 0x8055. Both responses carry it as 0xa147, because it is XORed with 0x2112,
    // the upper half of the cookie.
    ASSERT_TRUE(Address::parse("192.0.2.1", 32853, v4));
    ASSERT_TRUE(Address::parse("2001:db8:1234:5678:11:2233:4455:6677", 32853, v6));
    // A default mapped address is not valid() and means that the message has no
    // XOR-MAPPED-ADDRESS. An empty software expects getString() to return an empty string for a
    // missing attribute.
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        StunClass cls;
        std::string key;
        bool fingerprint;
        std::string software;
        Address mapped;
    };
    const Case cases[] = {
        {"request", &kSampleRequest, StunClass::Request, kShortTermPassword, true, "STUN test client", {}},
        {"ipv4 response", &kSampleIpv4Response, StunClass::Success, kShortTermPassword, true, "test vector",
         v4},
        {"ipv6 response", &kSampleIpv6Response, StunClass::Success, kShortTermPassword, true, "test vector",
         v6},
        {"long-term request",
         &kSampleLongTermRequest,
         StunClass::Request,
         longTermKey(kLongTermUser, "example.org", "TheMatrIX"),
         false,
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StunMessage m;
        ASSERT_TRUE(parseStun(c.bytes->data(), c.bytes->size(), m));
        EXPECT_EQ(m.method, StunMethod::Binding);
        EXPECT_EQ(m.cls, c.cls);
        EXPECT_EQ(m.hasFingerprint(), c.fingerprint);
        EXPECT_TRUE(m.checkIntegrity(c.key));
        // A nearly right key has to fail, or a check that accepts everything would pass the line
        // above.
        EXPECT_FALSE(m.checkIntegrity(c.key + "x"));
        EXPECT_EQ(m.getString(stun_attr::kSoftware), c.software);
        EXPECT_TRUE(m.unknownRequired().empty());
        Address mapped;
        EXPECT_EQ(m.getAddress(stun_attr::kXorMappedAddress, mapped), c.mapped.valid());
        if (c.mapped.valid()) {
            EXPECT_EQ(mapped, c.mapped);
        }
    }
}

TEST(StunVectors, RequestFields) {
    StunMessage m;
    ASSERT_TRUE(parseStun(kSampleRequest.data(), kSampleRequest.size(), m));
    EXPECT_EQ(m.transactionId, id({0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86, 0xfa, 0x87, 0xdf, 0xae}));
    // The value is 9 bytes, padded with three spaces, so its end has to come from the attribute
    // length and not from trimming zeros.
    EXPECT_EQ(m.getString(stun_attr::kUsername), "evtj:h6vY");
    std::uint32_t priority = 0;
    ASSERT_TRUE(m.getU32(stun_attr::kPriority, priority));
    EXPECT_EQ(priority, 0x6e0001ffu);
    std::uint64_t tieBreaker = 0;
    ASSERT_TRUE(m.getU64(stun_attr::kIceControlled, tieBreaker));
    EXPECT_EQ(tieBreaker, 0x932ff9b151263b36ull);

    StunMessage lt;
    ASSERT_TRUE(parseStun(kSampleLongTermRequest.data(), kSampleLongTermRequest.size(), lt));
    EXPECT_EQ(lt.getString(stun_attr::kUsername), kLongTermUser);
    EXPECT_EQ(lt.getString(stun_attr::kNonce), "f//499k954d6OL34oL9FSTvy64sA");
    EXPECT_EQ(lt.getString(stun_attr::kRealm), "example.org");
}

// The vector with zero padding comes out byte for byte when built from its fields.
TEST(StunVectors, EncodeLongTermRequest) {
    StunMessage m(StunClass::Request, StunMethod::Binding,
                  id({0x78, 0xad, 0x34, 0x33, 0xc6, 0xad, 0x72, 0xc0, 0x29, 0xda, 0x41, 0x2e}));
    m.addString(stun_attr::kUsername, kLongTermUser);
    m.addString(stun_attr::kNonce, "f//499k954d6OL34oL9FSTvy64sA");
    m.addString(stun_attr::kRealm, "example.org");
    // The false turns off FINGERPRINT, which this vector lacks; MESSAGE-INTEGRITY is still
    // written. The comparison covers the order of the attributes too, so the add calls must follow
    // the vector.
    EXPECT_EQ(m.encode(longTermKey(kLongTermUser, "example.org", "TheMatrIX"), false),
              kSampleLongTermRequest);
}

// The IPv4 response rebuilt from its fields differs from the vector only in
// the padding byte of SOFTWARE (the vector pads with a space), and so in the
// integrity and fingerprint over it.
TEST(StunVectors, EncodeIpv4ResponseMatchesUpToPadding) {
    StunMessage m(StunClass::Success, StunMethod::Binding,
                  id({0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86, 0xfa, 0x87, 0xdf, 0xae}));
    m.addString(stun_attr::kSoftware, "test vector");
    m.addAddress(stun_attr::kXorMappedAddress, Address::v4(192, 0, 2, 1, 32853));
    Bytes out = m.encode(kShortTermPassword);
    ASSERT_EQ(out.size(), kSampleIpv4Response.size());
    // These 48 bytes are the header (20), SOFTWARE (4 + 12) and XOR-MAPPED-ADDRESS (4 + 8). The
    // integrity and fingerprint behind them depend on the padding, so they are checked by parsing
    // back instead.
    Bytes expected(kSampleIpv4Response.begin(), kSampleIpv4Response.begin() + 48);
    // The SOFTWARE value starts at offset 24 and has 11 bytes, so its padding is at 24 + 11 = 35.
    expected[35] = 0;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 48), expected);
    StunMessage back;
    ASSERT_TRUE(parseStun(out.data(), out.size(), back));
    EXPECT_TRUE(back.checkIntegrity(kShortTermPassword));
}

// 0xCBF43926 is the usual CRC-32 check value for these nine digits; length 9 leaves out the
// terminating zero. With length 0 the null pointer must not be read, and the initial and final
// inversion cancel out to 0.
TEST(StunCodec, Crc32) {
    const char text[] = "123456789";
    EXPECT_EQ(crc32(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
    EXPECT_EQ(crc32(nullptr, 0), 0u);
}

// The type field interleaves the class bits 0x0010 and 0x0100 with 12 method bits. 0xFFF sets all
// of those, so a bit lost or moved into the class shows: it encodes to 0x3EEF as a request and
// 0x3FFF as an error.
TEST(StunCodec, MessageTypesRoundTrip) {
    const StunMethod methods[] = {StunMethod::Binding,     StunMethod::Allocate,
                                  StunMethod::Refresh,     StunMethod::Send,
                                  StunMethod::Data,        StunMethod::CreatePermission,
                                  StunMethod::ChannelBind, static_cast<StunMethod>(0xFFF)};
    const StunClass classes[] = {StunClass::Request, StunClass::Indication, StunClass::Success,
                                 StunClass::Error};
    for (StunMethod method : methods) {
        for (StunClass cls : classes) {
            StunMessage m(cls, method, newTransactionId());
            Bytes b = m.encode({}, false);
            StunMessage back;
            ASSERT_TRUE(parseStun(b.data(), b.size(), back));
            EXPECT_EQ(back.method, method);
            EXPECT_EQ(back.cls, cls);
            EXPECT_EQ(back.transactionId, m.transactionId);
        }
    }
    // Allocate error response: 0x0113; ChannelBind success: 0x0109; Data indication: 0x0017.
    StunMessage e(StunClass::Error, StunMethod::Allocate, {});
    // A round trip can't notice the same mistake in writer and reader, so fixed bytes are checked
    // as well. Allocate is 3 and an error sets both class bits: 0x0003 | 0x0110 = 0x0113.
    EXPECT_EQ(e.encode({}, false)[1], 0x13);
    StunMessage s(StunClass::Success, StunMethod::ChannelBind, {});
    EXPECT_EQ(s.encode({}, false)[0], 0x01);
    EXPECT_EQ(s.encode({}, false)[1], 0x09);
    StunMessage d(StunClass::Indication, StunMethod::Data, {});
    EXPECT_EQ(d.encode({}, false)[1], 0x17);
}

// Mixes addresses, numbers, text, a list and an empty flag in one message, so a wrong length or
// padding in one attribute would also upset those after it.
TEST(StunCodec, AttributesRoundTrip) {
    Address v4 = Address::v4(203, 0, 113, 7, 40000);
    Address v6;
    ASSERT_TRUE(Address::parse("2001:db8::9", 1, v6));
    StunMessage m(StunClass::Error, StunMethod::Allocate, newTransactionId());
    m.addAddress(stun_attr::kXorPeerAddress, v6);
    m.addAddress(stun_attr::kXorRelayedAddress, v4);
    m.addAddress(stun_attr::kMappedAddress, v4);
    m.addErrorCode(438, "Stale Nonce");
    m.addUnknownAttributes({0x0031, 0x7FFF});
    m.addU32(stun_attr::kLifetime, 600);
    m.addFlag(stun_attr::kUseCandidate);
    // The explicit length keeps the zero byte in the middle; DATA is binary and must not end
    // there.
    m.addString(stun_attr::kData, std::string("a\0b", 3));
    Bytes b = m.encode("key");
    StunMessage back;
    ASSERT_TRUE(parseStun(b.data(), b.size(), back));
    Address a;
    ASSERT_TRUE(back.getAddress(stun_attr::kXorPeerAddress, a));
    EXPECT_EQ(a, v6);
    ASSERT_TRUE(back.getAddress(stun_attr::kXorRelayedAddress, a));
    EXPECT_EQ(a, v4);
    ASSERT_TRUE(back.getAddress(stun_attr::kMappedAddress, a));
    EXPECT_EQ(a, v4);
    // The XOR form is not the plain form on the wire.
    EXPECT_NE(back.find(stun_attr::kXorRelayedAddress)->value, back.find(stun_attr::kMappedAddress)->value);
    std::string reason;
    EXPECT_EQ(back.errorCode(&reason), 438);
    EXPECT_EQ(reason, "Stale Nonce");
    EXPECT_EQ(back.getUnknownAttributes(), (std::vector<std::uint16_t>{0x0031, 0x7FFF}));
    std::uint32_t lifetime = 0;
    EXPECT_TRUE(back.getU32(stun_attr::kLifetime, lifetime));
    EXPECT_EQ(lifetime, 600u);
    EXPECT_TRUE(back.has(stun_attr::kUseCandidate));
    EXPECT_EQ(back.getString(stun_attr::kData), std::string("a\0b", 3));
    EXPECT_TRUE(back.checkIntegrity("key"));
    EXPECT_TRUE(back.hasFingerprint());
}

// The top bit of the type decides: 0x0031 is below 0x8000 and must be reported, while 0xC057 is
// above it and may be skipped silently.
TEST(StunCodec, OnlyUnknownRequiredAttributesAreListed) {
    StunMessage m(StunClass::Request, StunMethod::Binding, newTransactionId());
    m.addString(0x0031, "required");  // unknown, comprehension-required
    m.addString(0xC057, "optional");  // unknown, comprehension-optional
    Bytes b = m.encode();
    StunMessage back;
    ASSERT_TRUE(parseStun(b.data(), b.size(), back));
    EXPECT_EQ(back.unknownRequired(), std::vector<std::uint16_t>{0x0031});
}

// Attributes after MESSAGE-INTEGRITY are not covered by it and are dropped.
TEST(StunCodec, AttributesAfterIntegrityAreIgnored) {
    Bytes b = kSampleIpv4Response;
    // Replace the FINGERPRINT by a SOFTWARE attribute of 4 bytes.
    b[b.size() - 8] = 0x80;
    // This turns type 0x8028 into 0x8022. Length and value stay, so the message is still well
    // formed, and the integrity still holds because it covers just what comes before it.
    b[b.size() - 7] = 0x22;
    StunMessage m;
    ASSERT_TRUE(parseStun(b.data(), b.size(), m));
    EXPECT_EQ(m.getString(stun_attr::kSoftware), "test vector");
    EXPECT_TRUE(m.checkIntegrity(kShortTermPassword));
}

TEST(StunCodec, RejectsMalformedMessages) {
    auto mutated = [](std::size_t at, std::uint8_t value) {
        Bytes b = kSampleRequest;
        b[at] = value;
        return b;
    };
    Bytes truncated(kSampleRequest.begin(), kSampleRequest.end() - 4);
    Bytes extra = kSampleRequest;
    extra.insert(extra.end(), {0, 0, 0, 0});
    Bytes afterFingerprint = kSampleIpv4Response;
    // Raising the length from 0x3c to 0x40 makes room for the empty 4-byte attribute appended
    // next, so length and size still agree.
    afterFingerprint[3] = 0x40;
    afterFingerprint.insert(afterFingerprint.end(), {0x80, 0x22, 0x00, 0x00});
    StunMessage overflow(StunClass::Request, StunMethod::Binding, {});
    overflow.addString(stun_attr::kUsername, "abcd");
    // Written without a fingerprint, so that the CRC can't catch the change below and the bounds
    // check has to.
    Bytes overflowing = overflow.encode({}, false);
    // The value starts at offset 24 and the message ends at 28; 5 bytes padded to 8 would end at
    // 32.
    overflowing[23] = 0x05;  // USERNAME says 5 bytes; with padding it runs past the end
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"header only, short", Bytes(kSampleRequest.begin(), kSampleRequest.begin() + 19)},
        {"length beyond data", truncated},
        {"data beyond length", extra},
        {"top bits set", mutated(0, 0x40)},
        {"length not multiple of 4", mutated(3, 0x57)},
        {"wrong cookie", mutated(4, 0x22)},
        {"bad fingerprint", mutated(kSampleRequest.size() - 1, 0x00)},
        {"a covered byte changed", mutated(30, 0x41)},
        {"attribute after fingerprint", afterFingerprint},
        {"attribute overflows message", overflowing},
    };
    // The first two rows hold less than the 20-byte header, so the size has to be checked before
    // any field is read. The change at offset 30 hits a letter of SOFTWARE; the fingerprint
    // reveals it without a key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StunMessage m;
        EXPECT_FALSE(parseStun(c.bytes.data(), c.bytes.size(), m));
    }
}

TEST(StunCodec, MalformedValuesReadAsAbsent) {
    // The getters run on the message as built, without encode() and parseStun(), so they have to
    // check the values themselves.
    StunMessage m(StunClass::Success, StunMethod::Binding, newTransactionId());
    m.addString(stun_attr::kXorMappedAddress, "\x00\x03\x00\x01\x01\x02\x03\x04");  // family 3
    // An IPv4 value needs 8 bytes, 4 up to the port and 4 of address; two are missing here.
    m.addString(stun_attr::kMappedAddress, std::string("\x00\x01\x00\x01\x01\x02", 6));
    m.addString(stun_attr::kPriority, "abc");
    // This would be code 701, outside the classes 3 to 6 of STUN; errorCode() reports it as 0.
    m.addString(stun_attr::kErrorCode, std::string("\x00\x00\x07\x01", 4));  // class 7
    Address a;
    EXPECT_FALSE(m.getAddress(stun_attr::kXorMappedAddress, a));
    EXPECT_FALSE(m.getAddress(stun_attr::kMappedAddress, a));
    std::uint32_t v = 0;
    EXPECT_FALSE(m.getU32(stun_attr::kPriority, v));
    EXPECT_EQ(m.errorCode(), 0);
}

TEST(StunCodec, ChannelData) {
    const std::uint8_t payload[] = {1, 2, 3};
    // The length field counts the payload alone, and no padding is added. The parser below
    // therefore has to accept a frame that is longer than its length says.
    Bytes framed = encodeChannelData(0x4001, payload, 3);
    EXPECT_EQ(framed, (Bytes{0x40, 0x01, 0x00, 0x03, 1, 2, 3}));
    framed.push_back(0);  // padding
    std::uint16_t channel = 0;
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    ASSERT_TRUE(parseChannelData(framed.data(), framed.size(), channel, data, length));
    EXPECT_EQ(channel, 0x4001);
    EXPECT_EQ(Bytes(data, data + length), (Bytes{1, 2, 3}));

    // In order: shorter than the 4-byte header, length 4 with 3 bytes of payload, and the channels
    // 0x5000 and 0x3FFF on either side of the TURN range 0x4000 to 0x4FFF.
    const Bytes bad[] = {{0x40, 0x01, 0x00},
                         {0x40, 0x01, 0x00, 0x04, 1, 2, 3},
                         {0x50, 0x00, 0x00, 0x00},
                         {0x3F, 0xFF, 0x00, 0x00}};
    for (const Bytes& b : bad) EXPECT_FALSE(parseChannelData(b.data(), b.size(), channel, data, length));
    // Channel data starts with the bits 01 and STUN with 00, which lets both share one socket.
    EXPECT_FALSE(looksLikeStun(framed.data(), framed.size()));
}

}  // namespace
