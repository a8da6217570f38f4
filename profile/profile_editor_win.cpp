/*
 * Runs the profile editor as a modal dialog with two faces: native pages and, for a registered
 * user starting on the profile or password page, an HTML view laid over them. The native controls
 * hold the data for both: replies fill them, renderProfileEditor turns them into the page's model,
 * and messages from the page write back into them before a save or password change is sent. If the
 * view fails, the hidden controls are shown again with their contents. Callbacks refer to an
 * editor on the stack, so the alive flag guards late ones, and closeOutcome acts only after the
 * modal loop has ended.
 */
#include "profile/profile_editor.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "admin/test_hooks.h"
#include "core/automation.h"
#include "core/json.h"
#include "core/net.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/label.h"
#include "forms/controls/tab_set.h"
#include "forms/html/html_view.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/menus/dialogs.h"
#include "forms/pack/pack.h"
#include "profile/profile_services.h"
#include "profile/profile_windows.h"
#include "room/room_host.h"
#include "room/room_session.h"
#include "room/talk.h"

namespace app {
namespace {

constexpr char kEditorPage[] = "H:PROFILE_EDITOR_ANDROID";
constexpr int kGeneralHeight = 619;
constexpr int kPageLeft = 7;
constexpr int kGeneralTop = 64;
constexpr int kProfileTop = 66;
constexpr int kPremiumProfileTop = 96;
constexpr int kProfileBarHeight = 46;
constexpr int kPasswordTop = 61;
constexpr int kPasswordWidth = 313;
constexpr int kPasswordHeight = 151;
constexpr int kPasswordClientHeight = 258;
constexpr int kRightsTop = 32;
constexpr int kRightsWidth = 301;
constexpr int kRightsRowHeight = 16;
constexpr int kRightsPageExtra = 66;
constexpr int kRightsClientExtra = 78;
// Stands in for the number of rights until the reply has told the real one.
constexpr int kRightsRowsBeforeReply = 4;
constexpr int kHtmlWidth = 560;
constexpr int kViewMargin = 5;
constexpr int kTabStripWidth = 310;
constexpr int kTabWidths[3] = {78, 102, 130};
// Running sums of the widths: 0, 78, 78 + 102 = 180; the last tab ends at 180 + 130 = 310, the
// strip width.
constexpr int kTabLefts[3] = {0, 78, 180};
constexpr int kMinFieldWidth = 21;
constexpr int kFieldRightGap = 3;
constexpr int kMaxStripWidth = 27;
constexpr COLORREF kStripColour = RGB(226, 226, 226);
constexpr COLORREF kStripFocusColour = RGB(55, 156, 255);
constexpr COLORREF kDefaultAccent = RGB(0x54, 0x54, 0x5D);
constexpr int kPasswordLimit = 64;
constexpr wchar_t kPasswordMask = L'*';

// The page model's keys of edtP1..edtP7.
constexpr const char* kPageFieldKeys[kOwnProfileFields] = {"realName", "gender",       "birthDate", "nationality",
                                                           "location", "relationship", "work"};

// Controls of the form that openProfileEditor hides right after loading it.
constexpr const char* kLegacyControls[] = {"o1",    "o2",       "o3",      "o4",      "o5",      "o6",
                                           "chknpvt", "chkd",   "nchk",    "edtP8",   "etNameBG", "Label13",
                                           "lblNoAVT"};

// The page's script that fills the real name and saves ("editor-profile").
constexpr char kBridgeSaveScript[] =
    "(function(){var i=document.querySelector('input.entry');"
    "if(i){i.value='Browser bridge saved';i.dispatchEvent(new Event('input',{bubbles:true}));}"
    "var b=document.querySelectorAll('footer button');if(b.length)b[b.length-1].click();})();";
// Posts "editorSnapshotReady" once the fonts are in and two frames drawn.
constexpr char kSnapshotScript[] =
    "document.fonts.ready.then(function(){requestAnimationFrame(function(){requestAnimationFrame(function(){"
    "window.chrome.webview.postMessage(JSON.stringify({action:'editorSnapshotReady'}));});});});";

// Lookups may find nothing, so the pointers can be null and their users test them. The form counts
// from 1 and the arrays from 0: e.fields[0] is edtP1. This must run before the buttons are bound
// and the first page is laid out.
void findControls(ProfileEditor& e) {
    vcl::Form& f = e.form;
    for (int i = 0; i < 4; ++i) e.pages[i] = f.findChild("P" + std::to_string(i + 1));
    e.mood = f.findChild("pnlMod");
    e.tabs = f.findChildAs<vcl::TabSet>("PTab");
    e.tabLine = f.findChild("TLine12");
    e.permissionsButton = f.findChild("btnPerm");
    e.okButton = f.findChildAs<vcl::GlossyBtn>("btnOK");
    e.cancelButton = f.findChild("btnCancel");
    for (int i = 0; i < kOwnProfileFields; ++i) e.fields[i] = f.findChildAs<vcl::Edit>("edtP" + std::to_string(i + 1));
    e.about = f.findChildAs<vcl::Edit>("mmoABT");
    e.moodEdit = f.findChildAs<vcl::Edit>("EdtP9");
    for (int i = 0; i < kSocialLinks; ++i) {
        e.links[i] = f.findChildAs<vcl::Edit>("edtS" + std::to_string(i + 1));
        e.linkBoxes[i] = f.findChildAs<vcl::CheckBox>("CB" + std::to_string(i + 1));
    }
    e.expiryLabel = f.findChildAs<vcl::Label>("lblAExp");
    e.currentPassword = f.findChildAs<vcl::Edit>("edtCPW");
    e.accountCode = f.findChildAs<vcl::Edit>("edtACD");
    e.newPassword = f.findChildAs<vcl::Edit>("edtNPW1");
    e.confirmation = f.findChildAs<vcl::Edit>("edtNPW2");
}

void placePage(vcl::Ctl* page, int top, int width, int height) {
    if (page) page->setBounds(kPageLeft, top, width, height);
}

// The child windows asked for by the page's buttons; the editor ends when
// the room has gone meanwhile.
void endIfRoomGone(ProfileEditor& editor) {
    if (editor.room.closed() || editor.room.ended()) editor.form.endModal(0);
}

void openOwnPhotos(ProfileEditor& editor) {
    openUserProfile(editor.host, ownUserRecord(editor.room), 1, editor.form.hwnd);
    endIfRoomGone(editor);
}

void pickNameStyle(ProfileEditor& editor) {
    // The test is needed although the button is hidden for others, because the page's
    // pickNameStyle message also ends up here.
    if (!editor.premium) return;
    showNameStylePicker(editor.host, editor.form.hwnd, editor.style);
    endIfRoomGone(editor);
}

void bindButtons(ProfileEditor& e) {
    vcl::Form& f = e.form;
    if (e.tabs) {
        e.tabs->onTabSelected = [&e](vcl::Ctl*, int index) {
            // Only the general tab is open without a registered account. The strip has already
            // moved to the clicked tab, so it is put back to 0 to match the page still showing.
            if (index >= 1 && !e.registered) {
                showMessageDialog(e.form.hwnd, e.registeredOnly, L"");
                e.tabs->setTabIndex(0, false);
                e.tabs->invalidate();
                return;
            }
            setProfileEditorPage(e, index);
        };
    }
    // Page 3 has no tab; this button leads to it and Image4 leads back to page 0.
    if (e.permissionsButton) e.permissionsButton->onClick = [&e](vcl::Ctl*) { setProfileEditorPage(e, 3); };
    if (vcl::Ctl* back = f.findChild("Image4")) back->onClick = [&e](vcl::Ctl*) { setProfileEditorPage(e, 0); };
    if (e.cancelButton) e.cancelButton->onClick = [&e](vcl::Ctl*) { e.form.endModal(0); };
    if (e.okButton) {
        e.okButton->onClick = [&e](vcl::Ctl*) {
            if (e.busy) return;
            // On the profile and password pages the dialog stays open until the reply settles it;
            // on the others OK closes at once with 1.
            if (e.page == 1)
                saveOwnProfile(e);
            else if (e.page == 2)
                submitPasswordChange(e);
            else
                e.form.endModal(1);
        };
    }
    const Task end = [&e] { e.form.endModal(0); };
    const Task save = [&e] { saveOwnProfile(e); };
    for (vcl::Edit* edit : e.fields) bindDialogKeys(edit, save, end);
    bindDialogKeys(e.moodEdit, save, end);
    for (vcl::Edit* edit : e.links) bindDialogKeys(edit, save, end);
    const Task change = [&e] { submitPasswordChange(e); };
    for (vcl::Edit* edit : {e.currentPassword, e.accountCode, e.newPassword, e.confirmation}) {
        // The list is built from lookups that may be null, and the two settings below write
        // through the pointer.
        if (!edit) continue;
        edit->passwordChar = kPasswordMask;
        edit->setMaxLength(kPasswordLimit);
        bindDialogKeys(edit, change, end);
    }
    if (vcl::Ctl* style = f.findChild("btnNameBG")) {
        style->setVisible(e.premium);
        style->onClick = [&e](vcl::Ctl*) { pickNameStyle(e); };
    }
    if (vcl::Ctl* upload = f.findChild("btnUpload")) {
        upload->onClick = [&e](vcl::Ctl*) {
            openMyAlbum(e.host, e.form.hwnd);
            endIfRoomGone(e);
        };
    }
    if (vcl::Ctl* photos = f.findChild("aVqxaecWQd4411")) photos->onClick = [&e](vcl::Ctl*) { openOwnPhotos(e); };
}

void layoutTabs(ProfileEditor& e) {
    if (!e.tabs) return;
    e.tabs->setBounds(e.tabs->left, e.tabs->top, kTabStripWidth, e.tabs->height);
    // The strip's own layout runs first, because the fixed positions set below have to replace its
    // result.
    e.tabs->layoutTabs();
    // The position tables have three entries, so another number of tabs keeps the strip's own
    // layout.
    if (e.tabs->tabs.size() != 3) return;
    for (int i = 0; i < 3; ++i) {
        e.tabs->tabs[i].x = kTabLefts[i];
        e.tabs->tabs[i].width = kTabWidths[i];
    }
    e.tabs->invalidate();
}

// The view over the whole client area with the editor page; false when the
// pack has no page.
bool startHtmlView(ProfileEditor& e) {
    std::uint32_t size = 0;
    const std::uint8_t* bytes = findPackEntry(kEditorPage, &size);
    if (!bytes || size == 0) return false;
    // The height follows the screen while the width is fixed: the view gets 560 - 2 * 5 = 550
    // across.
    const int height = profileHtmlHeight(GetSystemMetrics(SM_CYSCREEN));
    e.form.setClientSize(kHtmlWidth, height);
    e.view = createHtmlView(&e.form, kViewMargin, kViewMargin, kHtmlWidth - 2 * kViewMargin,
                            height - 2 * kViewMargin);
    e.view->anchors = vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom;
    // The view stays hidden until its page is ready, so the user sees no half-loaded content.
    e.view->setVisible(false);
    hideProfileEditorNatives(e);
    // Both handlers are in place before the window is created, so no report from the page can be
    // missed.
    e.view->onReady = [&e](bool ok) { onProfileEditorPageReady(e, ok); };
    e.view->onMessage = [&e](const std::string& message) { onProfileEditorMessage(e, message); };
    // The size is given explicitly, because a pack entry is raw bytes without a promised
    // terminator.
    e.view->setHtml(std::string(reinterpret_cast<const char*>(bytes), size));
    e.view->createWindow();
    return true;
}

std::string accentText(const RoomSession& room) {
    const COLORREF colour = room.roomColor().empty() ? kDefaultAccent : parseHtmlColor(room.roomColor(), kDefaultAccent);
    // Room for the hash sign, six hex digits and the terminator; the default accent gives
    // "#54545D".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

std::string editText(const vcl::Edit* edit) {
    return edit ? wideToUtf8(edit->getText()) : std::string();
}

// The general page's drafts into the settings and out to the room.
void commitGeneral(ProfileEditor& e) {
    // Read before writeSettings overwrites it, so the output device is switched only when the
    // choice really changed.
    const int outputBefore = g_settings.outputDevice;
    const bool rejectChanged = e.general->writeSettings();
    saveSettings();
    e.host.applyChatFont();
    e.host.refreshAudioPanel();
    if (e.room.talk()) {
        e.room.talk()->applyVolumes();
        if (g_settings.outputDevice != outputBefore) e.room.talk()->applyOutputDevice();
    }
    // The private state is announced to the room only when the reject setting changed; other
    // settings stay local.
    if (!rejectChanged) return;
    postPrivateState(e.room);
    showToast(resourceString(g_settings.rejectPrivate ? "UnitMain_rsPVTRJKT" : "UnitMain_rsPVTALW"));
}

void savedToast(const ProfileEditor& e) {
    if (e.savedKind == 2) showToast(resourceString("UnitMain_rsPWChg"));
    if (e.savedKind == 1) showToast(resourceString("UnitMain_rsPRFOK"));
}

// The cases are tried in order of weight: a closed room needs nothing, a resync replaces all other
// results, and a test run reports its line without touching the settings.
void closeOutcome(ProfileEditor& e, int result) {
    RoomSession& room = e.room;
    if (room.closed()) return;
    if (e.resync) {
        room.resync();
        return;
    }
    if (!e.testCode.empty()) {
        writeProfileTestLine(e, "profile-test done=" + std::to_string(e.savedKind) + " r=" + std::to_string(result));
        if (Automation::doneAction) net::postToUi([] {
                // Tested again inside the posted task, since the action may have been cleared
                // before the task runs.
                if (Automation::doneAction) Automation::doneAction();
            });
        return;
    }
    // An editor opened straight on the profile or password page leaves the general settings alone,
    // both on OK and on cancel.
    if (e.requestedPage == 1 || e.requestedPage == 2) {
        if (result == 1) savedToast(e);
        return;
    }
    if (result == 1) {
        // A result of 1 also comes from a successful save on another page, so the general drafts
        // are written then too.
        commitGeneral(e);
        savedToast(e);
        return;
    }
    // On cancel the levels from opening time return, and the panel is refreshed to show them.
    e.general->restoreOpenLevels();
    e.host.refreshAudioPanel();
}

}  // namespace

ProfileEditor::ProfileEditor(RoomHost& owner) : host(owner), room(owner.roomSession()) {}

void openProfileEditor(RoomHost& host, int page) {
    const RoomSession& room = host.roomSession();
    if (room.closed()) return;
    if (page == 0) {
        openGeneralProfile(host);
        return;
    }
    // The editor lives on this stack frame for the whole modal loop, which is why the callbacks
    // can hold plain references to it.
    ProfileEditor e(host);
    e.requestedPage = page;
    if (!e.form.load("TFRMPROFILE", host.window().hwnd)) return;
    initDialogTitleBar(&e.form, "Image2", "Image1");
    e.testCode = wideToUtf8(e.room.environment("ZUNA_PROFILE_TEST"));
    e.testServer = localTestServer();
    for (const char* name : kLegacyControls)
        if (vcl::Ctl* control = e.form.findChild(name)) control->setVisible(false);
    // An empty identity kind means no registered account; "premium" is one of the registered
    // kinds.
    e.registered = !room.session().identityKind.empty();
    e.premium = room.session().identityKind == "premium";
    e.registeredOnly = translateText(L"This feature is available for registered accounts only.");
    findControls(e);

    e.general = std::make_unique<GeneralPage>(host, e.form, GeneralPage::Variant::Editor);
    e.general->bind();
    for (vcl::Edit* field : e.fields) decorateProfileField(field);
    if (e.expiryLabel) e.expiryLabel->setCaption(L"-");
    bindButtons(e);
    layoutTabs(e);

    const int start = profileStartPage(page, e.registered, roleRank(room.session().role));
    setProfileEditorPage(e, start);
    // These starts wait for no reply, so the snapshot is armed here. The profile and rights pages
    // take theirs once their replies have arrived.
    if ((start == 0 || (start == 2 && !e.registered)) && e.testCode.empty()) armDialogSnapshot(&e.form, true);
    std::string current, fresh;
    // The hook works only against the test server. The submission is posted, as the modal loop
    // starts further down.
    if (start == 2 && e.testServer && parsePasswordHook(e.testCode, current, fresh))
        net::postToUi([&e, current, fresh, alive = e.alive] {
            if (*alive) runProfileTestPassword(e, current, fresh);
        });
    // The order of the conditions matters. The view starts only for a registered user on page 1 or
    // 2. Page 2 then also needs the profile, because renderProfileEditor draws nothing without it;
    // for page 1 setProfileEditorPage has already asked.
    if (e.registered && (start == 1 || start == 2) && startHtmlView(e) && start == 2) loadOwnProfile(e);

    const int result = host.runModalDialog(e.form, nullptr);
    if (e.view) {
        // The handlers refer to the editor, so they are dropped before the closing work and before
        // the editor goes out of scope.
        e.view->onReady = nullptr;
        e.view->onMessage = nullptr;
    }
    *e.alive = false;
    closeOutcome(e, result);
}

namespace {

// The native page laid out and the window sized to it, with no request.
void layOutProfileEditorPage(ProfileEditor& e, int page) {
    e.page = page;
    const auto show = [](vcl::Ctl* control, bool visible) {
        if (control) control->setVisible(visible);
    };
    for (int i = 0; i < 4; ++i) show(e.pages[i], page == i);
    // The mood row belongs to the profile page and appears for premium accounts only.
    show(e.mood, page == 1 && e.premium);
    show(e.tabs, page != 3);
    show(e.tabLine, page != 3);
    show(e.permissionsButton, page == 0 && roleRank(e.room.session().role) >= 2);
    // Page 3 has no tab, so the strip keeps its old index there.
    if (e.tabs && page < 3 && e.tabs->tabIndex != page) e.tabs->setTabIndex(page, false);

    int height = kGeneralHeight;
    if (page == 0) {
        if (vcl::Ctl* general = e.pages[0]) placePage(general, kGeneralTop, general->width, general->height);
    } else if (page == 1) {
        const int top = e.premium ? kPremiumProfileTop : kProfileTop;
        if (e.premium && e.mood) placePage(e.mood, kProfileTop, e.mood->width, e.mood->height);
        if (vcl::Ctl* profile = e.pages[1]) {
            placePage(profile, top, profile->width, profile->height);
            // The premium page starts lower to leave room for the mood row: a page 300 high gives
            // 300 + 46 + 96 = 442, against 300 + 46 + 66 = 412 otherwise.
            height = profile->height + kProfileBarHeight + top;
        }
    } else if (page == 2) {
        placePage(e.pages[2], kPasswordTop, kPasswordWidth, kPasswordHeight);
        height = kPasswordClientHeight;
    } else {
        // Before the reply 4 rows make a page of 4 * 16 + 66 = 130 and a window of 130 + 78 = 208;
        // the reply handler lays the page out again with the real number.
        const int rows = e.permissionsLoaded ? e.rights : kRightsRowsBeforeReply;
        const int pageHeight = rows * kRightsRowHeight + kRightsPageExtra;
        placePage(e.pages[3], kRightsTop, kRightsWidth, pageHeight);
        height = pageHeight + kRightsClientExtra;
    }
    e.form.setClientSize(kProfileEditorWidth, height);
    e.form.relayoutTree();
    e.form.invalidate();
}

}  // namespace

void setProfileEditorPage(ProfileEditor& e, int page) {
    // Callers other than the tab strip get the general page without a message when the account is
    // not registered.
    if ((page == 1 || page == 2) && !e.registered) page = 0;
    layOutProfileEditorPage(e, page);
    // The layout comes first and doesn't wait for data. Both loaders have their own guards, so
    // returning to a page sends no second request once its data is there.
    if (page == 1) loadOwnProfile(e);
    if (page == 3) loadMyPermissions(e);
}

void hideProfileEditorNatives(ProfileEditor& e) {
    for (const std::unique_ptr<vcl::Ctl>& child : e.form.children) {
        // Only children visible right now are noted, so fallBackToNativePages won't reveal
        // controls that were hidden for other reasons. Repeated calls are fine: those already
        // hidden are skipped and don't enter the list twice.
        if (child.get() == e.view || !child->visible) continue;
        e.hiddenForView.push_back(child.get());
        child->setVisible(false);
    }
}

void decorateProfileField(vcl::Edit* edit) {
    vcl::Ctl* frame = edit ? edit->parent : nullptr;
    // A field placed directly on the form has no frame to stretch into and no strip to colour.
    if (!frame || frame == edit->form) return;
    // The field may reach to 3 pixels before the frame's right edge: a frame of 200 and a left of
    // 30 give 167. It is only ever widened, and results below 21 are ignored.
    const int width = frame->width - edit->left - kFieldRightGap;
    if (width >= kMinFieldWidth && width > edit->width) edit->setBounds(edit->left, edit->top, width, edit->height);
    vcl::Ctl* strip = nullptr;
    // The strip is told by its place, at the left edge and narrower than 27; if several children
    // match, the last one is used.
    for (const std::unique_ptr<vcl::Ctl>& child : frame->children)
        if (child.get() != edit && child->left == 0 && child->width < kMaxStripWidth) strip = child.get();
    if (!strip) return;
    const auto paintStrip = [strip](COLORREF colour) {
        strip->color = colour;
        strip->invalidate();
    };
    paintStrip(kStripColour);
    edit->onMouseEnter = [paintStrip](vcl::Ctl*) { paintStrip(kStripFocusColour); };
    edit->onMouseLeave = [paintStrip](vcl::Ctl*) { paintStrip(kStripColour); };
}

void onProfileEditorPageReady(ProfileEditor& e, bool ok) {
    // After a fallback a late report must not bring the view back over the native pages.
    if (e.viewFailed) return;
    e.pageReady = ok;
    if (ok) {
        // Hidden again because a page layout since startHtmlView may have made controls visible.
        hideProfileEditorNatives(e);
        e.view->setVisible(true);
        // Page and profile can arrive in either order: this call does nothing until the profile is
        // loaded, and then the reply handler renders.
        renderProfileEditor(e);
        return;
    }
    fallBackToNativePages(e);
    // Needed when the profile arrived before the view failed; in the other order onOwnProfileReply
    // takes the snapshot itself.
    if (e.profileLoaded && e.testCode.empty()) takeDialogSnapshot(&e.form, true);
}

void fallBackToNativePages(ProfileEditor& e) {
    e.viewFailed = true;
    e.pageReady = false;
    if (e.view) e.view->setVisible(false);
    // The noted controls are shown first and the layout follows, because it decides which of them
    // belong to the current page.
    for (vcl::Ctl* control : e.hiddenForView) control->setVisible(true);
    e.hiddenForView.clear();
    // Only the layout runs, not setProfileEditorPage: after a failed load that would send the
    // request again from within its own failure handling.
    layOutProfileEditorPage(e, e.page);
    if (e.okButton) e.okButton->setVisible(true);
    if (e.cancelButton) e.cancelButton->setVisible(true);
}

void renderProfileEditor(ProfileEditor& e) {
    // Called from both the page's ready report and the profile reply; whichever comes second
    // passes this test.
    if (!e.pageReady || !e.profileLoaded || !e.view) return;
    std::string profile = "{";
    // Each entry ends with a comma, which is valid because aboutMe follows. The texts go through
    // quoteJson, since a quote or backslash typed by the user would otherwise break the script.
    for (int i = 0; i < kOwnProfileFields; ++i)
        profile += '"' + std::string(kPageFieldKeys[i]) + "\":" + quoteJson(editText(e.fields[i])) + ',';
    profile += "\"aboutMe\":" + quoteJson(editText(e.about)) + ",\"mood\":" + quoteJson(editText(e.moodEdit)) +
               ",\"style\":" + std::to_string(e.style) + ",\"social\":[";
    for (int i = 0; i < kSocialLinks; ++i) {
        if (i > 0) profile += ',';
        const bool enabled = e.linkBoxes[i] && e.linkBoxes[i]->checked;
        profile += std::string("{\"enabled\":") + (enabled ? "true" : "false") +
                   ",\"value\":" + quoteJson(editText(e.links[i])) + '}';
    }
    profile += "]}";
    // The finished model is also a valid script expression, so it is passed to the page's function
    // as an object and not as a string.
    const std::string model = "{\"profile\":" + profile + ",\"premium\":" + (e.premium ? "true" : "false") +
                              ",\"language\":" + (g_settings.language == kLanguageArabic ? "\"ar\"" : "\"en\"") +
                              ",\"accent\":" + quoteJson(accentText(e.room)) + ",\"expiry\":" + quoteJson(e.expiry) +
                              ",\"passwordMode\":" + (e.page == 2 ? "true" : "false") + '}';
    e.view->executeScript("window.zunaEditorRender(" + model + ");");
    hideProfileEditorNatives(e);
    e.view->setVisible(true);
    // The capture waits for the page's own message, since the script above has only been handed
    // over and may not be drawn yet.
    if (!Automation::dialogSnapPath.empty()) e.view->executeScript(kSnapshotScript);
    if (e.testCode == "editor-profile" && e.testServer) e.view->executeScript(kBridgeSaveScript);
}

void onProfileEditorMessage(ProfileEditor& e, const std::string& message) {
    JsonValue value;
    // Malformed messages are dropped, and so is any action while a request is under way, "close"
    // included.
    if (!parseJson(message, value) || value.kind != JsonKind::Object || e.busy) return;
    const std::string action = value.getString("action");
    if (action == "editorSnapshotReady") {
        if (Automation::dialogSnapPath.empty() || !e.view) return;
        std::wstring path = std::move(Automation::dialogSnapPath);
        // A moved-from string has no guaranteed content; clearing it makes a second ready message
        // stop at the test above.
        Automation::dialogSnapPath.clear();
        e.view->capturePreview(path, [&e, alive = e.alive](bool) {
            // The capture finishes later, possibly after the dialog has ended, so the flag is
            // tested before the editor is used.
            if (!*alive) return;
            e.form.endModal(0);
            if (Automation::doneAction) net::postToUi([] {
                    if (Automation::doneAction) Automation::doneAction();
                });
        });
    } else if (action == "close") {
        e.form.endModal(0);
    } else if (action == "dragWindow") {
        e.form.startDrag();
    } else if (action == "saveProfile") {
        const JsonValue* profile = value.find("profile");
        if (!profile || profile->kind != JsonKind::Object) return;
        // The page's values take the way through the native controls, because saveOwnProfile reads
        // its record from there and they survive a later fallback.
        const auto put = [](vcl::Edit* edit, const std::string& text) {
            if (edit) edit->setText(utf8ToWide(text));
        };
        for (int i = 0; i < kOwnProfileFields; ++i) put(e.fields[i], profile->getString(kPageFieldKeys[i]));
        put(e.about, profile->getString("aboutMe"));
        // Without a premium account the mood sent by the page is ignored and the loaded one stays.
        if (e.premium) put(e.moodEdit, profile->getString("mood"));
        const JsonValue* social = profile->find("social");
        if (social && social->kind == JsonKind::Array) {
            // Entries beyond the editor's links are ignored; a shorter list leaves the remaining
            // links as they were.
            const std::size_t count = std::min<std::size_t>(social->items.size(), kSocialLinks);
            for (std::size_t i = 0; i < count; ++i) {
                put(e.links[i], social->items[i].getString("value"));
                if (e.linkBoxes[i]) e.linkBoxes[i]->setChecked(social->items[i].getBool("enabled"), false);
            }
        }
        saveOwnProfile(e);
    } else if (action == "savePassword") {
        // As with the profile, the fields are filled first, and submitPasswordChange then applies
        // the same checks as for native entry.
        const auto put = [&value](vcl::Edit* edit, const char* key) {
            if (edit) edit->setText(utf8ToWide(value.getString(key)));
        };
        put(e.currentPassword, "currentPassword");
        put(e.newPassword, "newPassword");
        put(e.confirmation, "confirmPassword");
        put(e.accountCode, "nameCode");
        submitPasswordChange(e);
    } else if (action == "pickNameStyle") {
        pickNameStyle(e);
    } else if (action == "openPhotos") {
        openOwnPhotos(e);
    }
}

void writeProfileTestLine(const ProfileEditor& editor, const std::string& line) {
    if (editor.testCode.empty()) return;
    // Opened for appending, so the lines of a run follow each other; binary mode keeps the line
    // end a single newline.
    std::FILE* out = std::fopen(kProfileTestFile, "ab");
    if (!out) return;
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
}

void runProfileTestPassword(ProfileEditor& e, const std::string& current, const std::string& fresh) {
    if (!e.currentPassword || !e.newPassword || !e.confirmation) return;
    e.currentPassword->setText(utf8ToWide(current));
    const std::wstring code = e.room.environment("ZUNA_PROFILE_TEST_CODE");
    // The account code is optional here; without one the field keeps its text.
    if (!code.empty() && e.accountCode) e.accountCode->setText(code);
    e.newPassword->setText(utf8ToWide(fresh));
    e.confirmation->setText(utf8ToWide(fresh));
    submitPasswordChange(e);
}

}  // namespace app
