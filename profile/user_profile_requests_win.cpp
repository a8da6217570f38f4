// The user-profile window's exchanges with the service: the profile and its
// portrait, the album and its pictures, comments, deleting a photo, setting
// the profile photo and reports.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/automation.h"
#include "core/errors.h"
#include "core/text.h"
#include "forms/base/form.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/lang/translate.h"
#include "profile/profile_images.h"
#include "profile/up_grid.h"
#include "profile/user_profile_view.h"
#include "room/room_session.h"

namespace app {

namespace {

// A reply with this code is no failure for the profile or the album: both are then shown empty.
constexpr char kRegisteredOnly[] = "registered-account-required";
constexpr char kNetworkError[] = "network-error";
constexpr int kUnauthorized = 401;
// Equals kGridThumb, so a thumbnail fits the grid's box.
constexpr int kThumbnailSide = 151;
constexpr int kPortraitSide = 160;

}  // namespace

void UserProfileView::startRawGet(const std::string& address, net::ReplyHandler handler) {
    if (!room_.services().startRequest) return;
    net::RequestOptions options;
    options.raw = true;
    room_.services().startRequest("GET", address, std::string(), options, std::move(handler), alive_);
}

void UserProfileView::requestProfile() {
    // Counted before the call, so the request is already on record when its reply arrives.
    ++pendingRequests_;
    room_.api().userProfile(user_.id, [this](const net::Reply& reply) { onProfileReply(reply); }, alive_);
}

void UserProfileView::onProfileReply(const net::Reply& reply) {
    if (reply.status == kUnauthorized) {
        expire();
        return;
    }
    const std::string code = reply.errorCode();
    if (!reply.ok() && code != kRegisteredOnly) {
        // Only a failed first load closes the window; when a later refresh fails, the profile
        // shown so far stays.
        if (!profileLoaded_) {
            error_ = code.empty() ? kNetworkError : code;
            if (snapshotPendingAtOpen_) {
                // The snapshot will not be taken, so its path is cleared and the automation is
                // told to go on. The posted function captures nothing of this window, which is
                // about to end.
                Automation::dialogSnapPath.clear();
                net::postToUi([] {
                    if (Automation::doneAction) Automation::doneAction();
                });
            }
            endWindow();
        }
        finishRequest();
        return;
    }
    profileLoaded_ = true;
    profileOk_ = reply.ok();
    // Null makes readProfileReply give its empty fields and zero statistics, as for a
    // registered-only reply.
    const JsonValue* body = profileOk_ && reply.parsed ? &reply.json : nullptr;
    data_ = readProfileReply(body);
    // A reply can switch own_ on but not off, so what the album reply found out is kept.
    if (data_.own) own_ = true;
    showLegacyProfile(data_);
    if (data_.portraitUrl.empty()) {
        portrait_.clear();
    } else {
        // Counted before finishRequest ends the profile's own request, so the count does not fall
        // to zero between the two.
        ++pendingRequests_;
        startRawGet(data_.portraitUrl, [this](const net::Reply& portrait) { onPortraitReply(portrait); });
    }
    setNativeMode(nativeMode_);
    render();
    finishRequest();
}

void UserProfileView::onPortraitReply(const net::Reply& reply) {
    // A failed download leaves the earlier portrait in place.
    if (reply.ok() && !reply.body.empty()) {
        portrait_ = imageDataUrl(reply.body);
        render();
        if (avatarImage_) {
            const int width = avatarImage_->width > 0 ? avatarImage_->width : kPortraitSide;
            const int height = avatarImage_->height > 0 ? avatarImage_->height : kPortraitSide;
            if (vcl::Bitmap* picture = decodeThumbnail(reply.body, width, height)) {
                avatarImage_->drawSize = 0;
                // The control may still show the old thumbnail, so it gets the new one before the
                // old is freed.
                avatarImage_->setPicture(picture);
                freeBitmap(portraitThumb_);
                portraitThumb_ = picture;
            }
        }
    }
    finishRequest();
}

void UserProfileView::requestAlbum() {
    // One album request at a time; a caller that needs a fresh list has to reset the state first,
    // as onDeletePhotoReply does.
    if (albumState_ == kAlbumLoading) return;
    albumState_ = kAlbumLoading;
    ++pendingRequests_;
    room_.api().userAlbum(user_.id, [this](const net::Reply& reply) { onAlbumReply(reply); }, alive_);
}

void UserProfileView::onAlbumReply(const net::Reply& reply) {
    if (reply.status == kUnauthorized) {
        expire();
        return;
    }
    std::vector<PhotoItem> old = std::move(album_);
    if (!reply.ok() || !reply.parsed) {
        album_.clear();
        // For a registered-only reply the album counts as loaded and empty instead of failed.
        albumState_ = reply.errorCode() == kRegisteredOnly ? kAlbumLoaded : kAlbumFailed;
    } else {
        if (reply.json.getBool("own")) own_ = true;
        album_ = mergeAlbum(old, reply.json.find("album"));
        albumState_ = kAlbumLoaded;
    }
    // The photo control may be showing a thumbnail of a photo that is gone, so it has to let go
    // before the loop below frees it.
    const bool shownGone = photoImage_->picture && albumIndexOf(album_, selectedPhotoId_) < 0;
    if (shownGone) photoImage_->setPicture(nullptr);
    // Frees each thumbnail still held in old, so one that album_ goes on using must have been
    // taken out by mergeAlbum.
    for (PhotoItem& item : old) freeBitmap(item.thumbnail);
    grid_->albumChanged();
    setNativeMode(nativeMode_);
    downloadMedia();
    render();
    if (openFirstPhoto_ && !album_.empty()) {
        // Cleared before opening, so later album replies do not jump to the first photo again.
        openFirstPhoto_ = false;
        openPhoto(0);
    }
    finishRequest();
}

void UserProfileView::downloadMedia() {
    for (int index : takeDownloads(album_, inFlight_)) {
        const PhotoItem& item = album_[static_cast<std::size_t>(index)];
        ++pendingRequests_;
        // The id is captured instead of the index, because the album may be replaced while the
        // download runs.
        startRawGet(item.mediaUrl, [this, id = item.id](const net::Reply& reply) { onMediaReply(id, reply); });
    }
}

void UserProfileView::onMediaReply(const std::string& photoId, const net::Reply& reply) {
    // Lowered first, so the downloadMedia call below can use the free place; each reply thus
    // starts the next downloads. This also happens when the photo has left the album.
    inFlight_ = std::max(inFlight_ - 1, 0);
    const int index = albumIndexOf(album_, photoId);
    if (index >= 0) {
        PhotoItem& item = album_[static_cast<std::size_t>(index)];
        item.loading = false;
        // Set for failures too, so the grid shows its failed mark and not the loading one.
        item.done = true;
        if (reply.ok() && !reply.body.empty()) {
            item.dataUrl = imageDataUrl(reply.body);
            if (vcl::Bitmap* thumbnail = decodeThumbnail(reply.body, kThumbnailSide, kThumbnailSide)) {
                // The control only borrows the thumbnail and must drop it before it is freed.
                if (photoImage_->picture == item.thumbnail) photoImage_->setPicture(nullptr);
                freeBitmap(item.thumbnail);
                item.thumbnail = thumbnail;
            }
            // The native picture is filled in only while the page is not ready to show the photo
            // itself.
            if (index == selectedIndex_ && nativeMode_ == kNativePhoto && !pageReady_)
                photoImage_->setPicture(item.thumbnail);
        }
    }
    grid_->invalidate();
    render();
    downloadMedia();
    finishRequest();
}

void UserProfileView::requestComments() {
    if (selectedPhotoId_.empty()) return;
    room_.api().photoComments(
        user_.username, selectedPhotoId_,
        [this, id = selectedPhotoId_](const net::Reply& reply) { onCommentsReply(id, reply); }, alive_);
}

void UserProfileView::onCommentsReply(const std::string& photoId, const net::Reply& reply) {
    // The selection may have moved on since the request; comments of another photo must not appear
    // under this one.
    if (photoId != selectedPhotoId_) return;
    if (reply.ok() && reply.parsed) {
        commentsAllowed_ = reply.json.getBool("canComment");
        // canDelete is worked out from own_ as it stands now; a later change of own_ does not
        // alter this text.
        commentsJson_ = buildCommentsJson(reply.json, own_);
        render();
    } else if (reply.status == kUnauthorized) {
        expire();
    }
}

// textOrId is the comment's id when removing and the typed text when posting. A refused question
// or a text that commentToPost rejects ends here, before busy_ is set.
void UserProfileView::changeComment(bool remove, const std::string& textOrId) {
    if (remove && !ask(translateText(L"Do you want to delete this comment?"))) return;
    PhotoCommentChange change;
    change.username = user_.username;
    change.photoId = selectedPhotoId_;
    if (remove)
        change.commentId = textOrId;
    else if (!commentToPost(textOrId, change.text))
        return;
    // Set before render, so the page learns of it at once; onCommentChangeReply clears it whatever
    // the outcome.
    busy_ = true;
    render();
    room_.api().changePhotoComment(
        remove, change, [this, remove](const net::Reply& reply) { onCommentChangeReply(remove, reply); }, alive_);
}

void UserProfileView::onCommentChangeReply(bool removed, const net::Reply& reply) {
    busy_ = false;
    if (reply.ok()) {
        if (!removed) ++commentsPosted_;
        render();
        // The list is fetched again rather than edited here, so it shows what the service holds.
        requestComments();
        return;
    }
    render();
    if (reply.status == kUnauthorized)
        expire();
    else
        showError(reply.errorCode());
}

void UserProfileView::deletePhoto() {
    if (!own_ || busy_) return;
    // The page's photo view goes by the photo's id, so the index is looked up again in the current
    // album before it is used.
    if (detail_ && pageShown()) selectedIndex_ = albumIndexOf(album_, selectedPhotoId_);
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(album_.size())) return;
    if (!ask(translateText(L"Photo will be deleted\r\nAre you sure?"))) return;
    busy_ = true;
    if (vcl::GlossyBtn* button = buttons_[kDeleteButton]) button->setEnabled(false);
    // The first argument selects the operation: false deletes the photo, true in setProfilePhoto
    // makes it the profile photo.
    room_.api().ownPhoto(
        false, album_[static_cast<std::size_t>(selectedIndex_)].id,
        [this](const net::Reply& reply) { onDeletePhotoReply(reply); }, alive_);
}

void UserProfileView::onDeletePhotoReply(const net::Reply& reply) {
    busy_ = false;
    if (vcl::GlossyBtn* button = buttons_[kDeleteButton]) button->setEnabled(true);
    if (reply.status == kUnauthorized) {
        expire();
        return;
    }
    if (!reply.ok()) {
        render();
        showError(reply.errorCode());
        return;
    }
    selectedIndex_ = -1;
    // The picture is dropped before the new album arrives, because onAlbumReply frees the
    // thumbnail of the deleted photo.
    photoImage_->setPicture(nullptr);
    // Without this reset requestAlbum would return at once if a load were still marked as running.
    albumState_ = kAlbumNone;
    backToAlbum();
    requestAlbum();
    requestProfile();
}

void UserProfileView::setProfilePhoto() {
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(album_.size())) return;
    if (vcl::GlossyBtn* button = buttons_[kSetPhotoButton]) button->setEnabled(false);
    room_.api().ownPhoto(
        true, album_[static_cast<std::size_t>(selectedIndex_)].id,
        [this](const net::Reply& reply) { onSetProfilePhotoReply(reply); }, alive_);
}

void UserProfileView::onSetProfilePhotoReply(const net::Reply& reply) {
    // Enabled again before the outcome is looked at, so the button comes back after failures too.
    if (vcl::GlossyBtn* button = buttons_[kSetPhotoButton]) button->setEnabled(true);
    if (reply.status == kUnauthorized) {
        expire();
    } else if (reply.ok()) {
        tell(translateText(L"Photo has been set"));
        // Reading the profile again brings the new portrait through onProfileReply.
        requestProfile();
    } else {
        showError(reply.errorCode());
    }
}

void UserProfileView::sendReport(const std::string& type, const std::wstring& question) {
    if (!ask(question)) return;
    ReportTarget target;
    target.type = type;
    target.userId = user_.id;
    // The display name stands in when the user name is empty, so the report still names someone if
    // either is known.
    target.username = user_.username.empty() ? wideToUtf8(user_.displayName) : user_.username;
    // Without a valid selection a photo report goes out with no photo id instead of reading
    // outside the album.
    if (type == "photo" && selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(album_.size()))
        target.photoId = album_[static_cast<std::size_t>(selectedIndex_)].id;
    room_.api().report(target, [this](const net::Reply& reply) { onReportReply(reply); }, alive_);
}

void UserProfileView::onReportReply(const net::Reply& reply) {
    if (reply.status == kUnauthorized)
        expire();
    else if (reply.ok())
        tell(translateText(L"Reported"));
    else
        showError(reply.errorCode());
}

void UserProfileView::reportFromMenu() {
    // The native mode decides what is reported: the open photo in photo mode, otherwise the user.
    if (nativeMode_ == kNativePhoto)
        sendReport("photo", translateText(L"Do you want to report this photo?"));
    else
        sendReport("user", translateText(L"Do you want to report this profile?"));
}

}  // namespace app
