// What the room window shows of the user's own state and of the room's
// voice: the talk and reconnect strip, the rights strip, the talk and mute
// buttons, the status, the saved texts, the picture button and the sounds.
#include <windows.h>

#include <mmsystem.h>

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

// Carries the user's own state and the room's voice state into the room window's controls. The
// update methods are refreshers: they read the session's members and the talk controller and set
// captions, visibility and positions, so a second call with unchanged state gives the same
// picture. What a strip last showed is kept in talkStripLayout_ and rightsStripShown_, and a strip
// is rearranged only when that differs. The room tick comes back to updateTalkTimer and
// showMuteRemaining for the running times.
constexpr char kReconnectingText[] = "UnitMain_rsReCnkt";
constexpr char kTalkText[] = "UnitMain_rsTalk";
constexpr char kStopText[] = "UnitMain_rsStop";
constexpr char kDaysText[] = "UnitMain_rsDays";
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

// The sound plays on after the return and is read straight from the pack's memory, as SND_MEMORY
// with SND_ASYNC makes no copy. The entry's bytes must therefore stay in place while it plays.
bool playPackSound(const std::string& name) {
    std::uint32_t size = 0;
    const std::uint8_t* bytes = findPackEntry("W:" + name, &size);
    if (!bytes || size == 0) return false;
    return PlaySoundW(reinterpret_cast<LPCWSTR>(bytes), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT) !=
           FALSE;
}

// Hiding leaves the texts as they were and only stops the marquee; whether the controls are
// visible is settled in updateTalkTimer.
void RoomWindow::showStrip(bool shown, int attempt, bool justAppeared) {
    if (shown) {
        if (controls_.lblReconnect) controls_.lblReconnect->setCaption(resourceString(kReconnectingText));
        if (controls_.lblAttemps) controls_.lblAttemps->setCaption(std::to_wstring(attempt));
    }
    if (controls_.vstprbr1) {
        controls_.vstprbr1->running = shown;
        // Only a strip that has just appeared starts its animation from the left end of its run; a
        // further attempt changes the number and lets the marquee go on.
        if (justAppeared) controls_.vstprbr1->offset = 0;
    }
}

void RoomWindow::updateTalkTimer() {
    const bool reconnecting = reconnectShown_;
    const bool floorHeld = !voiceHolderId_.empty();
    // Reconnecting goes before the talker: with both set the layout is 3, the panel is shown with
    // the reconnect controls, and btnUserName and btnTalking stay hidden. With only the floor held
    // it is 2 and those two appear.
    const int layout = (reconnecting ? 1 : 0) | (floorHeld ? 2 : 0);
    // The first call always gets in, as -1 matches no layout. Later ticks with the same layout
    // skip the visibility changes and only renew the captions below.
    if (layout != talkStripLayout_) {
        talkStripLayout_ = layout;
        showControl(controls_.PnlReconnect, reconnecting || floorHeld);
        for (const char* name : {"lblReconnect", "Label3", "lblAttemps", "Label8", "vstprbr1"})
            showControl(findChild(name), reconnecting);
        if (controls_.vstprbr1) controls_.vstprbr1->invalidate();
        showControl(controls_.btnUserName, floorHeld && !reconnecting);
        showControl(controls_.btnTalking, floorHeld && !reconnecting);
    }
    if (controls_.btnUserName)
        controls_.btnUserName->setCaption(resourceString(kTalkingUserText) + voiceHolderName_);
    std::wstring time = kNoTime;
    if (floorHeld) {
        time = voiceUnlimited_ ? resourceString(kUnlimitedText)
                              : talkTimeText(voiceRemainingSeconds_, voiceStateTick_,
                                             static_cast<std::uint32_t>(services_.tickCount()));
    }
    if (controls_.btnTalking) controls_.btnTalking->setCaption(time);
    // An unlimited talker has no number to count, so this label stays at 00:00 while btnTalking
    // shows the unlimited text.
    if (controls_.lblTTimeF)
        controls_.lblTTimeF->setCaption(!floorHeld || voiceUnlimited_ ? std::wstring(kNoTime) : time);
    if (controls_.PnlReconnect) controls_.PnlReconnect->bringToFront();
}

void RoomWindow::updateLegendIcons() {
    if (!controls_.pnlMute) return;
    const Permissions& p = session_.permissions;
    const bool noVoice = !p.sendVoice;
    const bool noCamera = !p.sendCamera;
    const bool noText = !p.sendText;
    // A missing private right counts only when the own mute's flags name it; the other three count
    // whatever took them away.
    const bool noPrivate = (ownMute_.flags & kMutePrivate) != 0 && !p.sendPrivate;
    const bool missing = noVoice || noCamera || noText || noPrivate;
    // With no right missing the mute is over, so its state goes back to the defaults and no old
    // countdown can return with the next missing right. This has to follow noPrivate, which still
    // reads the flags.
    if (!missing) ownMute_ = OwnMuteState();
    // The icons of the missing rights side by side, then the countdown.
    int x = kLegendLeft;
    for (auto [name, shown_] : {std::pair{"imgxMic", noVoice},
                               {"imgxCam", noCamera},
                               {"ImgxTxt", noText},
                               {"ImgxPVT", noPrivate}}) {
        vcl::Ctl* icon = findChild(name);
        showControl(icon, shown_);
        if (!icon || !shown_) continue;
        // Hidden icons take no room. With two shown icons 16 wide, the first stands at 8 and the
        // second at 8 + 16 + 4 = 28.
        icon->setBounds(x, icon->top, icon->width, icon->height);
        x += icon->width + kLegendGap;
    }
    for (vcl::Ctl* label : {findChild("Label7"), static_cast<vcl::Ctl*>(controls_.lblMuteTF)}) {
        showControl(label, missing && ownMute_.muted);
        if (!label) continue;
        label->setBounds(x + kLegendGap, label->top, label->width, label->height);
        // After this x is the label's right edge, so the countdown starts 4 pixels to the right of
        // Label7.
        x += kLegendGap + label->width;
    }
    // The list's height is changed by a difference, 38 less or 38 more, so this may run only when
    // the strip appears or goes. Run on every refresh it would shrink the list again and again.
    if (missing != rightsStripShown_) {
        rightsStripShown_ = missing;
        controls_.pnlMute->setVisible(missing);
        if (controls_.userList)
            controls_.userList->setBounds(
                controls_.userList->left, controls_.userList->top, controls_.userList->width,
                controls_.userList->height + (missing ? -kRightsStripHeight : kRightsStripHeight));
        controls_.pnlUsers->invalidate();
    }
    // Comes last because it does nothing until rightsStripShown_ has its new value.
    showMuteRemaining();
}

// Also run by the room tick, which keeps the countdown moving between refreshes.
void RoomWindow::showMuteRemaining() {
    if (!controls_.lblMuteTF || !rightsStripShown_ || !ownMute_.muted) return;
    if (ownMute_.forever) {
        controls_.lblMuteTF->setCaption(translateText(L"Forever"));
        return;
    }
    controls_.lblMuteTF->setCaption(
        muteRemainingText(ownMute_.endTick, services_.tickCount(), resourceString(kDaysText)));
}

void RoomWindow::updatePictureButton() {
    if (!controls_.pictureButton) return;
    // Without an identity kind the picture is drawn faded, at alpha 80 of 255. An unchanged alpha
    // returns early and saves the repaint.
    const std::uint8_t alpha = session_.identityKind.empty() ? kPictureFaded : kPictureOpaque;
    if (controls_.pictureButton->alpha == alpha) return;
    controls_.pictureButton->alpha = alpha;
    controls_.pictureButton->invalidate();
}

// The talk controller may be absent: the buttons then show as not talking and not muted, and the
// level bar is at 0 and hidden. Level and button states are compared first, so that an unchanged
// one causes no repaint.
void RoomWindow::updateVoiceControls() {
    const bool talking = talk_ && talk_->isTalking();
    if (vcl::ProgressMarquee* level = controls_.vstprbrVoice) {
        level->marquee = false;
        level->max = kLevelBarMax;
        const int position = talk_ ? talk_->levelPosition() : 0;
        if (level->position != position) {
            level->position = position;
            level->invalidate();
        }
        level->setVisible(talk_ && talk_->showsLevel());
    }
    if (controls_.btnTalk) {
        controls_.btnTalk->setCaption(resourceString(talking ? kStopText : kTalkText));
        if (controls_.btnTalk->down != talking) {
            controls_.btnTalk->down = talking;
            controls_.btnTalk->invalidate();
        }
    }
    const bool muted = talk_ && talk_->isPlaybackMuted();
    if (controls_.btnMute && controls_.btnMute->down != muted) {
        controls_.btnMute->down = muted;
        controls_.btnMute->invalidate();
    }
}

void RoomWindow::togglePlaybackMute() {
    if (closed_ || !talk_) return;
    talk_->togglePlaybackMute();
    // Sent after the toggle, so the service gets the new state. The user list is repainted because
    // the own row shows it too.
    api_.playbackMute(talk_->isPlaybackMuted());
    if (controls_.userList) controls_.userList->invalidate();
}

void RoomWindow::fillSavedTexts() {
    if (!controls_.STextPP) return;
    const std::vector<std::wstring>& texts = g_settings.stJson;
    for (std::size_t i = 0; i < kSavedTextItems; ++i) {
        // Items are numbered from 1: texts[0] belongs to ST1. An empty text hides its own item and
        // the later ones keep their numbers.
        vcl::MenuItem* item = controls_.STextPP->findItem("ST" + std::to_string(i + 1));
        if (!item) continue;
        const bool present = i < texts.size() && !texts[i].empty();
        item->visible = present;
        if (!present) continue;
        item->caption = savedTextCaption(texts[i]);
        // The handler holds its own copy of the text, so it stays valid when the settings' list
        // changes before the click.
        item->onClick = [this, text = texts[i]](vcl::MenuItem*) { insertIntoComposer(text); };
    }
}

void RoomWindow::showVoiceDenied() {
    if (closed_) return;
    std::wstring text;
    // A closed voice is named first, whatever whoCanTalk_ says, as it is then the reason that
    // counts.
    if (!voiceOpen_) {
        text = resourceString("UnitMain_rsMicDS");
    } else if (whoCanTalk_ == "members") {
        text = resourceString("UnitMain_rsM4M");
    } else if (whoCanTalk_ == "admins") {
        text = resourceString("UnitMain_rsM4A");
    } else if (whoCanTalk_ == "none") {
        text = resourceString("UnitMain_rsM4N");
    }
    // Reached with no text when the voice is open and whoCanTalk_ is none of the three values, or
    // when the named text is empty.
    if (text.empty()) text = errorText("voice-not-allowed");
    addNotice(activeConversation_, text, kNoticeAlert, kChatNotice);
    playSound("ERROR");
}

}  // namespace app
