#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/rtc/media_handler.h"

namespace rtc {

// The RTP identity and position of one outgoing stream. The sender sets
// `timestamp` before each frame it sends; the packetizer advances
// `sequenceNumber`. Not guarded: used on the sending thread only.
struct RtpPacketizationConfig {
    // The first sequence number and the start timestamp are random (RFC 3550
    // section 5.1); `timestamp` starts at `startTimestamp`.
    RtpPacketizationConfig(uint32_t ssrc, std::string cname, uint8_t payloadType, uint32_t clockRate);

    uint32_t ssrc;
    std::string cname;
    uint8_t payloadType;
    uint32_t clockRate;
    uint16_t sequenceNumber;
    uint32_t timestamp;
    uint32_t startTimestamp;
};

// Cuts each outgoing frame into RTP payloads (fragment) and gives each one
// an RTP header (packetize): the configuration's payload type, SSRC and
// current timestamp, consecutive sequence numbers, and the marker bit on the
// last payload of the frame. Control messages pass untouched.
class RtpPacketizer : public MediaHandler {
public:
    explicit RtpPacketizer(std::shared_ptr<RtpPacketizationConfig> rtpConfig);
    ~RtpPacketizer() override;

    // One frame in, its payloads out in order; the base keeps the frame whole.
    virtual std::vector<binary> fragment(binary data);
    // One RTP packet of the payload with the next sequence number.
    virtual message_ptr packetize(const binary& payload, bool mark);

    void outgoing(message_vector& messages, const message_callback& send) override;

    const std::shared_ptr<RtpPacketizationConfig> rtpConfig;
};

// An audio packetizer: one RTP packet per encoded frame, for a codec of the
// given clock rate (48000 for Opus).
template <uint32_t ClockRate>
class AudioRtpPacketizer final : public RtpPacketizer {
public:
    static constexpr uint32_t defaultClockRate = ClockRate;

    explicit AudioRtpPacketizer(std::shared_ptr<RtpPacketizationConfig> rtpConfig)
        : RtpPacketizer(std::move(rtpConfig)) {}
};

}  // namespace rtc
