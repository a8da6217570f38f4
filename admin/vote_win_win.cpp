/*
 * Runs the vote dialogs of a chat room: one form composes a question and collects its answers, one
 * answers somebody else's question, and one shows a finished result on the compose form. A
 * window's controls are looked up when its form is loaded, so showCompose, showQuestion or
 * showResult must succeed before the other methods are used. The host's list owns the windows, and
 * close() only hides a window and posts its removal from that list. Packets go out through
 * sendPacket, whose replies come back to questionSent or answerSent; a successful question turns
 * the compose window into a collecting one, whose next send is the result.
 */
#include "admin/vote_win.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "admin/test_hooks.h"
#include "core/automation.h"
#include "core/text.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/progress_marquee.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "room/chat_msg.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {

// Set by runVoteSelfTest just around its call of openVoteCompose: 0 is normal use, 1 fills in the
// sample texts, 2 fills them in and also sends the question and arms the timer.
std::int32_t voteSelfTestMode = 0;

namespace {

constexpr char kSendForm[] = "TFRMSENDVOTE";
constexpr char kGotForm[] = "TFRMGOTVOTE";
// The narrow UnitMain and UnitLogin names are keys for resourceString, while the wide texts below
// are themselves what translateText is given.
constexpr char kRequestedBy[] = "UnitMain_rsRequestBy";
constexpr char kRefusedChar[] = "UnitLogin_rsXChr";
constexpr char kVoteResultTitle[] = "UnitMain_rsVoteResult";
constexpr char kOkText[] = "UnitMain_rsOK";
constexpr wchar_t kSendResult[] = L"Send Result";
constexpr wchar_t kResultSent[] = L"Vote result has been sent";
// Error codes of a refused answer after which answerSent closes the window instead of offering
// another try.
constexpr char kVoteNotActive[] = "vote-not-active";
constexpr char kVoteQuestionMismatch[] = "vote-question-mismatch";
// Names of the self-test hooks, read through hookValue. The three that lead to a packet being sent
// (AUTORESULT, AUTOANSWER, AUTOSEND) also need localTestServer(); the others only fill in texts or
// steer snapshots.
constexpr char kAutoResultVar[] = "ZUNA_VOTE_AUTORESULT";
constexpr char kSnapMsVar[] = "ZUNA_VOTE_SNAP_MS";
constexpr char kSnapResultVar[] = "ZUNA_VOTE_SNAP_RESULT";
constexpr char kAutoAnswerVar[] = "ZUNA_VOTE_AUTOANSWER";
constexpr char kAutoSendVar[] = "ZUNA_VOTE_AUTOSEND";
constexpr char kFillVar[] = "ZUNA_VOTE_FILL";

// The order matters to sampleTexts: the question first, then the three options.
const wchar_t* const kComposeSample[] = {L"Do you like the new desktop version?", L"Yes, it is great",
                                         L"Not sure yet", L"No"};
const wchar_t* const kAnswerSample[] = {L"Which day is best for the next meeting?", L"Friday evening",
                                        L"Saturday morning", L"Sunday afternoon"};
constexpr VoteCounts kResultSampleCounts = {7, 3, 1};
constexpr char kSampleAskerName[] = "TestAdmin";
constexpr char kSampleAskerRole[] = "admin";
constexpr int kSampleAskerAvatar = 3;

bool environmentSet(const RoomSession& room, const char* name) {
    return !hookValue(room, name).empty();
}

// A hook that makes the program send by itself counts only against a local test server, so a
// variable left set cannot send votes into a real room.
bool sendingHookSet(const RoomSession& room, const char* name) {
    return environmentSet(room, name) && localTestServer();
}

// Without a postToUi service the task is dropped. A closed window then stays in the host's list,
// which is why code that walks the list for open windows also checks closed().
void post(const RoomSession& room, Task task) {
    if (room.services().postToUi) room.services().postToUi(std::move(task));
}

// The sample texts' question and options.
void sampleTexts(const wchar_t* const (&sample)[4], std::wstring& question, VoteOptions& options) {
    question = sample[0];
    for (int i = 0; i < 3; ++i) options[i] = sample[i + 1];
}

UserRecord sampleAsker() {
    UserRecord asker;
    asker.id = kAutomationFixtureId;
    asker.username = kSampleAskerName;
    asker.displayName = utf8ToWide(kSampleAskerName);
    asker.role = kSampleAskerRole;
    asker.roleRank = roleRank(kSampleAskerRole);
    asker.avatar = kSampleAskerAvatar;
    return asker;
}

// Closes every window of the kind in the list that is still open.
void closeKind(RoomHost& host, VoteKind kind) {
    const std::vector<std::shared_ptr<VoteWin>> windows = host.voteWindows();
    for (const std::shared_ptr<VoteWin>& window : windows)
        if (window->kind() == kind && !window->closed()) window->close();
}

// A window of kind 1 or 2 that was set up: listed, its picture armed unless
// `armSnapshot` is false, and shown.
void listAndShow(RoomHost& host, const std::shared_ptr<VoteWin>& window, bool armSnapshot) {
    host.voteWindows().push_back(window);
    if (armSnapshot) armDialogSnapshot(&window->form(), false);
    window->show();
}

// The self-test's answer: the first character of ZUNA_VOTE_AUTOANSWER
// minus "A", clamped to 0..2, checked and sent by a posted task.
void answerByItself(const RoomSession& room, const std::shared_ptr<VoteWin>& window) {
    const std::wstring answer = hookValue(room, kAutoAnswerVar);
    if (answer.empty() || !localTestServer()) return;
    // "B" gives 66 - 65 = 1, the second option. "Z" gives 25 and is cut to 2, and so is a small
    // "b", which gives 33.
    const int choice = std::clamp(static_cast<int>(answer[0]) - static_cast<int>(L'A'), 0, 2);
    // The task holds only a weak reference, so a window that was closed or destroyed before the
    // task runs is left alone.
    post(room, [weak = std::weak_ptr<VoteWin>(window), choice] {
        const std::shared_ptr<VoteWin> self = weak.lock();
        if (!self || self->closed()) return;
        vcl::Form& form = self->form();
        // Control names count from 1 and choices from 0: choice 1 clicks chkA2.
        auto* radio = form.findChildAs<vcl::CheckBox>("chkA" + std::to_string(choice + 1));
        vcl::Ctl* ok = form.findChild("btnOK");
        if (!radio || !ok) return;
        // The option must be clicked first: its handler stores the choice and enables OK, and
        // sendAnswer without a choice just closes the window.
        radio->click();
        ok->click();
    });
}

}  // namespace

// Loads no form; the control pointers are filled in by the show methods.
VoteWin::VoteWin(RoomHost& host, VoteKind kind) : host_(host), room_(host.roomSession()), kind_(kind) {}

// Both flags go false first, so that a posted removal or a late reply that still holds one of them
// sees that the object is gone. The form's handlers capture this and are cleared before the
// members are destroyed.
VoteWin::~VoteWin() {
    *open_ = false;
    *alive_ = false;
    form_.onShow = nullptr;
    form_.onClose = nullptr;
    form_.onCloseQuery = nullptr;
    form_.onKeyDown = nullptr;
    form_.onMessage = nullptr;
    if (form_.hwnd) form_.killTimer(kVoteTimer);
}

// The object must be owned by a shared_ptr from the start, because buildPacket and sendPacket call
// shared_from_this and weak_from_this.
std::shared_ptr<VoteWin> makeVoteWin(RoomHost& host, VoteKind kind) {
    return std::make_shared<VoteWin>(host, kind);
}

// Called right after a form is loaded, by compose, answer and result windows alike. The ways of
// closing set here all end in close(), which alone takes the window out of the host's list.
void VoteWin::initFrame() {
    // The shared frame drags and highlights; closing is the vote window's own.
    initDialogTitleBar(&form_, "Image2", "Image3");
    if (vcl::Ctl* closeImage = form_.findChild("Image2"))
        closeImage->onClick = [this](vcl::Ctl*) { close(); };
    if (vcl::Ctl* icon = form_.findChild("Image3")) icon->onDblClick = [this](vcl::Ctl*) { close(); };
    form_.onKeyDown = [this](int key) {
        if (key != VK_ESCAPE) return false;
        close();
        return true;
    };
    form_.onClose = [this] { close(); };
    // Only the vote timer is handled here; false leaves other messages to the form.
    form_.onMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_TIMER || wParam != kVoteTimer) return false;
        handleVoteTimer();
        result = 0;
        return true;
    };
}

// Windows timers repeat until killed, so killing it first makes this a single shot. It is started
// by startCollecting, so buildPacket here sends the result, not the question.
void VoteWin::handleVoteTimer() {
    form_.killTimer(kVoteTimer);
    if (sendingHookSet(room_, kAutoResultVar))
        buildPacket();
    else
        takeDialogSnapshot(&form_, false);
}

// Loads the form and finds its controls, for both composing and showing a result; the sending
// handlers are added separately by initCompose. False means that the form or a control the code
// cannot do without is missing. The bars, count panels, check box and "requested by" label may be
// absent and are tested before use.
bool VoteWin::showCompose() {
    if (!form_.load(kSendForm, host_.window().hwnd)) return false;
    initFrame();
    question_ = form_.findChildAs<vcl::Edit>("txtMessage");
    const char* optionNames[] = {"txto1", "txtO2", "txtO3"};
    const char* barNames[] = {"barA", "barB", "barC"};
    const char* panelNames[] = {"P1", "P2", "P3"};
    for (int i = 0; i < 3; ++i) {
        options_[i] = form_.findChildAs<vcl::Edit>(optionNames[i]);
        bars_[i] = form_.findChildAs<vcl::ProgressMarquee>(barNames[i]);
        countPanels_[i] = form_.findChild(panelNames[i]);
    }
    adminsOnly_ = form_.findChildAs<vcl::CheckBox>("CheckBox2");
    ok_ = form_.findChildAs<vcl::GlossyBtn>("btnOK");
    cancel_ = form_.findChildAs<vcl::GlossyBtn>("btnCancel");
    requestedBy_ = form_.findChild("lblBy");
    if (!question_ || !options_[0] || !options_[1] || !options_[2] || !ok_ || !cancel_) return false;
    for (vcl::ProgressMarquee* bar : bars_) {
        if (!bar) continue;
        // An empty bar that stands still: position 0 of 1 keeps the range above zero before there
        // are votes.
        bar->marquee = false;
        bar->running = false;
        bar->position = 0;
        bar->max = 1;
    }
    // The field is set for the control object, and the message tells an edit window that already
    // exists. EM_LIMITTEXT restrains what the user enters, not text set by the program.
    auto limit = [](vcl::Edit* edit, std::size_t chars) {
        edit->maxLength = static_cast<int>(chars);
        if (edit->hwnd) SendMessageW(edit->hwnd, EM_LIMITTEXT, chars, 0);
    };
    limit(question_, kVoteQuestionMax);
    for (vcl::Edit* option : options_) limit(option, kVoteOptionMax);
    return true;
}

// Needs a successful showCompose, since it uses the controls without testing them. OK starts
// disabled and follows the texts through updateSendButton.
void VoteWin::initCompose() {
    if (requestedBy_) requestedBy_->setVisible(false);
    ok_->setEnabled(false);
    ok_->onClick = [this](vcl::Ctl*) { buildPacket(); };
    cancel_->onClick = [this](vcl::Ctl*) { close(); };
    auto changed = [this](vcl::Ctl*) { updateSendButton(); };
    question_->onChange = changed;
    for (vcl::Edit* option : options_) option->onChange = changed;
    const Task closeTask = [this] { close(); };
    bindDialogKeys(
        question_, [this] { options_[0]->setFocus(); }, closeTask);
    // Claims the characters of the Enter key, so that the question takes no line breaks from
    // typing.
    question_->onKeyPress = [](vcl::Ctl*, wchar_t c) { return c == L'\r' || c == L'\n'; };
    for (vcl::Edit* option : options_)
        bindDialogKeys(
            option, [this] { buildPacket(); }, closeTask);
}

void VoteWin::readTexts(std::wstring& question, VoteOptions& options) const {
    question = question_->getText();
    for (int i = 0; i < 3; ++i) options[i] = options_[i]->getText();
}

// Reads the controls afresh at each call, so it also answers for the read-only texts while
// collecting.
bool VoteWin::canSend() const {
    if (!question_ || !options_[0] || !options_[1] || !options_[2]) return false;
    std::wstring question;
    VoteOptions options;
    readTexts(question, options);
    return voteCanSend(question, options);
}

// Typing decides about OK only before the question is sent. During a send it must stay disabled,
// and while collecting it serves to send the result.
void VoteWin::updateSendButton() {
    if (kind_ != VoteKind::Compose || collecting_ || inFlight_ || !ok_) return;
    ok_->setEnabled(canSend());
}

void VoteWin::fillSample() {
    std::wstring question;
    VoteOptions options;
    sampleTexts(kComposeSample, question, options);
    question_->setText(question);
    for (int i = 0; i < 3; ++i) options_[i]->setText(options[i]);
    updateSendButton();
}

void VoteWin::showMessage(const std::wstring& text) {
    host_.showMessageBox(text, L"", form_.hwnd);
}

// One method for both sends: before collecting_ it builds the question, afterwards the result with
// the current counts. It does nothing while a send is under way, after closing or when the texts
// do not pass voteCanSend, so it can be called from a key, a timer or a posted task without
// checks.
void VoteWin::buildPacket() {
    if (inFlight_ || closed_ || !canSend()) return;
    // Keeps the object alive to the end of the method, even if a call made from here drops the
    // list's reference.
    const std::shared_ptr<VoteWin> self = shared_from_this();
    std::wstring question;
    VoteOptions options;
    readTexts(question, options);
    std::wstring packet;
    const bool result = collecting_;
    if (!result) {
        // Looks through the question and then the options, and stops at the first refused
        // character. The message is that character followed by the resource text, and nothing is
        // sent.
        for (const std::wstring* text : {&question, &options[0], &options[1], &options[2]}) {
            const std::size_t at = refusedVoteChar(*text);
            if (at == std::wstring::npos) continue;
            showMessage(std::wstring(1, (*text)[at]) + resourceString(kRefusedChar));
            return;
        }
        // Taken over at the moment of sending, so the tally goes by the same setting that the
        // packet announced.
        tally_.adminsOnly = adminsOnly_ && adminsOnly_->checked;
        packet = buildVoteQuestion(room_.api().ownId(), tally_.adminsOnly, question, options);
    } else {
        packet = buildVoteResult(room_.api().ownId(), question, options, tally_.counts);
    }
    ok_->setEnabled(false);
    inFlight_ = true;
    sendPacket(packet, std::string(),
               [result](VoteWin& window, const net::Reply& reply) { window.questionSent(reply, result); });
}

// A failed send enables OK again, so the user can retry with the texts still in place. A 401
// instead hands over to the room's resync. Success starts collecting after a question and closes
// the window after a result.
void VoteWin::questionSent(const net::Reply& reply, bool result) {
    inFlight_ = false;
    if (reply.status == 401) {
        room_.resync();
        return;
    }
    if (!reply.ok()) {
        ok_->setEnabled(true);
        room_.reportError(reply.errorCode());
        return;
    }
    if (!result) {
        startCollecting();
        return;
    }
    // Using room_ after close() is possible because close() only posts the removal and
    // sendPacket's handler holds a reference during this call.
    close();
    room_.addNotice(nullptr, translateText(kResultSent), kNoticeAlert, kChatWarning);
}

// OK is disabled and inFlight_ set before sending, so a second click cannot send the answer twice.
// With no choice from 0 to 2 the window closes and nothing is sent.
void VoteWin::sendAnswer() {
    if (inFlight_ || closed_) return;
    if (choice_ < 0 || choice_ > 2) {
        close();
        return;
    }
    ok_->setEnabled(false);
    inFlight_ = true;
    // The answer goes to the asker alone, while buildPacket passes an empty user id.
    sendPacket(buildVoteAnswer(choice_), askerId_,
               [](VoteWin& window, const net::Reply& reply) { window.answerSent(reply); });
}

void VoteWin::answerSent(const net::Reply& reply) {
    inFlight_ = false;
    if (reply.status == 401) {
        room_.resync();
        return;
    }
    if (reply.ok()) {
        close();
        return;
    }
    const std::string code = reply.errorCode();
    room_.reportError(code);
    // These two refusals would meet a retry as well, so the window closes; after other errors OK
    // comes back for another try.
    if (code == kVoteNotActive || code == kVoteQuestionMismatch)
        close();
    else
        ok_->setEnabled(true);
}

// The request does not keep the window alive. If the window is destroyed before the reply arrives,
// the weak reference is empty and the handler is not called; if it lives, self holds it until the
// handler returns, even when that handler closes it.
void VoteWin::sendPacket(const std::wstring& packet, const std::string& toUserId,
                         std::function<void(VoteWin&, const net::Reply&)> handler) {
    std::weak_ptr<VoteWin> weak = weak_from_this();
    room_.api().vote(
        packet, toUserId,
        [weak, handler = std::move(handler)](const net::Reply& reply) {
            const std::shared_ptr<VoteWin> self = weak.lock();
            if (self && *self->alive_) handler(*self, reply);
        },
        alive_);
}

// Reached when the question was accepted. The tally starts from nothing except adminsOnly, which
// was set at sending, and OK becomes the button that sends the result.
void VoteWin::startCollecting() {
    collecting_ = true;
    tally_.voters.clear();
    tally_.counts = {};
    makeTextsReadOnly();
    if (adminsOnly_) adminsOnly_->setEnabled(false);
    for (int i = 0; i < 3; ++i) {
        if (bars_[i]) bars_[i]->setVisible(true);
        if (countPanels_[i]) countPanels_[i]->setVisible(true);
    }
    updateBars();
    ok_->setCaption(translateText(kSendResult));
    ok_->setEnabled(true);
    // The timer belongs to the self-test; in normal use the result waits for the user.
    if (!autoResult_) return;
    const std::wstring ms = hookValue(room_, kSnapMsVar);
    wchar_t* end = nullptr;
    const long value = ms.empty() ? 0 : std::wcstol(ms.c_str(), &end, 10);
    // "250" gives 250 ms and "12x" gives 12, as wcstol stops at the first non-digit. An empty
    // value, "abc" or "-5" falls back to the default.
    const bool given = !ms.empty() && end != ms.c_str() && value >= 0;
    form_.setTimer(kVoteTimer, given ? static_cast<UINT>(value) : kVoteSnapDefaultMs);
}

// The texts stay in their controls because the result packet is built by reading them again.
void VoteWin::makeTextsReadOnly() {
    question_->setReadOnly(true);
    for (vcl::Edit* option : options_) option->setReadOnly(true);
}

// Bars are scaled by voteBars, which supplies a common maximum and three positions; the panels
// show the plain counts.
void VoteWin::updateBars() {
    const VoteBars shown = voteBars(tally_.counts);
    for (int i = 0; i < 3; ++i) {
        if (vcl::ProgressMarquee* bar = bars_[i]) {
            bar->marquee = false;
            bar->max = shown.max;
            bar->position = shown.positions[i];
            bar->invalidate();
        }
        if (countPanels_[i]) countPanels_[i]->setCaption(std::to_wstring(tally_.counts[i]));
    }
}

// Answers count only between startCollecting and close(). countVoteAnswer decides by the sender's
// id and rank whether the tally changes, and the bars are redrawn only if it does.
void VoteWin::countAnswer(const UserRecord& sender, const std::wstring& text) {
    if (!collecting_ || closed_) return;
    if (countVoteAnswer(tally_, sender.id, roleRank(sender.role), text)) updateBars();
}

void VoteWin::showAsker(vcl::Ctl* control, const UserRecord& asker) {
    if (!control) return;
    control->setCaption(resourceString(kRequestedBy) + asker.displayName);
    control->setVisible(true);
}

// Fills the answering form. The asker's id is kept because sendAnswer addresses its packet to it.
bool VoteWin::showQuestion(const UserRecord& asker, const std::wstring& question,
                           const VoteOptions& options) {
    if (!form_.load(kGotForm, host_.window().hwnd)) return false;
    initFrame();
    askerId_ = asker.id;
    question_ = form_.findChildAs<vcl::Edit>("mmoQ");
    ok_ = form_.findChildAs<vcl::GlossyBtn>("btnOK");
    cancel_ = form_.findChildAs<vcl::GlossyBtn>("btnCancel");
    requestedBy_ = form_.findChild("lblBy");
    for (int i = 0; i < 3; ++i)
        answers_[i] = form_.findChildAs<vcl::CheckBox>("chkA" + std::to_string(i + 1));
    if (!question_ || !ok_ || !cancel_ || !answers_[0] || !answers_[1] || !answers_[2]) return false;
    // repairMojibake takes UTF-8, so the wide text is converted first; the options and the
    // result's texts go the same way.
    question_->setText(repairMojibake(wideToUtf8(question)));
    question_->setReadOnly(true);
    bindDialogKeys(question_, Task(), [this] { close(); });
    showAsker(requestedBy_, asker);
    ok_->setEnabled(false);
    for (int i = 0; i < 3; ++i) {
        vcl::CheckBox* radio = answers_[i];
        // The check boxes act as radio buttons, and OK stays disabled until one has been clicked.
        radio->radio = true;
        radio->setCaption(repairMojibake(wideToUtf8(options[i])));
        radio->onClick = [this, i](vcl::Ctl*) {
            // A click during a send still changes the choice but leaves OK disabled; if that send
            // fails, the retry uses the newer choice.
            choice_ = i;
            if (!inFlight_) ok_->setEnabled(true);
        };
    }
    ok_->onClick = [this](vcl::Ctl*) { sendAnswer(); };
    cancel_->onClick = [this](vcl::Ctl*) { close(); };
    return true;
}

// Reuses the compose form without initCompose, so no sending handlers are attached. The texts
// become read-only, the bars show the counts received, and the only button left closes the window.
bool VoteWin::showResult(const UserRecord& asker, const std::wstring& question, const VoteOptions& options,
                         const VoteCounts& counts) {
    if (!showCompose()) return false;
    askerId_ = asker.id;
    question_->setText(repairMojibake(wideToUtf8(question)));
    for (int i = 0; i < 3; ++i) {
        options_[i]->setText(repairMojibake(wideToUtf8(options[i])));
        if (bars_[i]) bars_[i]->setVisible(true);
        if (countPanels_[i]) countPanels_[i]->setVisible(true);
    }
    tally_.counts = counts;
    makeTextsReadOnly();
    updateBars();
    ok_->setVisible(false);
    if (adminsOnly_) adminsOnly_->setVisible(false);
    showAsker(requestedBy_, asker);
    const std::wstring title = resourceString(kVoteResultTitle);
    if (vcl::Ctl* label = form_.findChild("lblTitle")) label->setCaption(title);
    form_.caption = title;
    // The form's window exists by now, so changing the caption field alone would not be enough to
    // retitle it.
    if (form_.hwnd) SetWindowTextW(form_.hwnd, title.c_str());
    cancel_->setCaption(resourceString(kOkText));
    // Moves the remaining button to the left edge of the hidden OK; only the horizontal position
    // changes.
    cancel_->setBounds(ok_->left, cancel_->top, cancel_->width, cancel_->height);
    cancel_->onClick = [this](vcl::Ctl*) { close(); };
    const Task closeTask = [this] { close(); };
    bindDialogKeys(question_, Task(), closeTask);
    for (vcl::Edit* option : options_) bindDialogKeys(option, Task(), closeTask);
    return true;
}

// The question gets the focus only in a window still being composed; other kinds have nothing to
// type.
void VoteWin::show() {
    form_.centerOver(host_.window().hwnd);
    form_.show(SW_SHOW);
    if (kind_ == VoteKind::Compose && !collecting_) question_->setFocus();
}

void VoteWin::activate() {
    if (!form_.hwnd || closed_) return;
    // A minimised window must be restored first, or raising it would not bring its contents back
    // into view.
    if (IsIconic(form_.hwnd)) ShowWindow(form_.hwnd, SW_RESTORE);
    SetWindowPos(form_.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    SetForegroundWindow(form_.hwnd);
}

// May be called repeatedly and from the form's own handlers; closed_ lets only the first call
// through. The removal is posted because erasing the list's reference here could destroy the form
// while its handler is still running.
void VoteWin::close() {
    if (closed_) return;
    closed_ = true;
    form_.hide();
    RoomHost* host = &host_;
    // The copied open flag outlives the window. If the window is destroyed before the task runs,
    // the task stops before it touches the host. The raw pointer is only compared, never followed.
    post(room_, [host, open = open_, self = this] {
        if (!*open) return;
        auto& list = host->voteWindows();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [self](const std::shared_ptr<VoteWin>& w) { return w.get() == self; }),
                   list.end());
    });
}

// Needs an open room and a rank of at least 2. There is one compose window at a time: an open one
// is brought forward, while a closed one still waiting for removal is passed over.
void openVoteCompose(RoomHost& host) {
    RoomSession& room = host.roomSession();
    if (room.closed() || room.ended() || roleRank(room.session().role) < 2) return;
    for (const std::shared_ptr<VoteWin>& window : host.voteWindows()) {
        if (window->kind() == VoteKind::Compose && !window->closed()) {
            window->activate();
            return;
        }
    }
    std::shared_ptr<VoteWin> window = makeVoteWin(host, VoteKind::Compose);
    if (!window->showCompose()) return;
    window->initCompose();
    host.voteWindows().push_back(window);
    const int mode = voteSelfTestMode;
    if (mode == 1 || mode == 2) window->fillSample();
    // In mode 2 no snapshot is armed here, because startCollecting sets the timer that takes it or
    // sends the result.
    if (mode == 2)
        window->setAutoResult(true);
    else
        armDialogSnapshot(&window->form(), false);
    window->show();
    if (mode == 2)
        post(room, [weak = std::weak_ptr<VoteWin>(window)] {
            if (const std::shared_ptr<VoteWin> self = weak.lock()) self->buildPacket();
        });
}

// The list is emptied by the swap before the windows are released at the end of the function, so
// their destructors run with the host's list already clear. Removals still posted for windows
// destroyed here find their flag false.
void closeVoteWindows(RoomHost& host) {
    std::vector<std::shared_ptr<VoteWin>> windows;
    windows.swap(host.voteWindows());
}

// Answers go to compose windows; countAnswer itself drops them for one that is closed or not
// collecting.
void takeVoteAnswer(RoomHost& host, const UserRecord& sender, const std::wstring& text) {
    const std::vector<std::shared_ptr<VoteWin>> windows = host.voteWindows();
    for (const std::shared_ptr<VoteWin>& window : windows)
        if (window->kind() == VoteKind::Compose) window->countAnswer(sender, text);
}

// A newer question or result replaces an open window of its own kind and leaves the other kinds
// alone. If the form cannot be set up, the window is not listed and goes away with the local
// pointer.
void showVotePacket(RoomHost& host, const UserRecord& asker, const VotePacket& packet) {
    const RoomSession& room = host.roomSession();
    if (packet.kind == VotePacket::Kind::Question) {
        closeKind(host, VoteKind::Answer);
        std::shared_ptr<VoteWin> window = makeVoteWin(host, VoteKind::Answer);
        if (!window->showQuestion(asker, packet.question, packet.options)) return;
        // With the snapshot-result hook set, the answer window is shown without arming its own
        // snapshot.
        listAndShow(host, window, !environmentSet(room, kSnapResultVar));
        answerByItself(room, window);
    } else if (packet.kind == VotePacket::Kind::Result) {
        closeKind(host, VoteKind::Result);
        std::shared_ptr<VoteWin> window = makeVoteWin(host, VoteKind::Result);
        if (!window->showResult(asker, packet.question, packet.options, packet.counts)) return;
        listAndShow(host, window, true);
    }
}

void runVoteSelfTest(RoomHost& host, const std::string& mode) {
    const RoomSession& room = host.roomSession();
    if (room.closed()) return;
    if (mode == "compose") {
        // Sending wins over filling: mode 2 if AUTOSEND is set and the server is a local test one,
        // else 1 if FILL is set, else 0. It is put back to 0 after the call, so that later compose
        // windows behave normally.
        voteSelfTestMode = sendingHookSet(room, kAutoSendVar) ? 2 : environmentSet(room, kFillVar) ? 1 : 0;
        openVoteCompose(host);
        voteSelfTestMode = 0;
        return;
    }
    std::wstring question;
    VoteOptions options;
    // These two modes show sample windows without a packet and without closing open ones of the
    // same kind. An unknown mode does nothing.
    if (mode == "got") {
        sampleTexts(kAnswerSample, question, options);
        std::shared_ptr<VoteWin> window = makeVoteWin(host, VoteKind::Answer);
        if (window->showQuestion(sampleAsker(), question, options)) listAndShow(host, window, true);
    } else if (mode == "result") {
        sampleTexts(kComposeSample, question, options);
        std::shared_ptr<VoteWin> window = makeVoteWin(host, VoteKind::Result);
        if (window->showResult(sampleAsker(), question, options, kResultSampleCounts))
            listAndShow(host, window, true);
    }
}

}  // namespace app
