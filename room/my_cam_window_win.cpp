/*
 * Runs the own-camera window from a form timer: user actions record what is wanted, and the 100 ms
 * tick carries out the camera start, follows the publisher's state and refreshes the preview.
 * Choosing a camera or resuming goes through startPreview, which schedules a start that tick
 * performs once the gap since the last stop has passed. View requests are answered at once or wait
 * in a queue, depending on the permission mode, and an answer makes the next tick free to poll the
 * watchers again. Replies arrive later, so their callbacks test a shared alive flag before they
 * touch the window. Closing hides the form and leaves the deletion to a posted task.
 */
#include "room/my_cam_window.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "forms/controls/decor.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/list_view.h"
#include "forms/controls/progress_marquee.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "media/voice/log.h"
#include "room/camera_windows.h"
#include "room/paint_picture.h"
#include "room/room_window.h"

namespace app {

namespace {

constexpr char kFormName[] = "TFRMMYCAM";
constexpr char kNoCamera[] = "UnitMycam_rsNoCam";
constexpr char kRequestedBy[] = "UnitMain_rsRequestBy";
constexpr char kAcceptAllVar[] = "ZUNA_CAM_ACCEPT_ALL";
constexpr wchar_t kLoading[] = L"Loading ...";
constexpr wchar_t kReconnecting[] = L"Reconnecting ...";
// Both arrays are indexed by the numeric value of CamPermission, so their order must match the
// enum.
constexpr const wchar_t* kPermissionCaptions[] = {L"Ask Me", L"Accept All", L"Reject All"};
constexpr const char* kPermissionItems[] = {"AskMe1", "AcceptAll1", "RejectAll1"};
constexpr char kAccept[] = "accept";
constexpr char kReject[] = "reject";
constexpr char kIgnore[] = "ignore";

// Images of the form's list ILCam: the three permission modes, then pause
// and resume (then the watcher removal's own).
constexpr int kPermissionImage = 0;
// These follow directly after the three permission images 0 to 2, which setPermissionMode reaches
// by adding the mode to kPermissionImage.
constexpr int kPauseImage = 3;
constexpr int kResumeImage = 4;

// Controls of the form stream that this window does not use.
constexpr const char* kUnusedControls[] = {"Button3",  "btnStart",  "btnStop",      "cbx_VideoInput", "cbx_AudioRate",
                                           "cbx_AudioInput", "Button2", "GroupBox1", "btnUpdateOSD", "chkRALL",
                                           "chkAALL",  "Image1",    "lblID"};

constexpr int kClientWidth = 417;
constexpr int kClientHeight = 218;
// The request panel adds 37 pixels to the plain height of 218.
constexpr int kClientHeightWithRequest = 255;
// The shortest time in milliseconds between stopping a camera and starting one again.
constexpr std::uint32_t kReopenGapMs = 800;
constexpr std::uint32_t kPollEveryMs = 2000;
constexpr std::uint32_t kRequestLifetimeMs = 60000;

}  // namespace

// Stores the room reference and nothing more; the controls stay null until build succeeds in
// finding them.
MyCamWindow::MyCamWindow(RoomWindow& room) : room_(room) {}

MyCamWindow::~MyCamWindow() {
    *alive_ = false;
    *requestAlive_ = false;
    // form_ is declared before picture_ and watchers_, so it is destroyed after them. A handler
    // still attached then could read members that no longer exist.
    if (preview_) preview_->onPaint = nullptr;
    if (UL_) UL_->onSelectItem = nullptr;
    form_.onClose = nullptr;
    form_.onMessage = nullptr;
    if (form_.hwnd) form_.killTimer(kMyCamTimer);
    publisher_.reset();
}

// The room's services may supply their own clock in place of the system one. The 32-bit value
// wraps after about 49.7 days, so times are compared by their difference.
std::uint32_t MyCamWindow::now() const {
    const RoomServices& services = room_.services();
    return static_cast<std::uint32_t>(services.tickCount ? services.tickCount() : GetTickCount());
}

// Nothing is shown until the end, so a false result leaves no visible window and the caller just
// destroys the object. The permission mode, size and position are settled before the camera is
// chosen.
bool MyCamWindow::build() {
    if (!form_.load(kFormName, room_.hwnd)) return false;
    for (const char* name : kUnusedControls)
        if (vcl::Ctl* unused = form_.findChild(name)) unused->setVisible(false);
    form_.position = vcl::poDesigned;

    UL_ = form_.findChildAs<vcl::ListView>("UL");
    btnKick_ = form_.findChildAs<vcl::GlossyBtn>("btnKick");
    btnPause_ = form_.findChildAs<vcl::GlossyBtn>("btnPause");
    btn16_ = form_.findChildAs<vcl::GlossyBtn>("btn16");
    cmbPerm_ = form_.findChildAs<vcl::GlossyBtn>("cmbPerm");
    pnlRequest_ = form_.findChild("pnlRequest");
    pnlCount_ = form_.findChild("pnlCount");
    pnlLoading_ = form_.findChild("pnlLoading");
    vcl::Ctl* panel1 = form_.findChild("Panel1");
    lblStat_ = form_.findChildAs<vcl::Label>("lblStat");
    lblRequester_ = form_.findChildAs<vcl::Label>("lblRequester");
    vstprbr1_ = form_.findChildAs<vcl::ProgressMarquee>("vstprbr1");
    imgPlay_ = form_.findChildAs<vcl::Image>("imgPlay");
    // vstprbr1_ is left out of this test because setStatus works without it. The other controls
    // are used later without a null check.
    if (!UL_ || !btnKick_ || !btnPause_ || !btn16_ || !cmbPerm_ || !pnlRequest_ || !pnlCount_ || !pnlLoading_ ||
        !panel1 || !lblStat_ || !lblRequester_ || !imgPlay_)
        return false;

    UL_->setBounds(208, 60, 202, 120);
    pnlLoading_->setBounds(27, 75, pnlLoading_->width, pnlLoading_->height);
    pnlLoading_->bringToFront();
    lblStat_->autoSize = false;
    lblStat_->wordWrap = true;
    lblStat_->setBounds(0, 89, 160, 28);
    lblRequester_->autoSize = false;
    lblRequester_->ellipsis = true;
    lblRequester_->setBounds(24, 12, 165, 13);
    // The panel takes ownership of the paint box, while preview_ keeps a plain pointer for
    // repainting and for detaching the handler in the destructor.
    auto box = std::make_unique<vcl::PaintBox>();
    preview_ = box.get();
    preview_->setBounds(0, 0, panel1->width, panel1->height);
    preview_->align = vcl::alClient;
    preview_->onPaint = [this](HDC dc, int x, int y, int width, int height) {
        paintPreview(dc, RECT{x, y, x + width, y + height});
    };
    panel1->addChild(std::move(box));
    panel1->alignChildren();
    // The paint box was added last and fills the panel, so the resume image has to be raised above
    // it.
    imgPlay_->bringToFront();

    UL_->onSelectItem = [this](vcl::Ctl*, int index) {
        // The list may report an index outside the watchers, such as -1 for no selection; the
        // button is then disabled.
        btnKick_->setEnabled(index >= 0 && index < static_cast<int>(watchers_.size()));
    };
    btnKick_->setEnabled(false);
    btnKick_->onClick = [this](vcl::Ctl*) { removeWatcher(); };
    imgPlay_->onClick = [this](vcl::Ctl*) { togglePause(); };
    btnPause_->onClick = [this](vcl::Ctl*) { togglePause(); };
    for (const char* name : {"Panel4", "lblTitle", "Image3"}) {
        if (vcl::Ctl* handle = form_.findChild(name)) {
            handle->onMouseDown = [this](vcl::Ctl*, int, int, int button) {
                if (button == 0) form_.startDrag();
            };
        }
    }
    if (vcl::Ctl* closeButton = form_.findChild("btnClose")) closeButton->onClick = [this](vcl::Ctl*) { close(); };
    // The list is read again just before the menu opens, so a camera plugged in since the last
    // look can be chosen.
    btn16_->onBeforePopup = [this](vcl::Ctl*) { rebuildCameraMenu(); };
    if (vcl::PopupMenu* menu = form_.findMenu("PopupMenu2")) {
        for (int m = 0; m < 3; ++m) {
            if (vcl::MenuItem* item = menu->findItem(kPermissionItems[m]))
                item->onClick = [this, m](vcl::MenuItem*) { setPermissionMode(static_cast<CamPermission>(m)); };
        }
    }
    const std::pair<const char*, const char*> answers[] = {
        {"btnAccept", kAccept}, {"btnReject", kReject}, {"btnIgnore", kIgnore}};
    for (const auto& [name, action] : answers) {
        if (vcl::Ctl* button = form_.findChild(name))
            button->onClick = [this, action = std::string(action)](vcl::Ctl*) { answerFirst(action); };
    }

    // The field already holds AskMe, but this call also sets the caption, the image and the menu's
    // check mark.
    setPermissionMode(CamPermission::AskMe);
    // Any non-empty value of the variable switches the mode, even "0".
    const bool acceptAll = !room_.environment(kAcceptAllVar).empty();
    if (acceptAll) setPermissionMode(CamPermission::AcceptAll);

    form_.onMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_TIMER || wParam != kMyCamTimer) return false;
        tick();
        result = 0;
        return true;
    };
    form_.onClose = [this] { close(); };
    // The height is set before centring, so the position is worked out from the final size.
    updateHeight();
    form_.centerOver(room_.hwnd);

    std::string error;
    devices_ = cam::Capture::listDevices(&error);
    // Without a camera the window still opens, with the listing error or the no-camera text as its
    // status. The user can open the camera menu later to look again.
    if (devices_.empty()) {
        btn16_->setCaption(L"");
        setStatus(error.empty() ? resourceString(kNoCamera) : errorText(error), false);
    } else {
        selectCamera(0);
    }
    form_.show(SW_SHOW);
    form_.setTimer(kMyCamTimer, kMyCamTimerMs);
    return true;
}

void MyCamWindow::bringToFront() {
    if (!form_.hwnd) return;
    // Restoring is limited to the minimised state because SW_RESTORE would also shrink a maximised
    // window.
    if (IsIconic(form_.hwnd)) ShowWindow(form_.hwnd, SW_RESTORE);
    SetWindowPos(form_.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(form_.hwnd);
}

// Choosing a camera also ends a pause. The old publisher is destroyed here, before the new start
// is scheduled, and the time is noted so that startPreview can keep the gap.
void MyCamWindow::selectCamera(int index) {
    if (closed_ || index < 0 || index >= static_cast<int>(devices_.size())) return;
    selectedDevice_ = index;
    deviceId_ = devices_[index].id;
    btn16_->setCaption(devices_[index].name);
    if (publisher_) {
        publisher_.reset();
        lastStopTick_ = now();
    }
    paused_ = false;
    btnPause_->setImageIndex(kPauseImage);
    imgPlay_->setVisible(false);
    startPreview(deviceId_);
}

// Opens no device itself: it records the id and the earliest start time, then clears the old
// picture and error state. A second call before the start simply replaces the first.
void MyCamWindow::startPreview(const std::wstring& id) {
    startDeviceId_ = id;
    startPending_ = true;
    const std::uint32_t t = now();
    // With the last stop at 10000, a call at 10300 gives 10800, while a call at 11000 gives 11000
    // and the next tick starts the camera.
    startNotBefore_ = t - lastStopTick_ < kReopenGapMs ? lastStopTick_ + kReopenGapMs : t;
    errorShown_ = false;
    hasPreview_ = false;
    preview_->invalidate();
    setStatus(translateText(kLoading), true);
}

void MyCamWindow::rebuildCameraMenu() {
    devices_ = cam::Capture::listDevices();
    // The position of a camera can change between listings, so the selection is found again by id.
    // It stays -1 when the camera is gone, though deviceId_ is kept.
    selectedDevice_ = -1;
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].id == deviceId_) selectedDevice_ = static_cast<int>(i);
    vcl::PopupMenu* menu = form_.findMenu("PopupMenu1");
    if (!menu) return;
    menu->clear();
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        // The captured index refers to devices_ as listed above. The menu is rebuilt together with
        // that list, so the two must stay in step.
        vcl::MenuItem* item =
            menu->addItem(devices_[i].name, [this, i](vcl::MenuItem*) { selectCamera(static_cast<int>(i)); });
        item->checked = static_cast<int>(i) == selectedDevice_;
    }
    if (devices_.empty()) menu->addItem(resourceString(kNoCamera))->enabled = false;
}

// The permission is checked on each tick, so its withdrawal closes the window within about one
// timer period. After closeNotAllowed nothing more may run, hence the direct return.
void MyCamWindow::tick() {
    if (closed_ || !form_.hwnd) return;
    if (!room_.session().permissions.sendCamera) {
        closeNotAllowed();
        return;
    }
    const std::uint32_t t = now();
    // The signed difference keeps the comparison right across the clock's wrap: at 10700 with a
    // start due at 10800 it is -100 and waits, at 10800 it is 0 and starts.
    if (startPending_ && !paused_ && static_cast<std::int32_t>(t - startNotBefore_) >= 0) {
        startPending_ = false;
        // Both callers of startPreview have already released the previous publisher, so two never
        // exist side by side here.
        publisher_ = std::make_unique<CamPublisher>(room_);
        publisher_->start(startDeviceId_);
    }
    if (publisher_ && !paused_) {
        // The watchdog runs before the state is read, so a change it makes is handled in the same
        // tick.
        publisher_->watchdog();
        const PubState state = publisher_->state();
        if (state == PubState::Failed) {
            // The error is shown once for each start; startPreview clears the flag for the next
            // attempt.
            if (!errorShown_) {
                errorShown_ = true;
                hasPreview_ = false;
                preview_->invalidate();
                setStatus(errorText(publisher_->lastError()), false);
            }
        } else {
            if (publisher_->takePreview(picture_, pictureSerial_)) {
                hasPreview_ = true;
                preview_->invalidate();
            }
            // Reconnecting wins over the other texts. A live state without a first picture still
            // counts as loading, and the empty text hides the loading panel.
            if (publisher_->isReconnecting())
                setStatus(translateText(kReconnecting), true);
            else if (state == PubState::Live && hasPreview_)
                setStatus(L"", false);
            else
                setStatus(translateText(kLoading), true);
            // A zero lastPollTick_ asks for a poll without waiting for the interval. The in-flight
            // flag keeps a slow reply from overlapping with a second request.
            if (state == PubState::Live && !pollInFlight_ && (lastPollTick_ == 0 || t - lastPollTick_ >= kPollEveryMs))
                pollState();
        }
    }
    // Requests also expire while the camera is paused. One aged exactly 60000 ms stays and one of
    // 60001 ms is dropped without an answer being sent; the panel is refreshed just when the count
    // has changed.
    const std::size_t before = pending_.size();
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [t](const PendingRequest& r) { return t - r.arrivalTick > kRequestLifetimeMs; }),
                   pending_.end());
    if (pending_.size() != before) refreshRequestPanel();
}

void MyCamWindow::pollState() {
    pollInFlight_ = true;
    // Zero is reserved for "poll now", so a clock reading of 0 is stored as 1.
    lastPollTick_ = now() ? now() : 1;
    room_.api().videoState(
        [this, alive = alive_](const net::Reply& reply) {
            // The captured flag must be read before any member, since the window may be gone. The
            // in-flight mark is cleared next, so a failed reply does not block later polls; such a
            // reply leaves the current list as it is.
            if (!*alive) return;
            pollInFlight_ = false;
            if (closed_) return;
            if (reply.status == 401) {
                room_.resync();
            } else if (reply.ok() && reply.parsed && reply.json.kind == JsonKind::Object) {
                applyWatchers(reply.json);
            }
        },
        requestAlive_);
}

// Does nothing until a camera has been chosen. Resuming does not continue the stopped publisher:
// it is released and tick makes a new one.
void MyCamWindow::togglePause() {
    if (closed_ || deviceId_.empty()) return;
    if (paused_) {
        paused_ = false;
        btnPause_->setImageIndex(kPauseImage);
        imgPlay_->setVisible(false);
        publisher_.reset();
        startPreview(deviceId_);
        return;
    }
    paused_ = true;
    // A start that is still waiting is cancelled, so a pause during the gap leaves no start
    // behind.
    startPending_ = false;
    if (publisher_) publisher_->stop(true);
    // A quick resume has to respect the gap too: a pause at 5000 and a resume at 5300 start the
    // camera at 5800.
    lastStopTick_ = now();
    hasPreview_ = false;
    errorShown_ = false;
    btnPause_->setImageIndex(kResumeImage);
    imgPlay_->setVisible(true);
    imgPlay_->bringToFront();
    setStatus(L"", false);
    preview_->invalidate();
}

// The queue is searched for the id before the mode is looked at. In the two automatic modes the
// request never enters the queue.
void MyCamWindow::onViewRequest(const std::string& requestId, const std::string& fromUserId,
                                const std::wstring& name) {
    if (closed_ || requestId.empty()) return;
    for (const PendingRequest& p : pending_)
        if (p.requestId == requestId) return;
    PendingRequest request{requestId, fromUserId, name, now()};
    if (permissionMode_ == CamPermission::AcceptAll) {
        respond(request, kAccept);
        return;
    }
    if (permissionMode_ == CamPermission::RejectAll) {
        respond(request, kReject);
        return;
    }
    pending_.push_back(std::move(request));
    refreshRequestPanel();
    if (form_.hwnd) {
        // The window is raised and flashed without being activated, so the keyboard focus stays
        // where the user is typing.
        SetWindowPos(form_.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        FlashWindow(form_.hwnd, TRUE);
    }
}

// The request's outcome is not shown. A 401 makes the room resync; any other reply clears
// lastPollTick_, so the watcher list is fetched again soon.
void MyCamWindow::respond(const PendingRequest& request, const std::string& action) {
    room_.api().cameraRespond(
        request.requestId, action,
        [this, alive = alive_](const net::Reply& reply) {
            if (!*alive || closed_) return;
            if (reply.status == 401)
                room_.resync();
            else
                lastPollTick_ = 0;
        },
        requestAlive_);
}

void MyCamWindow::answerFirst(const std::string& action) {
    if (closed_ || pending_.empty()) return;
    // The request is copied because erasing it from the queue would leave a reference pointing at
    // another element or none.
    const PendingRequest oldest = pending_.front();
    pending_.erase(pending_.begin());
    respond(oldest, action);
    refreshRequestPanel();
}

void MyCamWindow::answerAll(const std::string& action) {
    const std::vector<PendingRequest> all = std::move(pending_);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly before the panel
    // reads it.
    pending_.clear();
    for (const PendingRequest& request : all) respond(request, action);
    refreshRequestPanel();
}

// For AcceptAll the value 1 picks the second caption, image 1 and the second menu item, and
// unchecks the other two. Switching to an automatic mode also answers those already waiting; AskMe
// leaves the queue alone.
void MyCamWindow::setPermissionMode(CamPermission mode) {
    permissionMode_ = mode;
    const int m = static_cast<int>(mode);
    cmbPerm_->setCaption(translateText(kPermissionCaptions[m]));
    cmbPerm_->setImageIndex(kPermissionImage + m);
    if (vcl::PopupMenu* menu = form_.findMenu("PopupMenu2")) {
        for (int i = 0; i < 3; ++i)
            if (vcl::MenuItem* item = menu->findItem(kPermissionItems[i])) item->checked = i == m;
    }
    if (mode == CamPermission::AcceptAll) answerAll(kAccept);
    if (mode == CamPermission::RejectAll) answerAll(kReject);
}

// Shows the oldest request, the one answerFirst will take, and a count that includes it. The
// visibility must be set before updateHeight, which reads it.
void MyCamWindow::refreshRequestPanel() {
    if (!pending_.empty()) {
        lblRequester_->setCaption(resourceString(kRequestedBy) + pending_.front().name);
        pnlCount_->setCaption(std::to_wstring(pending_.size()));
    }
    pnlRequest_->setVisible(!pending_.empty());
    updateHeight();
}

void MyCamWindow::updateHeight() {
    const int height = pnlRequest_->visible ? kClientHeightWithRequest : kClientHeight;
    // clientHeight_ starts at 0, so the first call always sets the size; later calls resize just
    // on a change.
    if (height == clientHeight_) return;
    clientHeight_ = height;
    form_.setClientSize(kClientWidth, height);
}

void MyCamWindow::setStatus(const std::wstring& text, bool busy) {
    const int busyValue = busy ? 1 : 0;
    // tick calls this every 100 ms, so an unchanged status must not touch the controls. The
    // initial busy value of -1 matches neither state and lets the first call through.
    if (text == statusText_ && busyValue == statusBusy_) return;
    statusText_ = text;
    statusBusy_ = busyValue;
    lblStat_->setCaption(text);
    if (vstprbr1_) {
        vstprbr1_->running = busy;
        vstprbr1_->setVisible(busy);
    }
    pnlLoading_->setVisible(!text.empty());
}

void MyCamWindow::applyWatchers(const JsonValue& body) {
    std::vector<CamWatcher> list = parseCamWatchers(body, room_.api().ownId());
    // An unchanged list is left alone, which keeps the selection and avoids rebuilding the rows at
    // every poll.
    if (list == watchers_) return;
    const int selected = UL_->selectedIndex();
    // The selected user's id is taken before watchers_ is replaced, because the row number means
    // something only in the old list. A user who moves from row 2 to row 0 stays selected; one who
    // has left disables the button.
    const std::string selectedId =
        selected >= 0 && selected < static_cast<int>(watchers_.size()) ? watchers_[selected].userId : std::string();
    watchers_ = std::move(list);
    UL_->clear();
    int restored = -1;
    for (std::size_t i = 0; i < watchers_.size(); ++i) {
        UL_->addItem(watchers_[i].name, watchers_[i].avatar);
        if (!selectedId.empty() && watchers_[i].userId == selectedId) restored = static_cast<int>(i);
    }
    if (restored >= 0) UL_->selectItem(restored);
    btnKick_->setEnabled(restored >= 0);
    logWatcherList();
}

// Reads the names back from the control, so the log shows the rows as listed, joined as in "A, B".
void MyCamWindow::logWatcherList() const {
    std::string names;
    for (int row = 0, rows = UL_->itemCount(); row < rows; ++row)
        names += (row ? ", " : "") + wideToUtf8(UL_->itemText(row, 0));
    camLog("my camera: watchers listed: " + names);
}

void MyCamWindow::removeWatcher() {
    const int index = UL_->selectedIndex();
    if (closed_ || index < 0 || index >= static_cast<int>(watchers_.size())) return;
    // The row is not removed here. Once a reply comes, the next poll brings the new list and
    // applyWatchers updates the rows.
    room_.api().watcherRemove(watchers_[index].userId, [this, alive = alive_](const net::Reply&) {
        if (*alive) lastPollTick_ = 0;
    });
}

void MyCamWindow::close() {
    if (closed_) return;
    // Set before anything else, so a nested call returns at once and the other methods stop
    // acting.
    closed_ = true;
    if (publisher_) publisher_->stop(false);
    form_.hide();
    RoomWindow& room = room_;
    if (room.services().postToUi) {
        // The deletion is deferred because this method can be running inside the form's own
        // handlers or tick. The task tests the alive flag first and then that the room still holds
        // this same window, so a later window in its place is left untouched.
        room.services().postToUi([&room, alive = alive_, self = this] {
            if (*alive && room.cameras().myCamWindow.get() == self) room.cameras().myCamWindow.reset();
        });
    }
}

void MyCamWindow::closeNotAllowed() {
    if (closed_) return;
    room_.reportError("camera-not-allowed");
    close();
}

// Black is painted until the first picture of a start arrives, and during a pause, so an old
// picture does not linger.
void MyCamWindow::paintPreview(HDC dc, const RECT& rect) {
    if (hasPreview_ && !paused_) {
        paintPicture(dc, rect, picture_);
        return;
    }
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void openMyCamWindow(RoomWindow& room) {
    if (room.closed()) return;
    RoomCameras& cameras = room.cameras();
    if (cameras.myCamWindow) {
        cameras.myCamWindow->bringToFront();
        return;
    }
    if (!room.session().permissions.sendCamera) {
        room.reportError("camera-start-not-allowed");
        return;
    }
    // The window is handed to the room after build has succeeded; a failed one is destroyed on
    // return and the next call can try again.
    auto window = std::make_unique<MyCamWindow>(room);
    if (!window->build()) {
        room.reportError("camera-open-failed");
        return;
    }
    cameras.myCamWindow = std::move(window);
}

void deliverViewRequest(RoomWindow& room, const std::string& requestId, const std::string& fromUserId,
                        const std::wstring& name) {
    if (MyCamWindow* window = room.cameras().myCamWindow.get()) window->onViewRequest(requestId, fromUserId, name);
}

}  // namespace app
