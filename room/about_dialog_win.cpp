/*
 * Fills a form loaded from the "TFRMABOUT" resource and runs it modally over the host window. The
 * room window's entry point builds a temporary dialog object and calls its run, which looks up
 * controls by name and skips those it can't find, then wires the ways to close.
 */
#include "room/about_dialog.h"

#include <windows.h>

#include "core/net.h"
#include "core/text.h"
#include "forms/controls/button.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr wchar_t kAboutProduct[] = L"Zuna - ";
constexpr wchar_t kAboutVersion[] = L" : 6.7";
constexpr wchar_t kAboutLine[] = L"Public rooms for voice, video and text chat.";

}  // namespace

void RoomWindow::openAboutDialog() {
    AboutDialog(*this).run();
}

void AboutDialog::run() {
    // A closed room has no use for the dialog, and a form that fails to load ends the call just as
    // silently.
    if (room_.closed()) return;
    vcl::Form dialog;
    if (!dialog.load("TFRMABOUT", host_.window().hwnd)) return;
    if (auto* icon = dialog.findChildAs<vcl::Image>("Image1")) icon->setPicture(vcl::getPackImage("APPICON"));
    if (auto* label = dialog.findChildAs<vcl::Label>("Label1"))
        label->setCaption(kAboutProduct + translateText(L"Audio/Video Chat Rooms"));
    // With an untranslated word this reads "Version : 6.7".
    if (auto* label = dialog.findChildAs<vcl::Label>("Label2"))
        label->setCaption(translateText(L"Version") + kAboutVersion);
    if (auto* label = dialog.findChildAs<vcl::Label>("Label3")) label->setCaption(translateText(kAboutLine));
    if (auto* label = dialog.findChildAs<vcl::Label>("Label4"))
        label->setCaption(utf8ToWide(net::serverHost()));
    if (auto* close = dialog.findChildAs<vcl::Button>("btnOK"))
        close->onClick = [&dialog](vcl::Ctl*) { dialog.endModal(0); };
    // Escape and Enter both end the dialog with result 0, as the button does; other keys are
    // reported as not handled.
    dialog.onKeyDown = [&dialog](int key) {
        if (key != VK_ESCAPE && key != VK_RETURN) return false;
        dialog.endModal(0);
        return true;
    };
    armDialogSnapshot(&dialog, true);
    host_.runModalDialog(dialog, nullptr);
}

}  // namespace app
