// The road of one chat line from the composer to the service, without the
// window: the checks in order, the flood guard, the outbox sent one line at
// a time, what a failed send leaves (every unsent line shown as not sent, the
// first back in an empty composer) and the typing signal. It works on the
// room session and keeps its own sending state. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/net.h"
#include "room/room_session.h"

namespace app {

constexpr std::uint64_t kOwnTypingMarkMs = 86400000;

// What the sender keeps between lines.
struct SendState {
    bool sending = false;                    // a message request is in flight
    std::vector<std::uint32_t> recentSends;  // tick counts of accepted lines
    std::uint32_t floodUntil = 0;            // 0: no flood pause
};

class ChatSender {
public:
    explicit ChatSender(RoomSession& room);
    ChatSender(const ChatSender&) = delete;
    ChatSender& operator=(const ChatSender&) = delete;

    // The composer; the window binds them. An empty composerText counts as
    // no composer (nothing is put back).
    std::function<std::wstring()> composerText;
    std::function<void(const std::wstring& text)> setComposerText;
    std::function<void()> floodStarted;  // the strip shows the pause

    // Checks and queues one line (the text as typed, the recipient id or
    // empty for the public chat); true when it was queued. A refusal shows
    // its error line, except an empty line and the flood pause.
    bool submit(const std::wstring& text, const std::string& recipient, bool clearOnSuccess);
    // Sends the first queued line unless one is in flight.
    void sendNext();
    // Lines that will not go out: each is shown in its conversation as "Not
    // sent: " and its text; the first goes back into an empty composer as it
    // was typed.
    void showUnsent(const std::vector<OutboxLine>& lines);

    void sendTyping(bool on);
    // The composer's text changed to that many UTF-16 units.
    void composerChanged(std::size_t units);

    SendState& state() { return state_; }
    const SendState& state() const { return state_; }

private:
    // A sent line failed: it and every queued line are shown as not sent.
    void sendFailed(const OutboxLine& sent);
    std::uint32_t tick32() const;
    std::uint64_t tick64() const;

    RoomSession& room_;
    SendState state_;
};

}  // namespace app
