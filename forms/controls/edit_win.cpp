/*
 * Wraps the native EDIT control for both single-line fields and memos, with multiLine choosing
 * between them. Settings live in fields until createWindow turns them into window styles and
 * messages; the setters afterwards update the field and, if there is a window, the window as well.
 * Change notices arrive through onCommand, except for a memo's text set by code, which setText
 * reports itself.
 */
#include "forms/controls/edit.h"

#include <commctrl.h>

#include "forms/draw/draw_win.h"
#include "forms/lang/translate.h"
#include "forms/pack/props.h"

namespace vcl {

namespace {

constexpr int kScrollHorizontal = 1;
constexpr int kScrollVertical = 2;

}  // namespace

Edit::Edit() {
    color = GetSysColor(COLOR_WINDOW);
}

void Edit::loadProperties(const FormNode& node) {
    Native::loadProperties(node);
    // The class name in the stream decides this, so it must be read before the text below, which
    // comes from a different property for a memo.
    multiLine = node.className == "TMemo";
    readOnly = propBool(node, "ReadOnly", false);
    noBorder = propIdent(node, "BorderStyle") == "bsNone";
    maxLength = propInt(node, "MaxLength", 0);
    alignment =
        readChoice(node, "Alignment", {{"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2}}, 0);
    textHint = app::translateText(propText(node, "TextHint"));
    const std::wstring password = propText(node, "PasswordChar");
    // An edit masks with a single character, so the rest of the string is ignored.
    passwordChar = password.empty() ? 0 : password[0];
    scrollBars = readChoice(node, "ScrollBars",
                            {{"ssBoth", kScrollHorizontal | kScrollVertical},
                             {"ssVertical", kScrollVertical},
                             {"ssHorizontal", kScrollHorizontal}},
                            0);
    if (multiLine) {
        text.clear();
        if (const FormValue* lines = node.findProp("Lines.Strings")) {
            for (std::size_t i = 0; i < lines->items.size(); ++i) {
                // The EDIT control breaks lines at CR LF pairs. The separator goes between lines,
                // so the last one gets no trailing break.
                if (i > 0) text += L"\r\n";
                text += lines->items[i].text;
            }
        }
    } else {
        text = propText(node, "Text");
    }
    color = parseColor(node.findProp("Color"), GetSysColor(COLOR_WINDOW));
    parentColor = false;
}

bool Edit::createWindow() {
    DWORD style = WS_CHILD | WS_TABSTOP;
    if (multiLine) {
        // ES_WANTRETURN lets Enter insert a line break in a dialog instead of pressing the default
        // button.
        style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
        if (scrollBars & kScrollVertical) style |= WS_VSCROLL;
        if (scrollBars & kScrollHorizontal) style |= WS_HSCROLL;
    } else {
        style |= ES_AUTOHSCROLL;
    }
    if (alignment == 1) style |= ES_RIGHT;
    if (alignment == 2) style |= ES_CENTER;
    if (passwordChar) style |= ES_PASSWORD;
    if (readOnly) style |= ES_READONLY;
    DWORD exStyle = noBorder ? 0 : WS_EX_CLIENTEDGE;
    // Reading order is chosen from the text present at creation; setText does not revise it later.
    if (app::containsRtl(text)) exStyle |= WS_EX_RTLREADING;
    HWND window = createChild(L"EDIT", text, style, exStyle, height + extraHeight);
    if (!window) return false;
    // Zero sends nothing and leaves the control's default limit in place. The limit applies to
    // typing and pasting, not to text set by code.
    if (maxLength != 0) SendMessageW(window, EM_LIMITTEXT, static_cast<WPARAM>(maxLength), 0);
    if (passwordChar) SendMessageW(window, EM_SETPASSWORDCHAR, passwordChar, 0);
    // Cue banners work on single-line edits alone. TRUE keeps the hint visible while the empty
    // field has the focus.
    if (!multiLine && !textHint.empty())
        SendMessageW(window, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(textHint.c_str()));
    attachWindow(window);
    return true;
}

bool Edit::onCommand(int code) {
    if (code != EN_CHANGE) return false;
    if (onChange) onChange(this);
    return true;
}

void Edit::setText(const std::wstring& value) {
    text = value;
    if (!hwnd) return;
    // For a single-line edit this raises EN_CHANGE, which reaches onChange through onCommand;
    // firing it here as well would report the change twice.
    SetWindowTextW(hwnd, value.c_str());
    if (multiLine && onChange) onChange(this);
}

void Edit::getSelection(int* start, int* end) const {
    DWORD s = 0;
    DWORD e = 0;
    if (hwnd) SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    // Either pointer may be null when the caller needs just one end.
    if (start) *start = static_cast<int>(s);
    if (end) *end = static_cast<int>(e);
}

void Edit::replaceSelection(const std::wstring& value) {
    if (hwnd) SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(value.c_str()));
}

void Edit::selectAll() {
    // The range 0 to -1 is the control's way of naming the whole text.
    if (hwnd) SendMessageW(hwnd, EM_SETSEL, 0, -1);
}

int Edit::lineCount() const {
    return hwnd ? static_cast<int>(SendMessageW(hwnd, EM_GETLINECOUNT, 0, 0)) : 0;
}

void Edit::setReadOnly(bool value) {
    readOnly = value;
    if (hwnd) SendMessageW(hwnd, EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

void Edit::setMaxLength(int value) {
    maxLength = value;
    if (hwnd) SendMessageW(hwnd, EM_LIMITTEXT, static_cast<WPARAM>(value), 0);
}

void Edit::setVerticalScrollBar(bool value) {
    scrollBars = value ? (scrollBars | kScrollVertical) : (scrollBars & ~kScrollVertical);
    if (!hwnd) return;
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR wanted = value ? (style | WS_VSCROLL) : (style & ~static_cast<LONG_PTR>(WS_VSCROLL));
    // Skips the frame refresh when the bar is already in the wanted state.
    if (wanted == style) return;
    SetWindowLongPtrW(hwnd, GWL_STYLE, wanted);
    // Windows caches frame data, so a changed style bit shows up only after SWP_FRAMECHANGED; the
    // other flags keep position, size, order and activation as they are.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vcl
