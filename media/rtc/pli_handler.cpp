/*
 * Runs the callback at most once per message, however many key frame requests its compound packet
 * holds; RTP and RTCP that fails to parse are skipped, and an empty callback is tolerated.
 */
#include "media/rtc/pli_handler.h"

#include "media/rtc/rtp/rtcp.h"
#include "media/rtc/rtp/rtp.h"

namespace rtc {

PliHandler::PliHandler(std::function<void()> onPli) : mOnPli(std::move(onPli)) {}

void PliHandler::incoming(message_vector& messages, const message_callback& send) {
    for (const message_ptr& message : messages) {
        impl::RtcpCompound rtcp;
        if (!impl::isRtcp(message->data(), message->size()) ||
            !impl::parseRtcp(message->data(), message->size(), rtcp)) {
            continue;
        }
        if (!rtcp.keyframeRequests.empty() && mOnPli) mOnPli();
    }
}

}  // namespace rtc
