/*
 * Fills the alert form with the text and runs it as a modal dialog over the room window. Nothing
 * is shown when the room is closed or the form cannot be loaded. The copy button is cloned from
 * "btnCancel", which serves as OK, so a form without that control gets neither handler.
 */
#include "admin/user_info_box.h"

#include "core/clipboard.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr wchar_t kProductName[] = L"Zuna";
constexpr int kButtonGap = 8;
constexpr const char* kAlertIcons[] = {"I1", "I2", "I3", "I4", "I5"};
constexpr char kShownIcon[] = "I2";

}  // namespace

void UserInfoBox::run() {
    if (room_.closed()) return;
    vcl::Form form;
    if (!form.load("TFRMALERT", host_.window().hwnd)) return;
    initDialogTitleBar(&form, "Image2", "Image3");
    if (vcl::Ctl* title = form.findChild("lblTitle")) title->setCaption(kProductName);
    for (const char* name : kAlertIcons)
        if (vcl::Ctl* icon = form.findChild(name)) icon->setVisible(std::string(name) == kShownIcon);
    if (vcl::Ctl* heading = form.findChild("btnTitle")) heading->setCaption(resourceString("UnitMain_rsUNF"));
    if (auto* memo = form.findChildAs<vcl::Edit>("mmoMsg")) {
        memo->setText(text_);
        memo->setReadOnly(true);
    }
    vcl::Form* f = &form;
    if (auto* ok = form.findChildAs<vcl::GlossyBtn>("btnCancel")) {
        ok->setCaption(translateFormKey("TfrmAlert", "btnbar.btnCancel.Caption", L"OK"));
        ok->onClick = [f](vcl::Ctl*) { f->endModal(1); };
        // The copy button goes to the left of OK by one button width and the gap: for OK at 200
        // and 80 wide, 200 - 80 - 8 = 112.
        vcl::GlossyBtn* copy = ok->cloneAt(ok->parent, ok->left - ok->width - kButtonGap, translateText(L"Copy"));
        // The handler has its own copy of the text and leaves the dialog open.
        copy->onClick = [f, text = text_](vcl::Ctl*) { setClipboardText(f->hwnd, text); };
    }
    armDialogSnapshot(&form, true);
    host_.runModalDialog(form, nullptr);
}

}  // namespace app
