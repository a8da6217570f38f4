/*
 * Checks the WebSocket frame layer in both directions: bytes to frames, frames to bytes, and
 * frames to whole messages. Decoding is stateless and driven by a table of wire bytes, with a flag
 * telling which side is reading. The assembler keeps state between frames, so its cases are
 * sequences that share one assembler. Errors are judged by the close code the peer would be sent:
 * 1002 for protocol errors, 1007 for bad text and 1009 for excess size.
 */
#include "media/rtc/net/ws_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rtc::impl::ws;
using Bytes = std::vector<uint8_t>;
using Kind = MessageAssembler::Kind;

// Takes ints so that hex bytes, decimal lengths and character literals can mix in one list.
Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// One input and its expected result. Opcode, fin and payload count for Frame rows and closeCode
// for Error rows; elsewhere they are fillers that the loop does not read.
struct DecodeCase {
    const char* name;
    Bytes wire;
    // True when the reader is a server, since clients must mask their frames and servers must not.
    // Either mismatch is an error.
    bool expectMasked;
    DecodeStatus status;
    Opcode opcode;
    bool fin;
    Bytes payload;
    uint16_t closeCode;
};

TEST(RtcWsFrame, DecodeTable) {
    // 0x82 is a final binary frame, and 126 says that a 16-bit big-endian length follows: 0x0100
    // is 256. The resize then appends exactly that many payload bytes.
    Bytes header126 = bytes({0x82, 126, 0x01, 0x00});
    Bytes frame256 = header126;
    frame256.resize(4 + 256, 0xAB);
    // 127 announces a 64-bit length, here 0x10000 or 65536, the smallest value allowed in this
    // form.
    Bytes header127 = bytes({0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0});
    Bytes frame65536 = header127;
    frame65536.resize(10 + 65536, 0x5A);
    // Several error rows hold a header without its payload, such as a ping of 126 bytes or a
    // length of 2^32. They must give Error and not NeedMore: a reader that waited for the payload
    // would buffer data it is bound to refuse. Lengths written in a longer form than they need are
    // errors too.
    const std::vector<DecodeCase> cases = {
        // RFC 6455 section 5.7 examples
        {"unmasked Hello", bytes({0x81, 0x05, 'H', 'e', 'l', 'l', 'o'}), false, DecodeStatus::Frame,
         Opcode::Text, true, text("Hello"), 0},
        {"masked Hello", bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}), true,
         DecodeStatus::Frame, Opcode::Text, true, text("Hello"), 0},
        {"first fragment", bytes({0x01, 0x03, 'H', 'e', 'l'}), false, DecodeStatus::Frame, Opcode::Text,
         false, text("Hel"), 0},
        {"ping", bytes({0x89, 0x05, 'H', 'e', 'l', 'l', 'o'}), false, DecodeStatus::Frame, Opcode::Ping, true,
         text("Hello"), 0},
        {"16-bit length", frame256, false, DecodeStatus::Frame, Opcode::Binary, true, Bytes(256, 0xAB), 0},
        {"64-bit length", frame65536, false, DecodeStatus::Frame, Opcode::Binary, true, Bytes(65536, 0x5A),
         0},
        {"empty input", {}, false, DecodeStatus::NeedMore, Opcode::Binary, true, {}, 0},
        {"payload cut",
         bytes({0x81, 0x05, 'H', 'e'}),
         false,
         DecodeStatus::NeedMore,
         Opcode::Binary,
         true,
         {},
         0},
        {"16-bit length cut",
         bytes({0x82, 126, 0x01}),
         false,
         DecodeStatus::NeedMore,
         Opcode::Binary,
         true,
         {},
         0},
        {"mask cut",
         bytes({0x81, 0x85, 0x37, 0xfa}),
         true,
         DecodeStatus::NeedMore,
         Opcode::Binary,
         true,
         {},
         0},
        {"reserved bit", bytes({0xC1, 0x00}), false, DecodeStatus::Error, Opcode::Binary, true, {}, 1002},
        {"unknown opcode", bytes({0x83, 0x00}), false, DecodeStatus::Error, Opcode::Binary, true, {}, 1002},
        {"masked from a server",
         bytes({0x81, 0x80, 1, 2, 3, 4}),
         false,
         DecodeStatus::Error,
         Opcode::Binary,
         true,
         {},
         1002},
        {"unmasked to a server",
         bytes({0x81, 0x00}),
         true,
         DecodeStatus::Error,
         Opcode::Binary,
         true,
         {},
         1002},
        {"fragmented control",
         bytes({0x09, 0x00}),
         false,
         DecodeStatus::Error,
         Opcode::Binary,
         true,
         {},
         1002},
        {"control over 125 bytes",
         bytes({0x89, 126, 0x00, 0x7E}),
         false,
         DecodeStatus::Error,
         Opcode::Binary,
         true,
         {},
         1002},
        {"16-bit length below 126",
         bytes({0x82, 126, 0x00, 0x05}),
         false,
         DecodeStatus::Error,
         Opcode::Binary,
         true,
         {},
         1002},
        {"64-bit length below 65536",
         bytes({0x82, 127, 0, 0, 0, 0, 0, 0, 0x01, 0x00}),
         false,
         DecodeStatus::Error,
         Opcode::Binary,
         true,
         {},
         1002},
        {"64-bit length top bit",
         bytes({0x82, 127, 0x80, 0, 0, 0, 0, 0, 0, 0}),
         false,
         DecodeStatus::Error,
         Opcode::Binary,
         true,
         {},
         1002},
        {"over the size limit",
         bytes({0x82, 127, 0, 0, 0, 1, 0, 0, 0, 0}),
         false,
         DecodeStatus::Error,
         Opcode::Binary,
         true,
         {},
         1009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit of 1 << 20 bytes leaves room for the 65536-byte row and is far below the 2^32
        // one.
        DecodeResult r = decodeFrame(c.wire.data(), c.wire.size(), 1 << 20, c.expectMasked);
        // A mismatch ends the whole test, as the result's other fields mean nothing then; the
        // trace above names the row.
        ASSERT_EQ(r.status, c.status) << r.error;
        if (c.status == DecodeStatus::Frame) {
            // Frame rows must therefore hold one frame and no trailing bytes.
            EXPECT_EQ(r.consumed, c.wire.size());
            EXPECT_EQ(r.frame.opcode, c.opcode);
            EXPECT_EQ(r.frame.fin, c.fin);
            EXPECT_EQ(r.frame.payload, c.payload);
        }
        if (c.status == DecodeStatus::Error) {
            EXPECT_EQ(r.closeCode, c.closeCode);
        }
    }
}

TEST(RtcWsFrame, EncodeDecodesBackAtEveryLengthForm) {
    const uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    // The sizes sit on both sides of each change of form: up to 125 the length fits the second
    // byte, from 126 to 65535 it takes 16 bits, and from 65536 on it takes 64.
    for (size_t size : {size_t(0), size_t(125), size_t(126), size_t(65535), size_t(65536), size_t(200000)}) {
        SCOPED_TRACE(size);
        Bytes payload(size);
        // The varying pattern makes shifted or wrongly masked bytes show up; a constant fill would
        // hide a shift.
        for (size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(i * 7);
        // The cast gives both list elements the same pointer type, which the loop needs to deduce
        // one. Null means unmasked, and the decoder is told to expect the same.
        for (const uint8_t* m : {static_cast<const uint8_t*>(nullptr), mask}) {
            Bytes wire = encodeFrame(Opcode::Binary, payload.data(), payload.size(), true, m);
            DecodeResult r = decodeFrame(wire.data(), wire.size(), 1 << 20, m != nullptr);
            ASSERT_EQ(r.status, DecodeStatus::Frame) << r.error;
            EXPECT_EQ(r.consumed, wire.size());
            EXPECT_EQ(r.frame.payload, payload);
            // One byte short is never a frame.
            EXPECT_EQ(decodeFrame(wire.data(), wire.size() - 1, 1 << 20, m != nullptr).status,
                      DecodeStatus::NeedMore);
        }
    }
}

TEST(RtcWsFrame, EncodeMatchesTheRfcExample) {
    // The mask repeats every four bytes: 'H' is 0x48 ^ 0x37 = 0x7f, and the fifth letter 'o' uses
    // the first mask byte again, 0x6f ^ 0x37 = 0x58.
    const uint8_t mask[4] = {0x37, 0xfa, 0x21, 0x3d};
    Bytes hello = text("Hello");
    EXPECT_EQ(encodeFrame(Opcode::Text, hello.data(), hello.size(), true, mask),
              bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
}

TEST(RtcWsFrame, ClosePayloadKeepsUtf8WholeWithin125Bytes) {
    // A control payload holds 125 bytes, two of them for the code, which leaves 123. The reason is
    // 124 bytes long, and cutting it at 123 would split the last letter, so the letter is dropped
    // whole and 122 remain.
    std::string reason(122, 'a');
    reason += "\xd8\xb3";  // a two-byte letter that would end at byte 126
    Bytes p = closePayload(1000, reason);
    EXPECT_EQ(p.size(), 2u + 122u);
    // The code comes first in big-endian order: 1000 is 0x03E8.
    EXPECT_EQ(p[0], 0x03);
    EXPECT_EQ(p[1], 0xE8);
}

struct Utf8Case {
    const char* name;
    std::string text;
    bool valid;
};

TEST(RtcWsFrame, Utf8Table) {
    // The refused rows include sequences whose bits would decode to a value but are still not
    // UTF-8: overlong forms, surrogates, and 0x110000, one past the largest code point.
    const std::vector<Utf8Case> cases = {
        {"ascii", "hello", true},
        {"arabic", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", true},
        {"four bytes", "\xf0\x9f\x98\x80", true},
        {"largest", "\xf4\x8f\xbf\xbf", true},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"cut sequence", "\xe2\x82", false},
        {"lone continuation", "\x80", false},
        {"invalid byte", "\xff", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validUtf8(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.valid)
            << c.name;
    }
}

// Builds a frame as the decoder would hand it over. Note that Frame takes fin before the opcode,
// the reverse of the parameters here.
Frame frame(Opcode op, bool fin, const std::string& payload) {
    return Frame{fin, op, text(payload)};
}

// A frame and the event it must produce. The data is compared for delivered events, not for None
// or Error, and a code of 0 means that the code is not checked.
struct Step {
    Frame in;
    Kind kind;
    std::string data;
    uint16_t code;
};

TEST(RtcWsFrame, AssemblerSequences) {
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    Frame badCode{true, Opcode::Close, bytes({0x03, 0xED})};       // 1005 may not be sent
    Frame appCode{true, Opcode::Close, bytes({0x0F, 0xA1, 'x'})};  // 4001
    // One byte cannot hold the two-byte code. A close with no payload at all is valid and is
    // reported as 1005, the very code that may not appear on the wire.
    Frame shortClose{true, Opcode::Close, bytes({0x03})};
    // Control frames may come between fragments and must leave the collected part alone. Text is
    // validated when the message is complete, which is why a fragment ending in a lone 0xd8
    // passes.
    const std::vector<Sequence> sequences = {
        {"fragments with a ping between",
         {{frame(Opcode::Text, false, "Hel"), Kind::None, "", 0},
          {frame(Opcode::Ping, true, "p"), Kind::Ping, "p", 0},
          {frame(Opcode::Continuation, false, "l"), Kind::None, "", 0},
          {frame(Opcode::Continuation, true, "o"), Kind::Text, "Hello", 0},
          {frame(Opcode::Binary, true, "next"), Kind::Binary, "next", 0}}},
        {"continuation without a start", {{frame(Opcode::Continuation, true, "x"), Kind::Error, "", 1002}}},
        {"new message inside a fragmented one",
         {{frame(Opcode::Binary, false, "a"), Kind::None, "", 0},
          {frame(Opcode::Text, true, "b"), Kind::Error, "", 1002}}},
        {"text split inside a letter is whole at the end",
         {{frame(Opcode::Text, false, "\xd8"), Kind::None, "", 0},
          {frame(Opcode::Continuation, true, "\xb3"), Kind::Text, "\xd8\xb3", 0}}},
        {"invalid UTF-8 text", {{frame(Opcode::Text, true, "\xc0\xaf"), Kind::Error, "", 1007}}},
        {"message over the limit",
         {{frame(Opcode::Binary, false, std::string(10, 'a')), Kind::None, "", 0},
          {frame(Opcode::Continuation, true, std::string(7, 'a')), Kind::Error, "", 1009}}},
        {"empty close", {{frame(Opcode::Close, true, ""), Kind::Close, "", 1005}}},
        {"close with code and reason", {{appCode, Kind::Close, "x", 4001}}},
        {"close with a code that may not be sent", {{badCode, Kind::Error, "", 1002}}},
        {"close of one byte", {{shortClose, Kind::Error, "", 1002}}},
    };
    for (const auto& seq : sequences) {
        SCOPED_TRACE(seq.name);
        // A new assembler for each sequence keeps an unfinished message from leaking into the
        // next. The limit of 16 covers the whole message: fragments of 10 and 7 bytes each fit,
        // but their sum of 17 gives 1009.
        MessageAssembler assembler(16);
        for (const auto& step : seq.steps) {
            auto e = assembler.add(step.in);
            // Stops at the first wrong event, since later steps depend on the state this one left.
            ASSERT_EQ(e.kind, step.kind) << e.error;
            if (step.kind != Kind::None && step.kind != Kind::Error) {
                EXPECT_EQ(e.data, text(step.data));
            }
            if (step.code) {
                EXPECT_EQ(e.closeCode, step.code);
            }
        }
    }
}

}  // namespace
