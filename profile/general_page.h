// The general page P1 of TFRMPROFILE, shared by the modeless "Me" dialog and
// page 0 of the modal profile editor: the own status and avatar, the six
// option boxes, the sound devices and levels and the message font. The
// status, avatar and font are drafts until written; levels change the
// settings at once. UI thread only.
#pragma once

#include <windows.h>

#include <array>
#include <functional>

namespace vcl {
struct Bitmap;
struct CheckBox;
struct Form;
struct GlossyBtn;
struct Image;
struct PopupMenu;
struct TrackBar;
}  // namespace vcl

namespace app {

class RoomHost;
class RoomSession;

inline constexpr int kAvatarChoices = 45;
inline constexpr int kStatusChoices = 8;  // six statuses, car and plane
inline constexpr int kCarStatus = 6;
inline constexpr int kAirplaneStatus = 7;
inline constexpr int kTravelRowHeight = 25;

class GeneralPage {
public:
    // The "Me" dialog's page, or the editor's (six statuses sent at once,
    // devices as drafts, no italic button, the pack's avatar pictures).
    enum class Variant { Me, Editor };

    GeneralPage(RoomHost& host, vcl::Form& form, Variant variant);
    GeneralPage(const GeneralPage&) = delete;
    GeneralPage& operator=(const GeneralPage&) = delete;

    // Drafts from the settings and the own user, the controls found, filled
    // and bound; the "Me" variant adds the travel statuses first.
    void bind();

    // The car and plane row under op5: the rows below move down 25 and the
    // page grows by 25; nothing without op5 or its parent.
    void addTravelStatuses();
    // Image i shows the checked picture when i is the status draft.
    void paintStatus();
    void showAvatar();
    // The three level bars from the settings, without notification.
    void syncVolumeBars();
    void updateFontPreview();
    // "Default Device" and the devices present now, the current one checked.
    void fillDeviceMenu(vcl::PopupMenu* menu, bool input);
    // The filled menu under its button, its loop counted as a modal step of
    // the room window, so that a leave asked for meanwhile waits for it.
    void showDeviceMenu(vcl::GlossyBtn& button, vcl::PopupMenu& menu, bool input);
    // A menu choice: the "Me" page stores and saves it and re-applies the
    // playback device; the editor keeps it as a draft.
    void selectDevice(bool input, int setting);

    // The settings from the six boxes (a missing box keeps its setting), the
    // avatar and the font drafts (the editor's also the devices and the
    // underline). Returns whether rejectPrivate changed.
    bool writeSettings();
    // The levels as they were when the page was bound, applied again.
    void restoreOpenLevels();

    void setStatus(int status);
    int status() const { return status_; }
    int avatar() const { return avatar_; }
    int fontSize() const { return fontSize_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }
    int inputDevice() const { return inputDevice_; }
    int outputDevice() const { return outputDevice_; }

private:
    void bindStatus(int status, const char* imageName, const char* labelName);
    void bindAvatarButtons();
    void bindOptionBoxes();
    void bindLevels();
    void bindDevices();
    void bindFont();
    void pickColour();
    void onLevelChanged();
    void refreshDeviceCaption(bool input);

    RoomHost& host_;     // not owned
    RoomSession& room_;  // not owned: the host's session
    vcl::Form& form_;    // not owned
    Variant variant_;
    int status_ = 0;
    int avatar_ = 0;
    int fontSize_ = 10;
    int colour_ = -1;  // a COLORREF; negative: none
    bool bold_ = false;
    bool italic_ = false;
    int inputDevice_ = 0;
    int outputDevice_ = 0;
    int openInputVolume_ = 0;
    int openOutputVolume_ = 0;
    int openInputBoost_ = 0;
    std::array<vcl::Image*, kStatusChoices> statusImages_{};
    vcl::Bitmap* checkedPicture_ = nullptr;    // not owned
    vcl::Bitmap* uncheckedPicture_ = nullptr;  // not owned
    vcl::GlossyBtn* boldButton_ = nullptr;
    vcl::GlossyBtn* italicButton_ = nullptr;
};

// The colour the composer had before its font was first set (black until
// then): the preview's colour when no message colour is chosen.
COLORREF defaultChatTextColour();

}  // namespace app
