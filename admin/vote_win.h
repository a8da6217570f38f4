// The room's vote windows, non-modal over the room window: the compose
// window of the own question, which turns into the collector of its answers
// and sends the tally; the answer window of a received question; the box of
// a received result. The room window's vote-window list holds them; a window
// closes itself (close) and goes when the last holder lets go. Packets are
// admin/vote_packets.h. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "admin/vote_packets.h"
#include "core/net.h"
#include "core/session.h"
#include "forms/base/form.h"

namespace vcl {
struct CheckBox;
struct Ctl;
struct Edit;
struct GlossyBtn;
struct Label;
struct ProgressMarquee;
}  // namespace vcl

namespace app {

class RoomHost;
class RoomSession;

enum class VoteKind : std::int32_t {
    Compose = 0,  // the own question; after sending, the answer collector
    Answer = 1,   // a received question
    Result = 2,   // a received result
};

// Form timer of a self-test's collector: its result is sent, or its picture
// taken, when the timer fires.
constexpr unsigned kVoteTimer = 7301;
constexpr unsigned kVoteSnapDefaultMs = 6000;

// The self-test's compose mode, set only while runVoteSelfTest opens the
// compose window: 0 off, 1 fill in the sample, 2 fill it in and send it.
extern std::int32_t voteSelfTestMode;

class VoteWin : public std::enable_shared_from_this<VoteWin> {
public:
    // Nothing is loaded yet: showCompose and initCompose, showQuestion or
    // showResult set the window up.
    VoteWin(RoomHost& host, VoteKind kind);
    // The alive token drops late replies, the form's hooks are emptied and
    // the self-test timer stops before the form goes.
    ~VoteWin();
    VoteWin(const VoteWin&) = delete;
    VoteWin& operator=(const VoteWin&) = delete;

    // TFRMSENDVOTE loaded over the room window, framed, its controls found,
    // the bars plain and empty and the edits' limits set; false when it
    // cannot be loaded or lacks the question, an option, btnOK or btnCancel.
    bool showCompose();
    // The compose window's buttons and keys; Send stays disabled until
    // canSend holds.
    void initCompose();
    // The answer window of a question from the asker (TFRMGOTVOTE); false
    // when the form cannot be loaded or lacks a control it needs.
    bool showQuestion(const UserRecord& asker, const std::wstring& question, const VoteOptions& options);
    // The result box of a tally from the asker; false as showCompose.
    bool showResult(const UserRecord& asker, const std::wstring& question, const VoteOptions& options,
                    const VoteCounts& counts);

    // Centred over the room window and shown; the question takes the focus
    // in a compose window that is not collecting.
    void show();
    // Restored when minimized, raised and made the foreground window.
    void activate();
    // The compose sample in the question and the options.
    void fillSample();

    // Sends the own question (each text checked against the vote character
    // set first) or, while collecting, the tally; nothing while a send is in
    // flight, once closed or when canSend fails.
    void buildPacket();
    // Sends the chosen answer to the asker; no choice closes the window.
    void sendAnswer();
    // POSTs the packet, to the room when `toUserId` is empty, under the
    // window's alive token; the handler runs only while the window lives.
    void sendPacket(const std::wstring& packet, const std::string& toUserId,
                    std::function<void(VoteWin&, const net::Reply&)> handler);
    // Counts an answer from the sender while collecting: its first answer
    // only, and to a question for administrators only from an administrator.
    void countAnswer(const UserRecord& sender, const std::wstring& text);
    // Once: hides the form and has a posted task take the window out of the
    // room's list.
    void close();

    // A question of more than 4 characters and three options.
    bool canSend() const;
    // Send enabled exactly when canSend holds, for a compose window that is
    // neither collecting nor sending.
    void updateSendButton();
    // The three bars out of the total (at least 1) and the count panels.
    void updateBars();

    VoteKind kind() const { return kind_; }
    bool closed() const { return closed_; }
    bool collecting() const { return collecting_; }
    bool inFlight() const { return inFlight_; }
    const VoteCounts& counts() const { return tally_.counts; }
    const std::string& askerId() const { return askerId_; }
    int choice() const { return choice_; }
    vcl::Form& form() { return form_; }
    // Sends the tally or takes the collector's picture when timer 7301 fires
    // (the self-test's collector).
    void setAutoResult(bool on) { autoResult_ = on; }

private:
    // The title bar, Escape, the close event and timer 7301 of every kind.
    void initFrame();
    // Collecting starts: the texts read-only, the bars shown at zero and
    // Send becomes "Send Result".
    void startCollecting();
    void questionSent(const net::Reply& reply, bool result);
    void answerSent(const net::Reply& reply);
    void handleVoteTimer();
    // A message box over the room window, owned by the vote form.
    void showMessage(const std::wstring& text);
    void readTexts(std::wstring& question, VoteOptions& options) const;
    void makeTextsReadOnly();
    // Shows the asker's display name after "Requested by : ".
    void showAsker(vcl::Ctl* control, const UserRecord& asker);

    RoomHost& host_;     // not owned
    RoomSession& room_;  // not owned: the host's session
    VoteKind kind_;
    vcl::Form form_;
    std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
    net::AliveToken alive_ = net::makeAliveToken();
    bool inFlight_ = false;
    bool collecting_ = false;
    bool closed_ = false;
    bool autoResult_ = false;
    VoteTally tally_;
    std::string askerId_;
    int choice_ = -1;

    // Controls of the form; null when it lacks them. Not owned.
    vcl::Edit* question_ = nullptr;
    vcl::Edit* options_[3] = {};
    vcl::ProgressMarquee* bars_[3] = {};
    vcl::Ctl* countPanels_[3] = {};
    vcl::CheckBox* answers_[3] = {};
    vcl::CheckBox* adminsOnly_ = nullptr;
    vcl::GlossyBtn* ok_ = nullptr;
    vcl::GlossyBtn* cancel_ = nullptr;
    vcl::Ctl* requestedBy_ = nullptr;
};

std::shared_ptr<VoteWin> makeVoteWin(RoomHost& host, VoteKind kind);

}  // namespace app
