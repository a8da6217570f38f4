/*
 * Takes typed text through the checks to a queue and posts it one line at a time. submit refuses
 * or queues a line, and sendNext posts the head of the queue and calls itself again after a
 * success. A failure empties the queue and shows its lines as unsent. The same class reports
 * whether the user is typing.
 */
#include "room/chat_sender.h"

#include "core/settings.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "room/composer_rules.h"
#include "room/flood_guard.h"

namespace app {
namespace {

constexpr char kTextDisabled[] = "text-sending-disabled";
constexpr char kPrivateDisabled[] = "private-messages-disabled";
constexpr char kPublicNotAllowed[] = "public-message-not-allowed";
constexpr char kTooLong[] = "message-too-long";
constexpr char kRecipientGone[] = "recipient-not-in-room";

// LF as the composer's line break, CR LF; a CR LF pair stays.
std::wstring composerLines(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\nb" becomes "a\r\nb"; a CR standing alone is left as it is.
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

}  // namespace

ChatSender::ChatSender(RoomSession& room) : room_(room) {}

std::uint32_t ChatSender::tick32() const {
    return static_cast<std::uint32_t>(tick64());
}

std::uint64_t ChatSender::tick64() const {
    return room_.services().tickCount ? room_.services().tickCount() : 0;
}

// True means the line was queued, not that it was delivered. The checks run from rights and length
// to flood and recipient, and each refusal leaves the composer untouched.
bool ChatSender::submit(const std::wstring& text, const std::string& recipient, bool clearOnSuccess) {
    const std::string trimmed = trimWhitespace(wideToUtf8(text));
    if (trimmed.empty()) return false;
    const Permissions& rights = room_.session().permissions;
    const char* refusal = nullptr;
    if (!rights.sendText) {
        refusal = kTextDisabled;
    } else if (!recipient.empty() && !rights.sendPrivate) {
        refusal = kPrivateDisabled;
    } else if (recipient.empty() && !rights.sendPublic) {
        refusal = kPublicNotAllowed;
    }
    const bool italic = g_settings.msgItalic;
    const bool underline = g_settings.msgUnderline;
    const std::string marked = markMessage(trimmed, italic, underline);
    // Counts the text after marking, so whatever italic and underline add uses up part of the
    // limit. An earlier refusal is kept.
    if (!refusal && utf8CharCount(marked) > kMaxMessageCodePoints) refusal = kTooLong;
    if (refusal) {
        room_.reportError(refusal);
        return false;
    }
    const std::uint32_t now = tick32();
    switch (checkFlood(state_.recentSends, state_.floodUntil, now)) {
        case FloodVerdict::Paused:
            return false;
        case FloodVerdict::Started:
            if (floodStarted) floodStarted();
            return false;
        case FloodVerdict::Free:
            break;
    }
    if (!recipient.empty()) {
        const Conversation* conversation = room_.findConversation(recipient);
        // A recipient without a known conversation passes; just one marked as left is refused.
        if (conversation && conversation->left) {
            room_.reportError(kRecipientGone);
            return false;
        }
    }
    // Recorded after the last check, so refused texts do not count towards a flood.
    state_.recentSends.push_back(now);
    if (clearOnSuccess && setComposerText) setComposerText(std::wstring());
    room_.queueLine({marked, recipient, italic, underline});
    sendNext();
    return true;
}

void ChatSender::sendNext() {
    // One post is under way at a time, which keeps the lines in order. When blocked, the queue
    // stays as it is until the next call.
    if (state_.sending || room_.outbox().empty() || room_.closed() || !room_.api().canPost()) return;
    state_.sending = true;
    const OutboxLine line = room_.takeQueuedLine();
    // Colour and bold are read now, at posting time, while italic and underline were fixed when
    // the line was queued.
    room_.api().message(
        line.text, line.recipient, g_settings.msgColor, g_settings.msgBold,
        [this](const net::Reply&) {
            // Cleared before sendNext, which would otherwise return at once and leave the queue
            // waiting.
            state_.sending = false;
            room_.pollState();
            sendNext();
        },
        [this, line](const net::Reply&) { sendFailed(line); });
}

void ChatSender::sendFailed(const OutboxLine& sent) {
    state_.sending = false;
    // The failed line comes first and the queued ones follow, so they appear in the order they
    // were typed.
    std::vector<OutboxLine> unsent{sent};
    const std::vector<OutboxLine> queued = room_.takeOutbox();
    unsent.insert(unsent.end(), queued.begin(), queued.end());
    showUnsent(unsent);
}

void ChatSender::showUnsent(const std::vector<OutboxLine>& lines) {
    if (room_.closed() || lines.empty()) return;
    const std::wstring prefix = translateText(kNotSentPrefix);
    for (const OutboxLine& line : lines) {
        const std::string typed = unmarkMessage(line.text, line.italic, line.underline);
        Conversation* conversation = line.recipient.empty() ? nullptr : room_.findConversation(line.recipient);
        room_.addNotice(conversation, prefix + utf8ToWide(typed), kNoticeAlert, kChatNotice);
    }
    // A new draft in the composer is not overwritten. Just the first line goes back; the others
    // remain readable in their notices.
    if (!composerText || !setComposerText || !composerText().empty()) return;
    const OutboxLine& first = lines.front();
    setComposerText(composerLines(utf8ToWide(unmarkMessage(first.text, first.italic, first.underline))));
}

void ChatSender::sendTyping(bool on) {
    // Typing is not announced in a private conversation. If it is still marked as on, it is
    // switched off instead; the inner call passes false and so skips this branch.
    if (on && room_.activeConversation()) {
        if (room_.typing()) sendTyping(false);
        return;
    }
    room_.setTyping(on);
    const std::string& own = room_.api().ownId();
    if (on) {
        room_.markTyping(own, tick64() + kOwnTypingMarkMs);
    } else {
        room_.unmarkTyping(own);
    }
    room_.invalidateUserList();
    room_.api().typing(on);
}

void ChatSender::composerChanged(std::size_t units) {
    // A positive result switches typing on, a negative one off, and zero sends nothing.
    const int change = typingChange(room_.activeConversation() == nullptr, units, room_.typing());
    if (change != 0) sendTyping(change > 0);
}

}  // namespace app
