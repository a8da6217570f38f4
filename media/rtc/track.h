#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media/rtc/description.h"
#include "media/rtc/media_handler.h"
#include "media/rtc/message.h"

namespace rtc {

// The way out of a track: the peer connection that carries it implements it.
class TrackSink {
public:
    virtual ~TrackSink() = default;

    // One RTP or RTCP packet of a track (impl::isRtcp tells which), past the
    // track's handler chain, to be protected and sent on the media transport.
    // The sink owns the packet and may change it in place. Called on
    // whichever thread sends on the track, asks for a key frame, or feeds it
    // (from inside Track::incoming), so a sink must not hold a lock across
    // Track::incoming that this call takes. False when it was not sent.
    virtual bool sendMedia(message_ptr packet) = 0;
};

// One media section of a peer connection as the application sees it: what it
// sends goes through the handler chain to the transport, what the transport
// receives for it goes through the chain to onMessage.
//
// Callbacks run on the thread that causes them: onOpen on the one that opens
// the track (the library's), onMessage on the transport's. They are called
// without the track's lock held, so they may call the track.
class Track final {
public:
    explicit Track(Description::Media description);

    std::string mid() const;
    Description::Direction direction() const;
    Description::Media description() const;
    // Replaces the section (after a renegotiation) and tells the handler chain.
    void setDescription(Description::Media description);

    // Sets the first handler of the chain (null: packets pass as they are)
    // and tells it the track's section.
    void setMediaHandler(std::shared_ptr<MediaHandler> handler);
    std::shared_ptr<MediaHandler> getMediaHandler() const;

    // Called once the transport is ready; at once when the track is already open.
    void onOpen(std::function<void()> callback);
    // One incoming packet (RTP, or RTCP that no handler consumed).
    void onMessage(std::function<void(binary)> callback);
    void resetCallbacks();

    bool isOpen() const;
    bool isClosed() const;

    // One frame or packet through the handler chain to the transport. False
    // when the track is not open yet or the transport refused a packet.
    // Throws std::runtime_error when the track is closed.
    bool send(binary data);
    bool send(const std::byte* data, size_t size);

    // Asks the remote sender for a key frame through the handler chain; false
    // when no handler sent a request or the track is not open.
    bool requestKeyframe();

    // The track sends and receives nothing more.
    void close();

    // Transport side, for the peer connection: the transport is ready and
    // packets go to `sink`; onOpen follows on this thread. Ignored when closed.
    void open(std::weak_ptr<TrackSink> sink);
    // One packet that arrived for this track, already unprotected.
    void incoming(message_ptr packet);

private:
    mutable std::mutex mMutex;
    Description::Media mDescription;
    std::shared_ptr<MediaHandler> mHandler;
    std::weak_ptr<TrackSink> mSink;
    bool mOpen = false;
    bool mClosed = false;
    std::function<void()> mOnOpen;
    std::function<void(binary)> mOnMessage;
};

}  // namespace rtc
