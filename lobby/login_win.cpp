/*
 * Runs the login dialog from the loaded form to a filled session. build() connects the controls;
 * run() requests the room's login info and shows the form, after which buttons, keys and timers
 * lead to submitLogin or cancelLogin. submitLogin captures the input and posts it, and
 * onLoginReply closes the dialog with 1, waits for the gate and lets a timer resubmit, or shows an
 * error. The mode and the avatar list's state decide the layout. Two alive tokens guard the
 * replies, because the callbacks hold plain pointers to the window.
 */
#include "lobby/login.h"

#include <shellapi.h>

#include <algorithm>

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/program_win.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/decor.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/list_view.h"
#include "forms/controls/progress_marquee.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "room/room_api.h"

namespace app {

// Borrowed and null outside a test. It must be set before the window is shown to have an effect.
LoginTestHook* g_loginTestHook = nullptr;

namespace {

constexpr int kTitleWidth = 313;
constexpr int kAvatarCell = 34;
constexpr int kStatusWidth = 330;
constexpr UINT kSnapDelayMs = 900;
constexpr UINT kCaseDelayMs = 150;
constexpr UINT kTestStepMs = 200;
constexpr COLORREF kErrorColor = RGB(200, 30, 30);

// A hidden row is not moved, because loginLayout gives -1 for its tops and those values must not
// reach setBounds.
void placeRow(const LoginRow& row, bool shown, int panelTop, int labelTop) {
    if (row.panel) {
        if (shown) row.panel->setBounds(kLoginRowPanelX, panelTop, -1, -1);
        row.panel->setVisible(shown);
    }
    if (row.label) {
        if (shown) row.label->setBounds(kLoginRowLabelX, labelTop, -1, -1);
        row.label->setVisible(shown);
    }
}

void paintStrip(vcl::Shape* strip, COLORREF color) {
    if (!strip) return;
    strip->color = color;
    strip->brushColor = color;
    strip->penColor = color;
    strip->invalidate();
}

vcl::Bitmap* avatarPicture(int index) {
    vcl::ImageList* list = vcl::findImageList("OriginalAvatars");
    // Falls back to the pack picture, such as U9 for avatar 9, when the image list or the image in
    // it is missing.
    if (vcl::Bitmap* picture = list ? list->image(index) : nullptr) return picture;
    return vcl::getPackImage("U" + std::to_string(index));
}

// A successful login's name, avatar and mode become the settings' choice
// and the room's saved login.
void rememberLogin(const LoginCapture& capture, const std::string& roomKey) {
    const std::wstring wideName = utf8ToWide(capture.name);
    g_settings.username = wideName;
    g_settings.avatar = capture.avatar;
    g_settings.loginMode = capture.mode;
    rememberLoginName(g_settings.name, wideName, kRecentNamesOnLogin);
    saveSettings();
    SavedLogin login;
    login.username = wideName;
    login.roomKey = roomKey;
    login.roomSecret = utf8ToWide(capture.roomSecret);
    login.nameSecret = utf8ToWide(capture.nameSecret);
    login.avatar = capture.avatar;
    login.mode = capture.mode;
    storeSavedLogin(login);
    // storeSavedLogin has finished with these wide copies by now. Wiping them any earlier would
    // store empty passwords.
    wipeText(login.roomSecret);
    wipeText(login.nameSecret);
}

void chooseLanguage(int language, const std::function<void()>& restart) {
    g_settings.language = language;
    g_settings.languageChosen = true;
    // The choice has to be saved before the restart, or the new start would ask for the language
    // again.
    saveSettings();
    restart();
}

}  // namespace

// The session is borrowed, so out must outlive the window; onLoginReply writes to it. The language
// buttons call the restart member set here.
LoginWindow::LoginWindow(const RoomInfo& room, Session& out)
    : restart([] { restartProgram(); }), room_(room), out_(&out) {}

LoginWindow::~LoginWindow() {
    // Pending callbacks point at this window, so their tokens are switched off before its members
    // go.
    dropTokens();
}

bool LoginWindow::build(HWND owner) {
    if (!load("TFRMLOGIN", owner)) return false;
    for (const char* name : {"lstIcons", "PLNG", "pnlRequest", "UA", "LoginTab", "I1", "I2", "Image1",
                             "lblError", "lblError2", "txticon", "btnOk", "btnExit2", "btnBuyNick"})
        setVisibleNamed(name, false);
    setLoginTitle();
    bindTitleBar();
    // The cached pointers come first because the later steps use them: bindRows sets the busy
    // state, and bindModeBar lays out the rows with the check images. In another order the null
    // tests would skip that work silently.
    bindControls();
    bindRows();
    bindModeBar();
    bindAvatarBox();
    bindAccountButtons();
    bindButtonBar();
    bindKeys();
    return true;
}

void LoginWindow::setLoginTitle() {
    auto* title = findChildAs<vcl::Label>("lblTitle");
    if (!title) return;
    // A fixed width with an ellipsis cuts a long translation before the close image; automatic
    // sizing would let the caption set the width.
    title->autoSize = false;
    title->ellipsis = true;
    title->width = kTitleWidth;
    title->setCaption(L"Zuna - " + translateText(L"Login"));
}

// A left press on the title bar or the logo drags the window.
void LoginWindow::bindTitleBar() {
    for (const char* name : {"pnlTT", "lblTitle", "Image2"}) {
        if (vcl::Ctl* c = findChild(name))
            c->onMouseDown = [this](vcl::Ctl*, int, int, int button) {
                if (button == 0) startDrag();
            };
    }
    if (auto* logo = findChildAs<vcl::Image>("Image2")) {
        logo->stretch = true;
        logo->proportional = true;
        // Leaves 7 pixels on each side: a form width of 358 gives a logo width of 344.
        logo->setBounds(7, 32, width - 14, 54);
        logo->setPicture(vcl::getPackImage("ZUNA_LOGO_WIDE"));
    }
}

void LoginWindow::bindControls() {
    chkGuest_ = findChildAs<vcl::Image>("chkGuest");
    chkMember_ = findChildAs<vcl::Image>("chkMember");
    chkReg_ = findChildAs<vcl::Image>("chkReg");
    // This image and nchk_ serve as picture sources: selectLoginMode copies their pictures onto
    // the three mode marks.
    chkd_ = findChildAs<vcl::Image>("chkd");
    nchk_ = findChildAs<vcl::Image>("nchk");
    avatarImage_ = findChildAs<vcl::Image>("Image3");
    lblStat_ = findChildAs<vcl::Label>("lblStat");
    marquee_ = findChildAs<vcl::ProgressMarquee>("vstprbr1");
    lstIcons_ = findChildAs<vcl::ListView>("lstIcons");
    accountList_ = findChildAs<vcl::ListView>("UA");
    btnLogin_ = findChildAs<vcl::GlossyBtn>("btnLogin");
    btnExit_ = findChildAs<vcl::GlossyBtn>("btnExit");
    vcl::ImageList* avatars = vcl::findImageList("OriginalAvatars");
    if (lstIcons_ && avatars) lstIcons_->setImageLists(avatars, avatars);
}

// The row's panel, label and edit, and the 5-pixel strip at the panel's
// left edge, coloured by the edit's focus.
LoginRow LoginWindow::bindRowHover(const char* label, const char* panel, const char* edit) {
    LoginRow row;
    row.label = findChildAs<vcl::Label>(label);
    row.panel = findChild(panel);
    row.edit = findChildAs<vcl::Edit>(edit);
    if (row.panel) {
        for (auto& child : row.panel->children) {
            auto* shape = dynamic_cast<vcl::Shape*>(child.get());
            // The strip is recognised by its place and width, not by a name, so moving or resizing
            // it in the form leaves the row without focus colours. With several matches the last
            // one counts.
            if (shape && shape->left == 0 && shape->width == 5) row.strip = shape;
        }
    }
    if (row.strip) {
        row.strip->parentColor = false;
        paintStrip(row.strip, kRowStripIdle);
    }
    if (row.edit && row.strip) {
        vcl::Shape* strip = row.strip;
        row.edit->onMouseEnter = [strip](vcl::Ctl*) { paintStrip(strip, kRowStripFocused); };
        row.edit->onMouseLeave = [strip](vcl::Ctl*) { paintStrip(strip, kRowStripIdle); };
    }
    return row;
}

// The three rows, the remembered name and avatar, not busy and "Ready.".
void LoginWindow::bindRows() {
    // The index is the enum's value. onLoginEditKey casts an index back to LoginInput, so each row
    // must stay in its own slot.
    rows_[static_cast<int>(LoginInput::Name)] = bindRowHover("lblname", "pnl1", "edtName");
    rows_[static_cast<int>(LoginInput::RoomPassword)] = bindRowHover("lblpass", "pnlPass", "edtPass");
    rows_[static_cast<int>(LoginInput::NamePassword)] = bindRowHover("lblpass2", "pnlPass2", "edtPass2");
    if (vcl::Edit* name = row(LoginInput::Name).edit) {
        name->maxLength = kLoginMaxNameChars;
        // An edit whose native window already exists is given the limit by message as well.
        if (name->hwnd) SendMessageW(name->hwnd, EM_SETLIMITTEXT, kLoginMaxNameChars, 0);
        name->setText(g_settings.username);
    }
    // A stored avatar outside the list is brought into range: 60 becomes 44.
    avatar_ = std::clamp(g_settings.avatar, 0, kLoginAvatarCount - 1);
    showLoginAvatar();
    setLoginBusy(false);
    setLoginStatus(translateText(L"Ready."), false);
}

void LoginWindow::bindModeClick(const char* name, int mode) {
    vcl::Ctl* c = findChild(name);
    if (!c) return;
    c->onClick = [this, c, mode](vcl::Ctl*) {
        // Tested at click time, because the enabled state and the lock change after binding. In a
        // members-only room this keeps clicks on the guest and registered marks and labels without
        // effect.
        if (!c->enabled || inputsLocked() || isLoginOverlayShown()) return;
        selectLoginMode(mode);
    };
}

// Guest and registered only where the room allows them; the captions of the
// form's texts; the initial mode.
void LoginWindow::bindModeBar() {
    // The room's 2 is not kLoginModeRegistered. It restricts the room to member mode, and
    // initialLoginMode maps it to kLoginModeMember.
    const bool membersOnly = room_.loginMode == 2;
    for (const char* name : {"chkGuest", "Label1", "chkReg", "Label8"})
        if (vcl::Ctl* c = findChild(name)) c->setEnabled(!membersOnly);
    const std::pair<const char*, const wchar_t*> labels[] = {
        {"Label1", L"Guest"}, {"Label2", L"Member"}, {"Label8", L"Registered"}};
    for (const auto& [name, fallback] : labels)
        if (vcl::Ctl* c = findChild(name))
            c->setCaption(
                translateFormKey("TfrmLogin", std::string("Panel1.") + name + ".Caption", fallback));
    bindModeClick("chkGuest", kLoginModeGuest);
    bindModeClick("Label1", kLoginModeGuest);
    bindModeClick("chkMember", kLoginModeMember);
    bindModeClick("Label2", kLoginModeMember);
    bindModeClick("chkReg", kLoginModeRegistered);
    bindModeClick("Label8", kLoginModeRegistered);
    // Comes after the marks are enabled and bound, and makes the first full layout of the form.
    selectLoginMode(initialLoginMode(g_settings.loginMode, room_.loginMode));
}

// The avatar list and its toggle, and the previous and next buttons.
void LoginWindow::bindAvatarBox() {
    if (lstIcons_) {
        // Item number, image number and avatar number are the same, which lets the selection
        // handler store the index directly.
        for (int i = 0; i < kLoginAvatarCount; ++i) lstIcons_->addItem(L"", i);
        if (HWND list = lstIcons_->hwnd) {
            SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LVS_AUTOARRANGE);
            relayoutLogin();
        }
        lstIcons_->onSelectItem = [this](vcl::Ctl*, int index) {
            // Selection events count only while the list is open. A negative index means there is
            // no item to take.
            if (!avatarListShown_ || index < 0 || index >= kLoginAvatarCount) return;
            avatar_ = index;
            showLoginAvatar();
            showAvatarList(false);
        };
    }
    if (avatarImage_)
        avatarImage_->onClick = [this](vcl::Ctl*) {
            if (!inputsLocked()) showAvatarList(!avatarListShown_);
        };
    // Going back adds 44 instead of subtracting 1, so the remainder is never negative: from 0 it
    // gives 44, and from 10 it gives 54 % 45 = 9.
    const std::pair<const char*, int> steps[] = {{"btn1", kLoginAvatarCount - 1}, {"btn2", 1}};
    for (const auto& [name, step] : steps)
        if (vcl::Ctl* button = findChild(name))
            button->onClick = [this, step = step](vcl::Ctl*) {
                if (inputsLocked()) return;
                avatar_ = (avatar_ + step) % kLoginAvatarCount;
                showLoginAvatar();
            };
}

// The language buttons, the close image, Cancel, Login and the service site.
void LoginWindow::bindButtonBar() {
    if (vcl::Ctl* english = findChild("btnEnglish"))
        english->onClick = [this](vcl::Ctl*) { chooseLanguage(kLanguageEnglish, restart); };
    if (vcl::Ctl* arabic = findChild("btnArabic"))
        arabic->onClick = [this](vcl::Ctl*) { chooseLanguage(kLanguageArabic, restart); };
    onMouseDown = [this](vcl::Ctl* control) {
        // A null control means the press hit the bare form, which closes the account list.
        if (!control && accountList_) accountList_->setVisible(false);
    };
    if (vcl::Ctl* close = findChild("Image6")) close->onClick = [this](vcl::Ctl*) { cancelLogin(*this); };
    if (btnExit_) {
        btnExit_->setCaption(translateText(L"Cancel"));
        btnExit_->onClick = [this](vcl::Ctl*) { cancelLogin(*this); };
    }
    if (btnLogin_) {
        btnLogin_->setCaption(translateText(L"Login"));
        btnLogin_->onClick = [this](vcl::Ctl*) { submitLogin(*this); };
    }
    if (vcl::Ctl* buy = findChild("btnBuyNick"))
        buy->onClick = [this](vcl::Ctl*) {
            ShellExecuteW(hwnd, L"open", kPurchaseSite, nullptr, nullptr, SW_SHOWNORMAL);
        };
}

// The keys of the edits and of the form, the first show and the timers.
void LoginWindow::bindKeys() {
    for (const LoginRow& input : rows_)
        if (input.edit)
            input.edit->onKeyDown = [this](vcl::Ctl* sender, int key) { return onLoginEditKey(sender, key); };
    // Return outside an edit closes an open error overlay and is otherwise passed on; inside an
    // edit onLoginEditKey handles it. True means the key is used up.
    onKeyDown = [this](int key) {
        if (key == VK_RETURN) {
            if (!isLoginOverlayShown()) return false;
            closeLoginOverlay();
            return true;
        }
        if (key == VK_ESCAPE) {
            cancelLogin(*this);
            return true;
        }
        return false;
    };
    onShow = [this] { onLoginShown(); };
    onMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        return onLoginTimer(message, wParam, result);
    };
}

bool LoginWindow::onLoginEditKey(vcl::Ctl* sender, int key) {
    if (key == VK_RETURN) {
        submitLogin(*this);
        return true;
    }
    if (key == VK_ESCAPE) {
        cancelLogin(*this);
        return true;
    }
    // Registered mode is the one that shows all three edits and needs its own Tab order. In the
    // other modes the key is left to the default handling.
    if (key != VK_TAB || mode_ != kLoginModeRegistered) return false;
    for (int current = 0; current < 3; ++current) {
        if (rows_[current].edit != sender) continue;
        // A negative key state means Shift is held down. Shift+Tab on the name, index 0, goes to
        // index 2.
        focusInput(static_cast<LoginInput>(nextLoginEdit(current, GetKeyState(VK_SHIFT) < 0)));
        return true;
    }
    return false;
}

void LoginWindow::onLoginShown() {
    beginFade();
    setTimer(kLoginFadeTimer, kLoginFadeMs);
    focusInput(LoginInput::Name);
    const LoginOptions& options = g_loginOptions;
    if (!options.snapPath.empty()) {
        if (options.mode >= 0) selectLoginMode(options.mode);
        if (options.picker) showAvatarList(true);
        // The picture is not taken here: the timer saves it 900 ms later and then closes the
        // dialog.
        setTimer(kLoginSnapTimer, kSnapDelayMs);
    }
    if (options.caseActive) {
        // The mode and the texts have to be in place before the case timer fires, because
        // submitLogin reads them from the window.
        if (options.mode >= 0) selectLoginMode(std::clamp(options.mode, 0, 2));
        setInputText(LoginInput::Name, options.caseUser);
        setInputText(LoginInput::RoomPassword, options.caseRoomSecret);
        setInputText(LoginInput::NamePassword, options.caseNameSecret);
        setTimer(kLoginCaseTimer, kCaseDelayMs);
    }
    // A case run skips the language question and goes on to its timed submit.
    if (!g_settings.languageChosen && !options.caseActive) showLanguagePanel();
    if (g_loginTestHook) setTimer(kLoginTestTimer, kTestStepMs);
}

bool LoginWindow::onLoginTimer(UINT message, WPARAM wParam, LRESULT& result) {
    if (message != WM_TIMER) return false;
    switch (wParam) {
        case kLoginFadeTimer:
            stepFade();
            break;
        case kLoginGateTimer:
            // This timer keeps running and sends the login again with the gate id until a reply
            // settles it. Ticks during an open request are skipped.
            if (!busy_) submitLogin(*this);
            break;
        case kLoginCaseTimer:
            // Window timers repeat, so this one is stopped first to make the case submit once.
            killTimer(kLoginCaseTimer);
            if (!busy_) submitLogin(*this);
            break;
        case kLoginSnapTimer:
            killTimer(kLoginSnapTimer);
            saveSnapshot(g_loginOptions.snapPath);
            endModal(0);
            break;
        case kLoginTestTimer:
            if (!g_loginTestHook) return false;
            if (g_loginTestHook->step) g_loginTestHook->step(*this);
            break;
        default:
            return false;
    }
    result = 0;
    return true;
}

int LoginWindow::run(HWND owner) {
    // This token covers the info and gate-cancel requests for the whole dialog. Login requests
    // have their own, which submitLogin replaces on each attempt.
    if (!dialogToken_) dialogToken_ = net::makeAliveToken();
    net::get(
        kRoomLoginInfoPath + net::urlEncode(room_.rkey),
        [this](const net::Reply& reply) { onLoginInfoReply(*this, reply); }, dialogToken_);
    centerOver(owner);
    beginFade();
    const int result = showModal(owner);
    // Runs after the modal loop, when the session, lastError_ and succeeded_ are final.
    writeCaseResult(result);
    dropTokens();
    return result;
}

void LoginWindow::writeCaseResult(int modalResult) const {
    LoginOptions& options = g_loginOptions;
    if (!options.caseActive || options.caseResultFile.empty()) return;
    // Both conditions are needed for an accepted case. The flag is set before the file is opened,
    // so it holds even if the file cannot be written.
    options.caseResult = modalResult == 1 && succeeded_;
    const std::string text = loginCaseResultJson(out_ ? *out_ : Session{}, lastError_, options.caseResult);
    if (std::FILE* file = openFile(utf8ToWide(options.caseResultFile), L"wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

void LoginWindow::dropTokens() {
    for (net::AliveToken* token : {&requestToken_, &dialogToken_}) {
        // The flag is cleared before the pointer is released, because a pending request can still
        // hold the same token. A second call finds null pointers and does nothing.
        if (*token) **token = false;
        token->reset();
    }
}

void LoginWindow::selectLoginMode(int mode) {
    mode_ = std::clamp(mode, 0, 2);
    // mode_ is already the new one, so the layout that closing the list may cause uses the new
    // mode's sizes.
    showAvatarList(false);
    vcl::Bitmap* on = chkd_ ? chkd_->picture : nullptr;
    vcl::Bitmap* off = nchk_ ? nchk_->picture : nullptr;
    vcl::Image* marks[] = {chkGuest_, chkMember_, chkReg_};
    for (int i = 0; i < 3; ++i)
        if (marks[i]) marks[i]->setPicture(i == mode_ ? on : off);
    layoutLoginMode();
    invalidate();
}

void LoginWindow::showAvatarList(bool show) {
    const bool changed = avatarListShown_ != show;
    avatarListShown_ = show;
    if (lstIcons_) lstIcons_->setVisible(show);
    // The layout runs only on a real change, so repeated calls with the same state do not resize
    // the window.
    if (changed) relayoutLogin();
}

void LoginWindow::setLoginBusy(bool busy) {
    busy_ = busy;
    if (marquee_) {
        marquee_->running = busy;
        marquee_->setVisible(busy);
    }
    if (btnLogin_) btnLogin_->setEnabled(!busy);
    // Asked after busy_ is stored, so the answer fits the new state. btnExit_ is left alone here,
    // which keeps cancelling possible during a request.
    const bool open = !inputsLocked();
    for (const LoginRow& input : rows_)
        if (input.edit) input.edit->setEnabled(open);
    for (const char* name : {"btn1", "btn2", "btnNames", "aVqxaecWQd4412", "aVqxaecWQd4415"})
        if (vcl::Ctl* c = findChild(name)) c->setEnabled(open);
    if (!open && accountList_) accountList_->setVisible(false);
    syncNatives();
}

void LoginWindow::setLoginStatus(const std::wstring& text, bool isError) {
    vcl::Label* status = lblStat_;
    if (!status) return;
    // Copies the inherited font before switching to an own one, so that only the colour differs
    // from the rest of the form.
    status->font = status->effectiveFont();
    status->ownFont = true;
    status->font.color = isError ? kErrorColor : RGB(0, 0, 0);
    status->autoSize = false;
    status->ellipsis = true;
    status->width = kStatusWidth;
    status->setCaption(text);
    status->invalidate();
}

void LoginWindow::showLoginAvatar() {
    if (!avatarImage_) return;
    avatarImage_->center = true;
    avatarImage_->setPicture(avatarPicture(avatar_));
}

void LoginWindow::layoutLoginMode() {
    const LoginLayout layout = loginLayout(mode_);
    placeRow(row(LoginInput::Name), true, layout.namePanelTop, layout.nameLabelTop);
    // Both member and registered mode need the room password; the name password belongs to
    // registered mode alone.
    placeRow(row(LoginInput::RoomPassword), mode_ >= kLoginModeMember, layout.roomPassPanelTop,
             layout.roomPassLabelTop);
    placeRow(row(LoginInput::NamePassword), mode_ == kLoginModeRegistered, layout.namePassPanelTop,
             layout.namePassLabelTop);
    setVisibleNamed("btnBuyNick", mode_ == kLoginModeRegistered);
    relayoutLogin();
    // placeRow has just made rows visible, so they must be hidden again while the language panel
    // covers the form.
    if (languagePanelShown_) hideBody();
    syncNatives();
}

void LoginWindow::relayoutLogin() {
    const LoginLayout layout = loginLayout(mode_);
    const int wanted = avatarListShown_ ? kLoginListClientHeight : layout.clientHeight;
    if (height != wanted || width != kLoginClientWidth) setClientSize(kLoginClientWidth, wanted);
    if (lstIcons_) {
        lstIcons_->setBounds(7, layout.listTop, 344, layout.listHeight);
        if (HWND list = lstIcons_->hwnd) {
            // The native list has to take its new bounds before its client area is measured.
            syncNatives();
            RECT client = {};
            GetClientRect(list, &client);
            const int w = client.right - client.left;
            // At least one column avoids a division by zero when the client area is empty. A width
            // of 327 holds 327 / 34 = 9 columns, and 327 / 9 gives 36-pixel cells that share out
            // the spare space.
            const int columns = std::max(w / kAvatarCell, 1);
            const int cell = w / columns;
            SendMessageW(list, LVM_SETICONSPACING, 0, MAKELPARAM(std::max(cell, kAvatarCell), kAvatarCell));
            SendMessageW(list, LVM_ARRANGE, LVA_DEFAULT, 0);
        }
    }
    if (vcl::Ctl* line = findChild("TL")) {
        line->setBounds(7, layout.listTop - 1, -1, -1);
        line->setVisible(avatarListShown_);
    }
    if (lblStat_) {
        // Uses the mode's own height and not the open list's 368, since the label is hidden while
        // the list shows. Guest mode gives 240 - 62 = 178, registered mode 215.
        lblStat_->setBounds(13, layout.clientHeight - 62, -1, -1);
        lblStat_->setVisible(!avatarListShown_);
    }
    relayout();
}

void LoginWindow::setVisibleNamed(const char* name, bool visible) {
    if (vcl::Ctl* c = findChild(name)) c->setVisible(visible);
}

std::wstring LoginWindow::inputText(LoginInput input) const {
    const vcl::Edit* edit = row(input).edit;
    // A missing edit reads as empty, so a form without the name edit ends in the empty-username
    // error.
    return edit ? edit->getText() : std::wstring();
}

void LoginWindow::setInputText(LoginInput input, const std::wstring& text) {
    if (vcl::Edit* edit = row(input).edit) edit->setText(text);
}

void LoginWindow::focusInput(LoginInput input) {
    vcl::Edit* edit = row(input).edit;
    if (!edit) return;
    edit->setFocus();
    // With the text selected, typing replaces a remembered name.
    edit->selectAll();
}

void onLoginReply(LoginCtx& window, const LoginCapture& capture, const net::Reply& reply) {
    // The request is over for each outcome. Without this the gate timer would find the window busy
    // and never submit again.
    window.setLoginBusy(false);
    switch (classifyLoginReply(reply)) {
        case LoginOutcome::Success: {
            Session session;
            // Starts from the caller's session, so that fields the reply does not carry survive.
            if (window.out_) session = *window.out_;
            const bool signedIn = fillSessionFromLogin(reply.json, session);
            // Takes the passwords that were sent with this request, not what the edits hold now.
            session.roomSecret = capture.roomSecret;
            session.nameSecret = capture.nameSecret;
            session.clientId = g_settings.clientId;
            session.roomDisplayName = window.room_.name;
            // Written back even when the session id is missing, so callers must go by the dialog's
            // result and not by the session's contents.
            if (window.out_) *window.out_ = session;
            if (!signedIn) {
                showLoginError(window, "room-state-unavailable");
                return;
            }
            // Reached only with a session id, so a refused login is never remembered.
            rememberLogin(capture, window.room_.rkey);
            window.killTimer(kLoginGateTimer);
            window.gateRequestId_.clear();
            window.waitingGate_ = false;
            // runLoginDialog wants both this flag and the modal result 1 before it reports a
            // login.
            window.succeeded_ = true;
            window.endModal(1);
            return;
        }
        case LoginOutcome::GatePending:
            window.gateRequestId_ = reply.json.getString("gateRequestId");
            window.waitingGate_ = true;
            // Repeated after waitingGate_ has changed, so that the inputs' enabled state is worked
            // out again.
            window.setLoginBusy(false);
            window.setLoginStatus(resourceString("UnitMain_rsRequesting"), false);
            window.setTimer(kLoginGateTimer, kLoginGateMs);
            return;
        case LoginOutcome::Failure:
            // The timer stops before the error appears, so no further login is sent behind the
            // overlay.
            window.killTimer(kLoginGateTimer);
            window.waitingGate_ = false;
            window.setLoginBusy(false);
            showLoginError(window, reply.errorCode());
            return;
    }
}

void submitLogin(LoginCtx& window) {
    if (window.busy_) return;
    // With the error overlay open, a submit only closes it; the next one sends the login.
    if (window.isLoginOverlayShown()) {
        window.closeLoginOverlay();
        return;
    }
    if (window.avatarListShown_) window.showAvatarList(false);
    // The length limits apply to the trimmed name, which is also the one sent. Passwords are sent
    // as typed.
    const std::string name = trimWhitespace(wideToUtf8(window.inputText(LoginInput::Name)));
    const std::string problem = checkLoginName(name);
    if (!problem.empty()) {
        showLoginError(window, problem);
        return;
    }
    const int mode = window.mode_;
    // Text left in a row that the current mode hides is not sent: guest mode sends two empty
    // passwords and member mode an empty name password.
    const std::string roomSecret =
        mode >= kLoginModeMember ? wideToUtf8(window.inputText(LoginInput::RoomPassword)) : std::string();
    const std::string nameSecret =
        mode == kLoginModeRegistered ? wideToUtf8(window.inputText(LoginInput::NamePassword)) : std::string();
    const std::string body = withGateRequestId(
        buildLoginBody(window.room_.rkey, name, mode, window.avatar_, g_settings, roomSecret, nameSecret),
        window.gateRequestId_);
    window.setLoginBusy(true);
    window.setLoginStatus(translateText(L"Connecting..."), false);
    // Switches off the reply of an earlier attempt before the new token takes its place.
    if (window.requestToken_) *window.requestToken_ = false;
    window.requestToken_ = net::makeAliveToken();
    // Captured by value, so the reply is handled with the name, passwords, mode and avatar that
    // were sent, even if the window changes meanwhile.
    const LoginCapture capture{name, roomSecret, nameSecret, mode, window.avatar_};
    LoginCtx* target = &window;
    net::post(
        kRoomLoginPath, body,
        [target, capture](const net::Reply& reply) { onLoginReply(*target, capture, reply); },
        window.requestToken_);
}

void cancelLogin(LoginCtx& window) {
    // The timer and the login reply are switched off first; otherwise a resubmit or a late success
    // could overtake the cancel.
    window.killTimer(kLoginGateTimer);
    if (window.requestToken_) *window.requestToken_ = false;
    window.requestToken_.reset();
    // Without a gate request there is nothing to withdraw at the server, and the dialog can close
    // at once.
    if (window.gateRequestId_.empty()) {
        window.endModal(0);
        return;
    }
    if (!window.dialogToken_) window.dialogToken_ = net::makeAliveToken();
    LoginCtx* target = &window;
    net::post(
        kRoomGateCancelPath, gateCancelBody(window.gateRequestId_, window.room_.rkey, g_settings.clientId),
        [target](const net::Reply&) { target->endModal(0); }, window.dialogToken_);
}

// Affects the status line and the layout but does not stop a login, even in a locked room. A
// successful reply whose body was not parsed changes nothing.
void onLoginInfoReply(LoginCtx& window, const net::Reply& reply) {
    if (reply.ok() && reply.parsed) {
        if (reply.json.getString("roomLockMode") == "locked")
            window.setLoginStatus(errorText("room-locked"), true);
        window.layoutLoginMode();
    } else if (!reply.ok() && reply.transportOk) {
        window.setLoginStatus(errorText(reply.errorCode()), true);
    } else if (!reply.transportOk) {
        window.setLoginStatus(errorText("network-error"), true);
    }
}

void showLoginError(LoginCtx& window, const std::string& code) {
    // Stored before the dialog can end, because writeCaseResult reads it after the modal loop.
    window.lastError_ = code;
    const std::wstring text = errorText(code);
    window.setLoginStatus(text, true);
    if (g_loginOptions.caseActive) {
        // A case run ends with the error in its result file, while the overlay would wait for a
        // click.
        window.endModal(0);
        return;
    }
    window.showLoginErrorOverlay(text);
}

bool runLoginDialog(const RoomInfo& room, HWND owner, Session& out) {
    LoginWindow window(room, out);
    if (!window.build(owner)) return false;
    // The window is local, so its destructor has dropped the tokens before the caller sees the
    // result.
    return window.run(owner) == 1 && window.succeeded();
}

int runLoginMode(const std::wstring& roomKey) {
    RoomInfo room;
    room.rkey = wideToUtf8(roomKey);
    room.rid = roomIdFromKey(roomKey);
    room.name = L"Test room";
    Session session;
    const bool loggedIn = runLoginDialog(room, nullptr, session);
    // A case run reports through its file; a message box would hold it up until someone closed it.
    if (loggedIn && !g_loginOptions.caseActive) {
        const std::wstring text =
            L"Logged in as " + utf8ToWide(session.username) + L" (" + utf8ToWide(session.role) + L")";
        MessageBoxW(nullptr, text.c_str(), L"Zuna", MB_OK);
    }
    return loggedIn ? 0 : kExitLoginFailed;
}

}  // namespace app
