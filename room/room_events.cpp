// The dispatch of room events: chat lines, notices, typing marks, moderation,
// clearing the public chat and pictures.
#include <algorithm>

#include "admin/admin_services.h"
#include "core/text.h"
#include "forms/lang/translate.h"
#include "room/camera_events.h"
#include "room/room_session.h"
#include "room/room_session_parts.h"

namespace app {
namespace {

// Picks a handler for each room event by its type string and turns the event into chat lines,
// notices, sounds and changes to the session's records. Most handlers first resolve the users
// involved through eventUser, then compare ids with api_.isOwn, because the own user's events
// follow other rules for sounds, ignoring and notices. Finished lines go to addChatMessage or
// addNotice, where a null conversation stands for the public chat. The handlers share usersById_,
// typingUntil_, the held and public lines and activeConversation_.
constexpr std::size_t kTextColorLength = 7;

// The notice phrase of a moderation action on a user; null for any other.
const char* moderationPhrase(const std::string& action) {
    if (action == "kick") return kRsKickedBy;
    if (action == "ban") return kRsBannedBy;
    // The three mute forms share one phrase, so the notice does not tell text from voice. A null
    // result also serves as a filter: applyModeration drops an action that has no phrase.
    if (action == "mute" || action == "muteText" || action == "muteVoice") return kRsMutedBy;
    if (action == "unmute" || action == "unmuteText" || action == "unmuteVoice") return kRsUnmutedBy;
    return nullptr;
}

// The phrase of an administration action of the room; null for any other.
const char* administrationPhrase(const std::string& action) {
    if (action == "settingsUpdate") return kRsSettingsUpdated;
    if (action == "accountAdd") return kRsAddedMember;
    if (action == "accountEdit") return kRsEditedMember;
    if (action == "accountDelete") return kRsDeletedMember;
    return nullptr;
}

}  // namespace

// The type strings are compared exactly; an event of an unknown or missing type passes through the
// branches and is ignored.
void RoomSession::applyEvent(const JsonValue& event) {
    const std::string type = event.getString("type");
    if (type == "cameraRequest" || type == "cameraRequestResult") {
        onCameraEvent(*this, event);
    } else if (type == "vote") {
        onVoteMessage(*this, event);
    } else if (type == "typing") {
        applyTyping(event);
    } else if (type == "message") {
        applyMessage(event);
    } else if (type == "presence") {
        applyPresence(event);
    } else if (type == "moderation") {
        applyModeration(event);
    } else if (type == "clearText") {
        applyClearText(event);
    } else if (type == "image") {
        applyImage(event);
    }
}

// The user object of an event member; a new id enters usersById.
UserRecord RoomSession::eventUser(const JsonValue& event, const char* member) {
    // A missing member gives an empty record, so callers test the id or the name instead of a
    // pointer. An id that is already known keeps its stored record: the event's version is
    // returned but not written back.
    const JsonValue* object = event.find(member);
    UserRecord user = object ? parseUserRecord(*object) : UserRecord();
    if (!user.id.empty() && !usersById_.count(user.id)) usersById_[user.id] = user;
    return user;
}

void RoomSession::dropTypingMark(const std::string& userId) {
    // erase returns the number of entries removed, so the list is invalidated only if the user
    // really had a mark.
    if (typingUntil_.erase(userId)) invalidateUserList();
}

void RoomSession::applyTyping(const JsonValue& event) {
    // Marks belong to the public chat, so typing that is private or addressed to one user leaves
    // no mark.
    if (event.getBool("private") || !event.getString("toUserId").empty()) return;
    const std::string from = event.getString("fromUserId");
    if (from.empty() || api_.isOwn(from)) return;
    if (event.getBool("typing")) {
        // The entry holds the moment the mark runs out. Each further typing event pushes it on,
        // and a stop event that never arrives does not leave the mark valid for good.
        typingUntil_[from] = now() + kTypingMarkMs;
    } else {
        typingUntil_.erase(from);
    }
    invalidateUserList();
}

// The order of the branches matters: warnings and server broadcasts are settled before the ignore
// check, so they show even when the sender's name is ignored. What remains is a private or a
// public line.
void RoomSession::applyMessage(const JsonValue& event) {
    const UserRecord sender = eventUser(event, "from");
    // A message ends the sender's typing mark, even if the line itself is dropped further down.
    dropTypingMark(sender.id);
    const bool own = api_.isOwn(sender.id);
    const std::string toUserId = event.getString("toUserId");
    std::wstring text = repairMojibake(event.getString("text"));
    const std::wstring time = localTime(event.getString("at"));

    ChatMsg line;
    line.senderId = sender.id;
    line.time = time;
    if (event.getBool("warning")) {
        // Only the addressee sees a warning; its sender and bystanders drop it here.
        if (own || !api_.isOwn(toUserId)) return;
        // rfind with position 0 looks at the start of the text only, so the same words further
        // inside stay. The view gives the prefix length without a closing NUL.
        if (text.rfind(kAdminWarningPrefix, 0) == 0)
            text.erase(0, std::wstring_view(kAdminWarningPrefix).size());
        line.kind = kChatWarning;
        line.senderName = resourceString(kRsWarningFrom) + sender.displayName;
        line.text = text;
        line.color = kChatWarningColor;
        addChatMessage(nullptr, std::move(line));
        playSound("ALERT");
        return;
    }
    if (event.getBool("serverBroadcast")) {
        const std::wstring name =
            sender.displayName.empty() ? resourceString(kRsServerMessage) : sender.displayName;
        if (event.getBool("popup")) {
            // The alert runs as a later task, outside the handling of this event. Text and name
            // are captured by value because the locals are gone by then, and ended_ is tested when
            // the task runs because the room may have ended in between.
            api_.later([this, text, name] {
                if (!ended_) alertUser(text, name);
            });
        }
        line.kind = kChatBroadcast;
        line.senderName = name;
        line.text = text;
        line.color = kChatSystemColor;
        line.own = own;
        addChatMessage(nullptr, std::move(line));
        if (!own) playSound("IM");
        return;
    }
    // Ignoring goes by display name, not by id, and does not touch own lines.
    if (!own && isIgnored(sender.displayName)) return;
    line.kind = kChatMessage;
    line.senderName = sender.displayName;
    line.sourceFlags = sender.sourceFlags;
    line.text = text;
    line.avatar = sender.avatar;
    line.roleRank = sender.roleRank;
    line.color = sender.color;
    line.own = own;
    const std::string textColor = event.getString("textColor");
    // Takes a # and six more characters, such as #1A2B3C; a value of another length or start is
    // passed over and the line gets no text colour of its own here.
    if (textColor.size() == kTextColorLength && textColor[0] == '#') {
        line.textColor = parseHtmlColor(textColor, 0);
        line.hasTextColor = true;
    }
    line.bold = event.getBool("textBold");
    if (event.getBool("private")) {
        applyPrivateLine(sender, event, std::move(line), own);
        return;
    }
    const std::wstring ownName = lower(utf8ToWide(session_.username));
    // The empty name is ruled out first because find reports an empty string at position 0, which
    // would turn each foreign line into a mention. The match is a plain substring without regard
    // to case: the name Ann is also found in "planning".
    const bool mention = !own && !ownName.empty() && lower(text).find(ownName) != std::wstring::npos;
    addChatMessage(nullptr, std::move(line));
    if (mention) playSound("MENTION");
}

void RoomSession::applyPrivateLine(const UserRecord& sender, const JsonValue& event, ChatMsg line, bool own) {
    // The setting stops incoming private lines only; own ones are still shown.
    if (!own && g_settings.rejectPrivate) return;
    const std::string toUserId = event.getString("toUserId");
    // A conversation belongs to the other side: the addressee of an own line, the sender of a
    // foreign one.
    Conversation* conversation = findConversation(own ? toUserId : sender.id);
    if (!conversation) {
        if (own) {
            const auto peer = usersById_.find(toUserId);
            // An own line carries only the addressee's id, so without a known record there is no
            // peer to open a conversation with, and the line is dropped.
            if (peer == usersById_.end()) return;
            conversation = openConversation(peer->second, true);
        } else {
            conversation = openConversation(sender, true);
        }
    }
    addChatMessage(conversation, std::move(line));
    // A line the user wrote, or is looking at, needs no signal. If its tab is active but the
    // window is in the background, it still counts as unread.
    if (own || (conversation == activeConversation_ && isForeground())) return;
    markUnread(conversation);
    playSound("IM");
    startTabFlash();
}

void RoomSession::applyPresence(const JsonValue& event) {
    const UserRecord user = eventUser(event, "user");
    if (user.id.empty() || api_.isOwn(user.id)) return;
    // eventUser has already recorded a new user at this point, so switching notices off hides the
    // text but not the person.
    if (!g_settings.roomNotices || isIgnored(user.displayName)) return;
    // An action other than "joined" is treated as leaving.
    const bool joined = event.getString("action") == "joined";
    const std::wstring text =
        user.displayName + (joined ? resourceString(kRsJoined) : translateText(kLeftRoomText));
    const int kind = joined ? kNoticeJoin : kNoticeLeave;
    addNotice(nullptr, text, kind, kChatNotice);
    // An open private conversation with this user gets the same notice, besides the one in the
    // public chat.
    if (Conversation* conversation = conversationOf(user)) addNotice(conversation, text, kind, kChatNotice);
    playSound(joined ? "ADD" : "LEAVE");
}

void RoomSession::applyModeration(const JsonValue& event) {
    const std::string action = event.getString("action");
    const UserRecord actor = eventUser(event, "actor");
    const bool ownActor = api_.isOwn(actor.id);
    // These actions name their object as plain text in "target", so they are settled before the
    // "user" member is read and an empty id ends the method.
    if (const char* phrase = administrationPhrase(action)) {
        if (actor.displayName.empty() || (g_settings.noAdminNotices && !ownActor)) return;
        std::wstring text = actor.displayName + resourceString(phrase);
        if (action != "settingsUpdate") text += repairMojibake(event.getString("target"));
        addNotice(nullptr, text, kNoticeAlert, kChatNotice);
        return;
    }
    const UserRecord target = eventUser(event, "user");
    if (target.id.empty()) return;
    const bool ownTarget = api_.isOwn(target.id);
    if (action == "warn") {
        if (!ownTarget || ownActor) return;
        ChatMsg line;
        line.kind = kChatWarning;
        line.senderName = resourceString(kRsWarningFrom) + actor.displayName;
        line.senderId = actor.id;
        line.time = localTime(event.getString("at"));
        line.text = repairMojibake(event.getString("text"));
        line.color = kChatWarningColor;
        addChatMessage(nullptr, std::move(line));
        playSound("ALERT");
        return;
    }
    const char* phrase = moderationPhrase(action);
    if (!phrase) return;
    // Effects on the own user come before the notice filters below: an automatic unmute still
    // updates the mute record, although it posts no notice.
    if (ownTarget) {
        if (action == "kick") {
            endMessage_ = resourceString(kRsYouWereKicked) + actor.displayName;
        } else if (action == "ban") {
            endMessage_ = resourceString(kRsYouAreBanned);
        } else if (action == "mute" || action == "unmute") {
            parseMuteRecord(*this, event, action == "mute");
        }
    }
    if (action == "unmute" && event.getBool("auto")) return;
    if (g_settings.noAdminNotices && !ownTarget) return;
    addNotice(nullptr, target.displayName + resourceString(phrase) + actor.displayName, kNoticeAlert,
              kChatNotice);
}

void RoomSession::applyClearText(const JsonValue& event) {
    const UserRecord actor = eventUser(event, "actor");
    publicLines_.clear();
    // Held lines without a conversation are public ones and go; those held for private
    // conversations stay, in their order.
    heldLines_.erase(std::remove_if(heldLines_.begin(), heldLines_.end(),
                                   [](const std::pair<Conversation*, ChatMsg>& held) { return !held.first; }),
                    heldLines_.end());
    // While a private conversation is shown, the view holds its lines and must not be emptied.
    if (!activeConversation_) resetChatMessages();
    // The setting suppresses only the notice; the lines are gone by now in either case.
    if (g_settings.noAdminNotices && !api_.isOwn(actor.id)) return;
    addNotice(nullptr, actor.displayName + resourceString(kRsTextCleared), kNoticeAlert, kChatNotice);
}

void RoomSession::applyImage(const JsonValue& event) {
    const UserRecord from = eventUser(event, "from");
    const bool own = api_.isOwn(from.id);
    if (!own && isIgnored(from.displayName)) return;
    ChatMsg line;
    line.kind = kChatPicture;
    line.senderName = from.displayName;
    line.senderId = from.id;
    line.sourceFlags = from.sourceFlags;
    line.time = localTime(event.getString("at"));
    line.avatar = from.avatar;
    line.color = from.color;
    line.own = own;
    line.picturePath = event.getString("imagePath");
    // An event without a picture path adds nothing.
    if (!line.picturePath.empty()) addChatMessage(nullptr, std::move(line));
}

}  // namespace app
