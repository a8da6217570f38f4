#pragma once
// WebSocket frames (RFC 6455 section 5): encoding, decoding and the
// assembly of fragmented messages, independent of any socket.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rtc::impl::ws {

enum class Opcode : uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

// Close codes of RFC 6455 section 7.4.1.
namespace close_code {
constexpr uint16_t kNormal = 1000;
constexpr uint16_t kGoingAway = 1001;
constexpr uint16_t kProtocolError = 1002;
constexpr uint16_t kNoStatus = 1005;
constexpr uint16_t kAbnormal = 1006;
constexpr uint16_t kInvalidData = 1007;
constexpr uint16_t kTooBig = 1009;
}  // namespace close_code

constexpr size_t kMaxControlPayload = 125;

struct Frame {
    bool fin = true;
    Opcode opcode = Opcode::Binary;
    std::vector<uint8_t> payload;  // unmasked
};

// One frame's wire bytes; mask (4 bytes) masks it as a client must, nullptr
// leaves it unmasked as a server sends it.
std::vector<uint8_t> encodeFrame(Opcode opcode, const uint8_t* payload, size_t size, bool fin,
                                 const uint8_t* mask);

// The payload of a close frame: the code, then the reason (cut to fit 125 bytes).
std::vector<uint8_t> closePayload(uint16_t code, const std::string& reason);

enum class DecodeStatus { Frame, NeedMore, Error };

struct DecodeResult {
    DecodeStatus status = DecodeStatus::NeedMore;
    size_t consumed = 0;  // bytes of the input used by the frame
    Frame frame;
    uint16_t closeCode = 0;  // with Error: the code to close with
    std::string error;
};

// Reads the first frame of data. Frames from a server must be unmasked
// (expectMasked false); a frame whose payload passes maxPayload, reserved
// bits or opcodes, an oversized or fragmented control frame are errors.
DecodeResult decodeFrame(const uint8_t* data, size_t size, size_t maxPayload, bool expectMasked);

// True when text is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool validUtf8(const uint8_t* text, size_t size);

// Joins fragments into messages and sorts out control frames.
class MessageAssembler {
public:
    enum class Kind { None, Text, Binary, Ping, Pong, Close, Error };
    struct Event {
        Kind kind = Kind::None;
        std::vector<uint8_t> data;  // message or ping/pong payload; close reason
        uint16_t closeCode = 0;     // Close: the peer's code (1005 when absent); Error: the code to send
        std::string error;
    };

    explicit MessageAssembler(size_t maxMessage) : maxMessage_(maxMessage) {}

    // Takes one decoded frame; the event is None while a message is still
    // incomplete. After an Error the connection must be failed.
    Event add(Frame frame);

private:
    size_t maxMessage_;
    bool inMessage_ = false;
    Opcode messageOpcode_ = Opcode::Binary;
    std::vector<uint8_t> buffer_;
};

}  // namespace rtc::impl::ws
