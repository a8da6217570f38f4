// The chat data of the room: lines of the public chat and the private
// conversations, notices, errors and sounds.
#include <algorithm>

#include "core/errors.h"
#include "forms/lang/translate.h"
#include "profile/profile_services.h"
#include "room/room_session.h"
#include "room/room_session_parts.h"
#include "room/talk.h"
#include "room/user_rows.h"

namespace app {
namespace {

// Whether a line marks its tab unread when it arrives unseen.
bool countsAsNew(const ChatMsg& line) {
    // The user's own lines do not count even when their kind is listed, and plain notices or
    // welcome lines fall to the default.
    switch (line.kind) {
        case kChatMessage:
        case kChatAlertNotice:
        case kChatWarning:
        case kChatPicture:
        case kChatBroadcast:
            return !line.own;
        default:
            return false;
    }
}

}  // namespace

// A null conversation means the public chat. The line takes its default size, is held or stored,
// and then either reaches the shown view or marks its tab unread.
void RoomSession::addChatMessage(Conversation* conversation, ChatMsg line) {
    // Size 0 stands for not set and takes the user's chat size, kept within the allowed range; a
    // size the line brings along is left alone.
    if (line.fontSize == 0)
        line.fontSize = std::clamp(g_settings.chatFontSize, kChatMinPointSize, kChatMaxPointSize);
    // A held line skips storing, trimming and unread marks until flushHeldLines sends it through
    // here again. It keeps a raw conversation pointer, so closing a conversation must also drop
    // its held lines.
    if (chatPaused_) {
        heldLines_.emplace_back(conversation, std::move(line));
        updateNoFloodPanel();
        return;
    }
    // Asked before the line is stored, since the new line itself moves the bottom. The two values
    // below are also read first, because the line is moved away.
    const bool atBottom = isChatAtBottom();
    const bool counts = countsAsNew(line);
    const bool own = line.own;
    std::vector<ChatMsg>& lines = conversation ? conversation->lines : publicLines_;
    lines.push_back(std::move(line));
    // Each call adds one line, so dropping one keeps the limit: with a limit of 3, the fourth line
    // pushes out the first.
    const bool full = lines.size() > kMaxChatLines;
    if (full) lines.erase(lines.begin());
    if (conversation == activeConversation_) {
        chatMessagesChanged(full);
        // A reader who has scrolled up keeps the place and gets the hint, unless the line is their
        // own or noAutoPause is set.
        if (own || atBottom || g_settings.noAutoPause) {
            scrollChatToBottom();
        } else {
            showNewMessagesHint();
        }
    } else if (counts) {
        markUnread(conversation);
    }
}

void RoomSession::addNotice(Conversation* conversation, const std::wstring& text, int noticeKind,
                            int lineKind) {
    ChatMsg line;
    line.kind = lineKind;
    line.noticeKind = noticeKind;
    line.text = text;
    line.time = localTime(std::string());
    if (lineKind == kChatAlertNotice || lineKind == kChatWelcome) {
        line.senderName = resourceString(kRsServerMessage);
        line.color = kChatSystemColor;
    } else {
        line.color = lineKind == kChatWarning ? kChatWarningColor : kChatNoticeColor;
    }
    addChatMessage(conversation, std::move(line));
}

// A rejected private message gets a message box and no sound. Other codes become a notice in the
// shown conversation, with the error sound.
void RoomSession::reportError(const std::string& code) {
    if (closed_) return;
    if (code == "private-message-rejected") {
        alertUser(resourceString(kRsNoPrivate), resourceString(kRsUnableToStartPrivate));
        return;
    }
    addNotice(activeConversation_, errorText(code), kNoticeAlert, kChatNotice);
    playSound("ERROR");
}

// The four names below fall silent while the user talks if that setting is on; others, such as
// ERROR, depend on soundAlerts alone.
void RoomSession::playSound(const std::string& name) {
    if (!g_settings.soundAlerts) return;
    const bool quietWhileTalking = name == "ADD" || name == "DOOR" || name == "LEAVE" || name == "IM";
    if (quietWhileTalking && g_settings.noSoundWhileTalking && talk_ && talk_->isTalking()) return;
    emitSound(name);
}

Conversation* RoomSession::findConversation(const std::string& userId) {
    for (const std::unique_ptr<Conversation>& conversation : conversations_)
        if (conversation->id == userId) return conversation.get();
    return nullptr;
}

Conversation* RoomSession::findConversationByName(const std::wstring& name) {
    const std::wstring wanted = lower(name);
    for (const std::unique_ptr<Conversation>& conversation : conversations_)
        if (lower(conversation->title) == wanted) return conversation.get();
    return nullptr;
}

// The id decides first. The name is tried only for a user who holds a reserved name, so an
// ordinary user with a matching title is not taken for the old partner.
Conversation* RoomSession::conversationOf(const UserRecord& user) {
    if (Conversation* found = findConversation(user.id)) return found;
    return holdsReservedName(user) ? findConversationByName(user.displayName) : nullptr;
}

Conversation* RoomSession::openConversation(const UserRecord& user, bool create) {
    Conversation* found = conversationOf(user);
    if (found) {
        // A match by name may carry an older id, so the current one is stored and later lookups by
        // id succeed.
        found->id = user.id;
        found->left = false;
        if (found->avatar != user.avatar) {
            found->avatar = user.avatar;
            conversationAvatarChanged(*found);
        }
        return found;
    }
    // With create false the call still refreshes a conversation it finds, but adds none.
    if (!create) return nullptr;
    auto conversation = std::make_unique<Conversation>();
    conversation->id = user.id;
    conversation->title = user.displayName;
    conversation->avatar = user.avatar;
    // The object lives on the heap, so this pointer stays good after the move and while the vector
    // grows.
    Conversation* opened = conversation.get();
    conversations_.push_back(std::move(conversation));
    // Called after the push, so the hook can already find the conversation in the list.
    conversationOpened(*opened);
    postPrivateState(*this);
    return opened;
}

// The name is lowered before the lookup, so ignored_ must hold lower-case names.
bool RoomSession::isIgnored(const std::wstring& name) const {
    return !ignored_.empty() && ignored_.count(lower(name)) > 0;
}

}  // namespace app
