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
#include "core/selftest_log.h"
#include "core/session.h"
#include "forms/base/form.h"
#include "lobby/login_logic.h"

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
constexpr UINT kLoginFadeMs = 10;
constexpr COLORREF kRowStripIdle = RGB(226, 226, 226);
constexpr COLORREF kRowStripFocused = RGB(55, 155, 255);

// The three input rows, in the order of the registered-mode Tab cycle.
enum class LoginInput { Name = 0, NamePassword = 1, RoomPassword = 2 };

// One input row: its label, its panel with the accent strip, its edit (not
// owned).
struct LoginRow {
    vcl::Label* label = nullptr;
    vcl::Ctl* panel = nullptr;
    vcl::Edit* edit = nullptr;
    vcl::Shape* strip = nullptr;
};

class LoginWindow;
// The state of one open login window is the window itself.
using LoginCtx = LoginWindow;

// Installed by the login-flow self-test for one window; null otherwise.
struct LoginTestHook {
    std::function<void(LoginCtx&)> step;
    std::wstring message;  // the last saved-account message
};
extern LoginTestHook* g_loginTestHook;

// What a login request carries to its reply: the trimmed name and the
// passwords as typed (UTF-8), the mode and the avatar.
struct LoginCapture {
    std::string name;
    std::string roomSecret;
    std::string nameSecret;
    int mode = 0;
    int avatar = 0;
};

// The request half: POST /api/v1/room/login of the typed account, its reply
// (a session, a join-request wait or an error), the cancel (with
// POST /api/v1/room/gate/cancel while a join request waits), the room's
// login-info reply and an error code shown in the status line and the
// overlay (a login case closes the window instead).
void submitLogin(LoginCtx& window);
void onLoginReply(LoginCtx& window, const LoginCapture& capture, const net::Reply& reply);
void cancelLogin(LoginCtx& window);
void onLoginInfoReply(LoginCtx& window, const net::Reply& reply);
void showLoginError(LoginCtx& window, const std::string& code);

class LoginWindow : public vcl::Form {
public:
    // The window fills `out` on a successful login; `out` outlives it.
    LoginWindow(const RoomInfo& room, Session& out);
    ~LoginWindow() override;

    // Loads TFRMLOGIN and binds it for the room; no request is sent and
    // nothing is shown. False when the form cannot be loaded.
    bool build(HWND owner);

    // Modes, rows and the avatar list, as the mode bar and Image3 set them.
    void selectLoginMode(int mode);
    void showAvatarList(bool show);
    // Puts an account into the rows; its secrets choose the mode.
    void applySavedLogin(const SavedLogin& login);
    // Refills the account list UA from the saved logins and recent names.
    void fillAccountList();
    // Save and delete of the button bar; the message to show, empty when
    // nothing happened.
    std::wstring saveAccount();
    std::wstring deleteSavedAccount();
    void showLanguagePanel();
    // Hides the first-run language panel and shows the body again.
    void closeLanguagePanel();
    void closeLoginOverlay();

    int mode() const { return mode_; }
    int avatar() const { return avatar_; }
    bool busy() const { return busy_; }
    bool waitingGate() const { return waitingGate_; }
    bool succeeded() const { return succeeded_; }
    bool avatarListShown() const { return avatarListShown_; }
    bool isLoginOverlayShown() const;
    // The fade-in's opacity, 255 once it has ended.
    int opacity() const { return alpha_; }
    const std::string& gateRequestId() const { return gateRequestId_; }
    const std::string& lastError() const { return lastError_; }
    // The rows of the account list UA, in display order.
    const std::vector<SavedLogin>& accounts() const { return accounts_; }
    const LoginRow& row(LoginInput input) const { return rows_[static_cast<int>(input)]; }
    // True while a login request or the login-info request may still answer.
    bool requestPending() const { return requestToken_ || dialogToken_; }

    // Runs the window modally after build(): asks for the room's login-info,
    // fades in, returns the modal result (1 logged in, 0 otherwise).
    int run(HWND owner);

private:
    friend void submitLogin(LoginCtx& window);
    friend void onLoginReply(LoginCtx& window, const LoginCapture& capture, const net::Reply& reply);
    friend void cancelLogin(LoginCtx& window);
    friend void onLoginInfoReply(LoginCtx& window, const net::Reply& reply);
    friend void showLoginError(LoginCtx& window, const std::string& code);

    void bindControls();
    void bindTitleBar();
    void bindRows();
    void bindModeBar();
    void bindAvatarBox();
    void bindAccountButtons();
    void bindButtonBar();
    void bindKeys();
    void bindModeClick(const char* name, int mode);
    LoginRow bindRowHover(const char* label, const char* panel, const char* edit);

    void setLoginTitle();
    void setLoginBusy(bool busy);
    void setLoginStatus(const std::wstring& text, bool isError);
    void showLoginAvatar();
    void layoutLoginMode();
    void relayoutLogin();
    void showLoginErrorOverlay(const std::wstring& text);
    vcl::Ctl* makeOverlay();
    void placeOverlayParts(const std::wstring& text);
    // Hides the mode bar, the avatar box, the button bar and the rows.
    void hideBody();
    void beginFade();
    void stepFade();
    void onAccountPicked(int index);
    void toggleAccountList();
    void reportAccountMessage(const std::wstring& message);
    bool onLoginEditKey(vcl::Ctl* sender, int key);
    void onLoginShown();
    bool onLoginTimer(UINT message, WPARAM wParam, LRESULT& result);
    void writeCaseResult(int modalResult) const;

    bool inputsLocked() const { return busy_ || waitingGate_; }
    void setVisibleNamed(const char* name, bool visible);
    std::wstring inputText(LoginInput input) const;
    void setInputText(LoginInput input, const std::wstring& text);
    void focusInput(LoginInput input);
    void dropTokens();

    RoomInfo room_;
    Session* out_ = nullptr;  // not owned
    std::int32_t mode_ = 0;
    std::int32_t avatar_ = 0;
    bool busy_ = false;
    bool avatarListShown_ = false;
    bool succeeded_ = false;
    std::string gateRequestId_;
    std::string lastError_;
    bool waitingGate_ = false;
    net::AliveToken requestToken_;
    net::AliveToken dialogToken_;
    vcl::Image* chkGuest_ = nullptr;  // not owned (the controls below neither)
    vcl::Image* chkMember_ = nullptr;
    vcl::Image* chkReg_ = nullptr;
    vcl::Image* chkd_ = nullptr;
    vcl::Image* nchk_ = nullptr;
    vcl::Image* avatarImage_ = nullptr;  // Image3
    vcl::Label* lblStat_ = nullptr;
    vcl::ProgressMarquee* marquee_ = nullptr;  // vstprbr1
    vcl::ListView* lstIcons_ = nullptr;
    vcl::ListView* accountList_ = nullptr;  // UA
    std::vector<SavedLogin> accounts_;
    bool fillingAccounts_ = false;
    vcl::Ctl* overlay_ = nullptr;
    bool languagePanelShown_ = false;
    std::int32_t alpha_ = 255;
    LoginRow rows_[3];
    vcl::GlossyBtn* btnLogin_ = nullptr;
    vcl::GlossyBtn* btnExit_ = nullptr;
};

// Shakes the form's window sideways a thousand times and puts it back.
void shakeWindow(vcl::Form& form);

// The modal login window; true only when it closed on a successful login,
// and then `out` holds the session.
bool runLoginDialog(const RoomInfo& room, HWND owner, Session& out);

// The login window alone for --login and login cases: the room of the key,
// the dialog, the greeting; the exit code (0 logged in, 4 not).
int runLoginMode(const std::wstring& roomKey);

// The login half of --lobby-login-selftest: checks on an unshown window.
void runLoginDesignChecks(SelfTestLog& log, const std::wstring& outPath);
// --login-flow-selftest: 0 all passed, 1 a check failed, 2 cannot run.
int runLoginFlowSelfTest(const std::wstring& outPath);

}  // namespace app
