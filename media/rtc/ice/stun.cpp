/*
 * Builds, reads and verifies STUN messages and the ChannelData frames of TURN. A sender fills a
 * StunMessage with the add methods, which append attributes in order, and encode writes the
 * header, the attributes and the optional integrity and fingerprint trailers. parseStun does the
 * reverse for the get methods and keeps the raw bytes and the place of MESSAGE-INTEGRITY. It does
 * not verify that digest: the caller does so with checkIntegrity once it knows the key. Address
 * attributes are masked with the transaction id, so the id must be set before they are added.
 */
#include "media/rtc/ice/stun.h"

#include <algorithm>

#include "media/rtc/ice/stun_crypto.h"

namespace rtc::ice {
namespace {

constexpr std::uint32_t kFingerprintXor = 0x5354554E;
constexpr std::size_t kIntegritySize = 20;
constexpr std::size_t kMaxAttributes = 128;

// Attributes below 0x8000 must be understood by the receiver. Those missing here land in
// unknownRequired_, and the agent refuses such requests, so support for a new one needs an entry.
// Types from 0x8000 up are never looked up.
constexpr std::uint16_t kKnownRequired[] = {
    stun_attr::kMappedAddress,
    stun_attr::kUsername,
    stun_attr::kMessageIntegrity,
    stun_attr::kErrorCode,
    stun_attr::kUnknownAttributes,
    stun_attr::kChannelNumber,
    stun_attr::kLifetime,
    stun_attr::kXorPeerAddress,
    stun_attr::kData,
    stun_attr::kRealm,
    stun_attr::kNonce,
    stun_attr::kXorRelayedAddress,
    stun_attr::kRequestedAddressFamily,
    stun_attr::kEvenPort,
    stun_attr::kRequestedTransport,
    stun_attr::kDontFragment,
    stun_attr::kMessageIntegritySha256,
    stun_attr::kPasswordAlgorithm,
    stun_attr::kUserhash,
    stun_attr::kXorMappedAddress,
    stun_attr::kReservationToken,
    stun_attr::kPriority,
    stun_attr::kUseCandidate,
    stun_attr::kPadding,
    stun_attr::kResponsePort,
};

std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t read32(const std::uint8_t* p) {
    // Each byte is widened before the shift; a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put32(Bytes& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v >> 16));
    put16(out, static_cast<std::uint16_t>(v));
}

// Overwrites two bytes that must already exist; it is used to patch the header's length field at
// offset 2.
void set16(Bytes& out, std::size_t at, std::size_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}

bool isXorAddress(std::uint16_t type) {
    return type == stun_attr::kXorMappedAddress || type == stun_attr::kXorPeerAddress ||
           type == stun_attr::kXorRelayedAddress;
}

std::uint16_t encodeType(StunClass cls, StunMethod method) {
    unsigned m = static_cast<unsigned>(method);
    unsigned c = static_cast<unsigned>(cls);
    // The two class bits sit at bits 4 and 8, between the method's bits. Method 1 with class 2
    // gives 0x0001 | 0x0100 = 0x0101.
    return static_cast<std::uint16_t>((m & 0x000F) | ((m & 0x0070) << 1) | ((m & 0x0F80) << 2) |
                                      ((c & 1) << 4) | ((c & 2) << 7));
}

// The XOR mask of an address attribute: the cookie, then the transaction id.
std::array<std::uint8_t, 16> xorMask(const TransactionId& id) {
    std::array<std::uint8_t, 16> mask{};
    mask[0] = 0x21;
    mask[1] = 0x12;
    mask[2] = 0xA4;
    mask[3] = 0x42;
    // An IPv4 address uses only the first four mask bytes, the cookie; an IPv6 address also uses
    // the transaction id.
    std::copy(id.begin(), id.end(), mask.begin() + 4);
    return mask;
}

}  // namespace

void StunMessage::addBytes(std::uint16_t type, const std::uint8_t* data, std::size_t length) {
    StunAttribute a;
    a.type = type;
    // Flags pass a null pointer with length 0, so the pointer is not touched then.
    if (length) a.value.assign(data, data + length);
    attributes.push_back(std::move(a));
}

void StunMessage::addString(std::uint16_t type, std::string_view text) {
    addBytes(type, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void StunMessage::addU32(std::uint16_t type, std::uint32_t value) {
    Bytes v;
    put32(v, value);
    addBytes(type, v.data(), v.size());
}

void StunMessage::addU64(std::uint16_t type, std::uint64_t value) {
    Bytes v;
    put32(v, static_cast<std::uint32_t>(value >> 32));
    put32(v, static_cast<std::uint32_t>(value));
    addBytes(type, v.data(), v.size());
}

void StunMessage::addFlag(std::uint16_t type) {
    addBytes(type, nullptr, 0);
}

void StunMessage::addAddress(std::uint16_t type, const Address& address) {
    bool xored = isXorAddress(type);
    std::array<std::uint8_t, 16> mask = xorMask(transactionId);
    Bytes v;
    v.push_back(0);
    v.push_back(address.isV4() ? 0x01 : 0x02);
    // The port is masked with the upper half of the cookie, 0x2112: port 5000 is 0x1388 and goes
    // out as 0x329A.
    put16(v, xored ? static_cast<std::uint16_t>(address.port ^ (kStunMagicCookie >> 16)) : address.port);
    for (std::size_t i = 0; i < address.size(); ++i) {
        v.push_back(xored ? static_cast<std::uint8_t>(address.bytes[i] ^ mask[i]) : address.bytes[i]);
    }
    addBytes(type, v.data(), v.size());
}

void StunMessage::addErrorCode(int code, std::string_view reason) {
    // The code is split into hundreds and the rest: 487 becomes the bytes 4 and 87.
    Bytes v = {0, 0, static_cast<std::uint8_t>(code / 100), static_cast<std::uint8_t>(code % 100)};
    v.insert(v.end(), reason.begin(), reason.end());
    addBytes(stun_attr::kErrorCode, v.data(), v.size());
}

void StunMessage::addUnknownAttributes(const std::vector<std::uint16_t>& types) {
    Bytes v;
    for (std::uint16_t t : types) put16(v, t);
    addBytes(stun_attr::kUnknownAttributes, v.data(), v.size());
}

const StunAttribute* StunMessage::find(std::uint16_t type) const {
    for (const StunAttribute& a : attributes) {
        // When a type occurs more than once, the first one counts.
        if (a.type == type) return &a;
    }
    return nullptr;
}

std::string StunMessage::getString(std::uint16_t type) const {
    const StunAttribute* a = find(type);
    // A missing attribute and an empty one both give an empty string; they can be told apart only
    // with find.
    return a ? std::string(a->value.begin(), a->value.end()) : std::string();
}

bool StunMessage::getU32(std::uint16_t type, std::uint32_t& out) const {
    const StunAttribute* a = find(type);
    // The size must match exactly, and the output is left alone on failure.
    if (!a || a->value.size() != 4) return false;
    out = read32(a->value.data());
    return true;
}

bool StunMessage::getU64(std::uint16_t type, std::uint64_t& out) const {
    const StunAttribute* a = find(type);
    if (!a || a->value.size() != 8) return false;
    out = static_cast<std::uint64_t>(read32(a->value.data())) << 32 | read32(a->value.data() + 4);
    return true;
}

bool StunMessage::getAddress(std::uint16_t type, Address& out) const {
    const StunAttribute* a = find(type);
    if (!a || a->value.size() < 4) return false;
    const Bytes& v = a->value;
    Address addr;
    // Four bytes of header plus 4 or 16 of address make 8 or 20. The family byte and the size must
    // agree, which keeps the copy loop below within the value.
    if (v[1] == 0x01 && v.size() == 8) {
        addr.family = Address::Family::V4;
    } else if (v[1] == 0x02 && v.size() == 20) {
        addr.family = Address::Family::V6;
    } else {
        return false;
    }
    bool xored = isXorAddress(type);
    std::array<std::uint8_t, 16> mask = xorMask(transactionId);
    addr.port = read16(v.data() + 2);
    if (xored) addr.port = static_cast<std::uint16_t>(addr.port ^ (kStunMagicCookie >> 16));
    for (std::size_t i = 0; i < addr.size(); ++i) {
        addr.bytes[i] = xored ? static_cast<std::uint8_t>(v[4 + i] ^ mask[i]) : v[4 + i];
    }
    out = addr;
    return true;
}

int StunMessage::errorCode(std::string* reason) const {
    const StunAttribute* a = find(stun_attr::kErrorCode);
    if (!a || a->value.size() < 4) return 0;
    int cls = a->value[2] & 0x07;
    int number = a->value[3];
    // Only classes 3 to 6 with a number up to 99 form a code; 0 means there is no usable one, and
    // the reason is then not set.
    if (cls < 3 || cls > 6 || number > 99) return 0;
    if (reason) reason->assign(a->value.begin() + 4, a->value.end());
    return cls * 100 + number;
}

std::vector<std::uint16_t> StunMessage::getUnknownAttributes() const {
    std::vector<std::uint16_t> out;
    const StunAttribute* a = find(stun_attr::kUnknownAttributes);
    if (!a) return out;
    // An odd byte at the end is ignored.
    for (std::size_t i = 0; i + 1 < a->value.size(); i += 2) out.push_back(read16(a->value.data() + i));
    return out;
}

bool StunMessage::checkIntegrity(std::string_view key) const {
    // Offset 0 means no MESSAGE-INTEGRITY, since a real one lies behind the 20-byte header.
    if (integrityOffset_ == 0 || integrityOffset_ + 4 + kIntegritySize > raw_.size()) return false;
    // The digest covers everything before the attribute, with the length
    // field counting up to the end of MESSAGE-INTEGRITY.
    Bytes covered(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(integrityOffset_));
    // A copy is patched, so raw_ stays as received. With the attribute at offset 60 the length
    // becomes 60 + 24 - 20 = 64, the value encode had in place when it computed the digest, even
    // if FINGERPRINT follows.
    set16(covered, 2, integrityOffset_ + 4 + kIntegritySize - kStunHeaderSize);
    std::array<std::uint8_t, 20> digest = hmacSha1(key, covered.data(), covered.size());
    const std::uint8_t* sent = raw_.data() + integrityOffset_ + 4;
    std::uint8_t diff = 0;
    // All bytes are compared without an early exit, so the time taken does not show how many
    // matched.
    for (std::size_t i = 0; i < kIntegritySize; ++i) diff |= static_cast<std::uint8_t>(digest[i] ^ sent[i]);
    return diff == 0;
}

Bytes StunMessage::encode(std::string_view integrityKey, bool fingerprint) const {
    Bytes out;
    out.reserve(kStunHeaderSize + 64);
    put16(out, encodeType(cls, method));
    put16(out, 0);
    put32(out, kStunMagicCookie);
    out.insert(out.end(), transactionId.begin(), transactionId.end());
    for (const StunAttribute& a : attributes) {
        put16(out, a.type);
        // The length field counts the value without its padding, while the header's length
        // includes the padding.
        put16(out, static_cast<std::uint16_t>(a.value.size()));
        out.insert(out.end(), a.value.begin(), a.value.end());
        while (out.size() % 4) out.push_back(0);
    }
    if (!integrityKey.empty()) {
        // Each trailer is computed with a length that already counts it. Without attributes but
        // with a key, the digest sees length 24 and the message grows to 44 bytes; the CRC then
        // sees 32, which is also the final length of the 52 bytes.
        set16(out, 2, out.size() + 4 + kIntegritySize - kStunHeaderSize);
        std::array<std::uint8_t, 20> digest = hmacSha1(integrityKey, out.data(), out.size());
        put16(out, stun_attr::kMessageIntegrity);
        put16(out, kIntegritySize);
        out.insert(out.end(), digest.begin(), digest.end());
    }
    if (fingerprint) {
        set16(out, 2, out.size() + 8 - kStunHeaderSize);
        // The CRC comes after the digest and covers it. In the other order the digest would cover
        // the fingerprint, and checkIntegrity would not match.
        std::uint32_t crc = crc32(out.data(), out.size()) ^ kFingerprintXor;
        put16(out, stun_attr::kFingerprint);
        put16(out, 4);
        put32(out, crc);
    }
    set16(out, 2, out.size() - kStunHeaderSize);
    return out;
}

bool looksLikeStun(const std::uint8_t* data, std::size_t length) {
    // The two top bits of a STUN message are zero, which tells it from ChannelData on the same
    // socket.
    if (length < kStunHeaderSize || (data[0] & 0xC0) != 0) return false;
    std::size_t bodyLength = read16(data + 2);
    // The length must fill the buffer exactly, so the data has to be one whole message without
    // extra bytes.
    return bodyLength % 4 == 0 && bodyLength + kStunHeaderSize == length &&
           read32(data + 4) == kStunMagicCookie;
}

bool parseStun(const std::uint8_t* data, std::size_t length, StunMessage& out) {
    if (!looksLikeStun(data, length)) return false;
    std::uint16_t type = read16(data);
    // Undoes encodeType: 0x0101 gives method 1 and class 2.
    out.method = static_cast<StunMethod>((type & 0x000F) | ((type & 0x00E0) >> 1) | ((type & 0x3E00) >> 2));
    out.cls = static_cast<StunClass>(((type >> 4) & 1) | ((type >> 7) & 2));
    std::copy(data + 8, data + kStunHeaderSize, out.transactionId.begin());
    // Old results are cleared so that a message object can be reused. After a false return the
    // object may be partly filled.
    out.attributes.clear();
    out.unknownRequired_.clear();
    out.integrityOffset_ = 0;
    out.hasFingerprint_ = false;

    std::size_t at = kStunHeaderSize;
    std::size_t count = 0;
    while (at < length) {
        // At least the four header bytes of the attribute must remain, which also keeps the
        // subtraction below from wrapping. The count includes both trailers.
        if (length - at < 4 || ++count > kMaxAttributes) return false;
        std::uint16_t attrType = read16(data + at);
        std::size_t attrLength = read16(data + at + 2);
        // Rounds up to a multiple of four: a value of 5 bytes takes 8.
        std::size_t padded = (attrLength + 3) & ~std::size_t{3};
        if (padded > length - at - 4) return false;
        const std::uint8_t* value = data + at + 4;
        if (out.hasFingerprint_) return false;  // FINGERPRINT must come last
        if (attrType == stun_attr::kFingerprint) {
            if (attrLength != 4) return false;
            // The CRC covers all bytes before this attribute. The header's length needs no patch,
            // as FINGERPRINT is last and already counted.
            if ((crc32(data, at) ^ kFingerprintXor) != read32(value)) return false;
            out.hasFingerprint_ = true;
        } else if (out.integrityOffset_ == 0) {
            // Once MESSAGE-INTEGRITY has been seen, other attributes except FINGERPRINT are
            // skipped, because the digest does not cover them.
            if (attrType == stun_attr::kMessageIntegrity) {
                if (attrLength != kIntegritySize) return false;
                out.integrityOffset_ = at;
            } else {
                if (attrType < 0x8000 && std::find(std::begin(kKnownRequired), std::end(kKnownRequired),
                                                   attrType) == std::end(kKnownRequired)) {
                    // The attribute is noted here and also stored below, so the caller decides
                    // what to do about it.
                    out.unknownRequired_.push_back(attrType);
                }
                out.addBytes(attrType, value, attrLength);
            }
        }
        at += 4 + padded;
    }
    // The copy lets checkIntegrity work after the caller's buffer is gone.
    out.raw_.assign(data, data + length);
    return true;
}

TransactionId newTransactionId() {
    TransactionId id{};
    // Answers are matched by this id, so it must be hard to guess and unlikely to repeat.
    randomBytes(id.data(), id.size());
    return id;
}

bool isChannelNumber(std::uint16_t channel) {
    // Such a number makes the first byte 0x40 to 0x4F, which looksLikeStun refuses.
    return channel >= 0x4000 && channel <= 0x4FFF;
}

bool looksLikeChannelData(const std::uint8_t* data, std::size_t length) {
    // The payload may be shorter than the buffer, which leaves room for padding. The size test
    // comes first so that length - 4 cannot wrap.
    return length >= 4 && isChannelNumber(read16(data)) && read16(data + 2) <= length - 4;
}

Bytes encodeChannelData(std::uint16_t channel, const std::uint8_t* data, std::size_t length) {
    Bytes out;
    out.reserve(4 + length);
    put16(out, channel);
    put16(out, static_cast<std::uint16_t>(length));
    out.insert(out.end(), data, data + length);
    return out;
}

bool parseChannelData(const std::uint8_t* data, std::size_t length, std::uint16_t& channel,
                      const std::uint8_t*& payload, std::size_t& payloadLength) {
    if (!looksLikeChannelData(data, length)) return false;
    channel = read16(data);
    payloadLength = read16(data + 2);
    // The payload points into the caller's buffer and is valid only as long as that buffer is.
    // Bytes after payloadLength are ignored.
    payload = data + 4;
    return true;
}

}  // namespace rtc::ice
