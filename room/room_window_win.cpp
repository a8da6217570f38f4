#include "room/room_window.h"

#include "forms/controls/edit.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "forms/controls/progress_marquee.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"

namespace app {
namespace {

constexpr char kRoomForm[] = "TFRMMAIN";
constexpr char kReconnectingText[] = "UnitMain_rsReCnkt";
// Controls without which the room window does not open.
constexpr const char* kRequiredControls[] = {"pnlTT", "pnlUsers",   "pnlTextChat",
                                             "PTab",  "txtMessage", "btnRoomName"};

}  // namespace

RoomWindow::RoomWindow() : RoomSession(programRoomServices()) {}

RoomWindow::~RoomWindow() {
    hooks = RoomHooks();
}

bool RoomWindow::build() {
    if (!load(kRoomForm, nullptr)) return false;
    for (const char* name : kRequiredControls)
        if (!findChild(name)) return false;
    txtMessage = findChildAs<vcl::Edit>("txtMessage");
    PnlReconnect = findChildAs<vcl::Panel>("PnlReconnect");
    lblReconnect = findChildAs<vcl::Label>("lblReconnect");
    lblAttemps = findChildAs<vcl::Label>("lblAttemps");
    vstprbr1 = findChildAs<vcl::ProgressMarquee>("vstprbr1");
    bindSessionHooks();
    return txtMessage != nullptr;
}

void RoomWindow::bindSessionHooks() {
    hooks.reconnectStrip = [this](bool shown, int attempt, bool justAppeared) {
        showStrip(shown, attempt, justAppeared);
    };
    hooks.showMessageBox = [this](const std::wstring& text, const std::wstring& caption) {
        showMessageBox(text, caption);
    };
    hooks.setComposerText = [this](const std::wstring& text) {
        if (txtMessage) txtMessage->setText(text);
    };
    hooks.killPollTimer = [this] { killTimer(kStatePollTimer); };
}

void RoomWindow::showStrip(bool shown, int attempt, bool justAppeared) {
    if (shown) {
        if (lblReconnect) lblReconnect->setCaption(resourceString(kReconnectingText));
        if (lblAttemps) lblAttemps->setCaption(std::to_wstring(attempt));
    }
    for (vcl::Ctl* part : {static_cast<vcl::Ctl*>(PnlReconnect), static_cast<vcl::Ctl*>(lblReconnect),
                           static_cast<vcl::Ctl*>(lblAttemps), static_cast<vcl::Ctl*>(vstprbr1)})
        if (part) part->setVisible(shown);
    if (vstprbr1) {
        vstprbr1->running = shown;
        if (justAppeared) vstprbr1->offset = 0;
        vstprbr1->invalidate();
    }
}

void RoomWindow::showMessageBox(const std::wstring& text, const std::wstring& caption) {
    if (closed) return;
    ++modalDepth;
    showMessageDialog(hwnd, text, caption);
    --modalDepth;
}

}  // namespace app
