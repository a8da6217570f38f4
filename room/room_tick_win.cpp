// The room window's timers: the poll, the 300 ms tick, the unread-tab flash,
// the join-request blink and the leave test.
#include <cstdio>

#include "admin/admin_windows.h"
#include "core/program_win.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/panel.h"
#include "forms/controls/tab_set.h"
#include "room/camera_windows.h"
#include "room/chat_view.h"
#include "room/room_rules.h"
#include "room/room_window.h"
#include "room/talk.h"

namespace app {

bool RoomWindow::onTimer(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message != WM_TIMER) return false;
    result = 0;
    switch (wParam) {
        case kStatePollTimer:
            if (!closed) pollState();
            break;
        case kRoomTickTimer:
            if (!closed) tick();
            break;
        case kTabFlashTimer:
            onTabFlashTimer();
            break;
        case kJoinBlinkTimer:
            onJoinBlinkTimer();
            break;
        case kLeaveTestTimer:
            onLeaveTestTimer();
            break;
        default:
            break;
    }
    return true;
}

void RoomWindow::tick() {
    if (pnlNewMSGs && pnlNewMSGs->visible && chatView && chatView->isAtBottom())
        pnlNewMSGs->setVisible(false);
    if (floodUntil != 0) {
        const std::uint32_t now = static_cast<std::uint32_t>(services.tickCount());
        const std::uint32_t seconds = floodSecondsLeft(now, floodUntil);
        if (seconds > 0) {
            if (pnlTPC) pnlTPC->setCaption(std::to_wstring(seconds));
        } else {
            floodUntil = 0;
            if (pnlNoFlood) pnlNoFlood->setVisible(false);
            if (pnlTPC) pnlTPC->setVisible(false);
        }
    }
    if (!voiceHolderId.empty() && !voiceUnlimited) updateTalkTimer();
    formatRemaining(*this);
    if (talk) talk->tick();
    pruneCameraViewers(*this);
}

void RoomWindow::onTabFlashTimer() {
    if (!PTab) return;
    const bool foreground = hwnd && GetForegroundWindow() == hwnd;
    // The selected tab is the shown conversation's.
    const int shownTab = PTab->tabIndex;
    if (foreground && activeConversation && shownTab > 0 && shownTab < static_cast<int>(PTab->tabs.size()))
        PTab->tabs[static_cast<std::size_t>(shownTab)].modified = false;
    bool anyUnread = false;
    for (std::size_t i = 1; i < PTab->tabs.size(); ++i) anyUnread = anyUnread || PTab->tabs[i].modified;
    if (!foreground) FlashWindow(hwnd, TRUE);
    PTab->flashPhase = anyUnread && !PTab->flashPhase;
    PTab->invalidate();
    if (foreground && !anyUnread) {
        FlashWindow(hwnd, FALSE);
        killTimer(kTabFlashTimer);
    }
}

void RoomWindow::onJoinBlinkTimer() {
    vcl::GlossyBtn* button = btnQ[kQuickButtons - 1];
    if (!button) return;
    button->setImageIndex(nextJoinImage(button->imageIdx));
    button->invalidate();
}

void RoomWindow::onLeaveTestTimer() {
    killTimer(kLeaveTestTimer);
    const std::wstring logPath = services.environment ? services.environment("ZUNA_TEST_LEAVE_LOG") : L"";
    if (!logPath.empty()) {
        if (std::FILE* log = openFile(logPath, L"ab")) {
            std::fprintf(log, "room-enabled-while-dialog=%d\n", IsWindowEnabled(hwnd) ? 1 : 0);
            std::fclose(log);
        }
    }
    close();
}

}  // namespace app
