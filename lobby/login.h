// The login window: turns one chosen room into a logged-in session. Modes,
// name and password rows, avatars, saved accounts and recent names, the
// first-run language panel, the fade-in, the error overlay, the login
// request with its join-request wait, and the self-tests of the window. UI
// thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/login_body.h"
#include "core/net.h"
#include "core/saved_logins.h"
#include "forms/base/form.h"
#include "lobby/login_logic.h"
#include "lobby/session.h"
#include "profile/selftest_log.h"

namespace vcl {
struct Edit;
struct GlossyBtn;
struct Image;
struct Label;
struct ListView;
struct ProgressMarquee;
struct Shape;
}  // namespace vcl

namespace app {

constexpr UINT_PTR kLoginSnapTimer = 9901;
constexpr UINT_PTR kLoginGateTimer = 9902;
constexpr UINT_PTR kLoginCaseTimer = 9903;
constexpr UINT_PTR kLoginTestTimer = 9910;
constexpr UINT_PTR kLoginFadeTimer = 9911;
constexpr UINT kLoginGateMs = 1000;
constexpr COLORREF kRowStripIdle = RGB(226, 226, 226);
constexpr COLORREF kRowStripFocused = RGB(55, 155, 255);

// One input row: its label, its panel with the accent strip, its edit.
struct LoginRow {
    vcl::Label* label = nullptr;
    vcl::Ctl* panel = nullptr;
    vcl::Edit* edit = nullptr;
    vcl::Shape* strip = nullptr;
};

struct LoginCtx : vcl::Form {
    RoomInfo room;
    Session* out = nullptr;
    std::int32_t mode = 0;
    std::int32_t avatar = 0;
    bool busy = false;
    bool avatarListShown = false;
    bool succeeded = false;
    std::string gateRequestId;
    std::string lastError;
    bool waitingGate = false;
    net::AliveToken requestToken;
    net::AliveToken dialogToken;
    vcl::Image* chkGuest = nullptr;  // not owned (the controls below neither)
    vcl::Image* chkMember = nullptr;
    vcl::Image* chkReg = nullptr;
    vcl::Image* chkd = nullptr;
    vcl::Image* nchk = nullptr;
    vcl::Image* Image3 = nullptr;
    vcl::Label* lblStat = nullptr;
    vcl::ProgressMarquee* vstprbr1 = nullptr;
    vcl::ListView* lstIcons = nullptr;
    vcl::ListView* UA = nullptr;
    std::vector<SavedLogin> accounts;
    bool fillingAccounts = false;
    vcl::Ctl* overlay = nullptr;
    bool languagePanelShown = false;
    std::int32_t alpha = 255;
    LoginRow nameRow;
    LoginRow roomPassRow;
    LoginRow namePassRow;
    vcl::GlossyBtn* btnLogin = nullptr;
    vcl::GlossyBtn* btnExit = nullptr;
};

// Installed by the login-flow self-test for one window; null otherwise.
struct LoginTestHook {
    std::function<void(LoginCtx&)> step;
    std::wstring message;  // the last saved-account message
};
extern LoginTestHook* g_loginTestHook;

// Loads TFRMLOGIN into `ctx` and binds it for the room; no request is sent
// and nothing is shown. False when the form cannot be loaded.
bool buildLoginWindow(LoginCtx& ctx, const RoomInfo& room, HWND owner, Session& out);

// The modal login window; true only when it closed on a successful login,
// and then `out` holds the session.
bool runLoginDialog(const RoomInfo& room, HWND owner, Session& out);

void setLoginTitle(LoginCtx& ctx);
void selectLoginMode(LoginCtx& ctx, int mode);
void showAvatarList(LoginCtx& ctx, bool show);
void setLoginBusy(LoginCtx& ctx, bool busy);
void setLoginStatus(LoginCtx& ctx, const std::wstring& text, bool isError);
void showLoginAvatar(LoginCtx& ctx);
void layoutLoginMode(LoginCtx& ctx);
void relayoutLogin(LoginCtx& ctx);
void fillAccountList(LoginCtx& ctx);
void applySavedLogin(LoginCtx& ctx, const SavedLogin& login);
// The message to show; empty when nothing happened.
std::wstring saveAccount(LoginCtx& ctx);
std::wstring deleteSavedAccount(LoginCtx& ctx);
void showLanguagePanel(LoginCtx& ctx);
void showLoginErrorOverlay(LoginCtx& ctx, const std::wstring& text);
void closeLoginOverlay(LoginCtx& ctx);
bool isLoginOverlayShown(const LoginCtx& ctx);
void shakeWindow(vcl::Form& form);

// What a login request carries to its reply: the trimmed name and the
// passwords as typed (UTF-8), the mode and the avatar.
struct LoginCapture {
    std::string name;
    std::string roomSecret;
    std::string nameSecret;
    int mode = 0;
    int avatar = 0;
};

void submitLogin(LoginCtx& ctx);
void onLoginReply(LoginCtx& ctx, const LoginCapture& capture, const net::Reply& reply);
void cancelLogin(LoginCtx& ctx);
void onLoginInfoReply(LoginCtx& ctx, const net::Reply& reply);
void showLoginError(LoginCtx& ctx, const std::string& code);

// The login window alone for --login and login cases: the room of the key,
// the dialog, the greeting; the exit code (0 logged in, 4 not).
int runLoginMode(const std::wstring& roomKey);

// The login half of --lobby-login-selftest: checks on an unshown window.
void runLoginDesignChecks(SelfTestLog& log, const std::wstring& outPath);
// --login-flow-selftest: 0 all passed, 1 a check failed, 2 cannot run.
int runLoginFlowSelfTest(const std::wstring& outPath);

}  // namespace app
