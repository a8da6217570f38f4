// The own-album upload window (TFRMMYALBUM): a picture file is chosen,
// re-encoded as a JPEG of at most 640 pixels a side (flattened on white),
// shown as a preview, given a caption and sent as the raw body of a POST
// with the session and the caption in header lines. With
// ZUNA_ALBUM_TEST_UPLOAD set against a test server on this machine it
// uploads the picture of ZUNA_ALBUM_TEST_FILE by itself and appends the
// outcome to tmp/album_test.out. UI thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "core/net.h"
#include "forms/base/form.h"

namespace vcl {
struct Bitmap;
struct Image;
}  // namespace vcl

namespace app {

class RoomHost;
class RoomSession;

class MyAlbumWindow {
public:
    explicit MyAlbumWindow(RoomHost& host);  // not owned
    ~MyAlbumWindow();
    MyAlbumWindow(const MyAlbumWindow&) = delete;
    MyAlbumWindow& operator=(const MyAlbumWindow&) = delete;

    // Runs the window modally over owner (the room window when null); true
    // when a photo was uploaded. False at once when the room window is
    // closing or its session has ended, or the form cannot be loaded; false
    // after a 401 too, once the room has been asked to resynchronise.
    bool run(HWND owner);

private:
    void browse();
    // Re-encodes the picture file and shows it; false (nothing changed)
    // when it is no picture.
    bool loadPicture(const std::wstring& path);
    void askCaption();
    void upload(const std::wstring& caption);
    void onUploadReply(const net::Reply& reply);
    // The unattended test, when the form is shown.
    void runTest();
    void setButtonsEnabled(bool enabled);
    // Runs the task later on the UI thread while the window is open.
    void later(std::function<void()> task);

    RoomHost& host_;     // not owned
    RoomSession& room_;  // not owned: the host's session
    vcl::Form form_;
    vcl::Image* preview_ = nullptr;       // owned by the form
    vcl::Ctl* browseButton_ = nullptr;    // owned by the form
    vcl::Ctl* okButton_ = nullptr;        // owned by the form
    std::unique_ptr<vcl::Bitmap> previewBitmap_;
    std::string jpeg_;
    bool busy_ = false;
    bool uploaded_ = false;
    bool sessionExpired_ = false;
    bool testMode_ = false;
    net::AliveToken alive_;
};

}  // namespace app
