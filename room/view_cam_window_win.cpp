/*
 * Runs a camera viewer window from the request to its removal from the room's list. The request
 * goes out once the form is shown; the owner's answer arrives separately through the room and
 * creates the picture source, and a 100 ms form timer then pulls pictures and checks the
 * time-outs. The state moves from Requesting over Accepted to Watching, and finish can end it from
 * each of these, leaving a message up until the timer closes the window. Closing hides the form
 * and posts the deletion, so the window is not destroyed inside its own handlers. Callbacks that
 * can outlive the window hold a shared alive flag and test it before touching a member.
 */
#include "room/view_cam_window.h"

#include <algorithm>
#include <utility>

#include "core/errors.h"
#include "forms/controls/decor.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "forms/controls/progress_marquee.h"
#include "forms/lang/translate.h"
#include "media/video/jpeg.h"
#include "media/voice/log.h"
#include "room/cam_viewer.h"
#include "room/paint_picture.h"
#include "room/room_window.h"
#include "room/view_cam_rules.h"

namespace app {
namespace {

constexpr char kViewForm[] = "TFRMVIEWCAM";
constexpr char kRequestingKey[] = "UnitMain_rsRequesting";
constexpr char kRejectedKey[] = "UnitMain_rsRJCTD";
constexpr wchar_t kWebcamTitle[] = L"Webcam";
constexpr wchar_t kTitleSeparator[] = L" - ";
constexpr wchar_t kLoadingText[] = L"Loading ...";
constexpr wchar_t kReconnectingText[] = L"Reconnecting ...";
constexpr wchar_t kNoAnswerText[] = L"There was no answer to the request.";
constexpr wchar_t kReportQuestion[] =
    L"Report this webcam as abusive and send a picture of it to the administrators?";
constexpr wchar_t kReportSentText[] = L"Webcam report sent.";
constexpr char kNoVideoCode[] = "camera-no-video";
constexpr char kBadSnapshotCode[] = "invalid-camera-snapshot";

constexpr char kAccepted[] = "accepted";
constexpr char kRejected[] = "rejected";
constexpr char kClosed[] = "closed";

constexpr std::uint32_t kAnswerWaitMs = 50000;
constexpr std::uint32_t kFirstVideoWaitMs = 25000;
constexpr std::uint32_t kStallMs = 8000;
constexpr std::uint32_t kShortEndMs = 2500;
constexpr std::uint32_t kLongEndMs = 3000;

// The status label and the title label as the window places them.
constexpr RECT kStatusBounds = {8, 105, 168, 133};
constexpr RECT kTitleBounds = {8, 7, 138, 20};
// The report button while there is no picture to report: a grey face.
constexpr COLORREF kReportDisabledFace = RGB(176, 176, 176);
constexpr COLORREF kReportDisabledText = RGB(236, 236, 236);
constexpr int kVideoLeft = 1;
constexpr int kVideoTop = 61;

// True once `now` has passed `since` by more than `interval` (tick counts
// compared by unsigned difference).
bool elapsed(std::uint32_t now, std::uint32_t since, std::uint32_t interval) {
    // The unsigned difference stays right when the tick count wraps: since 0xFFFFFF00 and now
    // 0x00000100 are 0x200 = 512 ms apart.
    return now - since > interval;
}

void placeLabel(vcl::Label* label, const RECT& bounds) {
    label->setBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

bool encodeReportJpeg(const cam::Picture& picture, int quality, std::vector<std::uint8_t>& out) {
    return cam::encodeJpeg(picture.pixels.data(), picture.width, picture.height, quality, out);
}

}  // namespace

ViewCamWindow::ViewCamWindow(RoomWindow& room, std::string targetUserId, std::wstring displayName)
    : room_(room), targetUserId_(std::move(targetUserId)), displayName_(std::move(displayName)) {}

// The flags are cleared first, so replies and posted tasks still waiting find a dead window and do
// nothing. The hooks capture this and are removed before the form member is destroyed. View-close
// goes out here just when close did not run, for example when the room drops its list with a
// watching still on.
ViewCamWindow::~ViewCamWindow() {
    *alive_ = false;
    *requestAlive_ = false;
    form_.onClose = nullptr;
    form_.onMessage = nullptr;
    if (video_) video_->onPaint = nullptr;
    if (form_.hwnd) form_.killTimer(kViewCamTimer);
    if (!closed_ && (state_ == State::Accepted || state_ == State::Watching)) sendViewClose();
    dropViewer();
}

// The order matters: the controls must be found before handlers are bound to them, and the form
// gets its size before it is centred. The request's start tick is set before the timer runs, or
// the first tick would measure the answer time-out from 0. On false the caller discards the
// window; the state is still Requesting then, so the destructor sends no view-close.
bool ViewCamWindow::build(std::size_t viewersOpen) {
    if (!form_.load(kViewForm, room_.hwnd)) return false;
    form_.position = vcl::poDesigned;
    if (!findControls()) return false;
    bindHandlers();
    setZoom(kMinViewZoom);
    placeOverRoom(viewersOpen);
    setStatus(resourceString(kRequestingKey), true);
    requestTick_ = now();
    form_.show(SW_SHOW);
    form_.setTimer(kViewCamTimer, kViewCamTickMs);
    sendRequest();
    return true;
}

bool ViewCamWindow::findControls() {
    pnlVideo_ = form_.findChildAs<vcl::Panel>("PnlVideo");
    pnlLoading_ = form_.findChildAs<vcl::Panel>("pnlLoading");
    lblStat_ = form_.findChildAs<vcl::Label>("lblStat");
    busyBar_ = form_.findChildAs<vcl::ProgressMarquee>("vstprbr1");
    // The zoom buttons are "btnQ1" to "btnQ3"; "btnQ4" is the report button. The progress bar is
    // the one control here that may be missing without failing the build.
    for (int i = 0; i < kMaxViewZoom; ++i)
        zoomButtons_[i] = form_.findChildAs<vcl::GlossyBtn>("btnQ" + std::to_string(i + 1));
    reportButton_ = form_.findChildAs<vcl::GlossyBtn>("btnQ4");
    if (!pnlVideo_ || !pnlLoading_ || !lblStat_ || !reportButton_) return false;
    for (vcl::GlossyBtn* button : zoomButtons_)
        if (!button) return false;

    lblStat_->autoSize = false;
    lblStat_->wordWrap = true;
    placeLabel(lblStat_, kStatusBounds);
    auto box = std::make_unique<vcl::PaintBox>();
    // The panel takes ownership of the paint box below; video_ keeps a plain pointer that is valid
    // while the form lives.
    video_ = box.get();
    video_->setBounds(0, 0, pnlVideo_->width, pnlVideo_->height);
    video_->align = vcl::alClient;
    pnlVideo_->addChild(std::move(box));
    pnlVideo_->alignChildren();
    pnlLoading_->bringToFront();
    if (auto* title = form_.findChildAs<vcl::Label>("lblTitle")) {
        title->autoSize = false;
        title->ellipsis = true;
        placeLabel(title, kTitleBounds);
        title->setCaption(translateText(kWebcamTitle) + kTitleSeparator + displayName_);
    }
    return true;
}

void ViewCamWindow::bindHandlers() {
    video_->onPaint = [this](HDC dc, int x, int y, int width, int height) { paintVideo(dc, x, y, width, height); };
    for (const char* name : {"Panel1", "lblTitle"}) {
        if (vcl::Ctl* handle = form_.findChild(name))
            handle->onMouseDown = [this](vcl::Ctl*, int, int, int button) {
                if (button == 0) form_.startDrag();
            };
    }
    if (vcl::Ctl* closeButton = form_.findChild("btnClose")) closeButton->onClick = [this](vcl::Ctl*) { close(); };
    // The zoom is captured by value, since the loop variable is gone by the time of a click.
    for (int i = 0; i < kMaxViewZoom; ++i)
        zoomButtons_[i]->onClick = [this, zoom = i + 1](vcl::Ctl*) { setZoom(zoom); };
    reportButton_->onClick = [this](vcl::Ctl*) { report(); };
    reportButton_->disabledFaceColor = kReportDisabledFace;
    reportButton_->disabledTextColor = kReportDisabledText;
    // There is nothing to report yet; tick enables the button with the first picture.
    reportButton_->setEnabled(false);
    form_.onMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_TIMER || wParam != kViewCamTimer) return false;
        tick();
        result = 0;
        return true;
    };
    form_.onClose = [this] { close(); };
}

void ViewCamWindow::placeOverRoom(std::size_t viewersOpen) {
    form_.centerOver(room_.hwnd);
    RECT bounds = {};
    if (!form_.hwnd || !GetWindowRect(form_.hwnd, &bounds)) return;
    // The offset is added to the centred position, so the form has to be centred first.
    const int offset = cascadeOffset(viewersOpen);
    SetWindowPos(form_.hwnd, nullptr, bounds.left + offset, bounds.top + offset, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ViewCamWindow::bringToFront() {
    if (!form_.hwnd) return;
    if (IsIconic(form_.hwnd)) ShowWindow(form_.hwnd, SW_RESTORE);
    SetWindowPos(form_.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(form_.hwnd);
}

void ViewCamWindow::sendRequest() {
    room_.api().cameraRequest(
        targetUserId_,
        [this, alive = alive_](const net::Reply& reply) {
            // The copied flag is tested before closed_, because reading a member of a deleted
            // window would be invalid.
            if (*alive && !closed_) onRequestReply(reply);
        },
        requestAlive_);
}

void ViewCamWindow::onRequestReply(const net::Reply& reply) {
    if (reply.ok()) {
        // The owner's answer can overtake this reply. The state has then moved on and the id is no
        // longer needed. While no id is stored, requestIdsAgree accepts an answer with whatever id
        // it carries.
        if (state_ != State::Requesting || !reply.parsed) return;
        if (const JsonValue* request = reply.json.find("request")) requestId_ = request->getString("requestId");
        return;
    }
    if (reply.status == 401) {
        // The state is left alone here, so the answer time-out in tick keeps running.
        room_.resync();
        return;
    }
    finish(errorText(reply.errorCode()), kShortEndMs, false);
}

void ViewCamWindow::onRequestResult(const std::string& action, const std::string& requestId) {
    camLog("viewer result " + action + " st=" + std::to_string(static_cast<int>(state_)));
    if (closed_ || state_ == State::Ended) return;
    if (action == kAccepted || action == kRejected) {
        // An answer counts once, while the request is open, and just for this request: with "a"
        // stored, an answer for "b" is ignored, but one without an id is taken.
        if (state_ != State::Requesting || !requestIdsAgree(requestId_, requestId)) return;
        if (action == kAccepted)
            accept();
        else
            finish(resourceString(kRejectedKey), kShortEndMs, false);
    } else if (action == kClosed) {
        // The end of a watching is posted rather than handled here. The window may be closed,
        // ended or deleted before the task runs, so the flag is tested there and ownerClosed
        // checks the state again.
        room_.api().later([this, alive = alive_] {
            if (*alive) ownerClosed();
        });
    }
}

void ViewCamWindow::accept() {
    state_ = State::Accepted;
    // The first-picture time-out and the stall clock start from the same tick; pictures later move
    // the stall clock alone.
    acceptedTick_ = lastFrameTick_ = now();
    const std::string identity = targetUserId_ + kCameraIdentitySuffix;
    viewer_ = std::make_shared<CamViewer>(room_.videoRoute(), identity);
    // The sink is registered under the same identity the viewer was made with, the user id plus
    // the camera suffix. A room without a video route registers none.
    if (room_.videoRoute()) room_.videoRoute()->addSink(identity, viewer_);
    setStatus(translateText(kLoadingText), true);
}

void ViewCamWindow::ownerClosed() {
    if (closed_ || state_ == State::Ended) return;
    const UserRecord* user = room_.findUser(targetUserId_);
    // The user test comes first because the pointer is null once the owner has left; sourceFlag2
    // then chooses between the paused and the stopped text.
    finish(translateText(closedWatchText(user != nullptr, user && user->sourceFlag2)), kLongEndMs, false);
}

// One pass of the form timer. Requesting and Ended just watch their deadlines; Accepted and
// Watching take a new picture before the time-outs are checked, so a picture found in this pass
// still counts.
void ViewCamWindow::tick() {
    if (closed_ || !form_.hwnd) return;
    const std::uint32_t tickNow = now();
    switch (state_) {
    case State::Requesting:
        if (elapsed(tickNow, requestTick_, kAnswerWaitMs)) finish(translateText(kNoAnswerText), kShortEndMs, true);
        return;
    case State::Ended:
        // The signed difference also works across a wrap of the tick count. With the deadline at
        // 5000, tick 4900 gives -100 and waits, while 5000 gives 0 and closes.
        if (static_cast<std::int32_t>(tickNow - closeAtTick_) >= 0) close();
        return;
    case State::Accepted:
    case State::Watching:
        break;
    }
    if (viewer_) {
        viewer_->tick();
        if (viewer_->takePicture(picture_, pictureSerial_)) {
            hasPicture_ = true;
            lastFrameTick_ = tickNow;
            video_->invalidate();
            // The first picture turns Accepted into Watching, which hides the loading panel and
            // allows a report. Later pictures touch the status just to end a reconnecting phase.
            if (state_ == State::Accepted) {
                state_ = State::Watching;
                reportButton_->setEnabled(true);
                setStatus(std::wstring(), false);
            } else if (reconnecting_) {
                reconnecting_ = false;
                setStatus(std::wstring(), false);
            }
        }
    }
    if (state_ == State::Accepted && elapsed(tickNow, acceptedTick_, kFirstVideoWaitMs)) {
        finish(errorText(kNoVideoCode), kLongEndMs, true);
    } else if (state_ == State::Watching && !reconnecting_ && elapsed(tickNow, lastFrameTick_, kStallMs)) {
        reconnecting_ = true;
        setStatus(translateText(kReconnectingText), true);
    }
}

// The clamped zoom is stored, so a request for 5 marks button 3 and gives a 528 x 432 video. The
// panel is resized before its children are aligned and the loading panel is centred, since both
// follow the panel's size.
void ViewCamWindow::setZoom(int zoom) {
    const ViewSize size = viewSizeForZoom(zoom);
    zoom_ = size.zoom;
    for (int i = 0; i < kMaxViewZoom; ++i) {
        if (!zoomButtons_[i]) continue;
        zoomButtons_[i]->down = i + 1 == zoom_;
        zoomButtons_[i]->invalidate();
    }
    if (pnlVideo_) pnlVideo_->setBounds(kVideoLeft, kVideoTop, size.videoWidth, size.videoHeight);
    form_.setClientSize(size.clientWidth, size.clientHeight);
    if (pnlVideo_) pnlVideo_->alignChildren();
    centerLoadingPanel();
    if (video_) video_->invalidate();
}

void ViewCamWindow::centerLoadingPanel() {
    if (!pnlVideo_ || !pnlLoading_) return;
    pnlLoading_->setBounds((pnlVideo_->width - pnlLoading_->width) / 2, (pnlVideo_->height - pnlLoading_->height) / 2,
                           pnlLoading_->width, pnlLoading_->height);
    pnlLoading_->bringToFront();
}

void ViewCamWindow::setStatus(const std::wstring& text, bool busy) {
    const int busyValue = busy ? 1 : 0;
    // Skips the control updates when nothing changed. statusBusy_ starts at -1, which matches
    // neither value, so the first call gets through even with an empty text.
    if (text == statusText_ && busyValue == statusBusy_) return;
    statusText_ = text;
    statusBusy_ = busyValue;
    lblStat_->setCaption(text);
    if (busyBar_) {
        busyBar_->running = busy;
        busyBar_->setVisible(busy);
    }
    // An empty text hides the whole loading panel and leaves the video uncovered.
    pnlLoading_->setVisible(!text.empty());
    if (!text.empty()) pnlLoading_->bringToFront();
}

// The first reason wins: once ended, later calls return at once and neither the message nor the
// deadline changes. View-close depends on the old state, so it has to be sent before the state
// becomes Ended. The form stays up, and tick closes it when the delay has passed.
void ViewCamWindow::finish(const std::wstring& message, std::uint32_t delayMs, bool sendClose) {
    if (closed_ || state_ == State::Ended) return;
    if (sendClose && (state_ == State::Accepted || state_ == State::Watching)) sendViewClose();
    state_ = State::Ended;
    dropViewer();
    // With the flag cleared the video area is painted black, although picture_ keeps its pixels.
    hasPicture_ = false;
    reconnecting_ = false;
    if (reportButton_) reportButton_->setEnabled(false);
    if (lblStat_) setStatus(message, false);
    closeAtTick_ = now() + delayMs;
    if (video_) video_->invalidate();
}

void ViewCamWindow::userLeft() {
    if (closed_ || state_ == State::Ended) return;
    finish(translateText(closedWatchText(false, false)), kShortEndMs, false);
}

void ViewCamWindow::close() {
    if (closed_) return;
    // After finish the state is Ended, so a watching that already sent view-close there does not
    // send it again.
    if (state_ == State::Accepted || state_ == State::Watching) sendViewClose();
    closed_ = true;
    dropViewer();
    form_.hide();
    // Deletion is posted because close can run inside the form's own click, close or timer
    // handler, which must return before the form goes. The flag is tested first, as the window may
    // have been pruned from the list meanwhile.
    room_.api().later([&room = room_, this, alive = alive_] {
        if (*alive) removeCamViewer(room, this);
    });
}

void ViewCamWindow::report() {
    if (closed_ || state_ != State::Watching || !hasPicture_) return;
    // The picture is copied before the question is asked, so the report holds what was shown at
    // the click and not a later frame.
    const cam::Picture snapshot = downscalePicture(picture_);
    if (snapshot.width < 1) return;
    // A local copy of the flag outlives the window, which can be deleted while the question is
    // open. After the answer the flag is read before a member is touched again.
    const std::shared_ptr<bool> alive = alive_;
    EnableWindow(form_.hwnd, FALSE);
    const bool yes = room_.askConfirm(translateText(kReportQuestion));
    if (!*alive) return;
    EnableWindow(form_.hwnd, TRUE);
    if (!yes || closed_) return;
    // Encoding waits for the user's consent, so a refused report costs no more than the shrunk
    // copy.
    const std::string text = reportSnapshotText(snapshot, encodeReportJpeg);
    if (text.empty()) {
        room_.reportError(kBadSnapshotCode);
        return;
    }
    // The reply handler takes the room instead of this, since the viewer may be gone when the
    // reply arrives.
    RoomWindow* room = &room_;
    room_.api().cameraReport(targetUserId_, text, [room](const net::Reply&) {
        room->showMessageBox(translateText(kReportSentText), std::wstring());
    });
}

void ViewCamWindow::paintVideo(HDC dc, int x, int y, int width, int height) {
    const RECT area = {x, y, x + width, y + height};
    if (hasPicture_) {
        paintPicture(dc, area, picture_);
    } else {
        // A stock brush belongs to the system and needs no deletion.
        FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
}

void ViewCamWindow::sendViewClose() {
    room_.api().cameraViewClose(targetUserId_);
}

void ViewCamWindow::dropViewer() {
    // Gives up this window's share; the viewer object lives on while something else still holds
    // it.
    viewer_.reset();
}

std::uint32_t ViewCamWindow::now() const {
    return GetTickCount();
}

void openCamViewer(RoomWindow& room, UserRecord user) {
    if (room.closed() || room.api().isOwn(user.id)) return;
    std::vector<std::unique_ptr<ViewCamWindow>>& viewers = room.cameras().camViewers;
    for (const std::unique_ptr<ViewCamWindow>& viewer : viewers) {
        // A closed viewer still waiting for its removal is passed over, so the same camera can be
        // opened again at once.
        if (!viewer->closed() && viewer->targetUserId() == user.id) {
            viewer->bringToFront();
            return;
        }
    }
    auto viewer = std::make_unique<ViewCamWindow>(room, user.id, user.displayName);
    // The window joins the list just when it was built; otherwise the pointer destroys it here.
    // The cascade counts the viewers in the list, including closed ones not yet removed.
    if (viewer->build(viewers.size())) viewers.push_back(std::move(viewer));
}

void pruneCameraViewers(RoomWindow& room) {
    if (room.closed()) return;
    std::vector<std::unique_ptr<ViewCamWindow>>& viewers = room.cameras().camViewers;
    // userLeft ends a viewer but does not close it, so it keeps its place in the list and shows
    // its message until its timer closes it. The erase below deletes closed viewers; their posted
    // removal then finds the flag cleared.
    for (const std::unique_ptr<ViewCamWindow>& viewer : viewers)
        if (!viewer->closed() && !room.findUser(viewer->targetUserId())) viewer->userLeft();
    viewers.erase(std::remove_if(viewers.begin(), viewers.end(),
                                 [](const std::unique_ptr<ViewCamWindow>& viewer) { return viewer->closed(); }),
                  viewers.end());
}

void removeCamViewer(RoomWindow& room, const ViewCamWindow* viewer) {
    std::vector<std::unique_ptr<ViewCamWindow>>& viewers = room.cameras().camViewers;
    // The pointer serves as a key and is compared, not dereferenced, so a viewer no longer in the
    // list changes nothing.
    viewers.erase(std::remove_if(viewers.begin(), viewers.end(),
                                 [viewer](const std::unique_ptr<ViewCamWindow>& each) { return each.get() == viewer; }),
                  viewers.end());
}

void deliverCameraRequestResult(RoomWindow& room, const std::string& fromUserId, const std::string& action,
                                const std::string& requestId) {
    for (const std::unique_ptr<ViewCamWindow>& viewer : room.cameras().camViewers) {
        // Closed viewers are skipped so that an answer reaches the reopened viewer of the same
        // user; without an open one it is dropped.
        if (viewer->closed() || viewer->targetUserId() != fromUserId) continue;
        viewer->onRequestResult(action, requestId);
        return;
    }
}

}  // namespace app
