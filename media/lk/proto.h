// The protobuf wire coder of the signalling messages: a writer that appends
// varint and length-delimited fields, and a reader that walks the fields of a
// byte range it does not own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lk {

class ProtoWriter {
public:
    // Base-128 groups, least significant first, bit 7 on all but the last.
    void writeVarint(uint64_t value);
    // The tag of a varint field (wire type 0), then the value.
    void writeVarintField(uint32_t fieldNumber, uint64_t value);
    // The tag (wire type 2), the byte count as a varint, then the bytes.
    void writeBytes(uint32_t fieldNumber, std::string_view bytes);

    const std::string& bytes() const { return bytes_; }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// One decoded field. `value` holds the varint (wire type 0) or the raw
// little-endian bytes (types 1 and 5); `data`/`length` the payload of type 2.
struct ProtoField {
    uint32_t number = 0;
    uint32_t wireType = 0;
    uint64_t value = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;

    std::string_view payload() const { return {reinterpret_cast<const char*>(data), length}; }
};

class ProtoReader {
public:
    ProtoReader(const uint8_t* data, size_t length) : cursor_(data), end_(data + length) {}
    explicit ProtoReader(std::string_view bytes)
        : ProtoReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}

    // At most 10 bytes, bits above 63 dropped. False, and failed() from then
    // on, when the input ends inside the varint or an 11th byte would be needed.
    bool readVarint(uint64_t& value);
    // The next field with the cursor behind its payload. False at the end
    // (not a failure) and once failed; fails on a bad tag or varint, a short
    // fixed-width value, a length beyond the input, and wire types 3, 4, 6, 7.
    bool nextField(ProtoField& field);
    bool failed() const { return failed_; }

private:
    bool fail();

    const uint8_t* cursor_;
    const uint8_t* end_;
    bool failed_ = false;
};

}  // namespace lk
