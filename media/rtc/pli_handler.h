#pragma once

#include <functional>

#include "media/rtc/media_handler.h"

namespace rtc {

// Calls back once for each incoming RTCP packet that asks for a key frame
// with a picture loss indication or a full intra request (RFC 4585, RFC
// 5104). The callback runs on the transport's thread. Messages pass on
// untouched.
class PliHandler final : public MediaHandler {
public:
    explicit PliHandler(std::function<void()> onPli);

    void incoming(message_vector& messages, const message_callback& send) override;

private:
    const std::function<void()> mOnPli;
};

}  // namespace rtc
