/*
 * Stores copies of outgoing RTP packets in a map by sequence number, with a queue giving their
 * age, and answers incoming NACKs with fresh copies of the packets found. One mutex guards both
 * containers, which hold the same set of numbers whenever it is free.
 */
#include "media/rtc/rtcp_nack_responder.h"

#include <algorithm>

#include "media/rtc/rtp/rtcp.h"
#include "media/rtc/rtp/rtp.h"

namespace rtc {

// A size of 0 acts as 1, so the packet just stored is not evicted at once.
RtcpNackResponder::RtcpNackResponder(size_t maxSize) : mMaxSize(std::max<size_t>(maxSize, 1)) {}

void RtcpNackResponder::outgoing(message_vector& messages, const message_callback& send) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const message_ptr& message : messages) {
        impl::RtpHeader header;
        if (message->type == Message::Control ||
            !impl::parseRtpHeader(message->data(), message->size(), header)) {
            continue;
        }
        // A copy, since the transport may protect the packet it is given in place.
        auto [slot, added] = mPackets.insert_or_assign(header.sequence, std::make_shared<Message>(*message));
        // A number used again, as after the 16-bit wrap, moves to the back; a second queue entry
        // would evict the new packet too early.
        if (!added) {
            mOrder.erase(std::find(mOrder.begin(), mOrder.end(), header.sequence));
        }
        mOrder.push_back(header.sequence);
        if (mOrder.size() > mMaxSize) {
            mPackets.erase(mOrder.front());
            mOrder.pop_front();
        }
    }
}

void RtcpNackResponder::incoming(message_vector& messages, const message_callback& send) {
    message_vector resend;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const message_ptr& message : messages) {
            impl::RtcpCompound rtcp;
            if (!impl::isRtcp(message->data(), message->size()) ||
                !impl::parseRtcp(message->data(), message->size(), rtcp)) {
                continue;
            }
            for (const impl::RtcpNack& nack : rtcp.nacks) {
                for (uint16_t sequence : nack.sequences) {
                    auto found = mPackets.find(sequence);
                    impl::RtpHeader header;
                    // The map is keyed by sequence number alone, so the SSRC check keeps another
                    // stream's packet from being resent.
                    if (found == mPackets.end() ||
                        !impl::parseRtpHeader(found->second->data(), found->second->size(), header) ||
                        header.ssrc != nack.mediaSsrc) {
                        continue;
                    }
                    // Several NACKs in one batch may name the same packet; it goes out once.
                    if (std::find(resend.begin(), resend.end(), found->second) == resend.end()) {
                        resend.push_back(found->second);
                    }
                }
            }
        }
    }
    // Sending waits until the mutex is free, so a send that leads back into this handler cannot
    // deadlock.
    for (const message_ptr& packet : resend) send(std::make_shared<Message>(*packet));
}

}  // namespace rtc
