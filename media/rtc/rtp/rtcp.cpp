/*
 * Converts between RTCP bytes in network order and the structs of the header. parseRtcp walks the
 * compound packet, checks each header, length and padding, and hands the remaining body to
 * readPacket, which appends what it recognises to the result. The append functions work the other
 * way, each adding one whole packet to the end of a buffer, so calling them in turn builds a
 * compound packet.
 */
#include "media/rtc/rtp/rtcp.h"

#include <algorithm>

#include "media/rtc/media_util.h"

namespace rtc::impl {

namespace {

constexpr size_t kReportBlockSize = 24;
// The count field of the header has five bits, so 31 is the most it can announce.
constexpr size_t kMaxReportBlocks = 31;

unsigned at(const std::byte* data, size_t i) {
    return std::to_integer<unsigned>(data[i]);
}

RtcpReportBlock readReportBlock(const std::byte* p) {
    RtcpReportBlock b;
    b.ssrc = readBe32(p);
    b.fractionLost = static_cast<uint8_t>(at(p, 4));
    // Cumulative loss is a signed 24-bit number.
    uint32_t lost = (static_cast<uint32_t>(at(p, 5)) << 16) | readBe16(p + 6);
    // Values with bit 23 set are negative: 0xFFFFFF becomes 16777215 - 16777216 = -1.
    b.packetsLost = (lost & 0x800000) ? static_cast<int32_t>(lost) - 0x1000000 : static_cast<int32_t>(lost);
    b.highestSequence = readBe32(p + 8);
    b.jitter = readBe32(p + 12);
    b.lastSr = readBe32(p + 16);
    b.delaySinceLastSr = readBe32(p + 20);
    return b;
}

// Report blocks from `body` (after the sender's part); false when fewer than `count` fit.
bool readReportBlocks(const std::byte* body, size_t size, unsigned count, std::vector<RtcpReportBlock>& out) {
    // The count comes from five bits, so the product stays small and cannot overflow.
    if (size < count * kReportBlockSize) return false;
    for (unsigned i = 0; i < count; ++i) out.push_back(readReportBlock(body + i * kReportBlockSize));
    return true;
}

// One packet's body (after its 4-byte header); false when it is too short.
bool readPacket(unsigned type, unsigned count, const std::byte* body, size_t size, RtcpCompound& out) {
    switch (type) {
        case kRtcpSr: {
            // The SSRC and the five words of sender information take 24 bytes before the report
            // blocks.
            if (size < 24) return false;
            RtcpSenderReport sr;
            sr.ssrc = readBe32(body);
            sr.ntpTime = (static_cast<uint64_t>(readBe32(body + 4)) << 32) | readBe32(body + 8);
            sr.rtpTimestamp = readBe32(body + 12);
            sr.packetCount = readBe32(body + 16);
            sr.octetCount = readBe32(body + 20);
            // The report is stored only after its blocks fit, so a truncated one leaves no partial
            // entry.
            if (!readReportBlocks(body + 24, size - 24, count, sr.reports)) return false;
            out.senderReports.push_back(std::move(sr));
            return true;
        }
        case kRtcpRr: {
            if (size < 4) return false;
            RtcpReceiverReport rr;
            rr.ssrc = readBe32(body);
            if (!readReportBlocks(body + 4, size - 4, count, rr.reports)) return false;
            out.receiverReports.push_back(std::move(rr));
            return true;
        }
        case kRtcpRtpfb:
        case kRtcpPsfb:
            break;
        default:
            return true;
    }
    // Both feedback types start with the sender's and the media SSRC, even for formats that are
    // then ignored.
    if (size < 8) return false;
    uint32_t sender = readBe32(body);
    uint32_t media = readBe32(body + 4);
    const std::byte* fci = body + 8;
    size_t fciSize = size - 8;
    if (type == kRtcpRtpfb && count == kRtpfbNack) {
        RtcpNack nack{sender, media, {}};
        for (size_t i = 0; i + 4 <= fciSize; i += 4) {
            uint16_t pid = readBe16(fci + i);
            uint16_t blp = readBe16(fci + i + 2);
            nack.sequences.push_back(pid);
            // Bit n of the mask stands for pid + n + 1: pid 100 with mask 0x0005 gives 100, 101
            // and 103. The cast wraps past 65535 to 0.
            for (unsigned bit = 0; bit < 16; ++bit) {
                if (blp & (1u << bit)) nack.sequences.push_back(static_cast<uint16_t>(pid + bit + 1));
            }
        }
        out.nacks.push_back(std::move(nack));
    } else if (type == kRtcpPsfb && count == kPsfbPli) {
        out.keyframeRequests.push_back({sender, media, false});
    } else if (type == kRtcpPsfb && count == kPsfbFir) {
        // Each 8-byte entry names its own target SSRC, so the media SSRC read above is not used; a
        // shorter remainder is ignored.
        for (size_t i = 0; i + 8 <= fciSize; i += 8)
            out.keyframeRequests.push_back({sender, readBe32(fci + i), true});
    }
    return true;
}

// Appends a header for a packet of `words` 32-bit words after the header.
void appendHeader(binary& out, unsigned count, uint8_t type, size_t words) {
    size_t pos = out.size();
    out.resize(pos + 4);
    // 0x80 is version 2 without padding. The low five bits hold a block or chunk count, or the
    // format in feedback packets.
    out[pos] = static_cast<std::byte>(0x80 | (count & 0x1F));
    out[pos + 1] = static_cast<std::byte>(type);
    // The length field counts the packet's words minus one, which is exactly the words after this
    // header.
    writeBe16(&out[pos + 2], static_cast<uint16_t>(words));
}

void appendBe32(binary& out, uint32_t value) {
    size_t pos = out.size();
    out.resize(pos + 4);
    writeBe32(&out[pos], value);
}

void appendReportBlocks(binary& out, const std::vector<RtcpReportBlock>& blocks, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const RtcpReportBlock& b = blocks[i];
        appendBe32(out, b.ssrc);
        // Clamping and masking keep the sign bits of a negative loss out of the top byte, which
        // holds the fraction lost: -1 becomes 0xFFFFFF.
        uint32_t lost = static_cast<uint32_t>(std::clamp(b.packetsLost, -0x800000, 0x7FFFFF)) & 0xFFFFFF;
        appendBe32(out, (static_cast<uint32_t>(b.fractionLost) << 24) | lost);
        appendBe32(out, b.highestSequence);
        appendBe32(out, b.jitter);
        appendBe32(out, b.lastSr);
        appendBe32(out, b.delaySinceLastSr);
    }
}

}  // namespace

bool parseRtcp(const std::byte* data, size_t size, RtcpCompound& out) {
    size_t offset = 0;
    while (offset < size) {
        // The size check comes first so that the four header bytes can be read.
        if (size - offset < 4 || (at(data, offset) >> 6) != 2) return false;
        // A length field of 1 means 8 bytes in all. The result is at least 4, so the loop advances
        // with every packet.
        size_t length = 4 + 4 * static_cast<size_t>(readBe16(data + offset + 2));
        if (length > size - offset) return false;
        size_t bodySize = length - 4;
        if (at(data, offset) & 0x20) {
            // The last byte gives the padding size and counts itself, so 0 is invalid, as is more
            // padding than the body holds.
            size_t padding = bodySize > 0 ? at(data, offset + length - 1) : 0;
            if (padding == 0 || padding > bodySize) return false;
            bodySize -= padding;
        }
        unsigned count = at(data, offset) & 0x1F;
        if (!readPacket(at(data, offset + 1), count, data + offset + 4, bodySize, out)) return false;
        offset += length;
    }
    // An empty input runs no loop and counts as a failure.
    return size > 0;
}

void appendSenderReport(binary& out, const RtcpSenderReport& report) {
    size_t blocks = std::min(report.reports.size(), kMaxReportBlocks);
    // Six words for the SSRC and sender information, then six for each 24-byte block; the count
    // and length must match the blocks written below.
    appendHeader(out, static_cast<unsigned>(blocks), kRtcpSr, 6 + 6 * blocks);
    appendBe32(out, report.ssrc);
    appendBe32(out, static_cast<uint32_t>(report.ntpTime >> 32));
    appendBe32(out, static_cast<uint32_t>(report.ntpTime));
    appendBe32(out, report.rtpTimestamp);
    appendBe32(out, report.packetCount);
    appendBe32(out, report.octetCount);
    appendReportBlocks(out, report.reports, blocks);
}

void appendReceiverReport(binary& out, const RtcpReceiverReport& report) {
    size_t blocks = std::min(report.reports.size(), kMaxReportBlocks);
    appendHeader(out, static_cast<unsigned>(blocks), kRtcpRr, 1 + 6 * blocks);
    appendBe32(out, report.ssrc);
    appendReportBlocks(out, report.reports, blocks);
}

void appendSdesCname(binary& out, uint32_t ssrc, const std::string& cname) {
    // The item's length field is a single byte.
    size_t nameSize = std::min<size_t>(cname.size(), 255);
    // SSRC, CNAME item (type, length, text), then at least one zero byte
    // ending the item list, padded to a 32-bit boundary.
    size_t chunk = (4 + 2 + nameSize + 1 + 3) / 4 * 4;
    appendHeader(out, 1, kRtcpSdes, chunk / 4);
    size_t pos = out.size();
    // The zero fill already supplies the end of the item list and the padding.
    out.resize(pos + chunk, std::byte{0});
    writeBe32(&out[pos], ssrc);
    out[pos + 4] = std::byte{1};
    out[pos + 5] = static_cast<std::byte>(nameSize);
    std::transform(cname.begin(), cname.begin() + static_cast<std::ptrdiff_t>(nameSize),
                   out.begin() + pos + 6, [](char c) { return static_cast<std::byte>(c); });
}

void appendPli(binary& out, uint32_t senderSsrc, uint32_t mediaSsrc) {
    // The feedback format takes the place of the count, and the body is just the two SSRCs.
    appendHeader(out, kPsfbPli, kRtcpPsfb, 2);
    appendBe32(out, senderSsrc);
    appendBe32(out, mediaSsrc);
}

}  // namespace rtc::impl
