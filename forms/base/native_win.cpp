/*
 * Keeps real child windows in step with the control tree and turns their messages into control
 * events. A control's createWindow obtains its window from createChild and hands it to
 * attachWindow, which sets the font, installs the subclass procedure and places the window. From
 * then on syncNative compares the wanted state with the last one applied and calls Windows only
 * for differences. The form's nativeWindows map and the control's hwnd both refer to the window,
 * so the destructor and WM_NCDESTROY each clear both, whichever comes first; a form that is being
 * destroyed has its map left alone.
 */
#include "forms/base/native.h"

#include <commctrl.h>
#include <windowsx.h>

#include <vector>

#include "core/program_win.h"
#include "forms/base/form.h"
#include "forms/controls/control_math.h"
#include "forms/draw/draw_win.h"
#include "forms/menus/menu.h"

namespace vcl {

namespace {

constexpr UINT_PTR kSubclassId = 1;

// Visits a control before its children and the children in order, so tree order becomes the Tab
// order. Native controls that are hidden, disabled or without a window are left out, but their
// children are still visited.
void collectFocusable(Ctl* c, std::vector<Native*>& out) {
    if (c->isNative()) {
        Native* n = static_cast<Native*>(c);
        if (n->hwnd && n->isEffectivelyVisible() && n->isEffectivelyEnabled()) out.push_back(n);
    }
    for (std::size_t i = 0; i < c->children.size(); ++i) collectFocusable(c->children[i].get(), out);
}

// The inner boxes of the ancestors in form coordinates, nearest first; the
// form contributes its client area.
std::vector<Box> ancestorInners(const Ctl* control) {
    // The walk stops at the form, because formRect and the form's client area share the form's
    // coordinates.
    std::vector<Box> inners;
    for (const Ctl* a = control->parent; a; a = a->parent) {
        if (a == control->form) {
            RECT client = {0, 0, a->width, a->height};
            if (control->form->hwnd) GetClientRect(control->form->hwnd, &client);
            inners.push_back({client.left, client.top, client.right, client.bottom});
            break;
        }
        const RECT r = a->formRect();
        inners.push_back({r.left + a->borderInset, r.top + a->borderInset, r.right - a->borderInset,
                          r.bottom - a->borderInset});
    }
    return inners;
}

// The control's own menu wins; otherwise the closest ancestor that has one supplies it.
PopupMenu* nearestMenu(Ctl* c) {
    for (; c; c = c->parent)
        if (c->popupMenu) return c->popupMenu;
    return nullptr;
}

}  // namespace

int nextNativeControlId() {
    static int next = 1000;
    return next++;
}

Native::~Native() {
    if (!hwnd) return;
    HWND window = hwnd;
    // The subclass goes first, so that the messages DestroyWindow sends no longer reach a control
    // that is being destroyed.
    RemoveWindowSubclass(window, nativeSubclassProc, kSubclassId);
    if (form && static_cast<Ctl*>(form) != this && !form->destroying) form->nativeWindows.erase(window);
    hwnd = nullptr;
    if (IsWindow(window)) DestroyWindow(window);
}

// The window starts at 0,0 with its final width; syncNative moves it into place later. For a child
// window the menu argument of CreateWindowExW carries the control id.
HWND Native::createChild(const wchar_t* windowClass, const std::wstring& text, DWORD style, DWORD exStyle,
                         int windowHeight) {
    if (!form || !form->hwnd) return nullptr;
    return CreateWindowExW(exStyle, windowClass, text.c_str(), style, 0, 0, width, windowHeight, form->hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextNativeControlId())),
                           app::programInstance(), nullptr);
}

void Native::attachWindow(HWND window) {
    hwnd = window;
    // Resetting lastX alone is enough to force a placement, since syncNative repositions when one
    // value differs. The clip and enabled values describe a fresh window, so a whole, enabled
    // control needs no further calls.
    lastX = -99999;
    lastClip = {-2, -2, -2, -2};
    lastEnabled = true;
    applyFont();
    SetWindowSubclass(window, nativeSubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    syncNative();
}

void Native::applyFont() {
    if (!hwnd) return;
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(getFont(effectiveFont())), TRUE);
}

// Does nothing when the window exists already or the form has none yet. The map entry is made only
// after createWindow succeeds.
void Native::realize() {
    if (hwnd || !form || !form->hwnd) return;
    if (createWindow() && hwnd) form->nativeWindows[hwnd] = this;
    syncNative();
    invalidate();
}

std::wstring Native::getText() const {
    if (!hwnd) return storedText();
    const int length = GetWindowTextLengthW(hwnd);
    // One extra character makes room for the terminator that GetWindowTextW writes; the resize
    // drops it again. For "abc" the buffer has 4 characters, got is 3 and the result has 3.
    std::wstring out(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, &out[0], length + 1);
    out.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return out;
}

void Native::setFocus() {
    if (hwnd) SetFocus(hwnd);
}

// Cheap to call repeatedly: position, clip region and enabled state are each applied only when
// they differ from the remembered values.
void Native::syncNative() {
    if (!hwnd || !form) return;
    const POINT p = formPosition();
    const int windowHeight = height + extraHeight;
    const bool shown = isEffectivelyVisible();
    if (p.x != lastX || p.y != lastY || width != lastWidth || windowHeight != lastHeight ||
        shown != lastShown) {
        SetWindowPos(hwnd, nullptr, p.x, p.y, width, windowHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        lastX = p.x;
        lastY = p.y;
        lastWidth = width;
        lastHeight = windowHeight;
        lastShown = shown;
    }

    const NativeClip clip = nativeClip({p.x, p.y, p.x + width, p.y + height}, ancestorInners(this));
    const RECT wanted = clip.whole
                            ? RECT{-2, -2, -2, -2}
                            : RECT{clip.region.left, clip.region.top, clip.region.right, clip.region.bottom};
    if (!EqualRect(&wanted, &lastClip)) {
        // A null region removes the clipping. Windows owns the region once SetWindowRgn succeeds,
        // so it is not deleted here.
        SetWindowRgn(
            hwnd, clip.whole ? nullptr : CreateRectRgn(wanted.left, wanted.top, wanted.right, wanted.bottom),
            TRUE);
        lastClip = wanted;
    }

    const bool enable = isEffectivelyEnabled();
    if (enable != lastEnabled) {
        EnableWindow(hwnd, enable);
        lastEnabled = enable;
    }
}

void focusNextNative(Ctl* control, bool backwards) {
    if (!control || !control->form) return;
    std::vector<Native*> list;
    collectFocusable(control->form, list);
    const int count = static_cast<int>(list.size());
    // An index equal to count tells nextFocusIndex that the control is not in the list, for
    // example because it is hidden or not native.
    int index = count;
    for (int i = 0; i < count; ++i)
        if (list[i] == control) index = i;
    const int next = nextFocusIndex(index, count, backwards);
    if (next < 0) return;
    SetFocus(list[next]->hwnd);
    SendMessageW(list[next]->hwnd, EM_SETSEL, 0, -1);
}

// A case that returns 0 swallows the message; one that breaks passes it on to the window's own
// procedure through DefSubclassProc.
LRESULT CALLBACK nativeSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR data) {
    Native* n = reinterpret_cast<Native*>(data);
    switch (message) {
        case WM_KEYDOWN: {
            const int key = static_cast<int>(wParam);
            // The control's handler sees the key before the Tab handling and can suppress it by
            // returning true.
            if (n->onKeyDown && n->onKeyDown(n, key)) return 0;
            if (key == VK_TAB) {
                focusNextNative(n, GetKeyState(VK_SHIFT) < 0);
                return 0;
            }
            break;
        }
        case WM_CHAR: {
            const wchar_t ch = static_cast<wchar_t>(wParam);
            if (n->onKeyPress && n->onKeyPress(n, ch)) return 0;
            // A single-line edit beeps when it gets a carriage return. onKeyPress has already seen
            // the character by now.
            if (ch == L'\r' && n->swallowsEnter()) return 0;
            // TranslateMessage also makes a character out of the Tab key that WM_KEYDOWN handled;
            // it must not reach the control as text.
            if (ch == L'\t') return 0;
            break;
        }
        case WM_LBUTTONUP: {
            // The window handles the release first, so onClick sees its updated state.
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            if (n->onClick) n->onClick(n);
            return result;
        }
        case WM_SETFOCUS:
            // Focus changes are reported through the mouse hooks: gaining focus calls onMouseEnter
            // and losing it calls onMouseLeave.
            if (n->onMouseEnter) n->onMouseEnter(n);
            break;
        case WM_KILLFOCUS:
            if (n->onMouseLeave) n->onMouseLeave(n);
            break;
        case WM_MOUSEWHEEL: {
            const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            HWND under = WindowFromPoint(pt);
            // The wheel message can arrive here while the pointer is over something else; the form
            // then gets it instead. The coordinates are screen coordinates, as WindowFromPoint
            // expects.
            if (under != window && !IsChild(window, under) && n->form && n->form->hwnd) {
                SendMessageW(n->form->hwnd, message, wParam, lParam);
                return 0;
            }
            break;
        }
        case WM_CONTEXTMENU: {
            PopupMenu* menu = nearestMenu(n);
            if (!menu) break;
            POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // An lParam of -1 means the menu was asked for by keyboard, so there is no pointer
            // position. For a window at 100,200 the menu opens at 108,208.
            if (lParam == -1) {
                RECT r;
                GetWindowRect(window, &r);
                at = {r.left + 8, r.top + 8};
            }
            menu->track(n->form && n->form->hwnd ? n->form->hwnd : window, at.x, at.y, 0);
            return 0;
        }
        // The window can go before its control, for instance along with its parent window.
        // Clearing hwnd makes later calls and the destructor skip the dead handle.
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, nativeSubclassProc, kSubclassId);
            if (n->form && static_cast<Ctl*>(n->form) != n && !n->form->destroying)
                n->form->nativeWindows.erase(window);
            n->hwnd = nullptr;
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace vcl
