#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/rtc/message.h"

namespace rtc::impl {

// RTCP packet types (RFC 3550, RFC 4585) and feedback formats (RFC 4585, RFC 5104).
constexpr uint8_t kRtcpSr = 200;
constexpr uint8_t kRtcpRr = 201;
constexpr uint8_t kRtcpSdes = 202;
constexpr uint8_t kRtcpRtpfb = 205;
constexpr uint8_t kRtcpPsfb = 206;
constexpr uint8_t kRtpfbNack = 1;
constexpr uint8_t kPsfbPli = 1;
constexpr uint8_t kPsfbFir = 4;

// One reception report block (RFC 3550 section 6.4.1).
struct RtcpReportBlock {
    uint32_t ssrc = 0;
    uint8_t fractionLost = 0;
    int32_t packetsLost = 0;
    uint32_t highestSequence = 0;
    uint32_t jitter = 0;
    uint32_t lastSr = 0;
    uint32_t delaySinceLastSr = 0;
};

struct RtcpSenderReport {
    uint32_t ssrc = 0;
    uint64_t ntpTime = 0;
    uint32_t rtpTimestamp = 0;
    uint32_t packetCount = 0;
    uint32_t octetCount = 0;
    std::vector<RtcpReportBlock> reports;
};

struct RtcpReceiverReport {
    uint32_t ssrc = 0;
    std::vector<RtcpReportBlock> reports;
};

// A generic NACK with its PID/BLP pairs expanded into sequence numbers.
struct RtcpNack {
    uint32_t senderSsrc = 0;
    uint32_t mediaSsrc = 0;
    std::vector<uint16_t> sequences;
};

// A picture loss indication, or one entry of a full intra request (whose
// media SSRC is the entry's).
struct RtcpKeyframeRequest {
    uint32_t senderSsrc = 0;
    uint32_t mediaSsrc = 0;
    bool fullIntra = false;
};

// What a compound RTCP packet carries that the media handlers use.
struct RtcpCompound {
    std::vector<RtcpSenderReport> senderReports;
    std::vector<RtcpReceiverReport> receiverReports;
    std::vector<RtcpNack> nacks;
    std::vector<RtcpKeyframeRequest> keyframeRequests;
};

// Reads every packet of a compound RTCP packet. SDES, BYE, APP and any other
// type are checked for fit and skipped. False when a header is not version 2,
// a packet's length runs past the end, or a known packet is too short for
// what its count announces; `out` then holds what came before.
bool parseRtcp(const std::byte* data, size_t size, RtcpCompound& out);

// Appends a sender report (at most 31 report blocks are written).
void appendSenderReport(binary& out, const RtcpSenderReport& report);
// Appends a receiver report (at most 31 report blocks are written).
void appendReceiverReport(binary& out, const RtcpReceiverReport& report);
// Appends an SDES packet with one chunk: `ssrc` and its CNAME item (cut at
// 255 bytes).
void appendSdesCname(binary& out, uint32_t ssrc, const std::string& cname);
// Appends a picture loss indication.
void appendPli(binary& out, uint32_t senderSsrc, uint32_t mediaSsrc);

}  // namespace rtc::impl
