// The audio-device panel pnlAudio: microphone and speaker devices from
// drop-down menus, the two levels and the microphone boost on track bars,
// and the system's sound settings.
#include <windows.h>

#include <shellapi.h>

#include "core/settings.h"
#include "forms/base/layout.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/panel.h"
#include "forms/controls/track_bar.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "media/audio_devices.h"
#include "room/dialog_rules.h"
#include "room/room_window.h"
#include "room/talk.h"

namespace app {
namespace {

constexpr int kPanelWidth = 244;
constexpr int kPanelHeight = 236;
}  // namespace

// Returns a reference to one function-local object, so a caller can replace the action for the
// whole process, or empty it to disable it.
std::function<void(HWND owner)>& soundSettingsOpener() {
    static std::function<void(HWND)> opener = [](HWND owner) {
        ShellExecuteW(owner, L"open", L"control.exe", L"mmsys.cpl", nullptr, SW_SHOWNORMAL);
    };
    return opener;
}

// Wires the panel once its controls exist and leaves it hidden. Without the panel nothing is
// bound, not even the volume button; other missing controls are skipped one by one.
void RoomWindow::bindAudioPanel() {
    if (!controls_.pnlAudio) return;
    controls_.pnlAudio->anchors = vcl::akLeft | vcl::akTop;
    controls_.pnlAudio->setBounds(controls_.pnlAudio->left, controls_.pnlAudio->top, kPanelWidth,
                                  kPanelHeight);
    controls_.pnlAudio->setVisible(false);
    // The toggle is posted as a task, so it runs after the click handler has returned and not
    // inside it.
    if (auto* volume = findChildAs<vcl::GlossyBtn>("btnVOL"))
        volume->onClick = [this](vcl::Ctl*) { postTask([this] { toggleAudioPanel(); }); };

    // Binds one track bar to one settings field through a pointer to member, with a function that
    // converts bar position to stored value. Dragging changes the setting and the running talk at
    // once.
    const auto onLevel = [this](vcl::TrackBar* bar, int Settings::*setting, int (*fromBar)(int)) {
        if (!bar) return;
        bar->onChange = [this, bar, setting, fromBar](vcl::Ctl*) {
            g_settings.*setting = fromBar(bar->position);
            if (talk_) talk_->applyVolumes();
        };
        // Saving waits for the mouse release, so a drag doesn't write the settings at each step.
        bar->onMouseUp = [](vcl::Ctl*, int, int, int) { saveSettings(); };
    };
    onLevel(controls_.WaveInBar, &Settings::inputVolume, inputVolumeFromBar);
    onLevel(controls_.WaveOutBar, &Settings::outputVolume, outputVolumeFromBar);
    // The boost is stored exactly as the bar's position, so its conversion is the identity.
    onLevel(controls_.TrackBar1, &Settings::inputBoost, [](int position) { return position; });

    const auto bindDevices = [this](vcl::GlossyBtn* button, const char* menuName, bool input) {
        if (!button) return;
        vcl::PopupMenu* menu = findMenu(menuName);
        button->dropDownMenu = menu;
        // The menu is rebuilt just before it pops up, so devices plugged in or removed since the
        // last time are reflected.
        button->onBeforePopup = [this, menu, input](vcl::Ctl*) { fillAudioDeviceMenu(menu, input); };
    };
    bindDevices(controls_.btnInDev, "inDevices", true);
    bindDevices(controls_.btnOutDev, "outDevices", false);
    if (vcl::Ctl* advanced = findChild("BtnADVAudio")) {
        advanced->onClick = [this](vcl::Ctl*) {
            if (soundSettingsOpener()) soundSettingsOpener()(hwnd);
        };
    }
    // The earlier handler is kept and called first; assigning without it would disconnect whatever
    // already listened for presses on this window.
    const std::function<void(vcl::Ctl*)> previousPress = onMouseDown;
    onMouseDown = [this, previousPress](vcl::Ctl* pressed) {
        if (previousPress) previousPress(pressed);
        // A press outside the visible panel dismisses it, while presses on the panel's own
        // controls leave it open.
        if (controls_.pnlAudio && controls_.pnlAudio->visible && !controls_.pnlAudio->contains(pressed))
            showAudioPanel(false);
    };
}

// Rebuilds the menu from the current device list. Settings count from 1 because 0 stands for the
// default device: the first listed device is 1, the third is 3.
void RoomWindow::fillAudioDeviceMenu(vcl::PopupMenu* menu, bool input) {
    if (!menu) return;
    menu->clear();
    const int current = input ? g_settings.inputDevice : g_settings.outputDevice;
    vcl::MenuItem* first = menu->addItem(translateText(L"Default Device"),
                                         [this, input](vcl::MenuItem*) { selectAudioDevice(input, 0); });
    // Zero and negative values both count as the default device.
    first->checked = current < 1;
    const std::vector<std::wstring> devices = enumAudioDevices(input);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const int setting = static_cast<int>(i) + 1;
        vcl::MenuItem* item = menu->addItem(
            devices[i], [this, input, setting](vcl::MenuItem*) { selectAudioDevice(input, setting); });
        // A stored number beyond the present list matches no entry, so the menu then shows no
        // check mark.
        item->checked = current == setting;
    }
}

// Stores the choice, saves it and updates the panel's captions. Only an output change is passed to
// the running talk here.
void RoomWindow::selectAudioDevice(bool input, int setting) {
    (input ? g_settings.inputDevice : g_settings.outputDevice) = setting;
    saveSettings();
    refreshAudioPanel();
    if (!input && talk_) talk_->applyOutputDevice();
}

void RoomWindow::refreshAudioPanel() {
    if (!controls_.pnlAudio) return;
    // Clamping comes before the bars are set, so they're positioned from levels already brought
    // into range.
    clampAudioLevels(g_settings);
    if (controls_.WaveInBar)
        controls_.WaveInBar->setPosition(inputBarFromVolume(g_settings.inputVolume), false);
    if (controls_.WaveOutBar)
        controls_.WaveOutBar->setPosition(outputBarFromVolume(g_settings.outputVolume), false);
    if (controls_.TrackBar1) controls_.TrackBar1->setPosition(g_settings.inputBoost, false);
    if (controls_.btnInDev) controls_.btnInDev->setCaption(getAudioDeviceName(true, g_settings.inputDevice));
    if (controls_.btnOutDev)
        controls_.btnOutDev->setCaption(getAudioDeviceName(false, g_settings.outputDevice));
}

void RoomWindow::toggleAudioPanel() {
    showAudioPanel(!(controls_.pnlAudio && controls_.pnlAudio->visible));
}

void RoomWindow::showAudioPanel(bool show) {
    // Asking for the state the panel already has does nothing, so hiding twice doesn't save twice.
    if (!controls_.pnlAudio || controls_.pnlAudio->visible == show) return;
    if (!show) {
        controls_.pnlAudio->setVisible(false);
        // Level changes live only in memory until a save, so closing the panel stores those that
        // had no mouse release.
        saveSettings();
        return;
    }
    // Controls are brought up to date while the panel is still hidden, so it appears with current
    // values.
    refreshAudioPanel();
    // The strip counts only while it has a parent; otherwise the placement rule gets a zero point
    // and the flag telling it to ignore the strip.
    const bool hasStrip = controls_.pnlTPC && controls_.pnlTPC->parent;
    const POINT strip = hasStrip ? controls_.pnlTPC->formPosition() : POINT{};
    const PanelPlace place = audioPanelPlace(hasStrip, strip.x, strip.y, controls_.pnlAudio->width,
                                             controls_.pnlAudio->height, clientWidth);
    controls_.pnlAudio->setBounds(place.left, place.top, -1, -1);
    controls_.pnlAudio->setVisible(true);
    controls_.pnlAudio->bringToFront();
    controls_.pnlAudio->invalidate();
}

}  // namespace app
