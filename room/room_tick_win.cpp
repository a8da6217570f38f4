// The room window's timers: the poll, the 300 ms tick, the unread-tab flash,
// the join-request blink and the leave test.
#include <cstdio>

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

// Hands the room window's WM_TIMER messages to their handlers and does the periodic work. Any
// WM_TIMER is reported as handled with result 0, even one with an unknown id. The poll and the
// tick stop working once closed_ is set, while the flash, blink and leave-test handlers run
// regardless. The flash timer ends itself when nothing is left to signal, the blink timer is ended
// through setJoinBlink, and the leave test fires once.
bool RoomWindow::onTimer(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message != WM_TIMER) return false;
    result = 0;
    switch (wParam) {
        case kStatePollTimer:
            if (!closed_) pollState();
            break;
        case kRoomTickTimer:
            if (!closed_) tick();
            break;
        case kTabFlashTimer:
            handleTabFlashTimer();
            break;
        case kJoinBlinkTimer:
            handleJoinBlinkTimer();
            break;
        case kLeaveTestTimer:
            handleLeaveTestTimer();
            break;
        default:
            break;
    }
    return true;
}

void RoomWindow::tick() {
    if (controls_.pnlNewMSGs && controls_.pnlNewMSGs->visible && controls_.chatView &&
        controls_.chatView->isAtBottom())
        controls_.pnlNewMSGs->setVisible(false);
    // A floodUntil of 0 means no wait is running. When the seconds reach 0 the mark is cleared
    // along with hiding the panels, so later ticks skip this block.
    if (chatSender_.state().floodUntil != 0) {
        const std::uint32_t now = static_cast<std::uint32_t>(services_.tickCount());
        const std::uint32_t seconds = floodSecondsLeft(now, chatSender_.state().floodUntil);
        if (seconds > 0) {
            if (controls_.pnlTPC) controls_.pnlTPC->setCaption(std::to_wstring(seconds));
        } else {
            chatSender_.state().floodUntil = 0;
            if (controls_.pnlNoFlood) controls_.pnlNoFlood->setVisible(false);
            if (controls_.pnlTPC) controls_.pnlTPC->setVisible(false);
        }
    }
    // Only a limited talk time changes from tick to tick; the unlimited text needs no renewal
    // here.
    if (!voiceHolderId_.empty() && !voiceUnlimited_) updateTalkTimer();
    showMuteRemaining();
    if (talk_) talk_->tick();
    pruneCameraViewers(*this);
}

// Flashing goes on until the window is in front and no private tab is unread. With tab 2 shown and
// tab 3 unread, coming to the front clears tab 2 only, and the timer runs on until tab 3 is read.
// Tab 0, the public chat, is never counted.
void RoomWindow::handleTabFlashTimer() {
    if (!controls_.PTab) return;
    const bool foreground = hwnd && GetForegroundWindow() == hwnd;
    // The selected tab is the shown conversation's.
    const int shownTab = controls_.PTab->tabIndex;
    if (foreground && activeConversation_ && shownTab > 0 &&
        shownTab < static_cast<int>(controls_.PTab->tabs.size()))
        controls_.PTab->tabs[static_cast<std::size_t>(shownTab)].modified = false;
    bool anyUnread = false;
    for (std::size_t i = 1; i < controls_.PTab->tabs.size(); ++i)
        anyUnread = anyUnread || controls_.PTab->tabs[i].modified;
    if (!foreground) FlashWindow(hwnd, TRUE);
    // Without unread tabs the phase is forced to false, so the tabs are not left in the flashed
    // state when the timer stops.
    controls_.PTab->flashPhase = anyUnread && !controls_.PTab->flashPhase;
    controls_.PTab->invalidate();
    if (foreground && !anyUnread) {
        FlashWindow(hwnd, FALSE);
        killTimer(kTabFlashTimer);
    }
}

// joinBlinkOn_ mirrors the timer, so asking twice for the same state neither sets nor kills it
// again.
void RoomWindow::setJoinBlink(bool on) {
    if (on && !joinBlinkOn_) setTimer(kJoinBlinkTimer, kJoinBlinkMs);
    if (!on && joinBlinkOn_) killTimer(kJoinBlinkTimer);
    joinBlinkOn_ = on;
}

void RoomWindow::handleJoinBlinkTimer() {
    vcl::GlossyBtn* button = controls_.btnQ[kQuickButtons - 1];
    if (!button) return;
    button->setImageIndex(nextJoinImage(button->imageIdx));
    button->invalidate();
}

void RoomWindow::handleLeaveTestTimer() {
    // Killed first, because a form timer repeats and the leave must be started once.
    killTimer(kLeaveTestTimer);
    const std::wstring logPath = environment("ZUNA_TEST_LEAVE_LOG");
    if (!logPath.empty()) {
        if (std::FILE* log = openFile(logPath, L"ab")) {
            std::fprintf(log, "room-enabled-while-dialog=%d\n", IsWindowEnabled(hwnd) ? 1 : 0);
            std::fclose(log);
        }
    }
    close();
}

}  // namespace app
