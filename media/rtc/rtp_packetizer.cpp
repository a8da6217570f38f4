#include "media/rtc/rtp_packetizer.h"

#include <stdexcept>

#include "media/rtc/media_util.h"
#include "media/rtc/rtp/rtp.h"

namespace rtc {

RtpPacketizationConfig::RtpPacketizationConfig(uint32_t ssrc, std::string cname, uint8_t payloadType,
                                               uint32_t clockRate)
    : ssrc(ssrc),
      cname(std::move(cname)),
      payloadType(payloadType),
      clockRate(clockRate),
      sequenceNumber(static_cast<uint16_t>(impl::randomUint32())),
      timestamp(impl::randomUint32()),
      startTimestamp(timestamp) {}

RtpPacketizer::RtpPacketizer(std::shared_ptr<RtpPacketizationConfig> rtpConfig)
    : rtpConfig(std::move(rtpConfig)) {
    if (!this->rtpConfig) throw std::invalid_argument("RTP packetizer without a configuration");
}

RtpPacketizer::~RtpPacketizer() = default;

std::vector<binary> RtpPacketizer::fragment(binary data) {
    std::vector<binary> payloads;
    payloads.push_back(std::move(data));
    return payloads;
}

message_ptr RtpPacketizer::packetize(const binary& payload, bool mark) {
    impl::RtpHeader header;
    header.marker = mark;
    header.payloadType = rtpConfig->payloadType;
    header.sequence = rtpConfig->sequenceNumber++;
    header.timestamp = rtpConfig->timestamp;
    header.ssrc = rtpConfig->ssrc;
    return make_message(impl::writeRtpPacket(header, payload));
}

void RtpPacketizer::outgoing(message_vector& messages, const message_callback& send) {
    message_vector packets;
    for (message_ptr& message : messages) {
        if (message->type == Message::Control) {
            packets.push_back(std::move(message));
            continue;
        }
        std::vector<binary> payloads = fragment(std::move(*message));
        for (size_t i = 0; i < payloads.size(); ++i)
            packets.push_back(packetize(payloads[i], i + 1 == payloads.size()));
    }
    messages.swap(packets);
}

}  // namespace rtc
