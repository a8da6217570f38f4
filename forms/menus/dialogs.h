// The program's standard dialogs: a message, a Yes/No question and a
// one-line input on the alert form, the self-closing toast, and the system
// task dialog. Callers pass message texts already translated; button texts
// are translated here. UI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace vcl {
struct Form;
}

namespace app {

// The icon kinds of the alert form: I1 .. I5.
constexpr int kAlertIconMessage = 1;
constexpr int kAlertIconQuestion = 4;
constexpr unsigned kToastMilliseconds = 2500;

// Loads TFRMALERT over the owner with the heading `title` ("Zuna" when
// empty), the icon of that kind, the close glyph and title-strip dragging
// wired. False when the form cannot be loaded.
bool loadAlertForm(vcl::Form& form, HWND owner, const std::wstring& title, int iconKind);

// A modal message with one OK button; Enter and Escape close it too. Shows
// nothing when the alert form is missing.
void showMessageDialog(HWND owner, const std::wstring& text, const std::wstring& title);

// A modal Yes/No question; true only for Yes or Enter.
bool showConfirmDialog(HWND owner, const std::wstring& text);

// A modal one-line input; on OK or Enter `value` receives the text and the
// result is true, otherwise `value` stays as it was. maxLength 0: no limit.
bool showInputDialog(HWND owner, const std::wstring& title, const std::wstring& prompt, std::wstring& value,
                     bool password, int maxLength);

// Shows the text in the toast, replacing a toast still shown, without taking
// the focus; it closes itself after kToastMilliseconds. With ZUNA_TOAST_SNAP
// set, its picture is saved to that path.
void showToast(const std::wstring& text);
// The current toast, null when none.
vcl::Form* currentToast();
// Destroys the current toast, if any; the program calls it before it ends.
void closeToast();

// The system task dialog with an OK button, or a plain message box when the
// task dialog is missing or fails; the button's id.
int showTaskDialog(HWND owner, const std::wstring& text);

}  // namespace app
