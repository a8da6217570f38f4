#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "media/rtc/ice/address.h"

namespace rtc::ice {

using Bytes = std::vector<std::uint8_t>;
using TransactionId = std::array<std::uint8_t, 12>;

constexpr std::uint32_t kStunMagicCookie = 0x2112A442;
constexpr std::size_t kStunHeaderSize = 20;

enum class StunClass : std::uint8_t { Request = 0, Indication = 1, Success = 2, Error = 3 };

enum class StunMethod : std::uint16_t {
    Binding = 0x001,
    Allocate = 0x003,
    Refresh = 0x004,
    Send = 0x006,
    Data = 0x007,
    CreatePermission = 0x008,
    ChannelBind = 0x009,
};

// Attribute types (RFC 8489, 8656, 8445). Types below 0x8000 are
// comprehension-required.
namespace stun_attr {
constexpr std::uint16_t kMappedAddress = 0x0001;
constexpr std::uint16_t kUsername = 0x0006;
constexpr std::uint16_t kMessageIntegrity = 0x0008;
constexpr std::uint16_t kErrorCode = 0x0009;
constexpr std::uint16_t kUnknownAttributes = 0x000A;
constexpr std::uint16_t kChannelNumber = 0x000C;
constexpr std::uint16_t kLifetime = 0x000D;
constexpr std::uint16_t kXorPeerAddress = 0x0012;
constexpr std::uint16_t kData = 0x0013;
constexpr std::uint16_t kRealm = 0x0014;
constexpr std::uint16_t kNonce = 0x0015;
constexpr std::uint16_t kXorRelayedAddress = 0x0016;
constexpr std::uint16_t kRequestedAddressFamily = 0x0017;
constexpr std::uint16_t kEvenPort = 0x0018;
constexpr std::uint16_t kRequestedTransport = 0x0019;
constexpr std::uint16_t kDontFragment = 0x001A;
constexpr std::uint16_t kMessageIntegritySha256 = 0x001C;
constexpr std::uint16_t kPasswordAlgorithm = 0x001D;
constexpr std::uint16_t kUserhash = 0x001E;
constexpr std::uint16_t kXorMappedAddress = 0x0020;
constexpr std::uint16_t kReservationToken = 0x0022;
constexpr std::uint16_t kPriority = 0x0024;
constexpr std::uint16_t kUseCandidate = 0x0025;
constexpr std::uint16_t kPadding = 0x0026;
constexpr std::uint16_t kResponsePort = 0x0027;
constexpr std::uint16_t kSoftware = 0x8022;
constexpr std::uint16_t kAlternateServer = 0x8023;
constexpr std::uint16_t kFingerprint = 0x8028;
constexpr std::uint16_t kIceControlled = 0x8029;
constexpr std::uint16_t kIceControlling = 0x802A;
}  // namespace stun_attr

// Error codes used by ICE and TURN.
namespace stun_error {
constexpr int kBadRequest = 400;
constexpr int kUnauthorized = 401;
constexpr int kUnknownAttribute = 420;
constexpr int kAllocationMismatch = 437;
constexpr int kStaleNonce = 438;
constexpr int kRoleConflict = 487;
}  // namespace stun_error

struct StunAttribute {
    std::uint16_t type = 0;
    Bytes value;
};

// One STUN message. Built by adding attributes and encoded with encode(), or
// read by parseStun(), which keeps the received bytes so that
// MESSAGE-INTEGRITY can be checked against them.
class StunMessage {
public:
    StunClass cls = StunClass::Request;
    StunMethod method = StunMethod::Binding;
    TransactionId transactionId{};
    // In message order. A parsed message holds the attributes before
    // MESSAGE-INTEGRITY (those after it are not covered and are dropped);
    // MESSAGE-INTEGRITY and FINGERPRINT themselves are not listed.
    std::vector<StunAttribute> attributes;

    StunMessage() = default;
    StunMessage(StunClass c, StunMethod m, const TransactionId& id) : cls(c), method(m), transactionId(id) {}

    void addBytes(std::uint16_t type, const std::uint8_t* data, std::size_t length);
    void addString(std::uint16_t type, std::string_view text);
    void addU32(std::uint16_t type, std::uint32_t value);
    void addU64(std::uint16_t type, std::uint64_t value);
    void addFlag(std::uint16_t type);
    // XOR-encoded for the XOR-*-ADDRESS types, plain otherwise.
    void addAddress(std::uint16_t type, const Address& address);
    void addErrorCode(int code, std::string_view reason);
    void addUnknownAttributes(const std::vector<std::uint16_t>& types);

    const StunAttribute* find(std::uint16_t type) const;
    bool has(std::uint16_t type) const { return find(type) != nullptr; }
    // The attribute's value as text; empty when absent.
    std::string getString(std::uint16_t type) const;
    // False when absent or of the wrong size.
    bool getU32(std::uint16_t type, std::uint32_t& out) const;
    bool getU64(std::uint16_t type, std::uint64_t& out) const;
    // Decodes an address attribute (XOR-decoded for the XOR types); false when
    // absent or malformed.
    bool getAddress(std::uint16_t type, Address& out) const;
    // The ERROR-CODE as 300..699; 0 when absent or malformed.
    int errorCode(std::string* reason = nullptr) const;
    std::vector<std::uint16_t> getUnknownAttributes() const;
    // Comprehension-required attribute types of a parsed message that this
    // codec does not know.
    const std::vector<std::uint16_t>& unknownRequired() const { return unknownRequired_; }

    bool hasIntegrity() const { return integrityOffset_ != 0; }
    bool hasFingerprint() const { return hasFingerprint_; }
    // Checks MESSAGE-INTEGRITY of a parsed message under the key (the
    // short-term password, or longTermKey()). False when absent or wrong.
    bool checkIntegrity(std::string_view key) const;

    // The wire form; MESSAGE-INTEGRITY with the key when it is not empty,
    // then FINGERPRINT when asked.
    Bytes encode(std::string_view integrityKey = {}, bool fingerprint = true) const;

private:
    friend bool parseStun(const std::uint8_t* data, std::size_t length, StunMessage& out);

    Bytes raw_;
    std::size_t integrityOffset_ = 0;
    bool hasFingerprint_ = false;
    std::vector<std::uint16_t> unknownRequired_;
};

// True when the datagram has the shape of a STUN message: top bits 0, length
// a multiple of 4 matching the datagram, magic cookie.
bool looksLikeStun(const std::uint8_t* data, std::size_t length);

// Parses one whole datagram as a STUN message: attributes bounded by the
// message, FINGERPRINT (when present) last and correct. False leaves `out`
// unspecified.
bool parseStun(const std::uint8_t* data, std::size_t length, StunMessage& out);

// A fresh random transaction id.
TransactionId newTransactionId();

// TURN ChannelData framing (channel numbers 0x4000..0x4FFF).
bool isChannelNumber(std::uint16_t channel);
bool looksLikeChannelData(const std::uint8_t* data, std::size_t length);
Bytes encodeChannelData(std::uint16_t channel, const std::uint8_t* data, std::size_t length);
// Splits a ChannelData datagram (trailing padding allowed); false when it is not one.
bool parseChannelData(const std::uint8_t* data, std::size_t length, std::uint16_t& channel,
                      const std::uint8_t*& payload, std::size_t& payloadLength);

}  // namespace rtc::ice
