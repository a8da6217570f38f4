// The own-camera window (form TFRMMYCAM): picks the camera, shows its
// preview, pauses and resumes it, decides who may watch (ask, accept all,
// reject all) and answers the view requests, and lists the users watching
// with the removal of one. The camera itself is published by the
// CamPublisher that the window makes and destroys. The room window owns it
// (RoomCameras::myCamWindow). UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/net.h"
#include "forms/base/form.h"
#include "media/video/capture.h"
#include "media/video/picture.h"
#include "room/cam_publisher.h"
#include "room/cam_watchers.h"

namespace vcl {
struct GlossyBtn;
struct Image;
struct Label;
struct ListView;
struct PaintBox;
struct ProgressMarquee;
}  // namespace vcl

namespace app {

class RoomWindow;
struct JsonValue;

// The form timer that drives the window.
constexpr unsigned kMyCamTimer = 7101;
constexpr unsigned kMyCamTimerMs = 100;

// Who may watch without being asked.
enum class CamPermission : std::int32_t { AskMe = 0, AcceptAll = 1, RejectAll = 2 };

class MyCamWindow {
public:
    struct PendingRequest {
        std::string requestId;
        std::string fromUserId;
        std::wstring name;
        std::uint32_t arrivalTick = 0;
    };

    explicit MyCamWindow(RoomWindow& room);
    // Late replies are dropped, the timer stops and the publisher goes before
    // the form.
    ~MyCamWindow();
    MyCamWindow(const MyCamWindow&) = delete;
    MyCamWindow& operator=(const MyCamWindow&) = delete;

    // Loads TFRMMYCAM over the room window, lays it out, binds it, starts the
    // first camera and shows it; false when the form or a control it needs
    // is missing.
    bool build();
    // Restored when minimised, raised and made the foreground window.
    void bringToFront();
    // A user asks to watch: queued and shown (ask me), or answered at once;
    // nothing once closed, for an empty id or one already queued.
    void onViewRequest(const std::string& requestId, const std::string& fromUserId, const std::wstring& name);
    // The camera permission was withdrawn: "camera-not-allowed", then close.
    void closeNotAllowed();
    // Once: the camera stops, the form hides and a posted task has the room
    // window delete this window.
    void close();
    // The 100 ms tick: the start of a chosen camera, the publisher's watchdog
    // and state, the preview, the watcher poll, stale requests.
    void tick();

    void selectCamera(int index);
    void togglePause();
    void setPermissionMode(CamPermission mode);
    // Answers the oldest waiting request ("accept", "reject" or "ignore").
    void answerFirst(const std::string& action);
    void removeWatcher();
    // The watchers of a video-state reply replace the list when they differ.
    void applyWatchers(const JsonValue& body);

    vcl::Form& form() { return form_; }
    bool closed() const { return closed_; }
    bool paused() const { return paused_; }
    CamPermission permissionMode() const { return permissionMode_; }
    const std::vector<PendingRequest>& pending() const { return pending_; }
    const std::vector<CamWatcher>& watchers() const { return watchers_; }
    const std::wstring& statusText() const { return statusText_; }
    const CamPublisher* publisher() const { return publisher_.get(); }

private:
    void startPreview(const std::wstring& id);
    void rebuildCameraMenu();
    void respond(const PendingRequest& request, const std::string& action);
    void answerAll(const std::string& action);
    void refreshRequestPanel();
    void updateHeight();
    void setStatus(const std::wstring& text, bool busy);
    // The camera log's line of the names the watcher list shows.
    void logWatcherList() const;
    void pollState();
    void paintPreview(HDC dc, const RECT& rect);
    std::uint32_t now() const;

    RoomWindow& room_;  // not owned
    vcl::Form form_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<CamPublisher> publisher_;
    std::vector<cam::Device> devices_;
    std::int32_t selectedDevice_ = -1;
    std::wstring deviceId_;
    std::wstring startDeviceId_;

    // Controls of the form, not owned.
    vcl::PaintBox* preview_ = nullptr;
    vcl::Image* imgPlay_ = nullptr;
    vcl::Ctl* pnlLoading_ = nullptr;
    vcl::Ctl* pnlRequest_ = nullptr;
    vcl::Ctl* pnlCount_ = nullptr;
    vcl::Label* lblStat_ = nullptr;
    vcl::Label* lblRequester_ = nullptr;
    vcl::ProgressMarquee* vstprbr1_ = nullptr;
    vcl::ListView* UL_ = nullptr;
    vcl::GlossyBtn* btnKick_ = nullptr;
    vcl::GlossyBtn* btnPause_ = nullptr;
    vcl::GlossyBtn* btn16_ = nullptr;
    vcl::GlossyBtn* cmbPerm_ = nullptr;

    cam::Picture picture_;
    std::uint32_t pictureSerial_ = 0;
    bool hasPreview_ = false;
    bool paused_ = false;
    bool closed_ = false;
    bool errorShown_ = false;
    bool startPending_ = false;
    CamPermission permissionMode_ = CamPermission::AskMe;
    std::vector<PendingRequest> pending_;
    std::vector<CamWatcher> watchers_;
    std::wstring statusText_;
    std::int32_t statusBusy_ = -1;
    std::int32_t clientHeight_ = 0;
    std::uint32_t lastPollTick_ = 0;
    std::uint32_t startNotBefore_ = 0;
    std::uint32_t lastStopTick_ = 0;
    bool pollInFlight_ = false;
    net::AliveToken requestAlive_ = net::makeAliveToken();
};

// Opens the own-camera window or brings the open one forward; nothing while
// the room is closed; without the camera permission "camera-start-not-allowed",
// and "camera-open-failed" when the window cannot be built.
void openMyCamWindow(RoomWindow& room);

// A view request of the room's events for the own-camera window; nothing when
// it is not open.
void deliverViewRequest(RoomWindow& room, const std::string& requestId, const std::string& fromUserId,
                        const std::wstring& name);

}  // namespace app
