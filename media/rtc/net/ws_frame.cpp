/*
 * Turns WebSocket frames into bytes and back, and builds whole messages from fragments, without
 * touching a socket. The decoder keeps no state: a caller hands it the bytes received so far,
 * drops the consumed count after a Frame result and tries again with more bytes after NeedMore.
 * Decoded frames then go, in arrival order, to one assembler per connection, whose buffer lives
 * across calls. Errors are returned as values with the close code to send, which closePayload and
 * encodeFrame can turn into a closing frame.
 */
#include "media/rtc/net/ws_frame.h"

namespace rtc::impl::ws {
namespace {

// Bit 3 marks a control opcode: 8, 9 and 10 have it, 0 to 2 do not.
bool isControl(uint8_t opcode) {
    return (opcode & 0x8) != 0;
}

bool knownOpcode(uint8_t opcode) {
    return opcode <= 2 || opcode == 8 || opcode == 9 || opcode == 10;
}

DecodeResult error(uint16_t code, std::string text) {
    DecodeResult r;
    r.status = DecodeStatus::Error;
    r.closeCode = code;
    r.error = std::move(text);
    return r;
}

// A close code that a peer may send (RFC 6455 section 7.4).
bool validCloseCode(uint16_t code) {
    if (code >= 3000 && code <= 4999) return true;
    // 1005 and 1006 only report a missing code or a lost connection locally, so a peer that puts
    // one on the wire breaks the protocol.
    return code >= 1000 && code <= 1014 && code != 1004 && code != 1005 && code != 1006;
}

}  // namespace

std::vector<uint8_t> encodeFrame(Opcode opcode, const uint8_t* payload, size_t size, bool fin,
                                 const uint8_t* mask) {
    std::vector<uint8_t> out;
    // 14 is the largest header: 2 bytes, 8 of extended length and 4 of mask. The inserts below
    // therefore never reallocate.
    out.reserve(size + 14);
    out.push_back(static_cast<uint8_t>((fin ? 0x80 : 0) | static_cast<uint8_t>(opcode)));
    uint8_t maskBit = mask ? 0x80 : 0;
    // The length takes its shortest form, which decodeFrame insists on: 125 fits the second byte,
    // 126 is written as 126, 0x00, 0x7E, and 65536 is the first size to need eight bytes.
    if (size < 126) {
        out.push_back(static_cast<uint8_t>(maskBit | size));
    } else if (size <= 0xFFFF) {
        out.push_back(maskBit | 126);
        out.push_back(static_cast<uint8_t>(size >> 8));
        out.push_back(static_cast<uint8_t>(size));
    } else {
        out.push_back(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(uint64_t(size) >> shift));
    }
    if (mask) out.insert(out.end(), mask, mask + 4);
    size_t start = out.size();
    out.insert(out.end(), payload, payload + size);
    if (mask) {
        // The mask index counts from the start of the payload, not of the frame. XOR is its own
        // inverse, so decodeFrame unmasks with the same loop.
        for (size_t i = 0; i < size; ++i) out[start + i] ^= mask[i % 4];
    }
    return out;
}

std::vector<uint8_t> closePayload(uint16_t code, const std::string& reason) {
    // The code takes two of the 125 bytes and leaves 123 for the reason. If a three-byte character
    // sits at offsets 122 to 124, the loop below steps from 123 back to 122 and drops it whole.
    size_t n = reason.size() > kMaxControlPayload - 2 ? kMaxControlPayload - 2 : reason.size();
    // Never cut a UTF-8 sequence in two.
    while (n > 0 && n < reason.size() && (static_cast<uint8_t>(reason[n]) & 0xC0) == 0x80) --n;
    std::vector<uint8_t> out(2 + n);
    out[0] = static_cast<uint8_t>(code >> 8);
    out[1] = static_cast<uint8_t>(code);
    for (size_t i = 0; i < n; ++i) out[2 + i] = static_cast<uint8_t>(reason[i]);
    return out;
}

// Wherever the bytes run out the result is still NeedMore with consumed 0, so the caller can retry
// from the same start. Header errors come before the wait for the payload: an oversized frame is
// refused as soon as its length is known, not after it has been buffered.
DecodeResult decodeFrame(const uint8_t* data, size_t size, size_t maxPayload, bool expectMasked) {
    DecodeResult r;
    if (size < 2) return r;
    uint8_t b0 = data[0];
    uint8_t b1 = data[1];
    // These bits have a meaning only under an extension, and parseResponse refuses a server that
    // chooses one.
    if (b0 & 0x70) return error(close_code::kProtocolError, "ws: reserved bits set");
    uint8_t opcode = b0 & 0x0F;
    if (!knownOpcode(opcode))
        return error(close_code::kProtocolError, "ws: unknown opcode " + std::to_string(opcode));
    bool fin = (b0 & 0x80) != 0;
    bool masked = (b1 & 0x80) != 0;
    if (masked != expectMasked) {
        return error(close_code::kProtocolError,
                     masked ? "ws: masked frame from the server" : "ws: unmasked frame");
    }
    uint64_t length = b1 & 0x7F;
    size_t pos = 2;
    if (length == 126) {
        if (size < 4) return r;
        length = (uint64_t(data[2]) << 8) | data[3];
        if (length < 126) return error(close_code::kProtocolError, "ws: length not in its shortest form");
        pos = 4;
    } else if (length == 127) {
        if (size < 10) return r;
        length = 0;
        for (int i = 0; i < 8; ++i) length = (length << 8) | data[2 + i];
        if (length >> 63) return error(close_code::kProtocolError, "ws: length with the top bit set");
        if (length <= 0xFFFF) return error(close_code::kProtocolError, "ws: length not in its shortest form");
        pos = 10;
    }
    if (isControl(opcode)) {
        if (!fin) return error(close_code::kProtocolError, "ws: fragmented control frame");
        if (length > kMaxControlPayload)
            return error(close_code::kProtocolError, "ws: control frame too long");
    }
    // Past this check the length fits size_t, which the cast for consumed relies on.
    if (length > maxPayload)
        return error(close_code::kTooBig, "ws: frame of " + std::to_string(length) + " bytes");
    const uint8_t* mask = nullptr;
    if (masked) {
        if (size < pos + 4) return r;
        mask = data + pos;
        pos += 4;
    }
    // Each header part was checked against size, so pos cannot exceed it and the subtraction
    // cannot wrap. Adding length to pos before this test could overflow for a huge length.
    if (size - pos < length) return r;
    r.status = DecodeStatus::Frame;
    r.consumed = pos + static_cast<size_t>(length);
    r.frame.fin = fin;
    r.frame.opcode = static_cast<Opcode>(opcode);
    r.frame.payload.assign(data + pos, data + pos + length);
    if (mask) {
        for (size_t i = 0; i < r.frame.payload.size(); ++i) r.frame.payload[i] ^= mask[i % 4];
    }
    return r;
}

// Rebuilds each code point, because the byte patterns alone would let overlong forms and
// surrogates through. Empty input is valid.
bool validUtf8(const uint8_t* s, size_t size) {
    size_t i = 0;
    while (i < size) {
        uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (size - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Indexed by the number of extra bytes: the smallest code point that needs that many. C0
        // AF decodes to 0x2F, below 0x80, and is refused as overlong.
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Control frames return from the switch without touching buffer_, so a ping may arrive between two
// fragments. Data frames go on to the size check and are appended: text "Hel" without fin gives
// None, then a continuation "lo" with fin gives Text "Hello".
MessageAssembler::Event MessageAssembler::add(Frame frame) {
    Event e;
    auto fail = [&](uint16_t code, const char* text) {
        e.kind = Kind::Error;
        e.closeCode = code;
        e.error = text;
        inMessage_ = false;
        buffer_.clear();
        return e;
    };
    switch (frame.opcode) {
        case Opcode::Ping:
        case Opcode::Pong:
            e.kind = frame.opcode == Opcode::Ping ? Kind::Ping : Kind::Pong;
            e.data = std::move(frame.payload);
            return e;
        case Opcode::Close: {
            const auto& p = frame.payload;
            if (p.size() == 1) return fail(close_code::kProtocolError, "ws: close frame of one byte");
            e.kind = Kind::Close;
            e.closeCode = close_code::kNoStatus;
            if (p.size() >= 2) {
                e.closeCode = static_cast<uint16_t>((p[0] << 8) | p[1]);
                if (!validCloseCode(e.closeCode))
                    return fail(close_code::kProtocolError, "ws: invalid close code");
                if (!validUtf8(p.data() + 2, p.size() - 2)) {
                    return fail(close_code::kInvalidData, "ws: close reason is not UTF-8");
                }
                e.data.assign(p.begin() + 2, p.end());
            }
            return e;
        }
        case Opcode::Continuation:
            if (!inMessage_) return fail(close_code::kProtocolError, "ws: continuation without a message");
            break;
        default:
            if (inMessage_)
                return fail(close_code::kProtocolError, "ws: new message inside a fragmented one");
            inMessage_ = true;
            messageOpcode_ = frame.opcode;
            buffer_.clear();
            break;
    }
    // buffer_ never grows past maxMessage_, so the subtraction cannot wrap. The limit covers the
    // sum of the fragments, which decodeFrame cannot see.
    if (frame.payload.size() > maxMessage_ - buffer_.size())
        return fail(close_code::kTooBig, "ws: message too big");
    buffer_.insert(buffer_.end(), frame.payload.begin(), frame.payload.end());
    if (!frame.fin) return e;
    inMessage_ = false;
    // Checked only on the whole message, since a fragment may end in the middle of a character.
    if (messageOpcode_ == Opcode::Text && !validUtf8(buffer_.data(), buffer_.size())) {
        return fail(close_code::kInvalidData, "ws: text message is not UTF-8");
    }
    e.kind = messageOpcode_ == Opcode::Text ? Kind::Text : Kind::Binary;
    // Hands the bytes over without a copy and leaves buffer_ empty, e.data having been empty until
    // here.
    e.data.swap(buffer_);
    return e;
}

}  // namespace rtc::impl::ws
