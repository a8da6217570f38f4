#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "media/rtc/media_handler.h"

namespace rtc {

// Keeps the last outgoing RTP packets and sends them again, unchanged, when
// the receiver asks for them with a generic NACK (RFC 4585 section 6.2.1)
// naming their SSRC. Incoming messages pass on untouched.
class RtcpNackResponder final : public MediaHandler {
public:
    static constexpr size_t DefaultMaxSize = 512;

    explicit RtcpNackResponder(size_t maxSize = DefaultMaxSize);

    void outgoing(message_vector& messages, const message_callback& send) override;
    void incoming(message_vector& messages, const message_callback& send) override;

private:
    const size_t mMaxSize;
    std::mutex mMutex;
    // Packets by sequence number, and their sequence numbers oldest first.
    std::unordered_map<uint16_t, message_ptr> mPackets;
    std::deque<uint16_t> mOrder;
};

}  // namespace rtc
