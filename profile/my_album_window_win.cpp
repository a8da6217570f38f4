/*
 * Drives the upload dialog from the file choice to the server's reply. run loads the form, wires
 * its buttons and blocks in the modal loop; from there loadPicture fills jpeg_, askCaption
 * collects the caption, and upload hands both to the room's API, whose reply ends the dialog or,
 * after an ordinary error, enables the buttons again. busy_ keeps a second choice or upload from
 * starting while a request is out, and alive_ tells late callbacks that the modal loop is over.
 * run reads uploaded_ and sessionExpired_ afterwards to form its result.
 */
#include "profile/my_album_window.h"

#include <cstdint>
#include <iterator>
#include <utility>

#include "admin/test_hooks.h"
#include "core/automation.h"
#include "core/errors.h"
#include "core/text.h"
#include "forms/controls/image_ctl.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "profile/my_album_rules.h"
#include "profile/profile_windows.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr char kFormName[] = "TFRMMYALBUM";
constexpr char kCloseImage[] = "Image1";
constexpr char kIconImage[] = "Image7";
constexpr char kPreviewImage[] = "Image2";
constexpr char kEmptyPreviewLabel[] = "lblEmpty";
constexpr char kBrowseButton[] = "aVqxaecWQd4411";
constexpr char kOkButton[] = "btnCancel";
constexpr char kTestUploadVariable[] = "ZUNA_ALBUM_TEST_UPLOAD";
constexpr char kTestFileVariable[] = "ZUNA_ALBUM_TEST_FILE";
constexpr char kRegisteredOnly[] = "registered-account-required";
constexpr int kHttpUnauthorized = 401;
// The file types of the chooser after their translated names.
constexpr wchar_t kPicturePatterns[] = L" (*.jpg;*.jpeg;*.png;*.bmp;*.gif)\0*.jpg;*.jpeg;*.png;*.bmp;*.gif\0";
constexpr wchar_t kAllPatterns[] = L" (*.*)\0*.*\0";

// The chooser's filter: pictures, then all files.
std::wstring pictureFilter() {
    // The patterns contain NULs, so they are built with an explicit length; a plain conversion
    // would stop at the first one. Subtracting 1 drops the literal's implicit terminator and keeps
    // the written one that ends each pattern, and the last NUL closes the list as a Windows file
    // filter requires.
    return translateText(L"Pictures") + std::wstring(kPicturePatterns, std::size(kPicturePatterns) - 1) +
           translateText(L"All files") + std::wstring(kAllPatterns, std::size(kAllPatterns) - 1) +
           std::wstring(1, L'\0');
}

}  // namespace

MyAlbumWindow::MyAlbumWindow(RoomHost& host) : host_(host), room_(host.roomSession()) {}

MyAlbumWindow::~MyAlbumWindow() = default;

bool MyAlbumWindow::run(HWND owner) {
    if (room_.closed() || room_.ended() || !form_.load(kFormName, owner ? owner : host_.window().hwnd))
        return false;
    initDialogTitleBar(&form_, kCloseImage, kIconImage);
    preview_ = form_.findChildAs<vcl::Image>(kPreviewImage);
    if (preview_) {
        preview_->stretch = true;
        preview_->proportional = true;
        preview_->center = true;
    }
    browseButton_ = form_.findChild(kBrowseButton);
    okButton_ = form_.findChild(kOkButton);
    if (okButton_) {
        // There is no JPEG to send yet; loadPicture enables the button once jpeg_ is filled.
        okButton_->setEnabled(false);
        okButton_->onClick = [this](vcl::Ctl*) { askCaption(); };
    }
    if (browseButton_) browseButton_->onClick = [this](vcl::Ctl*) { browse(); };
    // Made before the modal loop starts, because the handlers that run inside it test the token or
    // pass it on.
    alive_ = net::makeAliveToken();
    testMode_ = !room_.environment(kTestUploadVariable).empty() && Automation::dialogSnapPath.empty() &&
                localTestServer();
    if (testMode_) form_.onShow = [this] { runTest(); };
    armDialogSnapshot(&form_, true);
    host_.runModalDialog(form_, owner);
    *alive_ = false;
    // The control was given a raw pointer to a bitmap owned here, so it is detached before the
    // bitmap is freed.
    if (preview_) preview_->setPicture(nullptr);
    previewBitmap_.reset();
    if (testMode_ && Automation::doneAction && room_.services().postToUi)
        room_.services().postToUi(Automation::doneAction);
    // A room that closed meanwhile outranks the other outcomes: even a finished upload reports
    // false, and no resync is requested.
    if (room_.closed()) return false;
    if (sessionExpired_) {
        room_.resync();
        return false;
    }
    return uploaded_;
}

void MyAlbumWindow::browse() {
    if (busy_) return;
    std::wstring path;
    // The form may have ended while the chooser was open, so the token is tested before the path
    // is used.
    if (!host_.chooseFile(pictureFilter(), path, form_.hwnd) || !*alive_) return;
    if (!loadPicture(path)) host_.showMessageBox(translateText(L"The image could not be opened."), L"", form_.hwnd);
}

// Works on locals and commits to the members only after both encoding and decoding succeeded, so a
// bad file leaves the earlier picture ready to send. The preview is decoded from the new JPEG
// rather than from the file, so it shows what will be uploaded.
bool MyAlbumWindow::loadPicture(const std::wstring& path) {
    std::string jpeg;
    int width = 0;
    int height = 0;
    if (!encodeJpegFile(path.c_str(), kAlbumMaxSide, kAlbumJpegQuality, jpeg, width, height)) return false;
    std::unique_ptr<vcl::Bitmap> decoded(vcl::decodeImage(reinterpret_cast<const std::uint8_t*>(jpeg.data()),
                                                          static_cast<std::uint32_t>(jpeg.size()), false));
    if (!decoded) return false;
    // The control gets the new bitmap before the assignment to previewBitmap_ frees the old one,
    // so it is not left pointing at a deleted picture in between.
    if (preview_) preview_->setPicture(decoded.get());
    if (vcl::Ctl* empty = form_.findChild(kEmptyPreviewLabel)) empty->setVisible(false);
    previewBitmap_ = std::move(decoded);
    jpeg_ = std::move(jpeg);
    if (okButton_) okButton_->setEnabled(true);
    return true;
}

void MyAlbumWindow::askCaption() {
    if (busy_ || jpeg_.empty()) return;
    std::wstring caption;
    if (host_.promptText(translateText(L"Upload photo"), translateText(L"Caption"), caption, false,
                         kMaxCaptionChars, form_.hwnd) &&
        *alive_)
        upload(caption);
}

void MyAlbumWindow::upload(const std::wstring& caption) {
    // Tested here as well as in askCaption, because runTest comes in without passing through it.
    if (busy_ || jpeg_.empty()) return;
    busy_ = true;
    setButtonsEnabled(false);
    // The callback captures this, so the request carries the token that run sets to false when the
    // dialog is over.
    room_.api().uploadProfilePhoto(jpeg_, trimWhitespace(wideToUtf8(caption)),
                                 [this](const net::Reply& reply) { onUploadReply(reply); }, alive_);
}

void MyAlbumWindow::onUploadReply(const net::Reply& reply) {
    // Cleared on every path; after an ordinary error the same jpeg_ can be sent again without
    // choosing the file anew.
    busy_ = false;
    // Tested before the general failure: a lost session ends the dialog without a message, and run
    // asks for the resync after the modal loop.
    if (reply.status == kHttpUnauthorized) {
        sessionExpired_ = true;
        form_.endModal(0);
        return;
    }
    if (!reply.ok()) {
        const std::string code = reply.errorCode();
        // An unattended run has nobody to dismiss a message box, so the failure goes to the result
        // file and the dialog ends.
        if (testMode_) {
            appendTestLine(kAlbumTestFile, albumUploadFailLine(code));
            form_.endModal(0);
            return;
        }
        host_.showMessageBox(code == kRegisteredOnly
                                 ? translateText(L"This feature is available for registered accounts only.")
                                 : errorText(code),
                             L"", form_.hwnd);
        setButtonsEnabled(true);
        return;
    }
    uploaded_ = true;
    if (testMode_) appendTestLine(kAlbumTestFile, albumUploadOkLine(reply.body));
    form_.endModal(1);
}

void MyAlbumWindow::runTest() {
    const std::wstring path = room_.environment(kTestFileVariable);
    if (path.empty()) return;
    if (loadPicture(path)) {
        // Deferred because this runs inside onShow; neither the upload nor endModal starts before
        // that handler has returned.
        later([this] { upload(kAlbumTestCaption); });
    } else {
        appendTestLine(kAlbumTestFile, "test-file-unreadable");
        later([this] { form_.endModal(0); });
    }
}

void MyAlbumWindow::setButtonsEnabled(bool enabled) {
    if (browseButton_) browseButton_->setEnabled(enabled);
    if (okButton_) okButton_->setEnabled(enabled);
}

void MyAlbumWindow::later(std::function<void()> task) {
    if (!room_.services().postToUi) return;
    // The closure holds its own copy of the token, so it can test it without touching the window,
    // which the task may use only while the token is true.
    room_.services().postToUi([alive = alive_, task = std::move(task)] {
        if (*alive) task();
    });
}

bool openMyAlbum(RoomHost& host, HWND owner) {
    return MyAlbumWindow(host).run(owner);
}

}  // namespace app
