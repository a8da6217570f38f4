// The user-profile window: one user's profile and photo album in a modal
// window. Its client area is the viewer page in an HTML view; behind it lies
// the native view (legacy panels, the photo grid, one photo large and a row
// of buttons), shown whenever no page is loading or loaded: when the pack
// has no page or a navigation failed. It lives exactly as long as
// openUserProfile runs. UI thread only; every reply comes on it and is
// dropped once the window has closed.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/net.h"
#include "core/session.h"
#include "profile/photo_album.h"
#include "profile/profile_page_model.h"

namespace vcl {
struct Bitmap;
struct Form;
struct GlossyBtn;
struct Image;
struct Label;
struct Panel;
}  // namespace vcl

namespace app {

struct HtmlView;
class RoomHost;
class RoomSession;
class UpGrid;

// The native view's modes.
enum NativeMode : int { kNativeProfile = 0, kNativePhotos = 1, kNativePhoto = 2 };

// The album's request state.
enum AlbumState : int { kAlbumNone = 0, kAlbumLoading = 1, kAlbumLoaded = 2, kAlbumFailed = 3 };

class UserProfileView {
public:
    // Not owned: the room window, which outlives the view. Page 0 opens the
    // profile, any other page the photos, and page 2 then the first photo
    // as soon as the album arrives.
    UserProfileView(RoomHost& host, UserRecord user, int page, HWND owner);
    ~UserProfileView();
    UserProfileView(const UserProfileView&) = delete;
    UserProfileView& operator=(const UserProfileView&) = delete;

    // Builds the window and sends its first requests; false (nothing shown)
    // when the room is closing, the user has no id or the form is missing.
    bool build();
    // Runs the window modally, then releases it and tells the room of an
    // expired session or a failed first load.
    void run();

    // The native view in that mode; hidden while a page is loading or loaded.
    void setNativeMode(int mode);
    void hideNativeControls();
    // The form's key-down: true when handled.
    bool onKey(int key);

    // The viewer page: the profile page, or the photo page with `detail`;
    // false when the pack has no such page or a navigation has failed.
    bool loadPage(bool detail);
    void render();
    void onNavigated(bool ok);
    void onPageMessage(const std::string& message);
    void openPhoto(int index);
    void backToAlbum();

    void requestProfile();
    void onProfileReply(const net::Reply& reply);
    void onPortraitReply(const net::Reply& reply);
    void requestAlbum();
    void onAlbumReply(const net::Reply& reply);
    // Starts picture downloads while fewer than three are in flight.
    void downloadMedia();
    void onMediaReply(const std::string& photoId, const net::Reply& reply);
    void requestComments();
    void onCommentsReply(const std::string& photoId, const net::Reply& reply);
    // A comment posted (remove false, the typed text) or deleted (remove
    // true, the comment's id), after the guards and the question.
    void changeComment(bool remove, const std::string& textOrId);
    // Any reply makes the page usable again; a comment posted starts a new
    // draft.
    void onCommentChangeReply(bool removed, const net::Reply& reply);
    void deletePhoto();
    void onDeletePhotoReply(const net::Reply& reply);
    void setProfilePhoto();
    void onSetProfilePhotoReply(const net::Reply& reply);
    // Asks the question, then reports the user ("user") or the selected
    // photo ("photo").
    void sendReport(const std::string& type, const std::wstring& question);
    void onReportReply(const net::Reply& reply);
    // The native Report button.
    void reportFromMenu();

    // What the window shows and holds, for its tests.
    vcl::Form& form() { return *form_; }
    UpGrid* grid() const { return grid_; }
    vcl::Image* photoImage() const { return photoImage_; }
    HtmlView* htmlView() const { return view_; }
    int nativeMode() const { return nativeMode_; }
    int selectedIndex() const { return selectedIndex_; }
    int albumState() const { return albumState_; }
    int picturesInFlight() const { return inFlight_; }
    bool pageLoading() const { return pageLoading_; }
    const std::vector<PhotoItem>& album() const { return album_; }
    vcl::GlossyBtn* button(int index) const { return buttons_[static_cast<std::size_t>(index)]; }

    // The indexes of button().
    static constexpr int kModeButton = 0;
    static constexpr int kReportButton = 1;
    static constexpr int kUploadButton = 2;
    static constexpr int kSetPhotoButton = 3;
    static constexpr int kDeleteButton = 4;

private:
    void bindForm();
    // Arabic: the field captions go to the right, their values beside them.
    void mirrorFieldRows();
    void createNativeControls();
    void createButtons();
    void createSocialLabels(const ProfileReplyData& data);
    void bindHandlers();
    void showLegacyProfile(const ProfileReplyData& data);
    // The mode button grows to the left when its caption needs more room.
    void fitModeButton(vcl::GlossyBtn& button);
    void clickModeButton();
    void uploadPhoto(bool fromPage);
    void openSocialLink(const std::string& link);
    void armedProbe();
    void finishRequest();
    void endWindow();
    void expire();
    bool pageShown() const { return pageLoading_ || pageReady_; }
    ViewerState viewerState() const;
    std::string profileModel() const;
    std::string photoModel() const;
    void showError(const std::string& code);
    bool ask(const std::wstring& question);
    void tell(const std::wstring& text);
    void startRawGet(const std::string& address, net::ReplyHandler handler);

    RoomHost& host_;     // not owned
    RoomSession& room_;  // not owned: the host's session
    UserRecord user_;
    bool openPhotos_ = false;
    bool openFirstPhoto_ = false;
    HWND owner_ = nullptr;
    std::unique_ptr<vcl::Form> form_;
    HtmlView* view_ = nullptr;  // the form's child
    net::AliveToken alive_;
    bool built_ = false;
    bool closed_ = false;

    // The native view; every control is the form's child.
    int nativeMode_ = kNativeProfile;
    UpGrid* grid_ = nullptr;
    vcl::Panel* photoPanel_ = nullptr;
    vcl::Image* photoImage_ = nullptr;
    vcl::Label* captionLabel_ = nullptr;
    vcl::Label* emptyLabel_ = nullptr;
    vcl::Image* avatarImage_ = nullptr;
    vcl::Bitmap* portraitThumb_ = nullptr;  // owned; shown in avatarImage_
    std::vector<vcl::Label*> socialLabels_;
    bool socialLabelsMade_ = false;
    std::array<vcl::GlossyBtn*, 5> buttons_{};

    // The page and its model.
    std::string prefix_;
    bool detail_ = false;
    bool pageLoading_ = false;
    bool pageReady_ = false;
    bool pageFailed_ = false;  // a navigation failed: the native view stays
    int page_ = 0;
    bool profileLoaded_ = false;
    bool profileOk_ = false;
    bool own_ = false;
    bool sessionExpired_ = false;
    std::string error_;
    ProfileReplyData data_;
    std::string portrait_;
    int pendingRequests_ = 0;
    bool snapshotArmed_ = false;
    bool snapshotReady_ = false;
    int snapshotToken_ = 0;
    bool snapshotPendingAtOpen_ = false;

    // The album.
    int albumState_ = kAlbumNone;
    std::vector<PhotoItem> album_;
    int inFlight_ = 0;
    int selectedIndex_ = -1;
    std::string selectedPhotoId_;
    std::string commentsJson_ = "[]";
    bool commentsAllowed_ = false;
    bool busy_ = false;
    int commentsPosted_ = 0;  // part of the page's draft key
};

}  // namespace app
