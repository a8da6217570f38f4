#pragma once

#include <vector>

#include "media/rtc/description.h"

namespace rtc {

// The local answer section for one offered section. Audio keeps the offer's
// first Opus format and video its first VP8 format, with the offer's payload
// type and a=fmtp and only the feedback the layer handles (nack, nack pli,
// ccm fir); the direction is what both the offer and `local` allow (`local`:
// the application's own section with this mid, or null when it has none,
// which means receive only), and when the answer sends, the local section's
// msid and SSRC lines come along. A section that is not audio or video over
// DTLS-SRTP, or offers neither codec, comes back rejected: port 0, the
// offer's formats, its mid.
Description::Media answerMedia(const Description::Media& offered, const Description::Media* local);

// The answer to `offer`: answerMedia for each section in order (`local` is
// searched by mid), the accepted ones that the offer bundles grouped in one
// BUNDLE group. ICE and DTLS attributes are the caller's to add.
Description answerDescription(const Description& offer, const std::vector<Description::Media>& local);

}  // namespace rtc
