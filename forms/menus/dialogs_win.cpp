/*
 * Builds modal dialogs from one stock form: load it, fill the memo, turn its single button into
 * the wanted ones, bind the keys and run the modal loop. The answer travels as the number given to
 * endModal, where 1 accepts and any other result counts as refusal. Each form is a local variable
 * whose handlers refer back to it, so it must stay in scope until showModal returns. Loading comes
 * first because it installs an Escape handler that the key binding then replaces.
 */
#include "forms/menus/dialogs.h"

#include <string>

#include "forms/base/create_ctl.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"

namespace app {
namespace {

constexpr char kAlertForm[] = "TFRMALERT";
constexpr wchar_t kProductName[] = L"Zuna";
constexpr int kAlertIconCount = 5;
constexpr int kButtonGap = 8;
constexpr int kInputPromptHeight = 36;
constexpr int kInputLeft = 74;
constexpr int kInputTop = 102;
constexpr int kInputWidth = 280;
constexpr int kInputHeight = 22;
constexpr int kInputFontHeight = -12;
constexpr wchar_t kRightToLeftMark[] = L"\x200F";

// Right-to-left text gets a right-to-left mark at both ends of every line,
// so that its leading and trailing punctuation stays with it in the memo,
// whose lines read left to right.
std::wstring readingOrderText(const std::wstring& text) {
    if (!containsRtl(text)) return text;
    std::wstring out = kRightToLeftMark;
    for (wchar_t c : text) {
        if (c == L'\r' || c == L'\n') {
            // A CR LF pair counts as one line end: the CR gets the closing mark before it, and the
            // LF, seeing the CR, adds none. With M for the mark, "A\r\nB" becomes "MAM\r\nMBM".
            if (!out.empty() && out.back() != L'\r' && out.back() != L'\n') out += kRightToLeftMark;
            out += c;
            if (c == L'\n') out += kRightToLeftMark;
            continue;
        }
        out += c;
    }
    return out + kRightToLeftMark;
}

// The message in the memo.
void setMessage(vcl::Form& form, const std::wstring& text) {
    if (auto* memo = form.findChildAs<vcl::Edit>("mmoMsg")) memo->setText(readingOrderText(text));
}

// The strip's one button, restyled: caption and the modal result it ends with.
vcl::GlossyBtn* restyleButton(vcl::Form& form, const wchar_t* english, int result) {
    auto* button = form.findChildAs<vcl::GlossyBtn>("btnCancel");
    // Null is a valid answer here: addButtonLeftOf ignores it, and the dialog still works by its
    // keys.
    if (!button) return nullptr;
    button->setCaption(translateText(english));
    button->onClick = [&form, result](vcl::Ctl*) { form.endModal(result); };
    return button;
}

// A second button cloned left of the first, in the same strip.
void addButtonLeftOf(vcl::Form& form, vcl::GlossyBtn* first, const wchar_t* english, int result) {
    if (!first || !first->parent) return;
    // The second button starts one button width and the gap to the left: a first button at 200
    // that is 75 wide puts it at 200 - 75 - 8 = 117.
    vcl::GlossyBtn* second =
        first->cloneAt(first->parent, first->left - first->width - kButtonGap, translateText(english));
    second->onClick = [&form, result](vcl::Ctl*) { form.endModal(result); };
}

// Enter and Escape end the modal loop with their results, on the form and
// in the memo (focused after a click) and in the input edit, when given.
void endOnEnterAndEscape(vcl::Form& form, int enterResult, int escapeResult, vcl::Ctl* edit = nullptr) {
    Task enter = [&form, enterResult] { form.endModal(enterResult); };
    Task escape = [&form, escapeResult] { form.endModal(escapeResult); };
    // Replaces the Escape-only handler from initDialogTitleBar. The tasks are copied, since the
    // form, the memo and the edit each need their own.
    form.onKeyDown = [enter, escape](int key) {
        if (key != VK_RETURN && key != VK_ESCAPE) return false;
        (key == VK_RETURN ? enter : escape)();
        return true;
    };
    // bindDialogKeys ignores a null control, so a missing memo or edit needs no test here.
    bindDialogKeys(form.findChild("mmoMsg"), enter, escape);
    bindDialogKeys(edit, enter, escape);
}

}  // namespace

bool loadAlertForm(vcl::Form& form, HWND owner, const std::wstring& title, int iconKind) {
    if (!form.load(kAlertForm, owner)) return false;
    if (vcl::Ctl* label = form.findChild("lblTitle")) label->setCaption(kProductName);
    if (vcl::Ctl* heading = form.findChild("btnTitle"))
        heading->setCaption(title.empty() ? kProductName : title);
    // One icon at most stays visible; a kind outside 1 to 5 hides them all.
    for (int i = 1; i <= kAlertIconCount; ++i)
        if (vcl::Ctl* icon = form.findChild("I" + std::to_string(i))) icon->setVisible(i == iconKind);
    initDialogTitleBar(&form, "Image2", "");
    return true;
}

void showMessageDialog(HWND owner, const std::wstring& text, const std::wstring& title) {
    vcl::Form form;
    if (!loadAlertForm(form, owner, title, kAlertIconMessage)) return;
    setMessage(form, text);
    restyleButton(form, L"OK", 1);
    // Both keys may give the same result because nobody reads it.
    endOnEnterAndEscape(form, 1, 1);
    form.showModal(owner);
}

bool showConfirmDialog(HWND owner, const std::wstring& text) {
    vcl::Form form;
    if (!loadAlertForm(form, owner, L"", kAlertIconQuestion)) return false;
    setMessage(form, text);
    // The form's own button becomes No, so Yes is the clone to its left. Escape and the close
    // image give the same 0 as No.
    vcl::GlossyBtn* no = restyleButton(form, L"No", 0);
    addButtonLeftOf(form, no, L"Yes", 1);
    endOnEnterAndEscape(form, 1, 0);
    return form.showModal(owner) == 1;
}

bool showInputDialog(HWND owner, const std::wstring& title, const std::wstring& prompt, std::wstring& value,
                     bool password, int maxLength) {
    vcl::Form form;
    if (!loadAlertForm(form, owner, title, kAlertIconQuestion)) return false;
    setMessage(form, prompt);
    // Only the height changes; the shortened memo gives up space to the edit, which sits at fixed
    // coordinates.
    if (vcl::Ctl* memo = form.findChild("mmoMsg"))
        memo->setBounds(memo->left, memo->top, memo->width, kInputPromptHeight);
    vcl::Edit* edit = vcl::createEdit(&form, kInputLeft, kInputTop, kInputWidth, kInputHeight);
    edit->passwordChar = password ? L'*' : 0;
    edit->maxLength = maxLength;
    edit->text = value;
    edit->font.face = L"Tahoma";
    edit->font.height = kInputFontHeight;
    edit->ownFont = true;
    // The edit's fields are filled in before this call; afterwards the code goes through its
    // methods.
    edit->realize();
    vcl::GlossyBtn* ok = restyleButton(form, L"OK", 1);
    addButtonLeftOf(form, ok, L"Cancel", 0);
    endOnEnterAndEscape(form, 1, 0, edit);
    // Focus and selection wait until the form is shown; with the old value selected, typing
    // replaces it.
    form.onShow = [edit] {
        edit->setFocus();
        edit->selectAll();
    };
    if (form.showModal(owner) != 1) return false;
    // Read while the form is still in scope, after the modal loop has ended.
    value = edit->getText();
    return true;
}

}  // namespace app
