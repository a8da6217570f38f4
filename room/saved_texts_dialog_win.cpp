// The saved-texts dialog, which edits the twelve texts of the saved-text
// menu, and the About dialog.
#include <windows.h>

#include <string>
#include <vector>

#include "core/net.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/button.h"
#include "forms/controls/edit.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "room/dialog_rules.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr wchar_t kAboutProduct[] = L"Zuna - ";
constexpr wchar_t kAboutVersion[] = L" : 6.7";
constexpr wchar_t kAboutLine[] = L"Public rooms for voice, video and text chat.";

}  // namespace

void RoomWindow::openSavedTextsDialog() {
    if (closed) return;
    vcl::Form dialog;
    if (!dialog.load("TFRMSMESSAGES", hwnd)) return;
    std::vector<vcl::Edit*> edits;
    Task save = [&dialog] { dialog.endModal(1); };
    Task cancel = [&dialog] { dialog.endModal(0); };
    for (int i = 1; i <= kSavedTextEdits; ++i) {
        auto* edit = dialog.findChildAs<vcl::Edit>("Edit" + std::to_string(i));
        if (!edit) continue;
        edit->maxLength = kMaxSavedTextChars;
        if (edit->hwnd) SendMessageW(edit->hwnd, EM_LIMITTEXT, kMaxSavedTextChars, 0);
        if (edits.size() < g_settings.stJson.size()) edit->setText(g_settings.stJson[edits.size()]);
        bindDialogKeys(edit, save, cancel);
        edits.push_back(edit);
    }
    if (vcl::Ctl* button = dialog.findChild("btnLogin")) button->onClick = [save](vcl::Ctl*) { save(); };
    if (vcl::Ctl* button = dialog.findChild("btnExit")) button->onClick = [cancel](vcl::Ctl*) { cancel(); };
    dialog.onKeyDown = [cancel](int key) {
        if (key != VK_ESCAPE) return false;
        cancel();
        return true;
    };
    dialog.onShow = [&edits] {
        if (!edits.empty()) edits.front()->setFocus();
    };
    armDialogSnapshot(&dialog, true);
    if (runModalDialog(dialog, nullptr) != 1 || closed) return;
    std::vector<std::wstring> texts;
    for (vcl::Edit* edit : edits) texts.push_back(edit->getText());
    g_settings.stJson = mergeSavedTexts(texts, g_settings.stJson);
    saveSettings();
    fillSavedTexts();
}

void RoomWindow::openAboutDialog() {
    if (closed) return;
    vcl::Form dialog;
    if (!dialog.load("TFRMABOUT", hwnd)) return;
    if (auto* icon = dialog.findChildAs<vcl::Image>("Image1")) icon->setPicture(vcl::getPackImage("APPICON"));
    if (auto* label = dialog.findChildAs<vcl::Label>("Label1"))
        label->setCaption(kAboutProduct + translateText(L"Audio/Video Chat Rooms"));
    if (auto* label = dialog.findChildAs<vcl::Label>("Label2"))
        label->setCaption(translateText(L"Version") + kAboutVersion);
    if (auto* label = dialog.findChildAs<vcl::Label>("Label3")) label->setCaption(translateText(kAboutLine));
    if (auto* label = dialog.findChildAs<vcl::Label>("Label4"))
        label->setCaption(utf8ToWide(net::serverHost()));
    if (auto* close = dialog.findChildAs<vcl::Button>("btnOK"))
        close->onClick = [&dialog](vcl::Ctl*) { dialog.endModal(0); };
    dialog.onKeyDown = [&dialog](int key) {
        if (key != VK_ESCAPE && key != VK_RETURN) return false;
        dialog.endModal(0);
        return true;
    };
    armDialogSnapshot(&dialog, true);
    runModalDialog(dialog, nullptr);
}

}  // namespace app
