#pragma once
// The proof of faithfulness: Zuna and the double's test page (livekit-client
// in Chromium, identity "page", room "demo") in one room.
#include "tests/media/case_support.h"

namespace mediacases {

// Waits for the page's two tracks, joins as "zuna-interop", publishes a
// tone in Opus and a moving picture in VP8, and checks both ways: the page
// decoded Zuna's audio (energy above 0) and video at 320x240; Zuna got the
// page's tracks under its identity, decoded its Opus, saw VP8 key frames and
// one more after requestKeyFrame. Prints "media: page got ..." and "media:
// zuna got ..."; the page is asked to leave at the end.
void casePage(Fixture& f);

}  // namespace mediacases
