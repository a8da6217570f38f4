// The composer of the room window: submitting a line, its size, the typing
// signal and the strip over it that shows the flood pause and the paused chat.
#include <algorithm>
#include <string>

#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/panel.h"
#include "forms/lang/translate.h"
#include "room/chat_view.h"
#include "room/composer_rules.h"
#include "room/flood_guard.h"
#include "room/room_rules.h"
#include "room/room_window.h"

namespace app {
namespace {

// Connects the message field with chatSender_, which does the sending, the flood pause and the
// typing signal and reaches the field only through the callbacks set in bindComposer. A change of
// text first lays out the composer from the bottom of the panel upwards and then reports the new
// length. The strip above the field is shared by the paused chat and the flood pause, and the
// paused chat takes precedence.
constexpr char kRsTextPaused[] = "UnitMain_rsTPause";
constexpr char kNoFloodForm[] = "TFrmMain";
constexpr char kNoFloodKey[] = "pnlMain.pnlTextChat.pnlNoFlood.Caption";
constexpr wchar_t kNoFloodFallback[] = L"Anti-Flood";
constexpr int kChatViewGap = 56;

}  // namespace

// The shown conversation gives the recipient, and the public chat passes an empty one. Focus
// returns to the field so that typing can go on after a click on the button.
void RoomWindow::submitComposer() {
    if (!controls_.txtMessage || closed_) return;
    const std::string recipient = activeConversation_ ? activeConversation_->id : std::string();
    submitMessage(composerLineText(controls_.txtMessage->getText()), recipient, true);
    controls_.txtMessage->setFocus();
}

bool RoomWindow::submitMessage(const std::wstring& text, const std::string& recipient, bool clearOnSuccess) {
    return chatSender_.submit(text, recipient, clearOnSuccess);
}

void RoomWindow::sendNextMessage() {
    chatSender_.sendNext();
}

void RoomWindow::sendTyping(bool on) {
    chatSender_.sendTyping(on);
}

// Replaces the selection, or inserts at the caret when nothing is selected.
void RoomWindow::insertIntoComposer(const std::wstring& text) {
    if (!controls_.txtMessage || closed_) return;
    controls_.txtMessage->setFocus();
    controls_.txtMessage->replaceSelection(text);
}

// Positions follow from the panel's bottom edge. With a panel of 500 and a composer of 40, barTop
// is 460, the bar sits at 458, a strip 20 high at 440, and the chat view gets a height of 404.
void RoomWindow::layoutComposer() {
    vcl::Ctl* bar = findChild("txtBar");
    if (!bar || !controls_.txtMessage || !controls_.pnlTextChat) return;
    // An empty field still counts as one line, so the composer keeps its smallest height.
    const int lines = std::max(controls_.txtMessage->lineCount(), 1);
    const int height = composerHeight(lines, g_settings.chatFontSize);
    controls_.txtMessage->setVerticalScrollBar(lines >= 2);
    const int barTop = controls_.pnlTextChat->height - height;
    // The bar is moved only when its place or height differs, since this runs at each change of
    // the text.
    if (bar->top != barTop - 2 || bar->height != height) bar->setBounds(bar->left, barTop - 2, -1, height);
    for (vcl::Ctl* strip :
         {static_cast<vcl::Ctl*>(controls_.PnlReconnect), static_cast<vcl::Ctl*>(controls_.pnlNoFlood),
          static_cast<vcl::Ctl*>(controls_.pnlNewMSGs)})
        if (strip) strip->setBounds(strip->left, barTop - strip->height, -1, -1);
    if (controls_.chatView)
        controls_.chatView->setBounds(controls_.chatView->left, controls_.chatView->top, -1,
                                      barTop - kChatViewGap);
    if (vcl::Ctl* line = findChild("TLine13")) {
        line->setBounds(line->left, bar->top - 2, -1, -1);
        line->bringToFront();
    }
    realizeNativeTree();
}

// While the chat is paused, pnlTPC shows how many lines are held; during a flood pause it shows
// seconds. The paused state is tested first and so wins when both apply.
void RoomWindow::updateNoFloodPanel() {
    if (!controls_.pnlNoFlood) return;
    if (chatPaused_) {
        controls_.pnlNoFlood->setCaption(resourceString(kRsTextPaused));
        controls_.pnlNoFlood->setVisible(true);
        controls_.pnlNoFlood->bringToFront();
        if (controls_.pnlTPC) {
            controls_.pnlTPC->setCaption(std::to_wstring(heldLines_.size()));
            controls_.pnlTPC->setVisible(true);
        }
        return;
    }
    // A flood pause that is still running keeps the strip; it is hidden by a later call, after the
    // pause has ended.
    if (floodPauseRunning(chatSender_.state().floodUntil, static_cast<std::uint32_t>(services_.tickCount())))
        return;
    // The flood caption is put back before hiding because floodStarted shows the strip without
    // setting a caption.
    controls_.pnlNoFlood->setCaption(translateFormKey(kNoFloodForm, kNoFloodKey, kNoFloodFallback));
    controls_.pnlNoFlood->setVisible(false);
    if (controls_.pnlTPC) controls_.pnlTPC->setVisible(false);
}

void RoomWindow::bindChatHandlers() {
    bindUserRows();
    bindConversations();
    bindComposer();
}

// The sender's callbacks look up the controls when they run, so a missing message field yields
// empty text and not a null access.
void RoomWindow::bindComposer() {
    chatSender_.composerText = [this] {
        return controls_.txtMessage ? controls_.txtMessage->getText() : std::wstring();
    };
    chatSender_.setComposerText = [this](const std::wstring& text) {
        if (controls_.txtMessage) controls_.txtMessage->setText(text);
    };
    chatSender_.floodStarted = [this] {
        if (controls_.pnlNoFlood) {
            controls_.pnlNoFlood->setVisible(true);
            controls_.pnlNoFlood->bringToFront();
        }
        if (controls_.pnlTPC) {
            // The tick count is cut to 32 bits here and in updateNoFloodPanel, so both compare
            // floodUntil with the same kind of value.
            const auto now = static_cast<std::uint32_t>(services_.tickCount());
            controls_.pnlTPC->setCaption(
                std::to_wstring(floodSecondsLeft(now, chatSender_.state().floodUntil)));
            controls_.pnlTPC->setVisible(true);
        }
    };
    if (controls_.btnSend) controls_.btnSend->onClick = [this](vcl::Ctl*) { submitComposer(); };
    if (!controls_.txtMessage) return;
    // The layout comes first because the new text may have changed the line count; the sender then
    // gets the length for its typing signal.
    controls_.txtMessage->onChange = [this](vcl::Ctl*) {
        layoutComposer();
        chatSender_.composerChanged(controls_.txtMessage->getText().size());
    };
    controls_.txtMessage->onKeyPress = [this](vcl::Ctl*, wchar_t ch) {
        // Enter submits, while Shift+Enter and other characters return false and are left to the
        // field. The high bit of GetKeyState tells that Shift is down.
        if (ch != L'\r' || (GetKeyState(VK_SHIFT) & 0x8000)) return false;
        submitComposer();
        return true;
    };
}

// Nothing is shown unless hooksLive_ is set.
void RoomWindow::unsentLines(const std::vector<OutboxLine>& lines) {
    if (hooksLive_) chatSender_.showUnsent(lines);
}

}  // namespace app
