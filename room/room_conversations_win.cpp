// Conversations of the room window: private tabs, switching and closing
// them, starting a private chat under the room's rules, the chat pause and
// the unread flash.
#include <algorithm>

#include "forms/controls/edit.h"
#include "forms/controls/panel.h"
#include "forms/controls/tab_set.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "profile/profile_services.h"
#include "room/chat_view.h"
#include "room/composer_rules.h"
#include "room/room_window.h"
#include "room/user_rows.h"

namespace app {
namespace {

// Keeps the tab strip, the chat view and conversations_ in step while private chats open, switch
// and close. Tab 0 is the public chat, written as a null conversation, and conversation i has tab
// i + 1. Switching goes through activateConversation, and closing goes through closeConversation,
// which removes every use of the conversation before freeing it. The hooks called by the session
// change tabs only while hooksLive_ is set.
constexpr char kRsMutedPrivateCaption[] = "UnitMain_rsMPVTT";
constexpr char kRsMutedPrivate[] = "UnitMain_rsMPV";
constexpr char kRsPrivateRefusedCaption[] = "UnitMain_rsPVTNAT";
constexpr char kRsTargetMutedCaption[] = "UnitMain_rsUTSP";
constexpr char kRsTargetMuted[] = "UnitMain_rsUTSPD";

}  // namespace

// Null gives 0, the first conversation gives 1, and a conversation that is not in the list gives
// -1, which callers must test or clamp.
int RoomWindow::tabIndexOf(const Conversation* conversation) const {
    if (!conversation) return 0;
    for (std::size_t i = 0; i < conversations_.size(); ++i)
        if (conversations_[i].get() == conversation) return static_cast<int>(i) + 1;
    return -1;
}

// The inverse of tabIndexOf: with two conversations, tabs 1 and 2 give them, while 0 and 3 give
// null. Callers that activate the result thus land in the public chat.
Conversation* RoomWindow::conversationAtTab(int index) const {
    if (index < 1 || index > static_cast<int>(conversations_.size())) return nullptr;
    return conversations_[static_cast<std::size_t>(index - 1)].get();
}

// Null shows the public chat. The view gets a pointer to the stored lines, so those must outlive
// their time on screen.
void RoomWindow::activateConversation(Conversation* conversation) {
    // The typing signal ends before activeConversation_ changes, while the old conversation is
    // still the current one.
    if (conversation != activeConversation_ && typing_) sendTyping(false);
    activeConversation_ = conversation;
    const int index = std::max(tabIndexOf(conversation), 0);
    if (controls_.chatView)
        controls_.chatView->setMessages(conversation ? &conversation->lines : &publicLines_);
    if (controls_.PTab) {
        controls_.PTab->setTabIndex(index, false);
        // Showing a tab counts as reading it, so this clears the mark set by markUnread. The check
        // covers a strip with fewer tabs than the index.
        if (index < static_cast<int>(controls_.PTab->tabs.size()))
            controls_.PTab->tabs[static_cast<std::size_t>(index)].modified = false;
        controls_.PTab->invalidate();
    }
    if (controls_.chatView) {
        controls_.chatView->clearSelection();
        controls_.chatView->scrollToBottom();
    }
    if (controls_.pnlNewMSGs) controls_.pnlNewMSGs->setVisible(false);
    updateComposer();
    // Text left in the field starts the signal again on return to the public chat, once it has at
    // least kTypingMinUnits units. A private tab does not start it here.
    if (!conversation && controls_.txtMessage && controls_.txtMessage->getText().size() >= kTypingMinUnits &&
        !typing_)
        sendTyping(true);
    if (controls_.txtMessage) controls_.txtMessage->setFocus();
}

// A refusal to start a private chat: the named text in a message box.
void RoomWindow::refusePrivateChat(const char* textKey, const char* captionKey) {
    alertUser(resourceString(textKey), resourceString(captionKey));
}

// An existing conversation is shown before any permission is tested, so a chat already open stays
// reachable. Then come the user's own right, the room's rule for the role and the target's right;
// the first refusal ends the attempt.
void RoomWindow::startPrivateChat(UserRecord user) {
    if (closed_ || api_.isOwn(user.id)) return;
    if (Conversation* existing = findConversation(user.id)) {
        activateConversation(existing);
        return;
    }
    if (!session_.permissions.sendPrivate) {
        refusePrivateChat(kRsMutedPrivate, kRsMutedPrivateCaption);
        return;
    }
    // A null key means the room's rule allows the chat; otherwise the key names the text to show.
    if (const char* refusal = privateRefusalKey(whoCanStartPrivate_, roleRank(session_.role))) {
        refusePrivateChat(refusal, kRsPrivateRefusedCaption);
        return;
    }
    if (!user.sendPrivate) {
        refusePrivateChat(kRsTargetMuted, kRsTargetMutedCaption);
        return;
    }
    // openConversation may still reuse an entry, since it can also match a reserved name and not
    // only the id.
    if (Conversation* conversation = openConversation(user, true)) activateConversation(conversation);
}

// The order matters: view, tab and held lines let go of the conversation before the erase destroys
// it. An unknown or null conversation is ignored.
void RoomWindow::closeConversation(Conversation* conversation) {
    if (!conversation) return;
    const int index = tabIndexOf(conversation);
    if (index < 0) return;
    // Goes to the public chat first, so that neither activeConversation_ nor the view is left
    // pointing at freed lines.
    if (conversation == activeConversation_) activateConversation(nullptr);
    if (controls_.chatView) controls_.chatView->forgetTab(&conversation->lines);
    if (controls_.PTab && index > 0) controls_.PTab->removeTab(index);
    // Held lines carry raw pointers; one left behind would make flushHeldLines write into a
    // destroyed conversation.
    heldLines_.erase(std::remove_if(heldLines_.begin(), heldLines_.end(),
                                   [&](const auto& held) { return held.first == conversation; }),
                    heldLines_.end());
    // Tab numbers are one ahead of the list: closing tab 3 erases element 2.
    conversations_.erase(conversations_.begin() + (index - 1));
    if (controls_.PTab) {
        // Closing an earlier tab shifts the shown one: if tab 3 is shown and tab 1 closes, its
        // index becomes 2.
        controls_.PTab->setTabIndex(std::max(tabIndexOf(activeConversation_), 0), false);
        controls_.PTab->layoutTabs();
        controls_.PTab->invalidate();
    }
    // The number of held lines may have dropped, so the count on the strip is renewed.
    updateNoFloodPanel();
    postPrivateState(*this);
}

void RoomWindow::closeOtherConversations() {
    // Collected first because closeConversation erases from the list being walked; the pointers to
    // the remaining conversations survive that. With the public chat shown, all private ones are
    // closed.
    std::vector<Conversation*> others;
    for (const std::unique_ptr<Conversation>& conversation : conversations_)
        if (conversation.get() != activeConversation_) others.push_back(conversation.get());
    for (Conversation* conversation : others) closeConversation(conversation);
}

void RoomWindow::cycleTab(int step) {
    if (!controls_.PTab) return;
    const int count = static_cast<int>(controls_.PTab->tabs.size());
    // With a single tab there is nothing to switch to.
    if (count < 2) return;
    activateConversation(conversationAtTab(cycleTabIndex(controls_.PTab->tabIndex, count, step)));
}

void RoomWindow::startTabFlash() {
    if (hwnd) setTimer(kTabFlashTimer, kTabFlashMs);
}

void RoomWindow::setChatPaused(bool paused) {
    chatPaused_ = paused;
    if (vcl::PopupMenu* menu = findMenu("ChatMenu"))
        if (vcl::MenuItem* item = menu->findItem("MenuItem8")) item->checked = paused;
    // chatPaused_ is already false here; otherwise addChatMessage would put each line back among
    // the held ones.
    if (!paused) flushHeldLines();
    updateNoFloodPanel();
}

void RoomWindow::flushHeldLines() {
    // The lines are taken out before the replay, so the loop walks its own list even if
    // addChatMessage adds to heldLines_. They come back in order of arrival.
    std::vector<std::pair<Conversation*, ChatMsg>> held = std::move(heldLines_);
    heldLines_.clear();
    for (auto& [conversation, line] : held) addChatMessage(conversation, std::move(line));
}

void RoomWindow::clearShownConversation() {
    std::vector<ChatMsg>& lines = activeConversation_ ? activeConversation_->lines : publicLines_;
    lines.clear();
    // The view is given the list again because its contents changed behind it; the conversation
    // and its tab stay.
    if (controls_.chatView) controls_.chatView->setMessages(&lines);
}

void RoomWindow::bindConversations() {
    if (controls_.PTab) {
        controls_.PTab->onTabSelected = [this](vcl::Ctl*, int index) {
            activateConversation(conversationAtTab(index));
        };
        controls_.PTab->onTabClose = [this](vcl::Ctl*, int index) {
            // Tab 0, the public chat, cannot be closed.
            if (index > 0) closeConversation(conversationAtTab(index));
        };
    }
    bindConversationMenus();
}

void RoomWindow::conversationOpened(Conversation& conversation) {
    if (!hooksLive_ || !controls_.PTab) return;
    // Tab and list agree only if the new tab goes to the end, as openConversation has just put the
    // conversation at the end of the list.
    const int index = controls_.PTab->addTab(conversation.title, conversation.avatar);
    controls_.PTab->tabs[static_cast<std::size_t>(index)].closable = true;
    controls_.PTab->layoutTabs();
    controls_.PTab->invalidate();
}

void RoomWindow::conversationAvatarChanged(Conversation& conversation) {
    if (!hooksLive_) return;
    const int index = tabIndexOf(&conversation);
    // Index 0 is refused too, since the public tab has no partner whose avatar could change.
    if (!controls_.PTab || index < 1 || index >= static_cast<int>(controls_.PTab->tabs.size())) return;
    controls_.PTab->tabs[static_cast<std::size_t>(index)].imageIndex = conversation.avatar;
    controls_.PTab->invalidate();
}

void RoomWindow::markUnread(Conversation* conversation) {
    if (!hooksLive_) return;
    const int index = tabIndexOf(conversation);
    // Unlike the avatar change, this accepts 0: a null conversation marks the public tab.
    if (!controls_.PTab || index < 0 || index >= static_cast<int>(controls_.PTab->tabs.size())) return;
    controls_.PTab->tabs[static_cast<std::size_t>(index)].modified = true;
    controls_.PTab->invalidate();
}

void RoomWindow::bindConversationMenus() {
    // The task finds the conversation again by its user: it may have been
    // closed meanwhile.
    const auto closeShown = [this] {
        if (!activeConversation_) return;
        postTask([this, id = activeConversation_->id] {
            if (Conversation* shown = findConversation(id)) closeConversation(shown);
        });
    };
    // Posted, so the conversations are closed after the menu's handler has returned.
    const auto closeOthers = [this] { postTask([this] { closeOtherConversations(); }); };
    setMenuHandler(controls_.ChatMenu, "MenuItem8", [this] { setChatPaused(!chatPaused_); });
    setMenuHandler(controls_.ChatMenu, "MenuItem10", [this] { clearShownConversation(); });
    setMenuHandler(controls_.ChatMenu, "CloseConversation1", closeShown);
    setMenuHandler(controls_.PrivateMenu, "MenuItem34", closeShown);
    setMenuHandler(controls_.ChatMenu, "Closeotherconversations1", closeOthers);
    setMenuHandler(controls_.PrivateMenu, "MenuItem35", closeOthers);
}

}  // namespace app
