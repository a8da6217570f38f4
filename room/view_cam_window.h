// The window in which the own user watches another user's camera (form
// TFRMVIEWCAM): it asks the camera's owner through the service, waits for the
// answer, then shows the pictures of its CamViewer at one of three sizes,
// times out when nothing comes, reports abuse with a picture and tells the
// service when the watching ends. The room window's camera list owns it.
// UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/net.h"
#include "core/session.h"
#include "forms/base/form.h"
#include "media/video/picture.h"

namespace vcl {
struct GlossyBtn;
struct Label;
struct Panel;
struct PaintBox;
struct ProgressMarquee;
}  // namespace vcl

namespace app {

class CamViewer;
class RoomWindow;

// Form timer of a viewer window.
constexpr unsigned kViewCamTimer = 7101;
constexpr unsigned kViewCamTickMs = 100;

class ViewCamWindow {
public:
    enum class State : std::int32_t {
        Requesting = 0,
        Accepted = 1,  // waiting for the first picture
        Watching = 2,
        Ended = 3,     // showing why, until it closes
    };

    // Nothing is loaded yet; build does it.
    ViewCamWindow(RoomWindow& room, std::string targetUserId, std::wstring displayName);
    // View-close when the watching was accepted and never closed; the form's
    // hooks and timer go before the form.
    ~ViewCamWindow();
    ViewCamWindow(const ViewCamWindow&) = delete;
    ViewCamWindow& operator=(const ViewCamWindow&) = delete;

    // Loads TFRMVIEWCAM over the room window, binds it, places it (cascaded
    // after `viewersOpen` viewers), shows it and sends the request; false
    // when the form or a control it needs is missing.
    bool build(std::size_t viewersOpen);
    void bringToFront();

    // The owner's answer or end of the watching, from the room's events.
    void onRequestResult(const std::string& action, const std::string& requestId);
    // The reply to the view request.
    void onRequestReply(const net::Reply& reply);
    // Every 100 ms: time-outs, the viewer's pass, new pictures.
    void tick();
    // Zoom n (1..3): the video 176n x 144n.
    void setZoom(int zoom);
    // Ends the watching with `message`, closing `delayMs` later; view-close
    // when asked and the request was accepted. Nothing when closed or ended.
    void finish(const std::wstring& message, std::uint32_t delayMs, bool sendViewClose);
    // The user of the camera left the room.
    void userLeft();
    // Once: view-close when accepted, the form hidden, and a posted task
    // takes the window out of the room's list.
    void close();
    // The abuse report of the picture shown, after the user's confirmation.
    void report();

    const std::string& targetUserId() const { return targetUserId_; }
    State state() const { return state_; }
    bool closed() const { return closed_; }
    bool hasPicture() const { return hasPicture_; }
    bool reconnecting() const { return reconnecting_; }
    int zoom() const { return zoom_; }
    const std::wstring& statusText() const { return statusText_; }
    const std::string& requestId() const { return requestId_; }
    const cam::Picture& picture() const { return picture_; }
    CamViewer* viewer() const { return viewer_.get(); }
    vcl::Form& form() { return form_; }

private:
    bool findControls();
    void bindHandlers();
    void placeOverRoom(std::size_t viewersOpen);
    void sendRequest();
    void accept();
    // Posted: ends a watching the owner closed with the reason it shows.
    void ownerClosed();
    void setStatus(const std::wstring& text, bool busy);
    void centerLoadingPanel();
    void paintVideo(HDC dc, int x, int y, int width, int height);
    void sendViewClose();
    void dropViewer();
    std::uint32_t now() const;

    RoomWindow& room_;  // not owned
    std::string targetUserId_;
    std::wstring displayName_;
    vcl::Form form_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    State state_ = State::Requesting;
    std::shared_ptr<CamViewer> viewer_;
    std::string requestId_;

    // Controls of the form. Not owned.
    vcl::PaintBox* video_ = nullptr;
    vcl::Panel* pnlVideo_ = nullptr;
    vcl::Panel* pnlLoading_ = nullptr;
    vcl::Label* lblStat_ = nullptr;
    vcl::ProgressMarquee* busyBar_ = nullptr;
    vcl::GlossyBtn* zoomButtons_[3] = {};
    vcl::GlossyBtn* reportButton_ = nullptr;

    cam::Picture picture_;
    std::uint32_t pictureSerial_ = 0;
    bool hasPicture_ = false;
    bool closed_ = false;
    bool reconnecting_ = false;
    int zoom_ = 1;
    int statusBusy_ = -1;
    std::wstring statusText_;
    std::uint32_t requestTick_ = 0;
    std::uint32_t acceptedTick_ = 0;
    std::uint32_t closeAtTick_ = 0;
    std::uint32_t lastFrameTick_ = 0;
    net::AliveToken requestAlive_ = net::makeAliveToken();
};

// Opens a viewer of the user's camera, or brings the open one of the same
// user forward; nothing while the room is closed or for the own user.
void openCamViewer(RoomWindow& room, UserRecord user);
// Viewers whose user left the room end; closed viewers leave the list.
// Every room tick; nothing once the room is closed.
void pruneCameraViewers(RoomWindow& room);
// Deletes that viewer if it is in the room's list.
void removeCamViewer(RoomWindow& room, const ViewCamWindow* viewer);
// An answer of a camera's owner goes to the first open viewer of that user.
void deliverCameraRequestResult(RoomWindow& room, const std::string& fromUserId, const std::string& action,
                                const std::string& requestId);

}  // namespace app
