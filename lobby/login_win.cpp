#include "lobby/login.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>

#include "core/errors.h"
#include "core/program_win.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/base/create_ctl.h"
#include "forms/controls/decor.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/list_view.h"
#include "forms/controls/panel.h"
#include "forms/controls/progress_marquee.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "forms/pack/pack.h"

namespace app {

LoginTestHook* g_loginTestHook = nullptr;

namespace {

constexpr wchar_t kServiceSite[] = L"https://zuna.chat/store";
constexpr int kTitleWidth = 313;
constexpr int kAvatarCell = 34;
constexpr int kStartAlpha = 15;
constexpr UINT kFadeStepMs = 10;
constexpr UINT kSnapDelayMs = 900;
constexpr UINT kCaseDelayMs = 150;
constexpr UINT kTestStepMs = 200;
constexpr COLORREF kErrorColor = RGB(200, 30, 30);
constexpr COLORREF kOverlayTitleColor = RGB(193, 0, 0);

// Names of the controls that the window body hides behind the language panel
// and the error overlay.
constexpr const char* kBodyParts[] = {"Panel1",   "Panel3",  "btnbar",  "pnl1",    "pnlPass",
                                      "pnlPass2", "lblname", "lblpass", "lblpass2"};

bool inputsLocked(const LoginCtx& ctx) {
    return ctx.busy || ctx.waitingGate;
}

void setVisibleNamed(LoginCtx& ctx, const char* name, bool visible) {
    if (vcl::Ctl* c = ctx.findChild(name)) c->setVisible(visible);
}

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

// The row's panel, label and edit, and the 5-pixel strip at the panel's
// left edge, coloured by the edit's focus.
LoginRow bindRowHover(LoginCtx& ctx, const char* label, const char* panel, const char* edit) {
    LoginRow row;
    row.label = ctx.findChildAs<vcl::Label>(label);
    row.panel = ctx.findChild(panel);
    row.edit = ctx.findChildAs<vcl::Edit>(edit);
    if (row.panel) {
        for (auto& child : row.panel->children) {
            auto* shape = dynamic_cast<vcl::Shape*>(child.get());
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

std::wstring editText(const vcl::Edit* edit) {
    return edit ? edit->getText() : std::wstring();
}

void setEditText(vcl::Edit* edit, const std::wstring& text) {
    if (edit) edit->setText(text);
}

void focusEdit(vcl::Edit* edit) {
    if (!edit) return;
    edit->setFocus();
    edit->selectAll();
}

vcl::Bitmap* avatarPicture(int index) {
    vcl::ImageList* list = vcl::findImageList("OriginalAvatars");
    if (vcl::Bitmap* picture = list ? list->image(index) : nullptr) return picture;
    return vcl::getPackImage("U" + std::to_string(index));
}

void setLayeredAlpha(HWND window, int alpha) {
    if (!window) return;
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
}

void reportAccountMessage(LoginCtx& ctx, const std::wstring& message) {
    if (g_loginTestHook) {
        g_loginTestHook->message = message;
        return;
    }
    if (!message.empty()) showTaskDialog(ctx.hwnd, message);
}

void playErrorSound() {
    std::uint32_t size = 0;
    const std::uint8_t* sound = findPackEntry("W:ERROR", &size);
    if (sound && size)
        PlaySoundW(reinterpret_cast<LPCWSTR>(sound), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

// The edit that has the keyboard focus among the three; -1 when none.
int focusedEditIndex(LoginCtx& ctx, vcl::Ctl* sender) {
    if (sender == ctx.nameRow.edit) return 0;
    if (sender == ctx.namePassRow.edit) return 1;
    if (sender == ctx.roomPassRow.edit) return 2;
    return -1;
}

bool onLoginEditKey(LoginCtx& ctx, vcl::Ctl* sender, int key) {
    if (key == VK_RETURN) {
        submitLogin(ctx);
        return true;
    }
    if (key == VK_ESCAPE) {
        cancelLogin(ctx);
        return true;
    }
    if (key == VK_TAB && ctx.mode == kLoginModeRegistered) {
        const int current = focusedEditIndex(ctx, sender);
        if (current < 0) return false;
        const int next = nextLoginEdit(current, GetKeyState(VK_SHIFT) < 0);
        focusEdit(next == 0 ? ctx.nameRow.edit : next == 1 ? ctx.namePassRow.edit : ctx.roomPassRow.edit);
        return true;
    }
    return false;
}

void onAccountPicked(LoginCtx& ctx, int index) {
    if (ctx.fillingAccounts || index < 0 || index >= static_cast<int>(ctx.accounts.size())) return;
    applySavedLogin(ctx, ctx.accounts[index]);
    showLoginAvatar(ctx);
    selectLoginMode(ctx, ctx.mode);
}

void bindModeClick(LoginCtx& ctx, const char* name, int mode) {
    vcl::Ctl* c = ctx.findChild(name);
    if (!c) return;
    c->onClick = [&ctx, c, mode](vcl::Ctl*) {
        if (!c->enabled || inputsLocked(ctx) || isLoginOverlayShown(ctx)) return;
        selectLoginMode(ctx, mode);
    };
}

void chooseLanguage(int language) {
    g_settings.language = language;
    g_settings.languageChosen = true;
    saveSettings();
    restartProgram();
}

void onLoginShown(LoginCtx& ctx) {
    ctx.alpha = kStartAlpha;
    setLayeredAlpha(ctx.hwnd, ctx.alpha);
    ctx.setTimer(kLoginFadeTimer, kFadeStepMs);
    focusEdit(ctx.nameRow.edit);
    const LoginOptions& options = g_loginOptions;
    if (!options.snapPath.empty()) {
        if (options.mode >= 0) selectLoginMode(ctx, options.mode);
        if (options.picker) showAvatarList(ctx, true);
        ctx.setTimer(kLoginSnapTimer, kSnapDelayMs);
    }
    if (options.caseActive) {
        if (options.mode >= 0) selectLoginMode(ctx, std::clamp(options.mode, 0, 2));
        setEditText(ctx.nameRow.edit, options.caseUser);
        setEditText(ctx.roomPassRow.edit, options.caseRoomSecret);
        setEditText(ctx.namePassRow.edit, options.caseNameSecret);
        ctx.setTimer(kLoginCaseTimer, kCaseDelayMs);
    }
    if (!g_settings.languageChosen && !options.caseActive) showLanguagePanel(ctx);
    if (g_loginTestHook) ctx.setTimer(kLoginTestTimer, kTestStepMs);
}

bool onLoginTimer(LoginCtx& ctx, UINT message, WPARAM wParam, LRESULT& result) {
    if (message != WM_TIMER) return false;
    switch (wParam) {
        case kLoginFadeTimer:
            ctx.alpha = nextFadeAlpha(ctx.alpha);
            SetLayeredWindowAttributes(ctx.hwnd, 0, static_cast<BYTE>(ctx.alpha), LWA_ALPHA);
            if (ctx.alpha >= 255) {
                ctx.killTimer(kLoginFadeTimer);
                SetWindowLongPtrW(
                    ctx.hwnd, GWL_EXSTYLE,
                    GetWindowLongPtrW(ctx.hwnd, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
                RedrawWindow(ctx.hwnd, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            }
            break;
        case kLoginGateTimer:
            if (!ctx.busy) submitLogin(ctx);
            break;
        case kLoginCaseTimer:
            ctx.killTimer(kLoginCaseTimer);
            if (!ctx.busy) submitLogin(ctx);
            break;
        case kLoginSnapTimer:
            ctx.killTimer(kLoginSnapTimer);
            ctx.saveSnapshot(g_loginOptions.snapPath);
            ctx.endModal(0);
            break;
        case kLoginTestTimer:
            if (!g_loginTestHook) return false;
            if (g_loginTestHook->step) g_loginTestHook->step(ctx);
            break;
        default:
            return false;
    }
    result = 0;
    return true;
}

void writeCaseResult(const LoginCtx& ctx, int modalResult) {
    LoginOptions& options = g_loginOptions;
    if (!options.caseActive || options.caseResultFile.empty()) return;
    options.caseResult = modalResult == 1 && ctx.succeeded;
    const std::string text =
        loginCaseResultJson(ctx.out ? *ctx.out : Session{}, ctx.lastError, options.caseResult);
    if (std::FILE* file = openFile(utf8ToWide(options.caseResultFile), L"wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

}  // namespace

void setLoginTitle(LoginCtx& ctx) {
    auto* title = ctx.findChildAs<vcl::Label>("lblTitle");
    if (!title) return;
    title->autoSize = false;
    title->ellipsis = true;
    title->width = kTitleWidth;
    title->setCaption(L"Zuna - " + translateText(L"Login"));
}

bool buildLoginWindow(LoginCtx& ctx, const RoomInfo& room, HWND owner, Session& out) {
    ctx.room = room;
    ctx.out = &out;
    if (!ctx.load("TFRMLOGIN", owner)) return false;
    for (const char* name : {"lstIcons", "PLNG", "pnlRequest", "UA", "LoginTab", "I1", "I2", "Image1",
                             "lblError", "lblError2", "txticon", "btnOk", "btnExit2", "btnBuyNick"})
        setVisibleNamed(ctx, name, false);
    setLoginTitle(ctx);

    for (const char* name : {"pnlTT", "lblTitle", "Image2"}) {
        if (vcl::Ctl* c = ctx.findChild(name))
            c->onMouseDown = [&ctx](vcl::Ctl*, int, int, int button) {
                if (button == 0) ctx.startDrag();
            };
    }
    if (auto* logo = ctx.findChildAs<vcl::Image>("Image2")) {
        logo->stretch = true;
        logo->proportional = true;
        logo->setBounds(7, 32, ctx.width - 14, 54);
        logo->setPicture(vcl::getPackImage("ZUNA_LOGO_WIDE"));
    }

    ctx.chkGuest = ctx.findChildAs<vcl::Image>("chkGuest");
    ctx.chkMember = ctx.findChildAs<vcl::Image>("chkMember");
    ctx.chkReg = ctx.findChildAs<vcl::Image>("chkReg");
    ctx.chkd = ctx.findChildAs<vcl::Image>("chkd");
    ctx.nchk = ctx.findChildAs<vcl::Image>("nchk");
    ctx.Image3 = ctx.findChildAs<vcl::Image>("Image3");
    ctx.lblStat = ctx.findChildAs<vcl::Label>("lblStat");
    ctx.vstprbr1 = ctx.findChildAs<vcl::ProgressMarquee>("vstprbr1");
    ctx.lstIcons = ctx.findChildAs<vcl::ListView>("lstIcons");
    ctx.UA = ctx.findChildAs<vcl::ListView>("UA");
    ctx.btnLogin = ctx.findChildAs<vcl::GlossyBtn>("btnLogin");
    ctx.btnExit = ctx.findChildAs<vcl::GlossyBtn>("btnExit");
    vcl::ImageList* avatars = vcl::findImageList("OriginalAvatars");
    if (ctx.lstIcons && avatars) ctx.lstIcons->setImageLists(avatars, avatars);

    ctx.nameRow = bindRowHover(ctx, "lblname", "pnl1", "edtName");
    ctx.roomPassRow = bindRowHover(ctx, "lblpass", "pnlPass", "edtPass");
    ctx.namePassRow = bindRowHover(ctx, "lblpass2", "pnlPass2", "edtPass2");

    if (ctx.nameRow.edit) {
        ctx.nameRow.edit->maxLength = kLoginMaxNameChars;
        if (ctx.nameRow.edit->hwnd)
            SendMessageW(ctx.nameRow.edit->hwnd, EM_SETLIMITTEXT, kLoginMaxNameChars, 0);
        ctx.nameRow.edit->setText(g_settings.username);
    }
    ctx.avatar = std::clamp(g_settings.avatar, 0, kLoginAvatarCount - 1);
    showLoginAvatar(ctx);
    setLoginBusy(ctx, false);
    setLoginStatus(ctx, translateText(L"Ready."), false);

    const bool membersOnly = room.loginMode == 2;
    for (const char* name : {"chkGuest", "Label1", "chkReg", "Label8"})
        if (vcl::Ctl* c = ctx.findChild(name)) c->setEnabled(!membersOnly);
    const std::pair<const char*, const wchar_t*> labels[] = {
        {"Label1", L"Guest"}, {"Label2", L"Member"}, {"Label8", L"Registered"}};
    for (const auto& [name, fallback] : labels)
        if (vcl::Ctl* c = ctx.findChild(name))
            c->setCaption(
                translateFormKey("TfrmLogin", std::string("Panel1.") + name + ".Caption", fallback));
    bindModeClick(ctx, "chkGuest", kLoginModeGuest);
    bindModeClick(ctx, "Label1", kLoginModeGuest);
    bindModeClick(ctx, "chkMember", kLoginModeMember);
    bindModeClick(ctx, "Label2", kLoginModeMember);
    bindModeClick(ctx, "chkReg", kLoginModeRegistered);
    bindModeClick(ctx, "Label8", kLoginModeRegistered);
    selectLoginMode(ctx, initialLoginMode(g_settings.loginMode, room.loginMode));

    if (ctx.lstIcons) {
        for (int i = 0; i < kLoginAvatarCount; ++i) ctx.lstIcons->addItem(L"", i);
        if (ctx.lstIcons->hwnd) {
            HWND list = ctx.lstIcons->hwnd;
            SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LVS_AUTOARRANGE);
            relayoutLogin(ctx);
        }
        ctx.lstIcons->onSelectItem = [&ctx](vcl::Ctl*, int index) {
            if (!ctx.avatarListShown || index < 0 || index >= kLoginAvatarCount) return;
            ctx.avatar = index;
            showLoginAvatar(ctx);
            showAvatarList(ctx, false);
        };
    }
    if (ctx.Image3)
        ctx.Image3->onClick = [&ctx](vcl::Ctl*) {
            if (!inputsLocked(ctx)) showAvatarList(ctx, !ctx.avatarListShown);
        };
    if (vcl::Ctl* prev = ctx.findChild("btn1"))
        prev->onClick = [&ctx](vcl::Ctl*) {
            if (inputsLocked(ctx)) return;
            ctx.avatar = (ctx.avatar + kLoginAvatarCount - 1) % kLoginAvatarCount;
            showLoginAvatar(ctx);
        };
    if (vcl::Ctl* next = ctx.findChild("btn2"))
        next->onClick = [&ctx](vcl::Ctl*) {
            if (inputsLocked(ctx)) return;
            ctx.avatar = (ctx.avatar + 1) % kLoginAvatarCount;
            showLoginAvatar(ctx);
        };
    if (ctx.UA) ctx.UA->onSelectItem = [&ctx](vcl::Ctl*, int index) { onAccountPicked(ctx, index); };

    if (auto* names = ctx.findChildAs<vcl::Image>("btnNames")) {
        if (names->parent) names->setBounds(names->parent->width - 24, 0, 24, names->parent->height);
        names->center = true;
        names->onClick = [&ctx](vcl::Ctl*) {
            if (inputsLocked(ctx) || !ctx.UA) return;
            if (ctx.UA->visible) {
                ctx.UA->setVisible(false);
                return;
            }
            fillAccountList(ctx);
            ctx.UA->setVisible(true);
            ctx.UA->bringToFront();
            ctx.syncNatives();
            if (ctx.UA->hwnd)
                SetWindowPos(ctx.UA->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        };
    }
    if (vcl::Ctl* save = ctx.findChild("aVqxaecWQd4415"))
        save->onClick = [&ctx](vcl::Ctl*) {
            if (!inputsLocked(ctx)) reportAccountMessage(ctx, saveAccount(ctx));
        };
    if (vcl::Ctl* remove = ctx.findChild("aVqxaecWQd4412"))
        remove->onClick = [&ctx](vcl::Ctl*) {
            if (!inputsLocked(ctx)) reportAccountMessage(ctx, deleteSavedAccount(ctx));
        };
    if (vcl::Ctl* english = ctx.findChild("btnEnglish"))
        english->onClick = [](vcl::Ctl*) { chooseLanguage(0); };
    if (vcl::Ctl* arabic = ctx.findChild("btnArabic")) arabic->onClick = [](vcl::Ctl*) { chooseLanguage(1); };

    ctx.onMouseDown = [&ctx](vcl::Ctl* control) {
        if (!control && ctx.UA) ctx.UA->setVisible(false);
    };
    if (vcl::Ctl* close = ctx.findChild("Image6")) close->onClick = [&ctx](vcl::Ctl*) { cancelLogin(ctx); };
    if (ctx.btnExit) {
        ctx.btnExit->setCaption(translateText(L"Cancel"));
        ctx.btnExit->onClick = [&ctx](vcl::Ctl*) { cancelLogin(ctx); };
    }
    if (ctx.btnLogin) {
        ctx.btnLogin->setCaption(translateText(L"Login"));
        ctx.btnLogin->onClick = [&ctx](vcl::Ctl*) { submitLogin(ctx); };
    }
    if (vcl::Ctl* buy = ctx.findChild("btnBuyNick"))
        buy->onClick = [&ctx](vcl::Ctl*) {
            ShellExecuteW(ctx.hwnd, L"open", kServiceSite, nullptr, nullptr, SW_SHOWNORMAL);
        };
    for (vcl::Edit* edit : {ctx.nameRow.edit, ctx.roomPassRow.edit, ctx.namePassRow.edit})
        if (edit)
            edit->onKeyDown = [&ctx](vcl::Ctl* sender, int key) { return onLoginEditKey(ctx, sender, key); };
    ctx.onKeyDown = [&ctx](int key) {
        if (key == VK_RETURN) {
            if (!isLoginOverlayShown(ctx)) return false;
            closeLoginOverlay(ctx);
            return true;
        }
        if (key == VK_ESCAPE) {
            cancelLogin(ctx);
            return true;
        }
        return false;
    };
    ctx.onShow = [&ctx] { onLoginShown(ctx); };
    ctx.onMessage = [&ctx](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        return onLoginTimer(ctx, message, wParam, result);
    };
    return true;
}

bool runLoginDialog(const RoomInfo& room, HWND owner, Session& out) {
    LoginCtx ctx;
    if (!buildLoginWindow(ctx, room, owner, out)) return false;
    ctx.dialogToken = net::makeAliveToken();
    net::get(
        "/api/v1/room/login-info?roomKey=" + net::urlEncode(room.rkey),
        [&ctx](const net::Reply& reply) { onLoginInfoReply(ctx, reply); }, ctx.dialogToken);
    ctx.centerOver(owner);
    setLayeredAlpha(ctx.hwnd, kStartAlpha);
    const int result = ctx.showModal(owner);
    writeCaseResult(ctx, result);
    for (net::AliveToken* token : {&ctx.requestToken, &ctx.dialogToken}) {
        if (*token) **token = false;
        token->reset();
    }
    return result == 1 && ctx.succeeded;
}

void selectLoginMode(LoginCtx& ctx, int mode) {
    ctx.mode = std::clamp(mode, 0, 2);
    showAvatarList(ctx, false);
    vcl::Bitmap* on = ctx.chkd ? ctx.chkd->picture : nullptr;
    vcl::Bitmap* off = ctx.nchk ? ctx.nchk->picture : nullptr;
    vcl::Image* marks[] = {ctx.chkGuest, ctx.chkMember, ctx.chkReg};
    for (int i = 0; i < 3; ++i)
        if (marks[i]) marks[i]->setPicture(i == ctx.mode ? on : off);
    layoutLoginMode(ctx);
    ctx.invalidate();
}

void showAvatarList(LoginCtx& ctx, bool show) {
    const bool changed = ctx.avatarListShown != show;
    ctx.avatarListShown = show;
    if (ctx.lstIcons) ctx.lstIcons->setVisible(show);
    if (changed) relayoutLogin(ctx);
}

void setLoginBusy(LoginCtx& ctx, bool busy) {
    ctx.busy = busy;
    if (ctx.vstprbr1) {
        ctx.vstprbr1->running = busy;
        ctx.vstprbr1->setVisible(busy);
    }
    if (ctx.btnLogin) ctx.btnLogin->setEnabled(!busy);
    const bool open = !inputsLocked(ctx);
    for (vcl::Ctl* c :
         std::initializer_list<vcl::Ctl*>{ctx.nameRow.edit, ctx.roomPassRow.edit, ctx.namePassRow.edit})
        if (c) c->setEnabled(open);
    for (const char* name : {"btn1", "btn2", "btnNames", "aVqxaecWQd4412", "aVqxaecWQd4415"})
        if (vcl::Ctl* c = ctx.findChild(name)) c->setEnabled(open);
    if (!open && ctx.UA) ctx.UA->setVisible(false);
    ctx.syncNatives();
}

void setLoginStatus(LoginCtx& ctx, const std::wstring& text, bool isError) {
    vcl::Label* status = ctx.lblStat;
    if (!status) return;
    status->font = status->effectiveFont();
    status->ownFont = true;
    status->font.color = isError ? kErrorColor : RGB(0, 0, 0);
    status->autoSize = false;
    status->ellipsis = true;
    status->width = 330;
    status->setCaption(text);
    status->invalidate();
}

void showLoginAvatar(LoginCtx& ctx) {
    if (!ctx.Image3) return;
    ctx.Image3->center = true;
    ctx.Image3->setPicture(avatarPicture(ctx.avatar));
}

void layoutLoginMode(LoginCtx& ctx) {
    const LoginLayout layout = loginLayout(ctx.mode);
    placeRow(ctx.nameRow, true, layout.namePanelTop, layout.nameLabelTop);
    placeRow(ctx.roomPassRow, ctx.mode >= kLoginModeMember, layout.roomPassPanelTop, layout.roomPassLabelTop);
    placeRow(ctx.namePassRow, ctx.mode == kLoginModeRegistered, layout.namePassPanelTop,
             layout.namePassLabelTop);
    setVisibleNamed(ctx, "btnBuyNick", ctx.mode == kLoginModeRegistered);
    relayoutLogin(ctx);
    if (ctx.languagePanelShown)
        for (const char* name : kBodyParts) setVisibleNamed(ctx, name, false);
    ctx.syncNatives();
}

void relayoutLogin(LoginCtx& ctx) {
    const LoginLayout layout = loginLayout(ctx.mode);
    const int wanted = ctx.avatarListShown ? kLoginListClientHeight : layout.clientHeight;
    if (ctx.height != wanted || ctx.width != kLoginClientWidth) ctx.setClientSize(kLoginClientWidth, wanted);
    if (ctx.lstIcons) {
        ctx.lstIcons->setBounds(7, layout.listTop, 344, layout.listHeight);
        if (HWND list = ctx.lstIcons->hwnd) {
            ctx.syncNatives();
            RECT client = {};
            GetClientRect(list, &client);
            const int w = client.right - client.left;
            const int columns = std::max(w / kAvatarCell, 1);
            const int cell = w / columns;
            SendMessageW(list, LVM_SETICONSPACING, 0, MAKELPARAM(std::max(cell, kAvatarCell), kAvatarCell));
            SendMessageW(list, LVM_ARRANGE, LVA_DEFAULT, 0);
        }
    }
    if (vcl::Ctl* line = ctx.findChild("TL")) {
        line->setBounds(7, layout.listTop - 1, -1, -1);
        line->setVisible(ctx.avatarListShown);
    }
    if (ctx.lblStat) {
        ctx.lblStat->setBounds(13, layout.clientHeight - 62, -1, -1);
        ctx.lblStat->setVisible(!ctx.avatarListShown);
    }
    ctx.relayout();
}

void fillAccountList(LoginCtx& ctx) {
    ctx.fillingAccounts = true;
    if (ctx.UA) ctx.UA->clear();
    ctx.accounts = accountRows(savedLoginsForRoom(ctx.room.rkey), g_settings.name, ctx.room.rkey);
    if (ctx.UA)
        for (const SavedLogin& account : ctx.accounts) ctx.UA->addItem(account.username, -1);
    ctx.fillingAccounts = false;
}

void applySavedLogin(LoginCtx& ctx, const SavedLogin& login) {
    setEditText(ctx.nameRow.edit, login.username);
    setEditText(ctx.roomPassRow.edit, login.roomSecret);
    setEditText(ctx.namePassRow.edit, login.nameSecret);
    ctx.avatar = std::clamp(login.avatar, 0, kLoginAvatarCount - 1);
    ctx.mode = modeOfAccount(login);
    showAvatarList(ctx, false);
    if (ctx.UA) ctx.UA->setVisible(false);
    layoutLoginMode(ctx);
}

std::wstring saveAccount(LoginCtx& ctx) {
    if (!ctx.nameRow.edit) return {};
    SavedLogin login;
    login.username = editText(ctx.nameRow.edit);
    login.roomKey = ctx.room.rkey;
    if (login.username.empty()) return {};
    const std::vector<SavedLogin> existing = savedLoginsForRoom(ctx.room.rkey);
    const bool existed = std::any_of(existing.begin(), existing.end(), [&](const SavedLogin& saved) {
        return sameUserName(saved.username, login.username);
    });
    if (ctx.mode >= kLoginModeMember) login.roomSecret = editText(ctx.roomPassRow.edit);
    if (ctx.mode == kLoginModeRegistered) login.nameSecret = editText(ctx.namePassRow.edit);
    login.mode = ctx.mode;
    login.avatar = ctx.avatar;
    const bool stored = storeSavedLogin(login);
    wipeText(login.roomSecret);
    wipeText(login.nameSecret);
    if (!stored) return resourceString("UnitLogin_rsLError");
    frontRecentName(g_settings.name, login.username, kRecentNamesOnSave);
    saveSettings();
    fillAccountList(ctx);
    return resourceString(existed ? "UnitLogin_rsLAEDTD" : "UnitLogin_rsASVD");
}

std::wstring deleteSavedAccount(LoginCtx& ctx) {
    if (!ctx.nameRow.edit) return {};
    const std::wstring name = editText(ctx.nameRow.edit);
    if (name.empty()) return {};
    const std::vector<SavedLogin> existing = savedLoginsForRoom(ctx.room.rkey);
    const bool saved = std::any_of(existing.begin(), existing.end(), [&](const SavedLogin& login) {
        return sameUserName(login.username, name);
    });
    const bool dropped = dropRecentName(g_settings.name, name);
    if (!saved && !dropped) return {};
    if (!removeSavedLogin(ctx.room.rkey, name)) return resourceString("UnitLogin_rsLError");
    saveSettings();
    setEditText(ctx.nameRow.edit, L"");
    setEditText(ctx.roomPassRow.edit, L"");
    setEditText(ctx.namePassRow.edit, L"");
    if (ctx.UA) ctx.UA->setVisible(false);
    fillAccountList(ctx);
    return resourceString("UnitLogin_rsLADeld");
}

void showLanguagePanel(LoginCtx& ctx) {
    ctx.languagePanelShown = true;
    showAvatarList(ctx, false);
    if (ctx.UA) ctx.UA->setVisible(false);
    layoutLoginMode(ctx);
    if (vcl::Ctl* panel = ctx.findChild("PLNG")) {
        panel->setBounds(7, 90, ctx.width - 15, ctx.height - 98);
        panel->setVisible(true);
        panel->bringToFront();
    }
    ctx.relayout();
    ctx.invalidate();
}

void showLoginErrorOverlay(LoginCtx& ctx, const std::wstring& text) {
    showAvatarList(ctx, false);
    if (ctx.UA) ctx.UA->setVisible(false);
    relayoutLogin(ctx);
    if (!ctx.overlay) {
        vcl::Panel* panel = vcl::createPanel(&ctx, 7, 90, ctx.width - 15, ctx.height - 97);
        panel->name = "loginErrorOverlay";
        panel->color = ctx.color;
        panel->parentColor = false;
        panel->bevelOuter = 0;
        panel->showCaption = false;
        for (const char* name : {"Image1", "btnOk", "lblError", "lblError2"}) {
            vcl::Ctl* part = ctx.findChild(name);
            if (!part || !part->parent) continue;
            std::unique_ptr<vcl::Ctl> owned = part->parent->removeChild(part);
            panel->addChild(std::move(owned));
        }
        if (vcl::Ctl* ok = panel->findChild("btnOk"))
            ok->onClick = [&ctx](vcl::Ctl*) { closeLoginOverlay(ctx); };
        ctx.overlay = panel;
    }
    vcl::Ctl* overlay = ctx.overlay;
    overlay->setBounds(7, 90, ctx.width - 15, ctx.height - 97);
    overlay->bringToFront();
    for (const char* name : kBodyParts) setVisibleNamed(ctx, name, false);
    if (auto* back = dynamic_cast<vcl::Image*>(overlay->findChild("Image1"))) {
        back->stretch = true;
        back->setBounds(0, 0, overlay->width, overlay->height);
        back->setVisible(true);
    }
    if (auto* title = dynamic_cast<vcl::Label*>(overlay->findChild("lblError"))) {
        title->transparent = true;
        title->autoSize = true;
        title->font = title->effectiveFont();
        title->ownFont = true;
        title->font.color = kOverlayTitleColor;
        title->setBounds(10, 10, -1, -1);
        title->setCaption(resourceString("UnitLogin_rsLError"));
        title->applyAutoSize();
        title->setVisible(true);
    }
    if (auto* message = dynamic_cast<vcl::Label*>(overlay->findChild("lblError2"))) {
        message->transparent = true;
        message->autoSize = true;
        message->setBounds(15, 40, -1, -1);
        message->setCaption(text);
        message->applyAutoSize();
        message->setVisible(true);
    }
    if (vcl::Ctl* ok = overlay->findChild("btnOk")) {
        ok->setCaption(resourceString("UnitLogin_rsLOK"));
        ok->setBounds(ctx.btnLogin ? ctx.btnLogin->left : 260, overlay->height - 33, -1, -1);
        ok->setVisible(true);
        ok->setEnabled(true);
    }
    overlay->setVisible(true);
    overlay->alignChildren();
    ctx.relayout();
    ctx.syncNatives();
    if (ctx.hwnd) SetFocus(ctx.hwnd);
    ctx.invalidate();
    if (g_settings.soundAlerts && !g_loginTestHook) playErrorSound();
    shakeWindow(ctx);
}

void closeLoginOverlay(LoginCtx& ctx) {
    if (ctx.overlay) ctx.overlay->setVisible(false);
    for (const char* name : {"Panel1", "Panel3", "btnbar"}) setVisibleNamed(ctx, name, true);
    layoutLoginMode(ctx);
    focusEdit(ctx.nameRow.edit);
    ctx.invalidate();
}

bool isLoginOverlayShown(const LoginCtx& ctx) {
    return ctx.overlay && ctx.overlay->visible;
}

void shakeWindow(vcl::Form& form) {
    if (!form.hwnd) return;
    RECT rect = {};
    GetWindowRect(form.hwnd, &rect);
    std::uint32_t seed = GetTickCount();
    constexpr UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    for (int i = 0; i < 1000; ++i)
        SetWindowPos(form.hwnd, nullptr, shakeLeft(seed, rect.left), rect.top, 0, 0, flags);
    SetWindowPos(form.hwnd, nullptr, rect.left, rect.top, 0, 0, flags);
}

void onLoginReply(LoginCtx& ctx, const LoginCapture& capture, const net::Reply& reply) {
    setLoginBusy(ctx, false);
    switch (classifyLoginReply(reply)) {
        case LoginOutcome::Success: {
            Session session;
            if (ctx.out) session = *ctx.out;
            fillSessionFromLogin(reply.json, session);
            session.roomSecret = capture.roomSecret;
            session.nameSecret = capture.nameSecret;
            session.clientId = g_settings.clientId;
            session.roomDisplayName = ctx.room.name;
            if (ctx.out) *ctx.out = session;
            if (session.sessionId.empty()) {
                showLoginError(ctx, "room-state-unavailable");
                return;
            }
            const std::wstring wideName = utf8ToWide(capture.name);
            g_settings.username = wideName;
            g_settings.avatar = capture.avatar;
            g_settings.loginMode = capture.mode;
            rememberLoginName(g_settings.name, wideName, kRecentNamesOnLogin);
            saveSettings();
            SavedLogin login;
            login.username = wideName;
            login.roomKey = ctx.room.rkey;
            login.roomSecret = utf8ToWide(capture.roomSecret);
            login.nameSecret = utf8ToWide(capture.nameSecret);
            login.avatar = capture.avatar;
            login.mode = capture.mode;
            storeSavedLogin(login);
            wipeText(login.roomSecret);
            wipeText(login.nameSecret);
            ctx.killTimer(kLoginGateTimer);
            ctx.gateRequestId.clear();
            ctx.waitingGate = false;
            ctx.succeeded = true;
            ctx.endModal(1);
            return;
        }
        case LoginOutcome::GatePending: {
            ctx.gateRequestId = reply.json.getString("gateRequestId");
            ctx.waitingGate = true;
            setLoginBusy(ctx, false);
            setLoginStatus(ctx, resourceString("UnitMain_rsRequesting"), false);
            ctx.setTimer(kLoginGateTimer, kLoginGateMs);
            return;
        }
        case LoginOutcome::Failure:
            ctx.killTimer(kLoginGateTimer);
            ctx.waitingGate = false;
            setLoginBusy(ctx, false);
            showLoginError(ctx, reply.errorCode());
            return;
    }
}

void submitLogin(LoginCtx& ctx) {
    if (ctx.busy) return;
    if (isLoginOverlayShown(ctx)) {
        closeLoginOverlay(ctx);
        return;
    }
    if (ctx.avatarListShown) showAvatarList(ctx, false);
    const std::string name = trimWhitespace(wideToUtf8(editText(ctx.nameRow.edit)));
    const std::string problem = checkLoginName(name);
    if (!problem.empty()) {
        showLoginError(ctx, problem);
        return;
    }
    const std::string roomSecret =
        ctx.mode >= kLoginModeMember ? wideToUtf8(editText(ctx.roomPassRow.edit)) : std::string();
    const std::string nameSecret =
        ctx.mode == kLoginModeRegistered ? wideToUtf8(editText(ctx.namePassRow.edit)) : std::string();
    const std::string body = withGateRequestId(
        buildLoginBody(ctx.room.rkey, name, ctx.mode, ctx.avatar, g_settings, roomSecret, nameSecret),
        ctx.gateRequestId);
    setLoginBusy(ctx, true);
    setLoginStatus(ctx, translateText(L"Connecting..."), false);
    if (ctx.requestToken) *ctx.requestToken = false;
    ctx.requestToken = net::makeAliveToken();
    const LoginCapture capture{name, roomSecret, nameSecret, ctx.mode, ctx.avatar};
    LoginCtx* window = &ctx;
    net::post(
        "/api/v1/room/login", body,
        [window, capture](const net::Reply& reply) { onLoginReply(*window, capture, reply); },
        ctx.requestToken);
}

void cancelLogin(LoginCtx& ctx) {
    ctx.killTimer(kLoginGateTimer);
    if (ctx.requestToken) *ctx.requestToken = false;
    ctx.requestToken.reset();
    if (ctx.gateRequestId.empty()) {
        ctx.endModal(0);
        return;
    }
    if (!ctx.dialogToken) ctx.dialogToken = net::makeAliveToken();
    LoginCtx* window = &ctx;
    net::post(
        "/api/v1/room/gate/cancel", gateCancelBody(ctx.gateRequestId, ctx.room.rkey, g_settings.clientId),
        [window](const net::Reply&) { window->endModal(0); }, ctx.dialogToken);
}

void onLoginInfoReply(LoginCtx& ctx, const net::Reply& reply) {
    if (reply.ok() && reply.parsed) {
        if (reply.json.getString("roomLockMode") == "locked")
            setLoginStatus(ctx, errorText("room-locked"), true);
        layoutLoginMode(ctx);
    } else if (!reply.ok() && reply.transportOk) {
        setLoginStatus(ctx, errorText(reply.errorCode()), true);
    } else if (!reply.transportOk) {
        setLoginStatus(ctx, errorText("network-error"), true);
    }
}

void showLoginError(LoginCtx& ctx, const std::string& code) {
    ctx.lastError = code;
    const std::wstring text = errorText(code);
    setLoginStatus(ctx, text, true);
    if (g_loginOptions.caseActive) {
        ctx.endModal(0);
        return;
    }
    showLoginErrorOverlay(ctx, text);
}

int runLoginMode(const std::wstring& roomKey) {
    RoomInfo room;
    room.rkey = wideToUtf8(roomKey);
    room.rid = roomIdFromKey(roomKey);
    room.name = L"Test room";
    Session session;
    const bool loggedIn = runLoginDialog(room, nullptr, session);
    if (loggedIn && !g_loginOptions.caseActive) {
        const std::wstring text =
            L"Logged in as " + utf8ToWide(session.username) + L" (" + utf8ToWide(session.role) + L")";
        MessageBoxW(nullptr, text.c_str(), L"Zuna", MB_OK);
    }
    return loggedIn ? 0 : kExitLoginFailed;
}

}  // namespace app
