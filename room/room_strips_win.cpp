// What the room window shows of the user's own state and of the room's
// voice: the talk and reconnect strip, the rights strip, the talk and mute
// buttons, the status, the saved texts, the picture button and the sounds.
#include <windows.h>

#include <mmsystem.h>

#include "admin/admin_windows.h"
#include "core/errors.h"
#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "forms/controls/progress_marquee.h"
#include "forms/controls/vlist.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "forms/pack/pack.h"
#include "room/room_rules.h"
#include "room/room_window.h"
#include "room/talk.h"

namespace app {
namespace {

constexpr char kReconnectingText[] = "UnitMain_rsReCnkt";
constexpr char kTalkText[] = "UnitMain_rsTalk";
constexpr char kStopText[] = "UnitMain_rsStop";
constexpr int kLevelBarMax = 20;
constexpr char kTalkingUserText[] = "UnitMain_rsTU";
constexpr char kUnlimitedText[] = "UnitMain_rsUnlmt";
constexpr wchar_t kNoTime[] = L"00:00";
constexpr int kRightsStripHeight = 38;
constexpr int kLegendLeft = 8;
constexpr int kLegendGap = 4;
constexpr std::uint8_t kPictureOpaque = 255;
constexpr std::uint8_t kPictureFaded = 80;
constexpr std::size_t kSavedTextItems = 12;

void showControl(vcl::Ctl* control, bool visible) {
    if (control) control->setVisible(visible);
}

}  // namespace

bool playPackSound(const std::string& name) {
    std::uint32_t size = 0;
    const std::uint8_t* bytes = findPackEntry("W:" + name, &size);
    if (!bytes || size == 0) return false;
    return PlaySoundW(reinterpret_cast<LPCWSTR>(bytes), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT) !=
           FALSE;
}

void RoomWindow::showStrip(bool shown, int attempt, bool justAppeared) {
    if (shown) {
        if (lblReconnect) lblReconnect->setCaption(resourceString(kReconnectingText));
        if (lblAttemps) lblAttemps->setCaption(std::to_wstring(attempt));
    }
    if (vstprbr1) {
        vstprbr1->running = shown;
        if (justAppeared) vstprbr1->offset = 0;
    }
}

void RoomWindow::updateTalkTimer() {
    const bool reconnecting = reconnectShown;
    const bool floorHeld = !voiceHolderId.empty();
    showControl(PnlReconnect, reconnecting || floorHeld);
    for (const char* name : {"lblReconnect", "Label3", "lblAttemps", "Label8", "vstprbr1"})
        showControl(findChild(name), reconnecting);
    if (vstprbr1) vstprbr1->invalidate();
    showControl(btnUserName, floorHeld && !reconnecting);
    showControl(btnTalking, floorHeld && !reconnecting);
    if (btnUserName) btnUserName->setCaption(resourceString(kTalkingUserText) + voiceHolderName);
    std::wstring time = kNoTime;
    if (floorHeld) {
        time = voiceUnlimited ? resourceString(kUnlimitedText)
                              : talkTimeText(voiceRemainingSeconds, voiceStateTick,
                                             static_cast<std::uint32_t>(services.tickCount()));
    }
    if (btnTalking) btnTalking->setCaption(time);
    if (lblTTimeF) lblTTimeF->setCaption(!floorHeld || voiceUnlimited ? std::wstring(kNoTime) : time);
    if (PnlReconnect) PnlReconnect->bringToFront();
}

void RoomWindow::updateLegendIcons() {
    if (!pnlMute) return;
    const Permissions& p = session.permissions;
    const bool noVoice = !p.sendVoice;
    const bool noCamera = !p.sendCamera;
    const bool noText = !p.sendText;
    const bool noPrivate = (ownMute.flags & kMutePrivate) != 0 && !p.sendPrivate;
    const bool missing = noVoice || noCamera || noText || noPrivate;
    if (!missing) ownMute = OwnMuteState();
    // The icons of the missing rights side by side, then the countdown.
    int x = kLegendLeft;
    for (auto [name, shown] : {std::pair{"imgxMic", noVoice},
                               {"imgxCam", noCamera},
                               {"ImgxTxt", noText},
                               {"ImgxPVT", noPrivate}}) {
        vcl::Ctl* icon = findChild(name);
        showControl(icon, shown);
        if (!icon || !shown) continue;
        icon->setBounds(x, icon->top, icon->width, icon->height);
        x += icon->width + kLegendGap;
    }
    for (vcl::Ctl* label : {findChild("Label7"), static_cast<vcl::Ctl*>(lblMuteTF)}) {
        showControl(label, missing && ownMute.muted);
        if (!label) continue;
        label->setBounds(x + kLegendGap, label->top, label->width, label->height);
        x += kLegendGap + label->width;
    }
    if (missing != rightsStripShown) {
        rightsStripShown = missing;
        pnlMute->setVisible(missing);
        if (userList)
            userList->setBounds(userList->left, userList->top, userList->width,
                                userList->height + (missing ? -kRightsStripHeight : kRightsStripHeight));
        pnlUsers->invalidate();
    }
    formatRemaining(*this);
}

void RoomWindow::updatePictureButton() {
    if (!pictureButton) return;
    pictureButton->alpha = session.identityKind.empty() ? kPictureFaded : kPictureOpaque;
    pictureButton->invalidate();
}

void RoomWindow::updateVoiceControls() {
    const bool talking = talk && talk->isTalking();
    if (vcl::ProgressMarquee* level = vstprbrVoice) {
        level->marquee = false;
        level->max = kLevelBarMax;
        level->position = talk ? talk->levelPosition() : 0;
        level->setVisible(talk && talk->showsLevel());
        level->invalidate();
    }
    if (btnTalk) {
        btnTalk->setCaption(resourceString(talking ? kStopText : kTalkText));
        if (btnTalk->down != talking) {
            btnTalk->down = talking;
            btnTalk->invalidate();
        }
    }
    const bool muted = talk && talk->isPlaybackMuted();
    if (btnMute && btnMute->down != muted) {
        btnMute->down = muted;
        btnMute->invalidate();
    }
}

void RoomWindow::togglePlaybackMute() {
    if (closed || !talk) return;
    talk->togglePlaybackMute();
    api.playbackMute(talk->isPlaybackMuted());
    if (userList) userList->invalidate();
}

void RoomWindow::sendStatus(int status) {
    if (closed) return;
    api.status(status);
}

void RoomWindow::fillSavedTexts() {
    if (!STextPP) return;
    const std::vector<std::wstring>& texts = g_settings.stJson;
    for (std::size_t i = 0; i < kSavedTextItems; ++i) {
        vcl::MenuItem* item = STextPP->findItem("ST" + std::to_string(i + 1));
        if (!item) continue;
        const bool present = i < texts.size() && !texts[i].empty();
        item->visible = present;
        if (!present) continue;
        item->caption = savedTextCaption(texts[i]);
        item->onClick = [this, text = texts[i]](vcl::MenuItem*) { insertIntoComposer(text); };
    }
}

void RoomWindow::showVoiceDenied() {
    if (closed) return;
    std::wstring text;
    if (!voiceOpen) {
        text = resourceString("UnitMain_rsMicDS");
    } else if (whoCanTalk == "members") {
        text = resourceString("UnitMain_rsM4M");
    } else if (whoCanTalk == "admins") {
        text = resourceString("UnitMain_rsM4A");
    } else if (whoCanTalk == "none") {
        text = resourceString("UnitMain_rsM4N");
    }
    if (text.empty()) text = errorText("voice-not-allowed");
    addNotice(activeConversation, text, kNoticeAlert, kChatNotice);
    playSound("ERROR");
}

}  // namespace app
