#include "media/rtc/track.h"

#include <stdexcept>

namespace rtc {

namespace {

bool deliver(const std::weak_ptr<TrackSink>& sink, message_ptr packet) {
    auto target = sink.lock();
    return target && target->sendMedia(std::move(packet));
}

}  // namespace

Track::Track(Description::Media description) : mDescription(std::move(description)) {}

std::string Track::mid() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDescription.mid();
}

Description::Direction Track::direction() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDescription.direction();
}

Description::Media Track::description() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDescription;
}

void Track::setDescription(Description::Media description) {
    std::shared_ptr<MediaHandler> handler;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDescription = description;
        handler = mHandler;
    }
    if (handler) handler->mediaChain(description);
}

void Track::setMediaHandler(std::shared_ptr<MediaHandler> handler) {
    if (handler) handler->mediaChain(description());
    std::lock_guard<std::mutex> lock(mMutex);
    mHandler = std::move(handler);
}

std::shared_ptr<MediaHandler> Track::getMediaHandler() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mHandler;
}

void Track::onOpen(std::function<void()> callback) {
    bool openNow;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOnOpen = callback;
        openNow = mOpen;
    }
    if (openNow && callback) callback();
}

void Track::onMessage(std::function<void(binary)> callback) {
    std::lock_guard<std::mutex> lock(mMutex);
    mOnMessage = std::move(callback);
}

void Track::resetCallbacks() {
    std::lock_guard<std::mutex> lock(mMutex);
    mOnOpen = nullptr;
    mOnMessage = nullptr;
}

bool Track::isOpen() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mOpen;
}

bool Track::isClosed() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mClosed;
}

bool Track::send(const std::byte* data, size_t size) {
    return send(binary(data, data + size));
}

bool Track::send(binary data) {
    std::shared_ptr<MediaHandler> handler;
    std::weak_ptr<TrackSink> sink;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mClosed) throw std::runtime_error("Track is closed");
        if (!mOpen) return false;
        handler = mHandler;
        sink = mSink;
    }
    bool sent = true;
    message_vector messages{make_message(std::move(data))};
    if (handler) {
        handler->outgoingChain(messages,
                               [&](message_ptr packet) { sent = deliver(sink, std::move(packet)) && sent; });
    }
    for (message_ptr& packet : messages) sent = deliver(sink, std::move(packet)) && sent;
    return sent;
}

bool Track::requestKeyframe() {
    std::shared_ptr<MediaHandler> handler;
    std::weak_ptr<TrackSink> sink;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mOpen || !mHandler) return false;
        handler = mHandler;
        sink = mSink;
    }
    return handler->requestKeyframeChain([&](message_ptr packet) { deliver(sink, std::move(packet)); });
}

void Track::close() {
    std::lock_guard<std::mutex> lock(mMutex);
    mClosed = true;
    mOpen = false;
    mSink.reset();
}

void Track::open(std::weak_ptr<TrackSink> sink) {
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mClosed) return;
        mSink = std::move(sink);
        mOpen = true;
        callback = mOnOpen;
    }
    if (callback) callback();
}

void Track::incoming(message_ptr packet) {
    std::shared_ptr<MediaHandler> handler;
    std::weak_ptr<TrackSink> sink;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mClosed || !packet) return;
        handler = mHandler;
        sink = mSink;
    }
    message_vector messages{std::move(packet)};
    if (handler)
        handler->incomingChain(messages, [&](message_ptr reply) { deliver(sink, std::move(reply)); });
    std::function<void(binary)> callback;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        callback = mOnMessage;
    }
    if (!callback) return;
    for (message_ptr& message : messages) callback(std::move(static_cast<binary&>(*message)));
}

}  // namespace rtc
