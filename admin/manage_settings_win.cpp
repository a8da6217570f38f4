// The Settings page of the Room Manage window: the room's title, welcome,
// who may talk, publish a camera or chat privately, talking times, the lock,
// the masters' privileges and the look with its live preview; saved with
// one request that keeps what the page cannot show.
#include "admin/manage_window.h"
#include "admin/room_theme.h"

#include <commdlg.h>

#include "core/errors.h"
#include "core/text.h"
#include "forms/base/create_ctl.h"
#include "forms/controls/check_box.h"
#include "forms/controls/combo.h"
#include "forms/controls/edit.h"
#include "forms/controls/grad_panel.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/panel.h"
#include "forms/controls/tab_set.h"
#include "forms/draw/image.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialogs.h"
#include "room/room_host.h"
#include "room/room_palette.h"
#include "room/room_session.h"

namespace app {
namespace {

// Wires the page's controls once, copies the settings of the last reply into them, and later
// gathers them into one SettingsSave. The loaded_ values link these steps: fillSettings writes
// them, a click on a radio marks its group there as picked, and settingsSave starts from a copy of
// them. The theme colours live in desktopColors_ and phoneColor_; the swatches and the preview are
// repainted from those, and separate flags record that the user changed them. buildSettings has to
// run before fillSettings, since it creates the phone swatch. After a successful save,
// settingsAwaited_ blocks loading and saving until the fresh reply is in.
constexpr const char* kSwatches[kDesktopSlots] = {"pnlC1", "pnlC2", "pnlC3", "pnlC4", "PnlC5"};
constexpr const char* kTabPanels[] = {"pnlS0", "PnlS1", "PnlS2", "PnlS4", "pnlS5"};
// The tab at this index is taken out of the tab set, and kTabPanels has no entry for it. Both
// lists then run in step: after the removal, tab 3 opens "PnlS4" and tab 4 opens "pnlS5".
constexpr std::size_t kDroppedTab = 3;
constexpr const char* kTalkRadios[] = {"MF1", "MF2", "MF3", "MF4"};
constexpr const char* kCameraRadios[] = {"CF1", "CF2", "CF3", "CF4"};
constexpr const char* kPrivateRadios[] = {"OPVT1", "OPVT2", "OPVT3", "OPVT4"};
constexpr const char* kLockRadios[] = {"VQ1", "VQ2", "VQ3"};
constexpr const char* kDurationEdits[] = {"TM1", "TM2", "TM3", "TM4", "TM5"};
constexpr int kMaxWelcomeChars = 300;
constexpr int kMaxTitleChars = 100;
constexpr int kMaxDurationChars = 4;
constexpr int kPhoneComboShrink = 28;
constexpr int kPhoneImageSize = 25;
constexpr int kPhoneColorImage = 31;
constexpr COLORREF kWhite = 0xFFFFFF;

// Custom colours of the colour dialogs, kept for the life of the process.
COLORREF g_desktopCustom[16];
COLORREF g_phoneCustom[16];

// Returns the position of the first checked radio. A group with nothing checked, or whose controls
// are not found, reads as choice 0, so the result is a valid index but no proof that the user
// chose it.
template <std::size_t N>
int checkedIndex(vcl::Form& form, const char* const (&radios)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (auto* radio = form.findChildAs<vcl::CheckBox>(radios[i]); radio && radio->checked)
            return static_cast<int>(i);
    return 0;
}

// Sets each radio of the group, so the one at `index` ends checked and the others unchecked. An
// index outside the group unchecks them all, which checkedIndex then reads back as 0.
template <std::size_t N>
void checkIndex(vcl::Form& form, const char* const (&radios)[N], int index) {
    for (std::size_t i = 0; i < N; ++i)
        if (auto* radio = form.findChildAs<vcl::CheckBox>(radios[i])) radio->setChecked(static_cast<int>(i) == index, false);
}

// The system colour dialog from `color`; false when it was cancelled.
bool pickColor(HWND owner, COLORREF& color, COLORREF* custom) {
    // CC_RGBINIT makes the dialog start from rgbResult. `color` is written only after OK, so a
    // cancelled or failed dialog leaves the caller's value as it was.
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.rgbResult = color;
    // The dialog reads and writes 16 entries through this pointer, so the arrays passed here must
    // keep that length.
    choose.lpCustColors = custom;
    choose.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorW(&choose)) return false;
    color = choose.rgbResult;
    return true;
}

// Null is accepted, so callers can pass the result of findChild, or a swatch that was not created,
// without testing it first.
void paintPanel(vcl::Ctl* control, COLORREF color) {
    if (!control) return;
    control->color = color;
    control->invalidate();
}

}  // namespace

// Meant to run once per form: a second run would drop another tab, narrow the phone combo again
// and create a second colour button. It sets no values; those come from fillSettings when the page
// is shown.
void RoomManage::buildSettings() {
    for (const char* hidden : {"Memo1", "chkNoAVT", "chkNoLNK", "Label11", "Panel31", "Panel37"})
        if (vcl::Ctl* control = form_.findChild(hidden)) control->setVisible(false);
    if (auto* tabs = find<vcl::TabSet>("PTab")) {
        if (tabs->tabs.size() > kDroppedTab) {
            tabs->tabs.erase(tabs->tabs.begin() + kDroppedTab);
            tabs->layoutTabs();
        }
        tabs->onTabSelected = [this, tabs](vcl::Ctl*, int index) {
            for (int i = 0; i < 5; ++i)
                if (vcl::Ctl* page = form_.findChild(kTabPanels[i])) page->setVisible(i == index);
            // The index is checked against the tabs that remain, because the caption is read
            // straight from that vector. An index off the list hides all the pages and leaves the
            // old caption.
            if (vcl::Ctl* label = form_.findChild("lblSel"); label && index >= 0 &&
                                                              index < static_cast<int>(tabs->tabs.size()))
                label->setCaption(tabs->tabs[index].caption);
        };
        tabs->tabIndex = 0;
        // Setting tabIndex is a plain assignment and runs no handler, so the handler is called by
        // hand to bring the visible page and the caption in line with tab 0.
        tabs->onTabSelected(tabs, 0);
    }
    auto lockRule = [this] {
        // The reason can be edited only while the locked choice is checked. The rule reads the
        // radios themselves, so it relies on the clicked one being checked before its onClick
        // runs. fillSettings applies the same rule from the loaded values.
        if (auto* reason = find<vcl::Edit>("edtReason"))
            reason->setReadOnly(checkedIndex(form_, kLockRadios) != kLockLocked);
    };
    // A click on any choice of a group, the shown one included, sends that
    // choice's own value instead of the loaded text.
    auto bindGroup = [this](const auto& radios, ChoiceGroup SettingsValues::*group,
                            const std::function<void()>& also) {
        // The member pointer lets one handler serve all four groups. The picked mark goes into
        // loaded_, which settingsSave copies, and it disappears when fillSettings replaces loaded_
        // with newly read settings.
        for (const char* name : radios)
            if (vcl::Ctl* radio = form_.findChild(name))
                radio->onClick = [this, group, also](vcl::Ctl*) {
                    (loaded_.*group).picked = true;
                    // Three of the groups pass nullptr, which gives an empty std::function;
                    // calling that would throw.
                    if (also) also();
                };
    };
    bindGroup(kTalkRadios, &SettingsValues::whoCanTalk, nullptr);
    bindGroup(kCameraRadios, &SettingsValues::whoCanStartCamera, nullptr);
    bindGroup(kPrivateRadios, &SettingsValues::whoCanStartPrivate, nullptr);
    bindGroup(kLockRadios, &SettingsValues::roomLock, lockRule);
    for (int slot = 0; slot < kDesktopSlots; ++slot)
        if (vcl::Ctl* swatch = form_.findChild(kSwatches[slot]))
            swatch->onClick = [this, slot](vcl::Ctl*) { pickDesktopColor(slot); };
    if (vcl::Ctl* style = form_.findChild("cmbStyle"))
        style->onChange = [this, style](vcl::Ctl*) { applyPreset(static_cast<vcl::Combo*>(style)->itemIndex()); };
    if (vcl::Ctl* textStyle = form_.findChild("cmbTStyle"))
        textStyle->onChange = [this](vcl::Ctl*) { updateThemePreview(); };
    if (vcl::Ctl* flat = form_.findChild("chkFlat")) flat->onClick = [this](vcl::Ctl*) { updateThemePreview(); };
    if (auto* welcome = find<vcl::Edit>("txtWelcomeMSG")) welcome->setMaxLength(kMaxWelcomeChars);
    if (auto* title = find<vcl::Edit>("txtRoomTitle")) title->setMaxLength(kMaxTitleChars);
    for (const char* name : kDurationEdits)
        if (auto* edit = find<vcl::Edit>(name)) edit->setMaxLength(kMaxDurationChars);
    if (auto* phone = find<vcl::Combo>("cmbMobTheme"); phone && phone->parent) {
        // The combo gives up 28 pixels for the colour button: a gap of 3 plus an image 25 wide.
        // The button's right edge therefore falls where the combo's was, for example 150 - 28 + 3
        // + 25 = 150. The positions below use the width after this call.
        phone->setBounds(phone->left, phone->top, phone->width - kPhoneComboShrink, phone->height);
        vcl::Image* image = vcl::createImage(phone->parent, phone->left + phone->width + 3, phone->top - 2,
                                             kPhoneImageSize, kPhoneImageSize);
        image->name = "imgMobColor";
        form_.names[image->name] = image;
        image->cursor = 1;
        image->center = true;
        if (vcl::ImageList* list = form_.findImageList("txtbarIL"); list && list->count() > kPhoneColorImage)
            image->setPicture(list->image(kPhoneColorImage));
        // A strip 19 pixels wide, centred under the 25-pixel image with 3 pixels left on either
        // side. It shows phoneColor_ and opens the same colour dialog as the image.
        phoneSwatch_ = vcl::createPanel(phone->parent, phone->left + phone->width + 6, phone->top + 22, 19, 3);
        phoneSwatch_->name = "pnlMobColor";
        form_.names[phoneSwatch_->name] = phoneSwatch_;
        phoneSwatch_->bevelOuter = vcl::bvNone;
        phoneSwatch_->showCaption = false;
        phoneSwatch_->parentBackground = false;
        image->onClick = [this](vcl::Ctl*) { pickPhoneColor(); };
        phoneSwatch_->onClick = [this](vcl::Ctl*) { pickPhoneColor(); };
        phone->onChange = [this](vcl::Ctl*) { changePhoneTheme(); };
    }
    if (vcl::Ctl* save = form_.findChild("btnApplyS")) save->onClick = [this](vcl::Ctl*) { saveSettings(); };
}

// Loads the controls once per settings reply, not on each refresh. A page switch or a plain reload
// comes through here too, and the early return keeps edits that have not been saved yet.
void RoomManage::fillSettings() {
    const JsonValue* roomObject = reply_.find("room");
    const JsonValue* settings = roomObject ? roomObject->find("settings") : nullptr;
    // reloadSettings clears settingsLoaded_ but sets settingsAwaited_, so the old reply still held
    // in reply_ cannot fill the page meanwhile. A reply without settings leaves the page unloaded,
    // and the next refresh tries again.
    if (settingsLoaded_ || settingsAwaited_ != 0 || !settings) return;
    desktopDirty_ = false;
    settingsLoaded_ = true;
    loaded_ = readRoomSettings(*settings);
    const SettingsValues& v = loaded_;
    if (auto* title = find<vcl::Edit>("txtRoomTitle")) title->setText(v.title);
    if (auto* welcome = find<vcl::Edit>("txtWelcomeMSG")) welcome->setText(v.welcome);
    checkIndex(form_, kTalkRadios, v.whoCanTalk.index);
    checkIndex(form_, kCameraRadios, v.whoCanStartCamera.index);
    checkIndex(form_, kPrivateRadios, v.whoCanStartPrivate.index);
    for (int i = 0; i < 5; ++i)
        if (auto* edit = find<vcl::Edit>(kDurationEdits[i])) edit->setText(v.durations[i]);
    checkIndex(form_, kLockRadios, v.roomLock.index);
    if (auto* reason = find<vcl::Edit>("edtReason")) {
        reason->setText(v.lockReason);
        reason->setReadOnly(v.roomLock.index != kLockLocked);
    }
    for (auto [name, value] : {std::pair<const char*, bool>{"chkAAM", v.allowAddMaster}, {"chkACRS", v.allowEditSettings}})
        if (auto* box = find<vcl::CheckBox>(name)) {
            box->setChecked(value, false);
            box->setEnabled(primaryMaster_);
        }
    // These four values are the baseline for settingsSave, which sends the matching control only
    // when it differs from them.
    designIndex_ = v.designIndex;
    phoneIndex_ = v.phoneIndex;
    flat_ = v.flat;
    textStyleIndex_ = v.textStyleIndex;
    if (auto* style = find<vcl::Combo>("cmbStyle")) style->setItemIndex(designIndex_);
    if (auto* flat = find<vcl::CheckBox>("chkFlat")) flat->setChecked(flat_, false);
    if (auto* textStyle = find<vcl::Combo>("cmbTStyle")) textStyle->setItemIndex(textStyleIndex_);
    if (auto* phone = find<vcl::Combo>("cmbMobTheme")) phone->setItemIndex(phoneIndex_);
    phoneColor_ = phoneThemeColor(phoneIndex_);
    // The theme's own colour is set first because it serves as the fallback here; a colour stored
    // with the room takes its place.
    if (roomObject) phoneColor_ = parseHtmlColor(roomObject->getString("color"), phoneColor_);
    phoneColorChanged_ = false;
    showPhoneTheme(phoneIndex_);
    const RoomPalette& shown = host_.palette();
    DesktopColors start{};
    for (int slot = 0; slot < kDesktopSlots; ++slot) {
        vcl::Ctl* swatch = form_.findChild(kSwatches[slot]);
        // Starting colours for readDesktopTheme: the palette the room window is showing if it has
        // a signature, otherwise the colour the swatch has on the form, and 0 if there is no
        // swatch.
        start[slot] = !shown.signature.empty() ? shown.colours[slot] : swatch ? swatch->color : 0;
    }
    desktopColors_ = readDesktopTheme(*settings, start);
    paintSwatches();
    updateThemePreview();
}

void RoomManage::paintSwatches() {
    for (int slot = 0; slot < kDesktopSlots; ++slot) paintPanel(form_.findChild(kSwatches[slot]), desktopColors_[slot]);
    paintPanel(phoneSwatch_, phoneColor_);
}

// Replaces all the desktop colours at once, including any picked by hand. An index off the table,
// such as -1 for no selection, changes nothing. The preset's number is not kept here; settingsSave
// reads it from the combo.
void RoomManage::applyPreset(int index) {
    if (index < 0 || index >= kDesignPresets) return;
    desktopColors_ = designPreset(index);
    desktopDirty_ = true;
    paintSwatches();
    updateThemePreview();
}

// Repaints the sample from the state of the controls, not from flat_ or textStyleIndex_, which
// keep the loaded values. Slot 0 colours the background, slot 1 the frame, slot 2 the "PL" panels
// and slot 4 the "PT" panels; slot 3 has no part in the preview.
void RoomManage::updateThemePreview() {
    const auto* flatBox = find<vcl::CheckBox>("chkFlat");
    const bool flat = flatBox && flatBox->checked;
    const COLORREF frame = desktopColors_[1];
    for (const char* name : {"PT1", "PT2", "PT3", "PT4"}) paintPanel(form_.findChild(name), desktopColors_[4]);
    for (const char* name : {"PF1", "PF2", "PF3"})
        if (auto* panel = find<vcl::GradPanel>(name)) {
            // Flat gives all four corners the frame colour, so the gradient becomes one even
            // surface. Otherwise the first colour is white and the panel shades into the frame
            // colour.
            panel->color1 = flat ? frame : kWhite;
            panel->color2 = panel->color3 = panel->color4 = frame;
            panel->invalidate();
        }
    if (auto* quick = find<vcl::GradPanel>("PQ")) {
        quick->color1 = frame;
        quick->color2 = flat ? frame : lightenColor(frame);
        quick->invalidate();
    }
    if (auto* bar = find<vcl::GradPanel>("PTB")) {
        bar->color1 = frame;
        bar->invalidate();
    }
    for (int i = 1; i <= 20; ++i) {
        // The numbering skips 10, so this paints 19 panels, "PL1" to "PL9" and "PL11" to "PL20".
        if (i == 10) continue;
        const std::string name = "PL" + std::to_string(i);
        paintPanel(form_.findChild(name), desktopColors_[2]);
    }
    paintPanel(form_.findChild("pnlBG"), desktopColors_[0]);
    const auto* textStyle = find<vcl::Combo>("cmbTStyle");
    // Only item 1 counts as classic. Any other index, or a missing combo, shows the modern
    // picture, so exactly one of the two is chosen.
    const bool classic = textStyle && textStyle->itemIndex() == 1;
    if (vcl::Ctl* image = form_.findChild("imgClassic")) image->setVisible(classic);
    if (vcl::Ctl* image = form_.findChild("imgModern")) image->setVisible(!classic);
}

void RoomManage::showPhoneTheme(int index) {
    if (auto* image = find<vcl::Image>("imgMobTheme"))
        if (vcl::ImageList* list = form_.findImageList("ILMobThemes")) image->setPicture(list->image(phoneThemeImage(index)));
}

void RoomManage::changePhoneTheme() {
    auto* phone = find<vcl::Combo>("cmbMobTheme");
    const int index = phone ? phone->itemIndex() : -1;
    showPhoneTheme(index);
    // The picture has already been updated at this point, but without a valid theme there is no
    // colour to take, so phoneColor_ and its changed flag stay. A valid theme replaces a colour
    // picked by hand.
    if (index < 0 || index >= kPhoneThemes) return;
    phoneColor_ = phoneThemeColor(index);
    phoneColorChanged_ = true;
    paintPanel(phoneSwatch_, phoneColor_);
}

void RoomManage::pickDesktopColor(int slot) {
    COLORREF color = desktopColors_[slot];
    bool picked = false;
    // The dialog works on locals because the window may close, and this object with it, while the
    // dialog is open. On false the method must return without touching a member. Pressing OK on
    // the same colour still counts as a change.
    if (!runModalStep([&] { picked = pickColor(form_.hwnd, color, g_desktopCustom); }) || !picked) return;
    desktopColors_[slot] = color;
    desktopDirty_ = true;
    paintPanel(form_.findChild(kSwatches[slot]), color);
    updateThemePreview();
}

void RoomManage::pickPhoneColor() {
    COLORREF color = phoneColor_;
    bool picked = false;
    if (!runModalStep([&] { picked = pickColor(form_.hwnd, color, g_phoneCustom); }) || !picked) return;
    phoneColor_ = color;
    phoneColorChanged_ = true;
    paintPanel(phoneSwatch_, color);
}

// Starts from loaded_, so whatever has no control here, or whose control is missing, goes back as
// it came. The optional fields of `save` are filled only for changes. On false, `save` is only
// partly filled and must not be used.
bool RoomManage::settingsSave(SettingsSave& save) {
    SettingsValues& v = save.values;
    v = loaded_;
    if (auto* title = find<vcl::Edit>("txtRoomTitle")) v.title = title->getText();
    if (v.title.empty()) {
        showMessageDialog(form_.hwnd, errorText("invalid-title"), std::wstring());
        return false;
    }
    if (auto* welcome = find<vcl::Edit>("txtWelcomeMSG")) v.welcome = welcome->getText();
    // The index is taken from the radios whether or not the user clicked; the picked mark copied
    // from loaded_ tells the two cases apart.
    v.whoCanTalk.index = checkedIndex(form_, kTalkRadios);
    v.whoCanStartCamera.index = checkedIndex(form_, kCameraRadios);
    v.whoCanStartPrivate.index = checkedIndex(form_, kPrivateRadios);
    v.roomLock.index = checkedIndex(form_, kLockRadios);
    for (int i = 0; i < 5; ++i)
        if (auto* edit = find<vcl::Edit>(kDurationEdits[i])) v.durations[i] = edit->getText();
    if (auto* reason = find<vcl::Edit>("edtReason")) v.lockReason = reason->getText();
    if (auto* box = find<vcl::CheckBox>("chkAAM")) v.allowAddMaster = box->checked;
    if (auto* box = find<vcl::CheckBox>("chkACRS")) v.allowEditSettings = box->checked;
    save.primaryMaster = primaryMaster_;
    if (phoneColorChanged_) save.phoneColor = phoneColor_;
    // The colours go by the flag and the preset number by comparison, so they can part: with
    // preset 1 loaded, choosing 2 and then 1 again sends the colours but no designTheme.
    if (desktopDirty_) save.desktopTheme = desktopColors_;
    if (auto* flat = find<vcl::CheckBox>("chkFlat"); flat && flat->checked != flat_) save.flat = flat->checked;
    if (auto* textStyle = find<vcl::Combo>("cmbTStyle"); textStyle && textStyle->itemIndex() != textStyleIndex_)
        save.textStyleIndex = textStyle->itemIndex();
    if (auto* style = find<vcl::Combo>("cmbStyle"); style && style->itemIndex() >= 0 && style->itemIndex() != designIndex_)
        save.designTheme = style->itemIndex();
    if (auto* phone = find<vcl::Combo>("cmbMobTheme"); phone && phone->itemIndex() >= 0 && phone->itemIndex() != phoneIndex_)
        save.mobileTheme = phone->itemIndex();
    return true;
}

// Uses the same settingsSave as saveSettings, so both work from the same values. An empty title
// therefore opens the message box here as well.
std::string RoomManage::buildSettingsBody() {
    SettingsSave save;
    return settingsSave(save) ? room_.api().roomSettingsBody(save) : std::string();
}

void RoomManage::saveSettings() {
    // While a reload is awaited the controls still hold values from before it. postManage has
    // already cleared its busy mark by then, so settingsAwaited_ is what holds back a second save.
    if (!caps_.canEditSettings || settingsAwaited_ != 0) return;
    SettingsSave save;
    if (!settingsSave(save)) return;
    postManage([this, save](net::ReplyHandler handler,
                            net::AliveToken alive) { room_.api().saveRoomSettings(save, std::move(handler), alive); },
               [this] {
                   showToast(resourceString("UnitMain_rsRSUpdated"));
                   // Runs only after an ok reply. A failed save does not get here, so the user's
                   // edits stay in the controls for another try.
                   reloadSettings();
               });
}

}  // namespace app
