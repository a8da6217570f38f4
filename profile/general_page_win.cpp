/*
 * Connects the controls of a profile page to the settings and the own user, finding them by name
 * and doing without those that are absent. bind copies the current values into members and
 * installs the handlers; clicks on status, avatar and font then change the members and redraw from
 * them, and writeSettings carries avatar and font into the settings. The level bars write to
 * g_settings directly, so bind keeps the opening levels for restoreOpenLevels. The handlers
 * capture `this`, so the page must outlive every event its controls can still deliver.
 */
#include "profile/general_page.h"

#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/text.h"
#include "forms/base/create_ctl.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/track_bar.h"
#include "forms/draw/image.h"
#include "forms/draw/image_registry.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "media/audio_devices.h"
#include "room/dialog_rules.h"
#include "room/format_strip.h"
#include "room/room_host.h"
#include "room/room_session.h"
#include "room/talk.h"

namespace app {
namespace {

constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;
constexpr int kEditorStatuses = 6;
constexpr int kTravelRowSpan = 23;  // a row below op5 starts at least this far down
constexpr int kTravelImageWidth = 25;
constexpr int kTravelImageHeight = 23;
// Leaves 6 pixels after the 25 wide image. The car's label runs from 83 + 31 = 114 to 194, just
// short of the plane's image at 196.
constexpr int kTravelLabelOffsetX = 31;
constexpr int kTravelLabelOffsetY = 5;
constexpr int kTravelLabelWidth = 80;
constexpr int kTravelLabelHeight = 13;
constexpr int kCarLeft = 83;
constexpr int kPlaneLeft = 196;
constexpr int kItalicGap = 1;
constexpr int kItalicLeftWithoutSizes = 70;
constexpr int kMaxRoleRank = 6;

// The name colour of each role rank (0x00BBGGRR).
constexpr COLORREF kRankColours[kMaxRoleRank + 1] = {0x000000, 0x9E4992, 0xBE0E1B, 0x029027,
                                                    0x0404CA, 0xEB33FF, 0x0080FF};

// The form's names for the image and label of one status; the position in kStatusControls is the
// status value itself.
struct StatusControl {
    const char* image;
    const char* label;
};
constexpr StatusControl kStatusControls[kEditorStatuses] = {
    {"op1", "Label1"}, {"op2", "Label2"}, {"op3", "Label3"}, {"op4", "Label4"}, {"op5", "Label5"}, {"op6", "Label7"}};

// The colour dialog writes the user's custom colours back into this array, so they stay for the
// next dialog until the process ends.
COLORREF g_customColours[16] = {};

bool arabic() {
    return g_settings.language == kLanguageArabic;
}

// Finds an avatar's picture, or null when no source has it. Unless packOnly is set, the
// OriginalAvatars list comes first and the pack is the fallback, where index 12 is named "U12".
vcl::Bitmap* avatarPicture(int index, bool packOnly) {
    if (!packOnly) {
        const vcl::ImageList* list = vcl::findImageList("OriginalAvatars");
        if (vcl::Bitmap* picture = list ? list->image(index) : nullptr) return picture;
    }
    return vcl::getPackImage("U" + std::to_string(index));
}

}  // namespace

GeneralPage::GeneralPage(RoomHost& host, vcl::Form& form, Variant variant)
    : host_(host), room_(host.roomSession()), form_(form), variant_(variant) {}

void GeneralPage::bind() {
    const UserRecord* own = room_.findUser(room_.api().ownId());
    // The own user may be absent from the room's list, and the status then starts at 0.
    status_ = own ? std::clamp(own->status, 0, kStatusChoices - 1) : 0;
    avatar_ = std::clamp(g_settings.avatar, 0, kAvatarChoices - 1);
    fontSize_ = g_settings.chatFontSize;
    colour_ = g_settings.msgColor;
    bold_ = g_settings.msgBold;
    italic_ = g_settings.msgItalic;
    inputDevice_ = g_settings.inputDevice;
    outputDevice_ = g_settings.outputDevice;
    // Must be taken before bindLevels, whose handlers overwrite these settings as soon as a bar
    // moves.
    openInputVolume_ = g_settings.inputVolume;
    openOutputVolume_ = g_settings.outputVolume;
    openInputBoost_ = g_settings.inputBoost;

    if (auto* name = form_.findChildAs<vcl::Label>("lblname")) {
        name->setCaption(repairMojibake(room_.session().username));
        if (variant_ == Variant::Me) {
            // Without a user record the rank is derived from the session's role. The clamp keeps
            // it inside kRankColours; ranks 0 and 1 stay in normal weight, 2 and above are bold.
            const int rank = std::clamp(own ? own->roleRank : roleRank(room_.session().role), 0, kMaxRoleRank);
            name->ownFont = true;
            name->font.color = kRankColours[rank];
            name->font.bold = rank > 1;
            name->autoSize = true;
            name->applyAutoSize();
        }
    }
    // The two status pictures are borrowed from images on the form, so this has to run before
    // paintStatus.
    if (auto* checked = form_.findChildAs<vcl::Image>("chkd")) checkedPicture_ = checked->picture;
    if (auto* unchecked = form_.findChildAs<vcl::Image>("nchk")) uncheckedPicture_ = unchecked->picture;
    for (int i = 0; i < kEditorStatuses; ++i) bindStatus(i, kStatusControls[i].image, kStatusControls[i].label);
    // Adds its two images to statusImages_ before paintStatus runs, so that they get their first
    // picture together with the others.
    if (variant_ == Variant::Me) addTravelStatuses();
    paintStatus();
    bindAvatarButtons();
    showAvatar();
    bindOptionBoxes();
    bindLevels();
    bindDevices();
    bindFont();
}

// Makes the image and its label act as one radio button. A missing image leaves a null entry,
// which paintStatus skips, and the label still works.
void GeneralPage::bindStatus(int status, const char* imageName, const char* labelName) {
    auto* image = form_.findChildAs<vcl::Image>(imageName);
    statusImages_[status] = image;
    const auto pick = [this, status](vcl::Ctl*) {
        if (variant_ == Variant::Editor) {
            // In the editor a click is sent to the room at once, so clicking the current status
            // again is ignored and sends nothing.
            if (status == status_) return;
            setStatus(status);
            room_.sendStatus(status);
            return;
        }
        setStatus(status);
    };
    if (image) image->onClick = pick;
    if (vcl::Ctl* label = form_.findChild(labelName)) label->onClick = pick;
}

void GeneralPage::addTravelStatuses() {
    vcl::Ctl* anchor = form_.findChild("op5");
    vcl::Ctl* parent = anchor ? anchor->parent : nullptr;
    if (!parent) return;
    const int top = anchor->top;
    // The rows are moved before the new controls exist: those start at top + 25, which passes the
    // top + 23 test, and would be pushed down as well.
    for (const std::unique_ptr<vcl::Ctl>& child : parent->children)
        if (child->top >= top + kTravelRowSpan) child->setBounds(child->left, child->top + kTravelRowHeight, child->width, child->height);
    parent->setBounds(parent->left, parent->top, parent->width, parent->height + kTravelRowHeight);
    const vcl::Ctl* fontSource = form_.findChild("Label5");
    const struct {
        int status;
        int left;
        const char* image;
        const char* label;
        const wchar_t* caption;
    } travel[] = {
        {kCarStatus, kCarLeft, "opCar", "lblCar", arabic() ? L"\u0633\u064a\u0627\u0631\u0629" : L"Car"},
        {kAirplaneStatus, kPlaneLeft, "opPlane", "lblPlane", L"\u0628\u0637\u064a\u0627\u0631\u0629"},
    };
    for (const auto& t : travel) {
        vcl::Image* image =
            vcl::createImage(parent, t.left, top + kTravelRowHeight, kTravelImageWidth, kTravelImageHeight);
        image->name = t.image;
        image->center = true;
        image->cursor = anchor->cursor;
        vcl::Label* label = vcl::createLabel(parent, t.left + kTravelLabelOffsetX,
                                             top + kTravelRowHeight + kTravelLabelOffsetY, kTravelLabelWidth,
                                             kTravelLabelHeight);
        label->name = t.label;
        label->autoSize = false;
        label->transparent = true;
        label->cursor = anchor->cursor;
        // Takes over the look of an existing status label; without Label5 the new label keeps the
        // font it was created with.
        if (fontSource) {
            label->ownFont = true;
            label->font = fontSource->effectiveFont();
        }
        label->setCaption(t.caption);
        // Entered in the form's name table as well, because these controls were not part of the
        // form when it was loaded.
        form_.names[t.image] = image;
        form_.names[t.label] = label;
        statusImages_[t.status] = image;
        // Only the draft changes here; unlike the editor's status clicks, nothing is sent.
        const auto pick = [this, status = t.status](vcl::Ctl*) { setStatus(status); };
        image->onClick = pick;
        label->onClick = pick;
    }
}

void GeneralPage::setStatus(int status) {
    status_ = status;
    paintStatus();
}

// Redraws all the choices from status_, so the previous one is unchecked without being remembered.
// In the editor the car and plane entries are null, and with one of those statuses no image is
// checked.
void GeneralPage::paintStatus() {
    for (int i = 0; i < kStatusChoices; ++i) {
        if (!statusImages_[i]) continue;
        statusImages_[i]->setPicture(i == status_ ? checkedPicture_ : uncheckedPicture_);
        statusImages_[i]->invalidate();
    }
}

void GeneralPage::bindAvatarButtons() {
    const auto bindStep = [this](const char* name, int step) {
        auto* button = form_.findChildAs<vcl::GlossyBtn>(name);
        if (!button) return;
        if (variant_ == Variant::Editor) button->setCaption(L"");
        button->onClick = [this, step](vcl::Ctl*) {
            avatar_ = (avatar_ + step) % kAvatarChoices;
            showAvatar();
        };
    };
    // Stepping back adds 44 and not -1, because % keeps the sign of a negative number in C++: from
    // avatar 0, (0 + 44) % 45 = 44, and from 5, 49 % 45 = 4.
    bindStep("btnBK", kAvatarChoices - 1);
    bindStep("btn2", 1);
}

void GeneralPage::showAvatar() {
    auto* image = form_.findChildAs<vcl::Image>("Image3");
    if (!image) return;
    // When neither source has the picture, the image keeps the one it shows, though avatar_ has
    // already moved on.
    if (vcl::Bitmap* picture = avatarPicture(avatar_, variant_ == Variant::Editor)) image->setPicture(picture);
    image->invalidate();
}

void GeneralPage::bindOptionBoxes() {
    for (const OptionBox& option : kOptionBoxes) {
        auto* box = form_.findChildAs<vcl::CheckBox>(option.name);
        // An inverted option shows the opposite of its setting: a setting of true leaves the box
        // unchecked. writeSettings applies the same comparison to get the setting back.
        if (box) box->setChecked(g_settings.*option.setting != option.inverted, false);
    }
    if (variant_ != Variant::Editor) return;
    auto* alerts = form_.findChildAs<vcl::CheckBox>("chkNOsndA");
    auto* whileTalking = form_.findChildAs<vcl::CheckBox>("CheckBox3");
    if (!alerts || !whileTalking) return;
    // CheckBox3 can be used only while chkNOsndA is unchecked. The direct call below sets the
    // opening state, so it must follow the loop that fills the boxes.
    const auto follow = [alerts, whileTalking](vcl::Ctl*) { whileTalking->setEnabled(!alerts->checked); };
    follow(nullptr);
    alerts->onClick = follow;
}

void GeneralPage::bindLevels() {
    syncVolumeBars();
    // Binds one bar to one setting through a conversion from bar position to level. The bars were
    // positioned beforehand, so binding itself changes no setting.
    const auto onLevel = [this](const char* name, int Settings::*setting, int (*fromBar)(int)) {
        auto* bar = form_.findChildAs<vcl::TrackBar>(name);
        if (!bar) return;
        bar->onChange = [this, bar, setting, fromBar](vcl::Ctl*) {
            g_settings.*setting = fromBar(bar->position);
            onLevelChanged();
        };
    };
    onLevel("WaveInBar", &Settings::inputVolume, inputVolumeFromBar);
    onLevel("WaveOutBar", &Settings::outputVolume, outputVolumeFromBar);
    onLevel("TrackBar1", &Settings::inputBoost, [](int position) { return position; });
}

void GeneralPage::onLevelChanged() {
    // There may be no talk object; the new levels are then only kept in the settings.
    if (room_.talk()) room_.talk()->applyVolumes();
}

void GeneralPage::syncVolumeBars() {
    const Settings& s = g_settings;
    // Stored levels are clamped before conversion, so a value outside the range cannot give a
    // position that the conversion was not meant for. The settings themselves are left as they
    // are.
    const std::pair<const char*, int> bars[] = {
        {"WaveInBar", inputBarFromVolume(std::clamp(s.inputVolume, 0, 100))},
        {"WaveOutBar", outputBarFromVolume(std::clamp(s.outputVolume, 0, 100))},
        {"TrackBar1", std::clamp(s.inputBoost, kMinInputBoost, kMaxInputBoost)},
    };
    for (const auto& [name, position] : bars)
        if (auto* bar = form_.findChildAs<vcl::TrackBar>(name)) bar->setPosition(position, false);
}

// Undoes every level change since bind, in the settings and in a running talk. The bars are not
// moved; syncVolumeBars does that.
void GeneralPage::restoreOpenLevels() {
    g_settings.inputVolume = openInputVolume_;
    g_settings.outputVolume = openOutputVolume_;
    g_settings.inputBoost = openInputBoost_;
    onLevelChanged();
}

void GeneralPage::bindDevices() {
    for (const bool input : {true, false}) {
        auto* button = form_.findChildAs<vcl::GlossyBtn>(input ? "btnInDev" : "btnOutDev");
        if (!button) continue;
        vcl::PopupMenu* menu = form_.findMenu(input ? "inDevices" : "outDevices");
        // The button's own drop-down link is removed so that the click handler opens the menu,
        // after filling it with the devices present at that moment.
        button->dropDownMenu = nullptr;
        if (menu) button->onClick = [this, button, menu, input](vcl::Ctl*) { showDeviceMenu(*button, *menu, input); };
        refreshDeviceCaption(input);
    }
}

// Shows the name of the draft device, so callers must change the draft before they call it.
void GeneralPage::refreshDeviceCaption(bool input) {
    auto* button = form_.findChildAs<vcl::GlossyBtn>(input ? "btnInDev" : "btnOutDev");
    if (!button) return;
    button->setCaption(getAudioDeviceName(input, input ? inputDevice_ : outputDevice_));
    button->invalidate();
}

void GeneralPage::fillDeviceMenu(vcl::PopupMenu* menu, bool input) {
    if (!menu) return;
    menu->clear();
    const int current = input ? inputDevice_ : outputDevice_;
    vcl::MenuItem* first =
        menu->addItem(translateText(L"Default Device"), [this, input](vcl::MenuItem*) { selectDevice(input, 0); });
    // Settings below 1 mean the default device, so this entry is checked for 0 and for negative
    // values.
    first->checked = current < 1;
    const std::vector<std::wstring> devices = enumAudioDevices(input);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // Device settings count from 1 because 0 is the default: the first device found, at index
        // 0, is stored as 1.
        const int setting = static_cast<int>(i) + 1;
        vcl::MenuItem* item =
            menu->addItem(devices[i], [this, input, setting](vcl::MenuItem*) { selectDevice(input, setting); });
        item->checked = current == setting;
    }
}

void GeneralPage::showDeviceMenu(vcl::GlossyBtn& button, vcl::PopupMenu& menu, bool input) {
    fillDeviceMenu(&menu, input);
    // beginModal and endModal must stay paired around the menu, or the room window would go on
    // counting an open modal step.
    host_.beginModal();
    menu.showAt(&button, 0, button.height);
    host_.endModal();
}

void GeneralPage::selectDevice(bool input, int setting) {
    (input ? inputDevice_ : outputDevice_) = setting;
    refreshDeviceCaption(input);
    // The editor stops here with the choice in its draft, which writeSettings stores later.
    if (variant_ == Variant::Editor) return;
    (input ? g_settings.inputDevice : g_settings.outputDevice) = setting;
    // Only a new output device is applied to a running talk here; a new input device is just
    // stored.
    if (!input && room_.talk()) room_.talk()->applyOutputDevice();
    saveSettings();
}

void GeneralPage::bindFont() {
    vcl::Ctl* page = form_.findChild("P1");
    // The size buttons get the address of fontSize_ and change it directly, then call back for the
    // preview. Without P1 the whole form is searched for them.
    bindFontSizeButtons(page ? page : static_cast<vcl::Ctl*>(&form_), &fontSize_, [this] { updateFontPreview(); });
    boldButton_ = form_.findChildAs<vcl::GlossyBtn>("btnBold");
    if (boldButton_) {
        boldButton_->down = bold_;
        boldButton_->onClick = [this](vcl::Ctl*) {
            // The draft, the pressed look and the preview change together; nothing reaches the
            // settings before writeSettings.
            bold_ = !bold_;
            boldButton_->down = bold_;
            boldButton_->invalidate();
            updateFontPreview();
        };
    }
    // The italic button is made from the bold one, so it needs that button and its parent. The
    // name test prevents a second copy on a form that already has one.
    if (variant_ == Variant::Me && boldButton_ && boldButton_->parent && !form_.findChild("btnItalicX")) {
        const vcl::Ctl* larger = form_.findChild("btnFS1");
        // Placed so that it ends 1 pixel before btnFS1: with that button at 150 and a width of 40,
        // it starts at 150 - 40 - 1 = 109. Without btnFS1 it starts 70 to the right of the bold
        // button's left edge.
        const int left = larger ? larger->left - boldButton_->width - kItalicGap
                                : boldButton_->left + kItalicLeftWithoutSizes;
        italicButton_ = boldButton_->cloneAt(boldButton_->parent, left,
                                             arabic() ? L"\u062e\u0637 \u0645\u0627\u0626\u0644" : L"Italic");
        italicButton_->name = "btnItalicX";
        italicButton_->ownFont = true;
        // Starts from the bold button's font and then swaps the weight for a slant, so the caption
        // shows its own effect.
        italicButton_->font = boldButton_->effectiveFont();
        italicButton_->font.bold = false;
        italicButton_->font.italic = true;
        form_.names[italicButton_->name] = italicButton_;
        italicButton_->down = italic_;
        italicButton_->onClick = [this](vcl::Ctl*) {
            italic_ = !italic_;
            italicButton_->down = italic_;
            italicButton_->invalidate();
            updateFontPreview();
        };
    }
    if (auto* colour = form_.findChildAs<vcl::GlossyBtn>("btnxFColor"))
        colour->onClick = [this](vcl::Ctl*) { pickColour(); };
    updateFontPreview();
}

void GeneralPage::pickColour() {
    const COLORREF fallback = variant_ == Variant::Editor ? defaultChatTextColour() : 0;
    CHOOSECOLORW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = form_.hwnd;
    // A negative draft means that no colour is chosen, so the dialog opens on the same fallback
    // colour that the preview shows.
    dialog.rgbResult = colour_ < 0 ? fallback : static_cast<COLORREF>(colour_);
    dialog.lpCustColors = g_customColours;
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN;
    host_.beginModal();
    const bool chosen = ChooseColorW(&dialog) != FALSE;
    // endModal comes first in the condition because it has to run after a cancel too. When it
    // returns true the choice is dropped and no member is touched.
    if (host_.endModal() || !chosen) return;
    colour_ = static_cast<int>(dialog.rgbResult);
    updateFontPreview();
}

void GeneralPage::updateFontPreview() {
    auto* preview = form_.findChildAs<vcl::Edit>("txtMessage");
    if (!preview) return;
    // The inherited font is copied once before the edit gets its own, so that the fields not set
    // below keep their inherited values.
    if (!preview->ownFont) {
        preview->font = preview->effectiveFont();
        preview->ownFont = true;
    }
    // The editor's preview keeps the face it had; only the "Me" page shows the stored chat font.
    if (variant_ == Variant::Me) preview->font.face = g_settings.chatFont;
    // A negative height asks Windows for the character height without internal leading: 12 points
    // give 12 * 96 / 72 = 16, stored as -16, and 10 points give 13.33, rounded to -13.
    preview->font.height = -MulDiv(fontSize_, kScreenDpi, kPointsPerInch);
    const COLORREF none = variant_ == Variant::Editor ? defaultChatTextColour() : 0;
    preview->font.color = colour_ < 0 ? none : static_cast<COLORREF>(colour_);
    preview->font.bold = bold_;
    preview->font.italic = italic_;
    preview->font.underline = g_settings.msgUnderline;
    preview->applyFont();
    preview->invalidate();
}

// Copies the drafts to g_settings in memory and does not call saveSettings. The levels are not
// written because their bars have already changed the settings.
bool GeneralPage::writeSettings() {
    Settings& s = g_settings;
    // Read before the boxes are copied, as the old value is needed for the comparison at the end.
    const bool rejected = s.rejectPrivate;
    for (const OptionBox& option : kOptionBoxes)
        if (auto* box = form_.findChildAs<vcl::CheckBox>(option.name)) s.*option.setting = box->checked != option.inverted;
    s.avatar = avatar_;
    s.chatFontSize = fontSize_;
    s.msgBold = bold_;
    s.msgItalic = italic_;
    s.msgColor = colour_;
    // On the "Me" page selectDevice has already stored the devices, so only the editor's drafts
    // remain to be written.
    if (variant_ == Variant::Editor) {
        s.inputDevice = inputDevice_;
        s.outputDevice = outputDevice_;
    }
    return s.rejectPrivate != rejected;
}

}  // namespace app
