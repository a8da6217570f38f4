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

constexpr char kRsTextPaused[] = "UnitMain_rsTPause";
constexpr char kNoFloodForm[] = "TFrmMain";
constexpr char kNoFloodKey[] = "pnlMain.pnlTextChat.pnlNoFlood.Caption";
constexpr wchar_t kNoFloodFallback[] = L"Anti-Flood";
constexpr int kChatViewGap = 56;

}  // namespace

void RoomWindow::submitComposer() {
    if (!txtMessage || closed) return;
    const std::string recipient = activeConversation ? activeConversation->id : std::string();
    submitMessage(composerLineText(txtMessage->getText()), recipient, true);
    txtMessage->setFocus();
}

bool RoomWindow::submitMessage(const std::wstring& text, const std::string& recipient, bool clearOnSuccess) {
    return chatSender.submit(text, recipient, clearOnSuccess);
}

void RoomWindow::sendNextMessage() {
    chatSender.sendNext();
}

void RoomWindow::sendTyping(bool on) {
    chatSender.sendTyping(on);
}

void RoomWindow::insertIntoComposer(const std::wstring& text) {
    if (!txtMessage || closed) return;
    txtMessage->setFocus();
    txtMessage->replaceSelection(text);
}

void RoomWindow::layoutComposer() {
    vcl::Ctl* bar = findChild("txtBar");
    if (!bar || !txtMessage || !pnlTextChat) return;
    const int lines = std::max(txtMessage->lineCount(), 1);
    const int height = composerHeight(lines, g_settings.chatFontSize);
    txtMessage->setVerticalScrollBar(lines >= 2);
    const int barTop = pnlTextChat->height - height;
    if (bar->top != barTop - 2 || bar->height != height) bar->setBounds(bar->left, barTop - 2, -1, height);
    for (vcl::Ctl* strip : {static_cast<vcl::Ctl*>(PnlReconnect), static_cast<vcl::Ctl*>(pnlNoFlood),
                            static_cast<vcl::Ctl*>(pnlNewMSGs)})
        if (strip) strip->setBounds(strip->left, barTop - strip->height, -1, -1);
    if (chatView) chatView->setBounds(chatView->left, chatView->top, -1, barTop - kChatViewGap);
    if (vcl::Ctl* line = findChild("TLine13")) {
        line->setBounds(line->left, bar->top - 2, -1, -1);
        line->bringToFront();
    }
    realizeNativeTree();
}

void RoomWindow::updateNoFloodPanel() {
    if (!pnlNoFlood) return;
    if (chatPaused) {
        pnlNoFlood->setCaption(resourceString(kRsTextPaused));
        pnlNoFlood->setVisible(true);
        pnlNoFlood->bringToFront();
        if (pnlTPC) {
            pnlTPC->setCaption(std::to_wstring(heldLines.size()));
            pnlTPC->setVisible(true);
        }
        return;
    }
    if (floodPauseRunning(floodUntil, static_cast<std::uint32_t>(services.tickCount()))) return;
    pnlNoFlood->setCaption(translateFormKey(kNoFloodForm, kNoFloodKey, kNoFloodFallback));
    pnlNoFlood->setVisible(false);
    if (pnlTPC) pnlTPC->setVisible(false);
}

void RoomWindow::bindChatHandlers() {
    bindUserRows();
    bindConversations();
    bindComposer();
}

void RoomWindow::bindComposer() {
    chatSender.composerText = [this] { return txtMessage ? txtMessage->getText() : std::wstring(); };
    chatSender.setComposerText = [this](const std::wstring& text) {
        if (txtMessage) txtMessage->setText(text);
    };
    chatSender.floodStarted = [this] {
        if (pnlNoFlood) {
            pnlNoFlood->setVisible(true);
            pnlNoFlood->bringToFront();
        }
        if (pnlTPC) {
            const auto now = static_cast<std::uint32_t>(services.tickCount());
            pnlTPC->setCaption(std::to_wstring(floodSecondsLeft(now, floodUntil)));
            pnlTPC->setVisible(true);
        }
    };
    hooks.unsentLines = [this](const std::vector<OutboxLine>& lines) { chatSender.showUnsent(lines); };
    hooks.updateNoFloodPanel = [this] { updateNoFloodPanel(); };
    if (btnSend) btnSend->onClick = [this](vcl::Ctl*) { submitComposer(); };
    if (!txtMessage) return;
    txtMessage->onChange = [this](vcl::Ctl*) {
        layoutComposer();
        chatSender.composerChanged(txtMessage->getText().size());
    };
    txtMessage->onKeyPress = [this](vcl::Ctl*, wchar_t ch) {
        if (ch != L'\r' || (GetKeyState(VK_SHIFT) & 0x8000)) return false;
        submitComposer();
        return true;
    };
}

}  // namespace app
