/*
 * Encodes and decodes the protobuf wire format. The writer appends to one string, so a nested
 * message is built in its own writer and passed in as finished bytes. The reader moves a cursor
 * through borrowed memory, and a field's data points into it, so that memory must outlive both.
 * The first malformed input sets a sticky flag that ends the walk.
 */
#include "media/lk/proto.h"

namespace lk {

void ProtoWriter::writeVarint(uint64_t value) {
    // 300 goes out as AC 02: its low seven bits 2C with bit 7 set, then the remaining 2.
    while (value >= 0x80) {
        bytes_.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    bytes_.push_back(static_cast<char>(value));
}

void ProtoWriter::writeVarintField(uint32_t fieldNumber, uint64_t value) {
    writeVarint(uint64_t{fieldNumber} << 3);
    writeVarint(value);
}

void ProtoWriter::writeBytes(uint32_t fieldNumber, std::string_view bytes) {
    writeVarint((uint64_t{fieldNumber} << 3) | 2);
    writeVarint(bytes.size());
    bytes_.append(bytes);
}

bool ProtoReader::fail() {
    failed_ = true;
    return false;
}

bool ProtoReader::readVarint(uint64_t& value) {
    value = 0;
    for (unsigned shift = 0;; shift += 7) {
        // The tenth byte is shifted by 63, still below the width of the type; at 70 an eleventh
        // would follow.
        if (shift >= 70 || cursor_ == end_) return fail();
        uint8_t b = *cursor_++;
        value |= uint64_t{b & 0x7Fu} << shift;
        if (!(b & 0x80)) return true;
    }
}

bool ProtoReader::nextField(ProtoField& field) {
    if (failed_ || cursor_ == end_) return false;
    field.value = 0;
    field.data = nullptr;
    field.length = 0;
    uint64_t tag = 0;
    if (!readVarint(tag)) return false;
    field.number = static_cast<uint32_t>(tag >> 3);
    field.wireType = static_cast<uint32_t>(tag & 7);
    size_t left = static_cast<size_t>(end_ - cursor_);
    switch (field.wireType) {
        case 0:
            return readVarint(field.value);
        case 1:
        case 5: {
            size_t width = field.wireType == 1 ? 8 : 4;
            if (left < width) return fail();
            for (size_t i = 0; i < width; ++i) field.value |= uint64_t{cursor_[i]} << (8 * i);
            cursor_ += width;
            return true;
        }
        case 2: {
            uint64_t length = 0;
            if (!readVarint(length)) return false;
            // Reading the length moved the cursor, so the remaining count is taken again before it
            // bounds the payload.
            left = static_cast<size_t>(end_ - cursor_);
            if (length > left || length > UINT32_MAX) return fail();
            field.data = cursor_;
            field.length = static_cast<uint32_t>(length);
            cursor_ += length;
            return true;
        }
        default:
            return fail();
    }
}

}  // namespace lk
