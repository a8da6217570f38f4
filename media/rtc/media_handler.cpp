/*
 * Links handlers into a singly linked chain and runs passes over it by recursion from one handler
 * to the next. Each step fetches its successor through next(), which copies the shared pointer
 * under the link's mutex, so that lock is not held while a handler runs.
 */
#include "media/rtc/media_handler.h"

namespace rtc {

void MediaHandler::addToChain(std::shared_ptr<MediaHandler> handler) {
    // The chain holds every handler after this one, so the raw pointers stay valid.
    MediaHandler* last = this;
    for (auto after = last->next(); after; after = after->next()) last = after.get();
    std::lock_guard<std::mutex> lock(last->mNextMutex);
    last->mNext = std::move(handler);
}

std::shared_ptr<MediaHandler> MediaHandler::next() const {
    std::lock_guard<std::mutex> lock(mNextMutex);
    return mNext;
}

void MediaHandler::mediaChain(const Description::Media& description) {
    media(description);
    if (auto after = next()) after->mediaChain(description);
}

void MediaHandler::outgoingChain(message_vector& messages, const message_callback& send) {
    outgoing(messages, send);
    if (auto after = next()) after->outgoingChain(messages, send);
}

// Recursing before the own call reverses the order: with A, B, C chained, C handles the messages
// first and A last.
void MediaHandler::incomingChain(message_vector& messages, const message_callback& send) {
    if (auto after = next()) after->incomingChain(messages, send);
    incoming(messages, send);
}

bool MediaHandler::requestKeyframeChain(const message_callback& send) {
    if (requestKeyframe(send)) return true;
    auto after = next();
    return after && after->requestKeyframeChain(send);
}

}  // namespace rtc
