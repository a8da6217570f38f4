/*
 * Drives the login window and compares it with fixed positions, texts and stored accounts. The
 * design checks work synchronously on a window that is built but never run. The flow test runs the
 * modal dialog and puts a FlowTest behind g_loginTestHook, whose step the window's test timer
 * calls. Its stages build on each other: the account saved in stage 1 is picked in stage 2,
 * verified in stage 3 and deleted in stage 4, so their order matters. Each test stores its fixture
 * login under its own room key and removes it at the end.
 */
#include <cstdlib>
#include <memory>

#include "core/program_win.h"
#include "core/selftest_run.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/controls/decor.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/list_view.h"
#include "forms/lang/translate.h"
#include "lobby/login.h"

namespace app {
namespace {

// The result line of a run without a scratch data folder.
constexpr char kNoScratchData[] = "FAIL Requires isolated ZUNA_DATA_DIR\n";
constexpr char kDesignRoomKey[] = "lobby-login-selftest-room";
constexpr char kFlowRoomKey[] = "LOGIN_FLOW_OFFLINE_TEST";
constexpr wchar_t kFlowUser[] = L"FlowProtected";
constexpr wchar_t kFixtureRoomSecret[] = L"fixture-room-secret";
constexpr wchar_t kFixtureNameSecret[] = L"fixture-name-secret";
// One step runs per 200 ms timer tick, so 200 steps make the 40 seconds named in the failure text.
// Change the two together.
constexpr int kFlowStepLimit = 200;

struct Box {
    int left, top, width, height;
    bool operator==(const Box& o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

// Gives the position within the form, not within the parent, so nested controls can be compared
// with window coordinates. A missing control gives -1 throughout, which matches none of the
// expected boxes.
Box boxOf(const vcl::Ctl* c) {
    if (!c) return {-1, -1, -1, -1};
    const POINT p = c->formPosition();
    return {p.x, p.y, c->width, c->height};
}

// A missing control counts as hidden. A negated check therefore also passes for a name that is not
// found, and needs a positive check of the same name elsewhere.
bool shown(LoginCtx& ctx, const char* name) {
    vcl::Ctl* c = ctx.findChild(name);
    return c && c->isEffectivelyVisible();
}

bool enabled(LoginCtx& ctx, const char* name) {
    vcl::Ctl* c = ctx.findChild(name);
    return c && c->isEffectivelyEnabled();
}

// The marker is neither empty nor equal to a fixture, so a missing edit fails the equality checks
// and the emptiness checks alike.
std::wstring textOf(vcl::Edit* edit) {
    return edit ? edit->getText() : std::wstring(L"<missing>");
}

void setText(vcl::Edit* edit, const std::wstring& text) {
    if (edit) edit->setText(text);
}

void clickNamed(LoginCtx& ctx, const char* name) {
    if (vcl::Ctl* c = ctx.findChild(name)) c->click();
}

// The result points into the given list, so the list must outlive it. A temporary list will do
// only when the pointer is compared with null in the same expression, as the delete check does.
const SavedLogin* findSaved(const std::vector<SavedLogin>& list, const std::wstring& user) {
    for (const SavedLogin& login : list)
        if (login.username == user) return &login;
    return nullptr;
}

vcl::Edit* edit(LoginCtx& ctx, LoginInput input) {
    return ctx.row(input).edit;
}

vcl::ListView* listNamed(LoginCtx& ctx, const char* name) {
    return ctx.findChildAs<vcl::ListView>(name);
}

bool rowsAt(const LoginRow& row, int panelTop, int labelTop) {
    return row.panel && row.label && row.panel->isEffectivelyVisible() && row.panel->top == panelTop &&
           row.label->top == labelTop;
}

// A row with a missing panel or label gives false, so a failed binding is not mistaken for a
// hidden row. The controls' own flags are read, which keeps the answer independent of their
// parents.
bool rowHidden(const LoginRow& row) {
    return row.panel && !row.panel->visible && row.label && !row.label->visible;
}

// The stages of the login-flow test, one per hook step once the previous
// one is done.
struct FlowTest {
    SelfTestLog& log;
    std::wstring outPath;
    // Moves on only when a case of step() ends with break. A return leaves it alone, and the next
    // tick tries the same stage again.
    int stage = 0;
    int calls = 0;
    // Set at the end of stage 7 only, which tells a complete run from a dialog that closed early.
    bool finished = false;

    void picture(LoginCtx& ctx, const wchar_t* suffix) {
        // The suffix follows the whole path: an outPath of out.txt gives out.txt.01-language.png.
        log.check(ctx.saveSnapshot(outPath + suffix), "picture " + wideToUtf8(suffix) + " saved");
    }

    void step(LoginCtx& ctx) {
        // Waiting ticks count as well, so a stage whose condition never comes true ends here at
        // call 201. The dialog closes with finished still false.
        if (++calls > kFlowStepLimit) {
            log.check(false, "login flow finished within 40 seconds (stalled in stage " +
                                 std::to_string(stage) + ")");
            ctx.endModal(0);
            return;
        }
        switch (stage) {
            case 0:
                // languageStage expects the layered style to be gone and takes a picture, so it
                // has to wait for full opacity.
                if (ctx.opacity() < 255) return;
                languageStage(ctx);
                break;
            case 1:
                registeredStage(ctx);
                break;
            case 2:
                dropdownStage(ctx);
                break;
            case 3:
                // Waits for the account list to hide before reading the edits that the row picked
                // in stage 2 should have filled.
                if (shown(ctx, "UA")) return;
                log.check(textOf(edit(ctx, LoginInput::Name)) == kFlowUser &&
                              textOf(edit(ctx, LoginInput::RoomPassword)) == kFixtureRoomSecret &&
                              textOf(edit(ctx, LoginInput::NamePassword)) == kFixtureNameSecret &&
                              ctx.mode() == 2,
                          "picking the saved row restores the account and hides the list");
                break;
            case 4:
                deleteAndAvatarStage(ctx);
                break;
            case 5:
                overlayStage(ctx);
                break;
            case 6:
                setText(edit(ctx, LoginInput::Name), L"NetworkGuest");
                // submitLogin sets the busy state before it posts and then returns, so the
                // disabled inputs can be checked in the same step. The name is long enough to pass
                // the name check and reach the request.
                submitLogin(ctx);
                log.check(ctx.busy() && !enabled(ctx, "edtName") && !enabled(ctx, "aVqxaecWQd4415") &&
                              !enabled(ctx, "aVqxaecWQd4412") && !enabled(ctx, "btnNames") &&
                              enabled(ctx, "btnExit"),
                          "while the request runs the inputs are disabled and cancel is not");
                picture(ctx, L".06-connecting.png");
                break;
            case 7:
                if (ctx.busy()) return;
                log.check(enabled(ctx, "edtName") && ctx.lastError() == "network-error",
                          "a failed request gives network-error and enables the inputs again");
                picture(ctx, L".07-network-error.png");
                // The break below still reaches ++stage, so a complete run ends with stage 8, the
                // value that runLoginFlowSelfTest compares.
                finished = true;
                ctx.endModal(0);
                break;
            default:
                // Ticks that arrive after the last stage, while the dialog is closing, must not
                // move stage past 8.
                return;
        }
        ++stage;
    }

    void languageStage(LoginCtx& ctx) {
        const LONG_PTR ex = GetWindowLongPtrW(ctx.hwnd, GWL_EXSTYLE);
        log.check(!(ex & WS_EX_LAYERED), "the fade-in ends without the layered style");
        vcl::Ctl* panel = ctx.findChild("PLNG");
        log.check(panel && panel->isEffectivelyVisible() && boxOf(panel) == Box{7, 90, 343, 142},
                  "first run shows the language panel at (7, 90, 343, 142)");
        auto* save = ctx.findChildAs<vcl::GlossyBtn>("aVqxaecWQd4415");
        auto* remove = ctx.findChildAs<vcl::GlossyBtn>("aVqxaecWQd4412");
        log.check(save && remove && save->imageIdx == 4 && remove->imageIdx == 5,
                  "save and delete show images 4 and 5");
        vcl::Ctl* english = ctx.findChild("btnEnglish");
        vcl::Ctl* arabic = ctx.findChild("btnArabic");
        // Each button names its language in that language, so the captions are compared with
        // literals and not with translated text.
        log.check(english && arabic && english->caption == L"English" && arabic->caption == L"العربية",
                  "the language buttons keep their captions");
        picture(ctx, L".01-language.png");
        ctx.closeLanguagePanel();
    }

    void registeredStage(LoginCtx& ctx) {
        clickNamed(ctx, "chkReg");
        // The expected numbers are written out instead of taken from loginLayout, so an unintended
        // change of that table fails here.
        log.check(ctx.mode() == 2 && ctx.height == 277 &&
                      rowsAt(ctx.row(LoginInput::NamePassword), 157, 162) &&
                      rowsAt(ctx.row(LoginInput::RoomPassword), 187, 192),
                  "chkReg selects registered mode: height 277, rows at 157 and 187");
        vcl::Ctl* buy = ctx.findChild("btnBuyNick");
        log.check(buy && buy->isEffectivelyVisible() && buy->parent && buy->parent->name == "btnbar",
                  "registered mode shows btnBuyNick in the button bar");
        setText(edit(ctx, LoginInput::Name), kFlowUser);
        setText(edit(ctx, LoginInput::RoomPassword), kFixtureRoomSecret);
        setText(edit(ctx, LoginInput::NamePassword), kFixtureNameSecret);
        // Each click adds one modulo 45, so any start reaches 9 within 44 clicks; from avatar 0 it
        // takes nine. The bound ends the loop if the button has no effect.
        for (int i = 0; i < kLoginAvatarCount && ctx.avatar() != 9; ++i) clickNamed(ctx, "btn2");
        clickNamed(ctx, "aVqxaecWQd4415");
        const std::vector<SavedLogin> stored = savedLoginsForRoom(kFlowRoomKey);
        const SavedLogin* saved = findSaved(stored, kFlowUser);
        log.check(saved && saved->roomSecret == kFixtureRoomSecret &&
                      saved->nameSecret == kFixtureNameSecret && saved->avatar == 9,
                  "save stores both passwords and the avatar");
        log.check(g_loginTestHook && g_loginTestHook->message == L"Account saved",
                  "save says \"Account saved\"");
        // This click meets the account stored by the first one, so the expected message changes
        // from saved to edited.
        clickNamed(ctx, "aVqxaecWQd4415");
        log.check(g_loginTestHook && g_loginTestHook->message == L"Account edited",
                  "saving again says \"Account edited\"");
        picture(ctx, L".02-registered-saved.png");
    }

    void dropdownStage(LoginCtx& ctx) {
        clickNamed(ctx, "btnNames");
        vcl::ListView* accounts = listNamed(ctx, "UA");
        int row = -1;
        if (accounts)
            for (int i = 0; i < accounts->itemCount(); ++i)
                if (accounts->itemText(i, 0) == kFlowUser) row = i;
        log.check(accounts && accounts->isEffectivelyVisible() && row >= 0,
                  "btnNames shows the account list with the saved account");
        picture(ctx, L".03-saved-dropdown.png");
        // Emptying the edits first lets stage 3 prove that the picked row filled them, not text
        // left over from stage 1.
        setText(edit(ctx, LoginInput::Name), L"");
        setText(edit(ctx, LoginInput::RoomPassword), L"");
        setText(edit(ctx, LoginInput::NamePassword), L"");
        if (accounts && row >= 0) accounts->selectItem(row);
    }

    void deleteAndAvatarStage(LoginCtx& ctx) {
        // Deletes the account that stage 3 found in the edits, so this stage depends on that
        // restore having worked.
        clickNamed(ctx, "aVqxaecWQd4412");
        log.check(!findSaved(savedLoginsForRoom(kFlowRoomKey), kFlowUser) &&
                      textOf(edit(ctx, LoginInput::Name)).empty() &&
                      textOf(edit(ctx, LoginInput::RoomPassword)).empty() &&
                      textOf(edit(ctx, LoginInput::NamePassword)).empty(),
                  "delete removes the saved login and empties the edits");
        log.check(g_loginTestHook && g_loginTestHook->message == L"Account deleted",
                  "delete says \"Account deleted\"");
        // The numbers below belong to guest mode. Registered mode, used by the earlier stages,
        // would put the list at 233 with 90 pixels and restore height 277.
        clickNamed(ctx, "chkGuest");
        clickNamed(ctx, "Image3");
        vcl::ListView* avatars = listNamed(ctx, "lstIcons");
        log.check(ctx.avatarListShown() && ctx.height == 368 && avatars && avatars->top == 195 &&
                      avatars->height == 127 && avatars->itemCount() == 45,
                  "Image3 opens the avatar list: height 368, list at 195 with 127 pixels and 45 items");
        picture(ctx, L".04-avatars.png");
        if (avatars) avatars->selectItem(5);
        log.check(!ctx.avatarListShown() && ctx.height == 240 && ctx.avatar() == 5,
                  "choosing an avatar closes the list and restores height 240");
        clickNamed(ctx, "Image3");
        // The state between the two clicks is kept, because the final state would look the same if
        // neither click did anything.
        const bool opened = ctx.avatarListShown();
        clickNamed(ctx, "Image3");
        log.check(opened && !ctx.avatarListShown() && ctx.height == 240,
                  "Image3 opens and closes the list again");
    }

    void overlayStage(LoginCtx& ctx) {
        setText(edit(ctx, LoginInput::Name), L"");
        // An empty name is refused before a request is made, so the overlay can be checked in this
        // same step.
        submitLogin(ctx);
        vcl::Ctl* overlay = ctx.findChild("loginErrorOverlay");
        log.check(ctx.isLoginOverlayShown() && boxOf(overlay) == Box{7, 90, 343, 143},
                  "an empty name opens the error overlay at (7, 90, 343, 143)");
        // These parts are looked up inside the overlay because the form has controls with the same
        // names, which build() hides.
        vcl::Ctl* title = overlay ? overlay->findChild("lblError") : nullptr;
        vcl::Ctl* message = overlay ? overlay->findChild("lblError2") : nullptr;
        vcl::Ctl* ok = overlay ? overlay->findChild("btnOk") : nullptr;
        log.check(title && message && ok && title->left == 10 && title->top == 10 && message->left == 15 &&
                      message->top == 40 && ok->left == 260 && ok->top == 110,
                  "overlay parts at (10, 10), (15, 40) and (260, 110)");
        log.check(!shown(ctx, "edtName") && !shown(ctx, "Panel1") && !shown(ctx, "btnbar"),
                  "the overlay hides the inputs");
        log.check(ctx.lastError() == "empty-username", "the empty name is \"empty-username\"");
        picture(ctx, L".05-source-error.png");
        // The same three names are checked as shown after this click, which proves that the hidden
        // result above did not come from missing controls.
        if (ok) ok->click();
        log.check(!ctx.isLoginOverlayShown() && shown(ctx, "edtName") && shown(ctx, "Panel1") &&
                      shown(ctx, "btnbar"),
                  "btnOk closes the overlay and brings the inputs back");
    }
};

}  // namespace

// run() is never called here, so neither the login-info request nor the modal loop starts and each
// result can be read at once.
void runLoginDesignChecks(SelfTestLog& log, const std::wstring& outPath) {
    RoomInfo room;
    room.rkey = kDesignRoomKey;
    // A name this long would be obvious in the title. The check below expects the plain login
    // caption, ending before the close image.
    room.name = std::wstring(200, L'W') + L" very long room name";
    Session session;
    auto ctx = std::make_unique<LoginWindow>(room, session);
    const bool built = ctx->build(nullptr);
    log.checkNoFlush(built && !ctx->requestPending(), "login form loads without a request");
    if (!built) return;

    auto* title = ctx->findChildAs<vcl::Label>("lblTitle");
    vcl::Ctl* close = ctx->findChild("Image6");
    log.checkNoFlush(title && close && title->formPosition().x + title->width <= close->formPosition().x &&
                         title->caption == L"Zuna - " + translateText(L"Login"),
                     "the title stops before the close image and names no room");

    const LoginRow* rows[] = {&ctx->row(LoginInput::Name), &ctx->row(LoginInput::RoomPassword),
                              &ctx->row(LoginInput::NamePassword)};
    bool found = true;
    bool strips = true;
    for (const LoginRow* row : rows) {
        found = found && row->edit && row->panel && row->label && row->strip;
        if (!row->edit || !row->strip) continue;
        strips = strips && row->strip->brushColor == kRowStripIdle;
        // bindRowHover sets both handlers exactly when the edit and the strip exist, so after the
        // test above they can be called directly.
        row->edit->onMouseEnter(row->edit);
        strips = strips && row->strip->brushColor == kRowStripFocused;
        row->edit->onMouseLeave(row->edit);
        strips = strips && row->strip->brushColor == kRowStripIdle;
    }
    log.checkNoFlush(found, "the three input rows and their strips are found");
    log.checkNoFlush(found && strips, "a row's strip turns blue on focus and grey again on focus loss");

    for (int mode = 0; mode < 3; ++mode) {
        ctx->selectLoginMode(mode);
        const LoginLayout layout = loginLayout(mode);
        const LoginRow& roomPass = ctx->row(LoginInput::RoomPassword);
        const LoginRow& namePass = ctx->row(LoginInput::NamePassword);
        bool placed = ctx->height == layout.clientHeight && rowsAt(ctx->row(LoginInput::Name), 129, 132);
        // Mode 1 puts the room password at 157; in mode 2 the name password takes that place and
        // the room password moves down to 187.
        if (mode == 0) placed = placed && rowHidden(roomPass) && rowHidden(namePass);
        if (mode == 1) placed = placed && rowsAt(roomPass, 157, 162) && rowHidden(namePass);
        if (mode == 2) placed = placed && rowsAt(namePass, 157, 162) && rowsAt(roomPass, 187, 192);
        log.checkNoFlush(placed, "mode " + std::to_string(mode) + ": height " +
                                     std::to_string(layout.clientHeight) + " and its rows");
        // With the list open the height is 368 in each mode, while the list's own top and height
        // still follow the mode.
        ctx->showAvatarList(true);
        vcl::ListView* avatars = listNamed(*ctx, "lstIcons");
        vcl::Ctl* status = ctx->findChild("lblStat");
        log.checkNoFlush(ctx->height == 368 && avatars && avatars->top == layout.listTop &&
                             avatars->height == layout.listHeight && status && !status->visible,
                         "mode " + std::to_string(mode) + ": the avatar list opens at height 368");
        ctx->showAvatarList(false);
    }
    ctx->saveSnapshot(outPath + L".login.png");

    SavedLogin fixture;
    fixture.username = L"SavedProtected";
    fixture.roomKey = kDesignRoomKey;
    fixture.roomSecret = kFixtureRoomSecret;
    fixture.nameSecret = kFixtureNameSecret;
    fixture.avatar = 17;
    fixture.mode = 2;
    log.checkNoFlush(storeSavedLogin(fixture), "the fixture login is stored");
    ctx->fillAccountList();
    vcl::ListView* accounts = listNamed(*ctx, "UA");
    int row = -1;
    bool hiddenColumnsEmpty = true;
    if (accounts) {
        for (int i = 0; i < accounts->itemCount(); ++i) {
            if (accounts->itemText(i, 0) == fixture.username) row = i;
            hiddenColumnsEmpty =
                hiddenColumnsEmpty && accounts->itemText(i, 1).empty() && accounts->itemText(i, 2).empty();
        }
    }
    log.checkNoFlush(
        accounts && accounts->itemCount() == static_cast<int>(ctx->accounts().size()) && row >= 0,
        "the account list has one row per account");
    // The row test is needed because hiddenColumnsEmpty starts as true and would stay so for an
    // empty list.
    log.checkNoFlush(row >= 0 && hiddenColumnsEmpty, "no password reaches the hidden columns");
    // The row number doubles as an index into accounts(), so the list must be filled in the same
    // order as that vector.
    if (row >= 0) ctx->applySavedLogin(ctx->accounts()[row]);
    log.checkNoFlush(ctx->mode() == 2 && textOf(edit(*ctx, LoginInput::Name)) == fixture.username &&
                         textOf(edit(*ctx, LoginInput::NamePassword)) == fixture.nameSecret &&
                         textOf(edit(*ctx, LoginInput::RoomPassword)) == fixture.roomSecret &&
                         ctx->avatar() == 17,
                     "applying the saved login restores mode 2, name, passwords and avatar 17");
    // The stored mode says 2 but there are no passwords. The expected mode 0 shows that the
    // passwords decide, and the previous account's passwords must be gone from the edits.
    SavedLogin legacy;
    legacy.username = L"LegacyGuest";
    legacy.roomKey = kDesignRoomKey;
    legacy.mode = 2;
    ctx->applySavedLogin(legacy);
    log.checkNoFlush(ctx->mode() == 0 && textOf(edit(*ctx, LoginInput::RoomPassword)).empty() &&
                         textOf(edit(*ctx, LoginInput::NamePassword)).empty(),
                     "an account without secrets gives guest mode with empty passwords");
    removeSavedLogin(kDesignRoomKey, fixture.username);
    log.checkNoFlush(!findSaved(savedLoginsForRoom(kDesignRoomKey), fixture.username),
                     "the fixture login is removed");
}

int runLoginFlowSelfTest(const std::wstring& outPath) {
    SelfTestRun run(outPath, SelfTestFrame().scratchData(kNoScratchData).keepSettings());
    if (!run.ready()) return 2;
    SelfTestLog& log = run.log();
    const LoginOptions savedOptions = g_loginOptions;
    g_settings.language = 0;
    // Makes onLoginShown open the language panel that stage 0 expects.
    g_settings.languageChosen = false;
    g_settings.loginMode = 0;
    g_settings.avatar = 0;
    g_settings.username.clear();
    setLanguage(0);
    // Default options switch off snapshot and case runs. An active case would close the dialog on
    // the first error instead of showing the overlay of stage 5.
    g_loginOptions = LoginOptions{};
    const std::string server = g_settings.server;
    // Nothing is expected to listen on this local port, so the login request fails with the
    // network-error of stage 7 without an outside server.
    log.check(net::init() && net::setServer("http://127.0.0.1:1"),
              "the REST client starts on a closed endpoint");

    RoomInfo room;
    room.rkey = kFlowRoomKey;
    room.name = L"UI flow fixture";
    FlowTest flow{log, outPath};
    LoginTestHook hook;
    hook.step = [&flow](LoginCtx& ctx) { flow.step(ctx); };
    // Must be set before the dialog opens, since onLoginShown starts the test timer only when a
    // hook is present. The hook and flow are locals that outlive the modal call.
    g_loginTestHook = &hook;
    Session session;
    const bool loggedIn = runLoginDialog(room, nullptr, session);
    g_loginTestHook = nullptr;
    log.check(flow.finished && flow.stage == 8 && !loggedIn, "every stage of the login flow ran");

    // Stage 4 deletes this account too, but a run that stalls earlier would leave it behind.
    removeSavedLogin(kFlowRoomKey, kFlowUser);
    g_loginOptions = savedOptions;
    net::setServer(server);
    net::shutdown();
    return run.finish();
}

}  // namespace app
