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

void RoomSession::addChatMessage(Conversation* conversation, ChatMsg line) {
    if (line.fontSize == 0)
        line.fontSize = std::clamp(g_settings.chatFontSize, kChatMinPointSize, kChatMaxPointSize);
    if (chatPaused) {
        heldLines.emplace_back(conversation, std::move(line));
        fire(hooks.updateNoFloodPanel);
        return;
    }
    const bool atBottom = ask(hooks.isChatAtBottom);
    const bool counts = countsAsNew(line);
    const bool own = line.own;
    std::vector<ChatMsg>& lines = conversation ? conversation->lines : publicLines;
    lines.push_back(std::move(line));
    const bool full = lines.size() > kMaxChatLines;
    if (full) lines.erase(lines.begin());
    if (conversation == activeConversation) {
        fire(hooks.chatMessagesChanged, full);
        if (own || atBottom || g_settings.noAutoPause) {
            fire(hooks.scrollChatToBottom);
        } else {
            fire(hooks.showNewMessagesHint);
        }
    } else if (counts) {
        fire(hooks.markUnread, conversation);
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

void RoomSession::reportError(const std::string& code) {
    if (closed) return;
    if (code == "private-message-rejected") {
        fire(hooks.showMessageBox, resourceString(kRsNoPrivate), resourceString(kRsUnableToStartPrivate));
        return;
    }
    addNotice(activeConversation, errorText(code), kNoticeAlert, kChatNotice);
    playSound("ERROR");
}

void RoomSession::playSound(const std::string& name) {
    if (!g_settings.soundAlerts) return;
    const bool quietWhileTalking = name == "ADD" || name == "DOOR" || name == "LEAVE" || name == "IM";
    if (quietWhileTalking && g_settings.noSoundWhileTalking && talk && talk->isTalking()) return;
    fire(hooks.playSound, name);
}

Conversation* RoomSession::findConversation(const std::string& userId) {
    for (const std::unique_ptr<Conversation>& conversation : conversations)
        if (conversation->id == userId) return conversation.get();
    return nullptr;
}

Conversation* RoomSession::findConversationByName(const std::wstring& name) {
    const std::wstring wanted = lower(name);
    for (const std::unique_ptr<Conversation>& conversation : conversations)
        if (lower(conversation->title) == wanted) return conversation.get();
    return nullptr;
}

Conversation* RoomSession::conversationOf(const UserRecord& user) {
    if (Conversation* found = findConversation(user.id)) return found;
    return holdsReservedName(user) ? findConversationByName(user.displayName) : nullptr;
}

Conversation* RoomSession::openConversation(const UserRecord& user, bool create) {
    Conversation* found = conversationOf(user);
    if (found) {
        found->id = user.id;
        found->left = false;
        if (found->avatar != user.avatar) {
            found->avatar = user.avatar;
            fire(hooks.conversationAvatarChanged, *found);
        }
        return found;
    }
    if (!create) return nullptr;
    auto conversation = std::make_unique<Conversation>();
    conversation->id = user.id;
    conversation->title = user.displayName;
    conversation->avatar = user.avatar;
    Conversation* opened = conversation.get();
    conversations.push_back(std::move(conversation));
    fire(hooks.conversationOpened, *opened);
    postPrivateState(*this);
    return opened;
}

bool RoomSession::isIgnored(const std::wstring& name) const {
    return !ignored.empty() && ignored.count(lower(name)) > 0;
}

}  // namespace app
