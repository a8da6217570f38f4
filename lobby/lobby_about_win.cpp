/*
 * Builds the lobby's about box from a stored form, fills in its texts and logo, and runs it as a
 * modal dialog over the lobby window. The version shown comes from the running executable's own
 * resources, so it follows the build without a constant here. Controls are looked up by name and
 * skipped when absent, so a form without one of them still opens. The handlers are attached before
 * the modal loop starts.
 */
#include <cstring>

#include "core/text.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "lobby/lobby_window.h"

namespace app {
namespace {

constexpr DWORD kFixedInfoSignature = 0xFEEF04BD;

// "major.minor.patch" of the program's version resource; empty without one.
std::wstring programVersion() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const auto* bytes = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    const DWORD size = found ? SizeofResource(nullptr, found) : 0;
    if (!bytes) return std::wstring();
    // The fixed info follows a header and a padded key string, so it is searched for by its
    // signature in 4-byte steps. The bound keeps the whole structure inside the resource.
    for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, bytes + at, sizeof info);
        if (info.dwSignature != kFixedInfoSignature) continue;
        // Each DWORD packs two numbers: MS 0x00020005 and LS 0x00010003 give "2.5.1", with the
        // last 3 left out.
        return utf8ToWide(std::to_string(HIWORD(info.dwFileVersionMS)) + "." +
                          std::to_string(LOWORD(info.dwFileVersionMS)) + "." +
                          std::to_string(HIWORD(info.dwFileVersionLS)));
    }
    return std::wstring();
}

}  // namespace

void showLobbyAbout(LobbyWindow& lobby) {
    vcl::Form about;
    if (!about.load("TFRMLOBBYABOUT", lobby.hwnd)) return;
    const std::wstring title = lobbyText(LobbyText::About, languageId());
    about.caption = title;
    if (auto* label = about.findChildAs<vcl::Label>("lblTitle")) label->setCaption(title);
    if (auto* label = about.findChildAs<vcl::Label>("lblName")) label->setCaption(L"Zuna");
    if (auto* label = about.findChildAs<vcl::Label>("lblVersion")) {
        const std::wstring version = programVersion();
        label->setCaption(translateText(L"Version") + (version.empty() ? L"" : L" " + version));
    }
    if (auto* logo = about.findChildAs<vcl::Image>("imgLogo"))
        logo->setPicture(vcl::getPackImage("ZUNA_LOGO_WIDE"));
    if (vcl::Ctl* strip = about.findChild("pnlTT")) {
        // The handlers may hold the local form by reference because showModal runs before it goes
        // out of scope.
        strip->onMouseDown = [&about](vcl::Ctl*, int, int, int button) {
            if (button == 0) about.startDrag();
        };
    }
    if (vcl::Ctl* closeImage = about.findChild("Image2"))
        closeImage->onClick = [&about](vcl::Ctl*) { about.endModal(0); };
    if (vcl::Ctl* ok = about.findChild("btnOk")) ok->onClick = [&about](vcl::Ctl*) { about.endModal(1); };
    // Return ends with 1 like the OK button and Escape with 0 like the close image; other keys are
    // reported as unhandled.
    about.onKeyDown = [&about](int key) {
        if (key != VK_ESCAPE && key != VK_RETURN) return false;
        about.endModal(key == VK_RETURN ? 1 : 0);
        return true;
    };
    about.centerOver(lobby.hwnd);
    about.showModal(lobby.hwnd);
}

}  // namespace app
