#pragma once

#include <memory>
#include <mutex>

#include "media/rtc/description.h"
#include "media/rtc/message.h"

namespace rtc {

// One link of a track's chain of media handlers. Outgoing messages (from the
// application) pass the chain from its first handler to its last and then go
// to the transport; incoming ones (from the transport) pass it from the last
// to the first and then reach the application. A handler may change, drop or
// add messages, and may send packets of its own straight to the transport
// through `send`.
//
// Threads: outgoing runs on the thread that sends on the track, incoming on
// the transport's thread, requestKeyframe on its caller's; they may overlap,
// so a handler whose state both directions touch guards it, and calls `send`
// and application callbacks without holding its lock.
class MediaHandler {
public:
    virtual ~MediaHandler() = default;

    // The media section of the track, before its first packet and whenever it changes.
    virtual void media(const Description::Media& description) {}
    virtual void outgoing(message_vector& messages, const message_callback& send) {}
    virtual void incoming(message_vector& messages, const message_callback& send) {}
    // Asks the remote sender for a key frame through `send`; true when a request went out.
    virtual bool requestKeyframe(const message_callback& send) { return false; }

    // Appends `handler` (and whatever follows it) at the end of this chain.
    void addToChain(std::shared_ptr<MediaHandler> handler);
    std::shared_ptr<MediaHandler> next() const;

    // The passes of the whole chain from this handler on, as the track runs them.
    void mediaChain(const Description::Media& description);
    void outgoingChain(message_vector& messages, const message_callback& send);
    void incomingChain(message_vector& messages, const message_callback& send);
    // Stops at the first handler that sends a request.
    bool requestKeyframeChain(const message_callback& send);

private:
    mutable std::mutex mNextMutex;
    std::shared_ptr<MediaHandler> mNext;
};

}  // namespace rtc
