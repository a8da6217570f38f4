// Feeds arbitrary bytes to the RTP and RTCP readers and, as incoming packets,
// through the receiving handlers of a video track's chains.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "media/rtc/pli_handler.h"
#include "media/rtc/rtcp_nack_responder.h"
#include "media/rtc/rtcp_receiving_session.h"
#include "media/rtc/rtp/rtcp.h"
#include "media/rtc/rtp/rtp.h"
#include "media/rtc/rtp_packetizer.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    rtc::impl::RtpHeader header;
    if (rtc::impl::parseRtpHeader(bytes, size, header)) {
        require(header.payloadOffset >= rtc::impl::kRtpHeaderSize);
        // The payload may end before the packet does, because RTP padding can follow it.
        require(header.payloadOffset + header.payloadSize <= size);
        // No packet may count as both kinds, or it could be handled twice.
        require(!rtc::impl::isRtcp(bytes, size));
    }
    rtc::impl::RtcpCompound rtcp;
    if (rtc::impl::parseRtcp(bytes, size, rtcp)) {
        // A NACK entry takes 4 bytes and names up to 17 packets: one by its number and 16 by a bit
        // mask. So 8 bytes can name at most 34.
        for (const rtc::impl::RtcpNack& nack : rtcp.nacks) require(nack.sequences.size() <= size * 17 / 4);
    }

    // A sender's chain that has sent a few packets, and a receiver's.
    auto config = std::make_shared<rtc::RtpPacketizationConfig>(0x01020304, "c", 96, 90000);
    auto sender = std::make_shared<rtc::AudioRtpPacketizer<90000>>(config);
    sender->addToChain(std::make_shared<rtc::RtcpNackResponder>(8));
    int keyFrames = 0;
    sender->addToChain(std::make_shared<rtc::PliHandler>([&] { ++keyFrames; }));
    size_t sent = 0;
    rtc::message_callback send = [&](rtc::message_ptr) { ++sent; };
    for (int i = 0; i < 16; ++i) {
        rtc::message_vector out{rtc::make_message(rtc::binary(4, std::byte{1}))};
        sender->outgoingChain(out, send);
    }
    // Each reading of this clock moves it on by 400 ms, so timed work in the session comes due
    // without waiting and the same input repeats exactly.
    rtc::impl::MediaTime now{1000000, 0};
    auto receiver = std::make_shared<rtc::RtcpReceivingSession>([&] {
        now.monotonicUs += 400000;
        return now;
    });

    // The same packet arrives three times, so the handlers also meet a duplicate and the state
    // left by earlier rounds.
    for (int round = 0; round < 3; ++round) {
        rtc::message_vector in{rtc::make_message(rtc::binary(bytes, bytes + size))};
        sender->incomingChain(in, send);
        // The sender's handlers must leave the incoming message in the list, while the receiver's
        // may consume it but not add another.
        require(in.size() == 1);
        rtc::message_vector received{rtc::make_message(rtc::binary(bytes, bytes + size))};
        receiver->incomingChain(received, send);
        require(received.size() <= 1);
    }
    receiver->requestKeyframeChain(send);
    // All callback calls share this count, and the limit is 3 * 8 * 17 + 16 = 424. It keeps one
    // small input from setting off an unbounded number of sends.
    require(sent <= 3 * 8 * 17 + 16);
    return 0;
}
