#include "forms/menus/dialogs.h"

#include <string>

#include "forms/base/create_ctl.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/lang/translate.h"

namespace app {
namespace {

constexpr char kAlertForm[] = "TFRMALERT";
constexpr wchar_t kProductName[] = L"Zuna";
constexpr int kAlertIconCount = 5;
constexpr int kButtonGap = 8;
constexpr int kKeyEnter = VK_RETURN;
constexpr int kKeyEscape = VK_ESCAPE;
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
            if (!out.empty() && out.back() != L'\r' && out.back() != L'\n') out += kRightToLeftMark;
            out += c;
            if (c == L'\n') out += kRightToLeftMark;
            continue;
        }
        out += c;
    }
    return out + kRightToLeftMark;
}

// The message in the memo. Keys pressed while a click left the focus in the
// memo still reach the form's key-down hook.
void setMessage(vcl::Form& form, const std::wstring& text) {
    auto* memo = form.findChildAs<vcl::Edit>("mmoMsg");
    if (!memo) return;
    memo->setText(readingOrderText(text));
    memo->onKeyDown = [&form](vcl::Ctl*, int key) { return form.onKeyDown && form.onKeyDown(key); };
}

// The strip's one button, restyled: caption and the modal result it ends with.
vcl::GlossyBtn* restyleButton(vcl::Form& form, const wchar_t* english, int result) {
    auto* button = form.findChildAs<vcl::GlossyBtn>("btnCancel");
    if (!button) return nullptr;
    button->setCaption(translateText(english));
    button->onClick = [&form, result](vcl::Ctl*) { form.endModal(result); };
    return button;
}

// A second button cloned left of the first, in the same strip.
void addButtonLeftOf(vcl::Form& form, vcl::GlossyBtn* first, const wchar_t* english, int result) {
    if (!first || !first->parent) return;
    vcl::GlossyBtn* second =
        first->cloneAt(first->parent, first->left - first->width - kButtonGap, translateText(english));
    second->onClick = [&form, result](vcl::Ctl*) { form.endModal(result); };
}

// The form's key-down hook: Enter and Escape end the modal loop with their
// results and count as handled.
void endOnEnterAndEscape(vcl::Form& form, int enterResult, int escapeResult) {
    form.onKeyDown = [&form, enterResult, escapeResult](int key) {
        if (key != kKeyEnter && key != kKeyEscape) return false;
        form.endModal(key == kKeyEnter ? enterResult : escapeResult);
        return true;
    };
}

}  // namespace

bool loadAlertForm(vcl::Form& form, HWND owner, const std::wstring& title, int iconKind) {
    if (!form.load(kAlertForm, owner)) return false;
    if (vcl::Ctl* label = form.findChild("lblTitle")) label->setCaption(kProductName);
    if (vcl::Ctl* heading = form.findChild("btnTitle"))
        heading->setCaption(title.empty() ? kProductName : title);
    for (int i = 1; i <= kAlertIconCount; ++i)
        if (vcl::Ctl* icon = form.findChild("I" + std::to_string(i))) icon->setVisible(i == iconKind);
    if (vcl::Ctl* close = form.findChild("Image2")) close->onClick = [&form](vcl::Ctl*) { form.endModal(0); };
    auto drag = [&form](vcl::Ctl*, int, int, int button) {
        if (button == 0) form.startDrag();
    };
    if (vcl::Ctl* strip = form.findChild("pnlTT")) strip->onMouseDown = drag;
    if (vcl::Ctl* label = form.findChild("lblTitle")) label->onMouseDown = drag;
    return true;
}

void showMessageDialog(HWND owner, const std::wstring& text, const std::wstring& title) {
    vcl::Form form;
    if (!loadAlertForm(form, owner, title, kAlertIconMessage)) return;
    setMessage(form, text);
    restyleButton(form, L"OK", 1);
    endOnEnterAndEscape(form, 1, 1);
    form.showModal(owner);
}

bool showConfirmDialog(HWND owner, const std::wstring& text) {
    vcl::Form form;
    if (!loadAlertForm(form, owner, L"", kAlertIconQuestion)) return false;
    setMessage(form, text);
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
    if (vcl::Ctl* memo = form.findChild("mmoMsg"))
        memo->setBounds(memo->left, memo->top, memo->width, kInputPromptHeight);
    vcl::Edit* edit = vcl::createEdit(&form, kInputLeft, kInputTop, kInputWidth, kInputHeight);
    edit->passwordChar = password ? L'*' : 0;
    edit->maxLength = maxLength;
    edit->text = value;
    edit->font.face = L"Tahoma";
    edit->font.height = kInputFontHeight;
    edit->ownFont = true;
    edit->realize();
    vcl::GlossyBtn* ok = restyleButton(form, L"OK", 1);
    addButtonLeftOf(form, ok, L"Cancel", 0);
    endOnEnterAndEscape(form, 1, 0);
    edit->onKeyDown = [&form](vcl::Ctl*, int key) { return form.onKeyDown(key); };
    form.onShow = [edit] {
        edit->setFocus();
        edit->selectAll();
    };
    if (form.showModal(owner) != 1) return false;
    value = edit->getText();
    return true;
}

}  // namespace app
