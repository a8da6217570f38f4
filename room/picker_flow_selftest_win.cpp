// --picker-flow-selftest: the emoticon picker over a shown room window built
// without a session, driven through its own controls and messages.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/program_win.h"
#include "core/selftest_log.h"
#include "core/selftest_run.h"
#include "core/settings.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/panel.h"
#include "forms/draw/image.h"
#include "forms/draw/scratch_dc.h"
#include "room/open_room_records.h"
#include "room/picker_rules.h"
#include "room/room_form_selftests.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr wchar_t kFixtureRoom[] = L"Picker fixture";
constexpr wchar_t kPictureSuffix[] = L".picker.png";
// Time given to queued messages, such as those of an activation change, before a check reads the
// outcome.
constexpr DWORD kSettleMs = 300;
// The gap between two renderings of one preview, with messages running, so that an animation would
// have time to move on.
constexpr DWORD kFrameGapMs = 650;
constexpr int kCell = 40;
constexpr int kExtraCount = 18;

// Runs the thread's messages for about `ms` milliseconds.
void pump(DWORD ms) {
    // The messages are pumped at least once, even for zero milliseconds. The unsigned difference
    // stays right when the tick count wraps round.
    const DWORD start = GetTickCount();
    do {
        vcl::pumpMessages();
        Sleep(10);
    } while (GetTickCount() - start < ms);
}

// The image's own pixels as the picker paints them, on white.
std::vector<std::uint32_t> paintedCell(vcl::Image& image) {
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = vcl::createDibSection32(kCell, kCell, &bits);
    std::vector<std::uint32_t> pixels;
    // If the bitmap cannot be made the result stays empty, which the caller has to tell apart from
    // a real rendering: two empty results would compare equal.
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all = {0, 0, kCell, kCell};
        // A fixed background gives transparent pixels a known colour, so two renderings differ
        // only where the image does.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        image.paint(dc, 0, 0);
        // GDI may still hold drawing calls in its batch; they must be finished before the bitmap's
        // memory is read directly.
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        pixels.assign(p, p + kCell * kCell);
        // A bitmap has to be out of the device context before it can be deleted.
        SelectObject(dc, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// Calls the handler directly instead of sending mouse messages, so neither the control's
// visibility nor its position matters. False means that the control is missing or has no handler.
bool click(vcl::Form& form, const std::string& name) {
    vcl::Ctl* control = form.findChild(name);
    if (!control || !control->onClick) return false;
    control->onClick(control);
    return true;
}

// A missing composer reads as empty text, so a comparison fails instead of dereferencing null.
std::wstring composerText(RoomWindow& room) {
    return room.controls().txtMessage ? room.controls().txtMessage->getText() : std::wstring();
}

// Every image of the popup is a still picture.
bool allStatic(vcl::Ctl& root) {
    // Walks the tree depth first and stops at the first animated image. The root itself is not
    // examined, just what lies below it.
    for (const auto& child : root.children) {
        auto* image = dynamic_cast<vcl::Image*>(child.get());
        if (image && image->animate) return false;
        if (!allStatic(*child)) return false;
    }
    return true;
}

// The checks form one sequence and cannot be reordered freely: the composer's text, the use counts
// and the picker's shown state carry over from each step to the next.
void runChecks(RoomWindow& room, vcl::Form& popup, const std::wstring& outPath, SelfTestLog& log) {
    log.check(IsWindowVisible(popup.hwnd) && !popup.inModalLoop, "picker is a visible modeless window");

    RECT picker = {};
    RECT window = {};
    GetWindowRect(popup.hwnd, &picker);
    GetWindowRect(room.hwnd, &window);
    // GetMonitorInfoW needs the structure's size in its first member before the call.
    MONITORINFO monitor = {sizeof monitor};
    GetMonitorInfoW(MonitorFromWindow(room.hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const int w = picker.right - picker.left;
    const int h = picker.bottom - picker.top;
    const ScreenPoint want = pickerPosition(
        {window.left, window.top, window.right, window.bottom},
        room.controls().pnlUsers ? room.controls().pnlUsers->width : 0, w, h,
        {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom});
    // The expected top is also computed here without pickerPosition, so the check does not rest on
    // that function alone. With a window bottom of 900, a height of 400 and a work area ending at
    // 860, it is min(460, 429) = 429.
    const int wantTop = std::min(static_cast<int>(monitor.rcWork.bottom) - h,
                                 static_cast<int>(window.bottom) - h - kPickerBottomGap);
    log.check(picker.top == wantTop && picker.top == want.y, "picker top above the room window's bottom");
    log.check(picker.left == want.x, "picker left beside the user pane, inside the work area");

    click(popup, "Image1");
    click(popup, "Image1");
    log.check(composerText(room) == L"text:1.:1.", "two clicks on the first emoticon append :1. twice");
    log.check(IsWindowVisible(popup.hwnd), "picker stays visible after picks");
    log.check(GetActiveWindow() == popup.hwnd, "picker keeps the foreground");

    // Emoticon 1 already has two uses; these clicks give 120 three and 5 two. Order by use is 120,
    // 1, 5, whereas order by recency would be 5, 120, 1, so the check can tell the two apart.
    for (int i = 0; i < 3; ++i) click(popup, "Image120");
    click(popup, "Image5");
    click(popup, "Image5");
    click(popup, "IG0");
    const std::vector<int> frequent = g_settings.frequentEmoticons();
    log.check(frequent == std::vector<int>{120, 1, 5}, "most used lists by use count, not by recency");
    // Three emoticons have been used, so the first slot must show 120 and the fourth must be
    // hidden.
    auto* first = popup.findChildAs<vcl::Image>("IR1");
    auto* fourth = popup.findChildAs<vcl::Image>("IR4");
    log.check(
        first && first->visible && first->picture == vcl::getPackImage("E120") && fourth && !fourth->visible,
        "most-used slots refresh");
    // The count of 120 was three before this click and must still be three after it, because a
    // pick from the most-used slots is not counted.
    const std::wstring before = composerText(room);
    click(popup, "IR1");
    log.check(
        composerText(room) == before + L":120." && g_settings.emoUse[120] == 3 && IsWindowVisible(popup.hwnd),
        "a most-used pick appends without counting and keeps the picker open");

    click(popup, "IG5");
    vcl::Ctl* extra = popup.findChild("PN5");
    log.check(extra && extra->visible && extra->children.size() == kExtraCount,
              "fifth group shows its eighteen emoticons");
    auto* preview = popup.findChildAs<vcl::Image>("ExtraEmoji326");
    if (preview) {
        // The preview is rendered twice with messages running in between; a changed pixel would
        // mean that it moved to another frame.
        const std::vector<std::uint32_t> early = paintedCell(*preview);
        pump(kFrameGapMs);
        log.check(!early.empty() && early == paintedCell(*preview),
                  "an animated preview keeps its first frame");
    } else {
        log.check(false, "ExtraEmoji326 exists");
    }
    const std::wstring beforeExtra = composerText(room);
    click(popup, "ExtraEmoji326");
    click(popup, "ExtraEmoji326");
    log.check(composerText(room) == beforeExtra + L":326.:326.", "ExtraEmoji326 twice appends :326. twice");
    log.check(allStatic(popup), "every group, slot and tab is a still picture");
    log.check(room.saveSnapshot(outPath + kPictureSuffix), "room window picture saved");

    // The window handle is kept so that the next check can show that neither the form nor its
    // window was created anew.
    const HWND shown = popup.hwnd;
    openEmoticonPicker(room);
    pump(kSettleMs);
    log.check(room.emoticonPopup() == &popup && popup.hwnd == shown && IsWindowVisible(shown),
              "opening again reuses the shown picker");
    // Activating the room window takes the activation away from the picker, which is what should
    // hide it.
    SetActiveWindow(room.hwnd);
    pump(kSettleMs);
    log.check(!IsWindowVisible(shown) && room.controls().btnSmiles && !room.controls().btnSmiles->down,
              "deactivation hides the picker and releases the smile button");

    // The step before hid the picker, so it is opened again. The characters are sent straight to
    // its window, without going through keyboard input.
    openEmoticonPicker(room);
    pump(kSettleMs);
    const std::wstring beforeKey = composerText(room);
    SendMessageW(popup.hwnd, WM_CHAR, L'Z', 0);
    log.check(composerText(room) == beforeKey + L"Z",
              "a character typed into the picker reaches the composer");
    SendMessageW(popup.hwnd, WM_CHAR, VK_RETURN, 0);
    pump(kSettleMs);
    log.check(room.controls().txtMessage && GetFocus() == room.controls().txtMessage->hwnd,
              "Enter gives the composer the focus");

    saveSettings();
    // Emptying the counts between saving and loading means that the values checked next can come
    // only from the stored settings.
    g_settings.emoUse.clear();
    loadSettings();
    log.check(g_settings.emoUse[120] == 3 && g_settings.emoUse[1] == 2,
              "use counts survive a save and reload");
}

}  // namespace

// Returns 2 when the run cannot be set up; otherwise the result comes from the run's finish().
int runPickerFlowSelfTest(const std::wstring& outPath) {
    SelfTestRun run(outPath, SelfTestFrame().scratchData().keepSettings());
    if (!run.ready()) return 2;
    SelfTestLog& log = run.log();
    // The checks compare exact use counts and an exact most-used list, so both records must start
    // empty.
    g_settings.emoUse.clear();
    g_settings.emo.clear();
    g_settings.soundAlerts = false;
    {
        // The inner block destroys the room window before the run is finished.
        RoomWindow room;
        OpenRoomRecords(room).session().roomDisplayName = kFixtureRoom;
        if (!room.build() || !room.controls().txtMessage) {
            log.check(false, "room window builds");
        } else {
            room.show(SW_SHOWNORMAL);
            // A known starting text, which the first composer check expects in front of the
            // emoticon codes.
            room.controls().txtMessage->setText(L"text");
            openEmoticonPicker(room);
            pump(kSettleMs);
            if (room.emoticonPopup() && room.emoticonPopup()->hwnd)
                runChecks(room, *room.emoticonPopup(), outPath, log);
            else
                log.check(false, "emoticon picker opens");
            room.hideEmoticonPopup();
        }
    }
    return run.finish();
}

}  // namespace app
