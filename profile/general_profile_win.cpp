/*
 * Builds a room's modeless dialog, keeps it in a map keyed by the room window and tears it down.
 * openGeneralProfile() shows the open entry again or makes a new controller, which enters the map
 * only once build() has succeeded. Draft values stay in page_ until commit() writes them, and
 * commit() ends in cancel(), where the closing is done. cancel() marks the controller closed at
 * once but leaves its removal to a posted task, so the handler that called it still has its
 * object.
 */
#include "profile/general_profile.h"

#include <windows.h>

#include "admin/room_theme_win.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/tab_set.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/dialogs.h"
#include "profile/permissions_page.h"
#include "profile/profile_services.h"
#include "profile/profile_windows.h"
#include "room/room_host.h"
#include "room/room_session.h"
#include "room/talk.h"

namespace app {
namespace {

constexpr int kClientWidth = 324;
constexpr int kDesignHeight = 597;
constexpr int kTabWidth = 310;
constexpr int kPermissionsLeft = 7;
constexpr int kPermissionsTop = 61;
constexpr int kPermissionsWidth = 301;
constexpr int kPermissionsHeight = 492;

// The controls that no page of the dialog shows.
constexpr const char* kHiddenControls[] = {"o1", "o2",    "o3",       "o4",      "o5", "o6", "chknpvt",
                                           "chkd", "nchk", "edtP8",  "etNameBG", "Label13", "lblNoAVT",
                                           "P2", "P3",    "P4",       "pnlMod"};

}  // namespace

std::map<RoomHost*, std::shared_ptr<GeneralProfile>>& generalProfiles() {
    static std::map<RoomHost*, std::shared_ptr<GeneralProfile>> profiles;
    return profiles;
}

// The constructor cannot set weakSelf_, as no shared pointer owns the object yet. Without it
// self() is null, and the task posted by cancel() would never match the map entry and erase it.
std::shared_ptr<GeneralProfile> GeneralProfile::make(RoomHost& host) {
    auto profile = std::make_shared<GeneralProfile>(host);
    profile->weakSelf_ = profile;
    return profile;
}

// page_ is given form_, which is declared before it and so is constructed earlier and destroyed
// later.
GeneralProfile::GeneralProfile(RoomHost& host)
    : host_(host), room_(host.roomSession()), page_(host, form_, GeneralPage::Variant::Me) {}

bool GeneralProfile::build() {
    if (!form_.load("TFRMPROFILE", host_.window().hwnd)) return false;
    form_.setClientSize(kClientWidth, kDesignHeight);
    applyManageTheme(host_.palette(), form_);
    for (const char* name : kHiddenControls)
        if (vcl::Ctl* control = form_.findChild(name)) control->setVisible(false);
    bindTabs();
    page_.bind();
    // The height grows only after page_.bind(), from 597 to 622 with a travel row of 25.
    form_.setClientSize(kClientWidth, kDesignHeight + kTravelRowHeight);
    form_.relayoutTree();
    bindButtons();
    form_.onActivate = [this] { page_.syncVolumeBars(); };
    applyManageTheme(host_.palette(), form_);
    armDialogSnapshot(&form_, false);
    return true;
}

void GeneralProfile::bindTabs() {
    auto* tabs = form_.findChildAs<vcl::TabSet>("PTab");
    if (!tabs) return;
    tabs->setBounds(tabs->left, tabs->top, kTabWidth, tabs->height);
    tabs->layoutTabs();
    tabs->setTabIndex(0, false);
    tabs->setVisible(!room_.session().identityKind.empty());
    // The strip returns to tab 0 first, because this dialog is itself that page; tabs 1 and 2 open
    // the editor and other indexes do nothing. The identity is read at the click, since the
    // session may have changed after the strip was bound.
    tabs->onTabSelected = [this, tabs](vcl::Ctl*, int index) {
        tabs->setTabIndex(0, false);
        tabs->invalidate();
        if (index != 1 && index != 2) return;
        if (room_.session().identityKind.empty()) {
            tell(translateText(L"This feature is available for registered accounts only."));
            return;
        }
        runEditorPage(index);
    };
}

void GeneralProfile::runEditorPage(int page) {
    // The editor is modal, so the room can close this dialog while it runs and the posted task can
    // drop the map's reference. This one keeps the object valid for the closed_ test below, which
    // stops a closed dialog from being shown again.
    const std::shared_ptr<GeneralProfile> keep = self();
    form_.hide();
    openProfileEditor(host_, page);
    if (closed_) return;
    form_.show(SW_SHOW);
    SetForegroundWindow(form_.hwnd);
}

void GeneralProfile::tell(const std::wstring& text) {
    const std::shared_ptr<GeneralProfile> keep = self();
    host_.showMessageBox(text, L"", form_.hwnd);
}

void GeneralProfile::bindButtons() {
    const auto drag = [this](vcl::Ctl*, int, int, int button) {
        if (button == 0) form_.startDrag();
    };
    for (const char* name : {"pnlTT", "lblTitle", "Image1"})
        if (vcl::Ctl* control = form_.findChild(name)) control->onMouseDown = drag;
    const auto cancelClick = [this](vcl::Ctl*) { cancel(); };
    if (vcl::Ctl* close = form_.findChild("Image2")) close->onClick = cancelClick;
    if (vcl::Ctl* button = form_.findChild("btnCancel")) button->onClick = cancelClick;
    if (vcl::Ctl* button = form_.findChild("btnOK")) button->onClick = [this](vcl::Ctl*) { commit(true); };
    form_.onClose = [this] { cancel(); };
    if (vcl::Ctl* button = form_.findChild("btnPerm")) {
        // A role of rank 2 or more sees the button; rank 1 does not.
        button->setVisible(roleRank(room_.session().role) > 1);
        button->onClick = [this](vcl::Ctl*) { showPermissions(!permissionsShown_); };
    }
    if (vcl::Ctl* back = form_.findChild("Image4")) back->onClick = [this](vcl::Ctl*) { showPermissions(false); };
    form_.onKeyDown = [this](int key) {
        if (key != VK_ESCAPE) return false;
        // Escape backs out one level at a time: first from the rights page, then from the dialog.
        if (permissionsShown_)
            showPermissions(false);
        else
            cancel();
        return true;
    };
}

void GeneralProfile::commit(bool save) {
    if (closed_) return;
    // Comes first, so that the steps below find the new values already in the settings. The result
    // tells whether the private state has to be sent as well.
    const bool rejectChanged = page_.writeSettings();
    if (save) saveSettings();
    host_.applyChatFont();
    host_.refreshAudioPanel();
    if (room_.talk()) room_.talk()->applyVolumes();
    // Without a session only the sending is skipped; the settings are still written and the dialog
    // still closes.
    if (room_.api().hasSession()) {
        room_.api().statusAndAvatar(page_.status(), page_.avatar());
        if (rejectChanged) {
            postPrivateState(room_);
            showToast(resourceString(g_settings.rejectPrivate ? "UnitMain_rsPVTRJKT" : "UnitMain_rsPVTALW"));
        }
    }
    cancel();
}

void GeneralProfile::cancel() {
    // Makes repeated calls harmless, for instance when the room closes a dialog that commit() has
    // already finished.
    if (closed_) return;
    closed_ = true;
    *alive_ = false;
    // The flag is cleared before the reset: holders of a copied token see false, while a reset
    // alone would leave them reading true.
    alive_.reset();
    form_.hide();
    // held keeps the controller alive until the task has run, and host serves only as a key and is
    // not dereferenced. The dialog may be reopened before then, replacing the entry; the
    // comparison with held leaves that newer one in place.
    net::postToUi([held = self(), host = &host_] {
        auto& profiles = generalProfiles();
        const auto found = profiles.find(host);
        if (found != profiles.end() && found->second == held) profiles.erase(found);
    });
}

void GeneralProfile::showPermissions(bool show) {
    permissionsShown_ = show;
    vcl::Ctl* page = form_.findChild("P4");
    if (!page) return;
    page->setBounds(kPermissionsLeft, kPermissionsTop, kPermissionsWidth, kPermissionsHeight);
    page->setVisible(show);
    if (!show) return;
    page->bringToFront();
    // Hiding and showing the page while a reply is awaited sends no second request; once it has
    // arrived, the next showing asks again.
    if (permissionsPending_) return;
    permissionsPending_ = true;
    // Weak, so a request under way does not prolong the life of a closed dialog.
    std::weak_ptr<GeneralProfile> weak = weakSelf_;
    requestMyPermissions(
        room_,
        [weak](const net::Reply& reply) {
            if (const std::shared_ptr<GeneralProfile> profile = weak.lock()) profile->onPermissionsReply(reply);
        },
        alive_);
}

void GeneralProfile::onPermissionsReply(const net::Reply& reply) {
    // Cleared ahead of the returns below, so a failed request can be repeated by showing the page
    // again.
    permissionsPending_ = false;
    if (closed_) return;
    if (reply.status == 401) {
        cancel();
        room_.resync();
        return;
    }
    if (!reply.ok()) {
        tell(errorText(reply.errorCode()));
        return;
    }
    showCountedRights(form_, repliedRights(reply), permissionBoxCount(roleRank(room_.session().role)));
}

void openGeneralProfile(RoomHost& host) {
    if (host.roomSession().closed()) return;
    auto& profiles = generalProfiles();
    const auto found = profiles.find(&host);
    // A closed entry still waiting for its posted removal counts as absent, and the new controller
    // overwrites it.
    if (found != profiles.end() && !found->second->closed()) {
        vcl::Form& form = found->second->form();
        form.show(SW_SHOW);
        SetForegroundWindow(form.hwnd);
        return;
    }
    std::shared_ptr<GeneralProfile> profile = GeneralProfile::make(host);
    if (!profile->build()) return;
    profiles[&host] = profile;
    profile->form().show(SW_SHOW);
    SetForegroundWindow(profile->form().hwnd);
}

// Does nothing for a room without a dialog. The entry itself stays in the map until the posted
// task runs.
void closeGeneralProfile(RoomHost& host) {
    auto& profiles = generalProfiles();
    const auto found = profiles.find(&host);
    if (found != profiles.end()) found->second->cancel();
}

}  // namespace app
