// The emoticon picker: a borderless popup of the room window with the most
// used emoticons, four groups of 48 and a group of extra ones behind tab
// images. Picks append codes to the composer; the popup stays open until it
// loses the focus.
#include <windows.h>

#include <string>
#include <vector>

#include "core/emoticons.h"
#include "core/settings.h"
#include "forms/base/create_ctl.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/panel.h"
#include "forms/draw/image.h"
#include "forms/menus/dialog_frame.h"
#include "room/picker_rules.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr char kPickerForm[] = "TFRMEMOTICONS";
constexpr int kFixedGroups = 4;
// A position in the list from emoticonIds(), while kLastFixedId below is an emoticon id. The two
// share a number but are compared with different things.
constexpr int kFirstExtraIndex = 192;
constexpr int kLastFixedId = 192;
constexpr int kPanelLeft = 8;
constexpr int kPanelTop = 45;
constexpr int kPanelWidth = 346;
constexpr int kPanelHeight = 271;
constexpr COLORREF kPanelColor = 0xFCFCFC;
constexpr int kCellColumns = 8;
constexpr int kCellStepX = 42;
constexpr int kCellStepY = 43;
constexpr int kCellLeft = 4;
constexpr int kCellTop = 7;
constexpr int kCellSize = 40;
constexpr int kGlyphSize = 28;
constexpr int kExtraTabLeft = 219;
constexpr int kExtraTabTop = 2;
constexpr int kExtraGroup = 5;
// About 30 percent of the full 255; the fifth tab is dimmed this way while another group shows.
constexpr std::uint8_t kInactiveExtraTabAlpha = 77;
constexpr char kExtraTabPicture[] = "EMO_TAB5";
constexpr int kHandCursor = -21;  // crHandPoint

std::string groupPanel(int group) {
    return "PN" + std::to_string(group);
}

std::string groupTab(int group) {
    return "IG" + std::to_string(group);
}

vcl::Bitmap* emoticonPicture(int id) {
    return vcl::getPackImage("E" + std::to_string(id));
}

// A picture drawn at its own size in the middle of its box, without hover.
void setStaticLook(vcl::Image* image) {
    image->center = true;
    image->stretch = false;
    image->proportional = false;
    image->animate = false;
    image->hotColor = CLR_INVALID;
}

// The right button sends what the composer holds.
void submitOnRightPress(RoomWindow& room, vcl::Ctl* control, std::function<void()> before) {
    control->onMouseDown = [&room, before](vcl::Ctl*, int, int, int button) {
        if (button != 1) return;
        // Runs first so that an emoticon picked with the right button is already in the composer
        // when submitComposer reads it. Tabs pass an empty function and just submit.
        if (before) before();
        if (room.controls().txtMessage) room.controls().txtMessage->setFocus();
        room.submitComposer();
    };
}

void bindEmoticon(RoomWindow& room, vcl::Image* image, bool fromMostUsed) {
    setStaticLook(image);
    image->drawSize = kGlyphSize;
    // The tag is read at the click, not at binding. In the most used group it marks a slot and not
    // an emoticon, which is why fromMostUsed travels with it to insertEmoticon.
    auto pick = [&room, image, fromMostUsed] { room.insertEmoticon(image->tag, fromMostUsed); };
    image->onClick = [pick](vcl::Ctl*) { pick(); };
    submitOnRightPress(room, image, pick);
}

// The fifth group: its panel and tab made here from the extra ids.
void buildExtraGroup(RoomWindow& room, vcl::Form& popup) {
    auto* panel = vcl::createChild<vcl::Panel>(nullptr, kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
    panel->name = groupPanel(kExtraGroup);
    panel->color = kPanelColor;
    panel->parentColor = false;
    panel->bevelOuter = vcl::bvNone;
    panel->showCaption = false;
    // Hidden until selectEmoticonGroup shows the panel whose number matches the chosen group.
    panel->visible = false;
    popup.addChild(panel);
    const std::vector<int>& ids = emoticonIds();
    for (std::size_t k = kFirstExtraIndex; k < ids.size(); ++k) {
        // Cells fill row by row, eight to a row: k = 201 gives cell 9, column 1 and row 1, so left
        // is 1 * 42 + 4 = 46 and top is 1 * 43 + 7 = 50. With 192 ids or fewer the panel stays
        // empty.
        const int cell = static_cast<int>(k - kFirstExtraIndex);
        auto* image =
            vcl::createChild<vcl::Image>(nullptr, (cell % kCellColumns) * kCellStepX + kCellLeft,
                                         (cell / kCellColumns) * kCellStepY + kCellTop, kCellSize, kCellSize);
        image->name = "ExtraEmoji" + std::to_string(ids[k]);
        image->tag = ids[k];
        image->cursor = kHandCursor;
        image->setPicture(emoticonPicture(ids[k]));
        panel->addChild(image);
        bindEmoticon(room, image, false);
    }
    // The new tab goes beside the fourth one, under the same parent, because its coordinates are
    // relative to that parent. Without a fourth tab it is placed on the popup itself.
    vcl::Ctl* fourth = popup.findChild(groupTab(kFixedGroups));
    vcl::Ctl* header = fourth && fourth->parent ? fourth->parent : &popup;
    auto* tab = vcl::createChild<vcl::Image>(nullptr, kExtraTabLeft, kExtraTabTop, kCellSize, kCellSize);
    tab->name = groupTab(kExtraGroup);
    tab->cursor = kHandCursor;
    tab->setPicture(vcl::getPackImage(kExtraTabPicture));
    header->addChild(tab);
}

void releaseSmileButton(RoomWindow& room) {
    if (!room.controls().btnSmiles) return;
    room.controls().btnSmiles->down = false;
    room.controls().btnSmiles->invalidate();
}

// The popup, loaded and bound; null when the form cannot be loaded.
std::unique_ptr<vcl::Form> buildPicker(RoomWindow& room) {
    auto popup = std::make_unique<vcl::Form>();
    if (!popup->load(kPickerForm, room.hwnd)) return nullptr;
    // The handlers keep this plain pointer. It stays valid when the unique_ptr is moved out to the
    // room, since the form itself does not move.
    vcl::Form* form = popup.get();
    form->position = vcl::poDesigned;
    // No group chosen yet: openEmoticonPicker replaces a tag outside the group range by a default,
    // and selectEmoticonGroup then stores the real group here.
    form->tag = -1;
    form->onDeactivate = [&room, form] {
        if (form->hwnd) form->hide();
        releaseSmileButton(room);
    };
    form->onKeyDown = [form](int key) {
        if (key != VK_ESCAPE) return false;
        form->hide();
        return true;
    };
    // Typed characters go on to the composer's text although the popup has the keyboard focus.
    form->onKeyPress = [&room](int key) { return room.forwardPickerKey(static_cast<wchar_t>(key)); };
    for (int group = 1; group <= kFixedGroups; ++group) {
        vcl::Ctl* panel = form->findChild(groupPanel(group));
        if (!panel) continue;
        for (const auto& child : panel->children) {
            auto* image = dynamic_cast<vcl::Image*>(child.get());
            // Images on these panels with a tag outside 1..192 are left as the form defines them,
            // with neither an emoticon picture nor a click.
            if (!image || image->tag < 1 || image->tag > kLastFixedId) continue;
            image->setPicture(emoticonPicture(image->tag));
            bindEmoticon(room, image, false);
        }
    }
    // The most used slots are bound once but get no picture here; refreshFrequentEmoticons sets
    // their pictures whenever the popup opens or this tab is clicked.
    if (vcl::Ctl* panel = form->findChild(groupPanel(0))) {
        for (const auto& child : panel->children) {
            auto* image = dynamic_cast<vcl::Image*>(child.get());
            if (image && image->tag >= kPickerFirstSlotTag && image->tag < kPickerFirstSlotTag + kPickerSlots)
                bindEmoticon(room, image, true);
        }
    }
    // Must come before the tab loop, which finds tabs by name and would otherwise leave the fifth
    // one without a click handler.
    buildExtraGroup(room, *form);
    for (int group = 0; group < kPickerGroups; ++group) {
        auto* tab = form->findChildAs<vcl::Image>(groupTab(group));
        if (!tab) continue;
        setStaticLook(tab);
        tab->onClick = [form, group](vcl::Ctl*) {
            // Picks made while the popup stayed open may have changed the list, so the slots are
            // refilled before the group is shown.
            if (group == 0) refreshFrequentEmoticons(*form);
            selectEmoticonGroup(*form, group);
        };
        submitOnRightPress(room, tab, nullptr);
    }
    form->relayoutTree();
    return popup;
}

}  // namespace

void refreshFrequentEmoticons(vcl::Form& popup) {
    const std::vector<int> ids = g_settings.frequentEmoticons();
    for (int slot = 0; slot < kPickerSlots; ++slot) {
        // Slot names count from 1 while the list counts from 0: slot 0 is IR1 and shows ids[0].
        auto* image = popup.findChildAs<vcl::Image>("IR" + std::to_string(slot + 1));
        if (!image) continue;
        const bool used = static_cast<std::size_t>(slot) < ids.size();
        // Slots past the end of a short list lose their old picture and are hidden, so no earlier
        // emoticon remains to be clicked.
        image->setPicture(used ? emoticonPicture(ids[static_cast<std::size_t>(slot)]) : nullptr);
        image->setVisible(used);
    }
}

void selectEmoticonGroup(vcl::Form& popup, int group) {
    vcl::ImageList* tabs = popup.findImageList("IL1");
    for (int i = 0; i < kPickerGroups; ++i) {
        if (vcl::Ctl* panel = popup.findChild(groupPanel(i))) panel->setVisible(i == group);
        auto* tab = popup.findChildAs<vcl::Image>(groupTab(i));
        if (!tab) continue;
        // The fifth tab has one picture and shows its state by opacity; the others swap between
        // two pictures.
        if (i == kExtraGroup) {
            tab->alpha = i == group ? 255 : kInactiveExtraTabAlpha;
            tab->invalidate();
        } else if (tabs) {
            // Each group owns two neighbouring pictures, active then inactive: group 2 uses image
            // 4 when chosen and image 5 otherwise.
            tab->setPicture(tabs->image(2 * i + (i == group ? 0 : 1)));
        }
    }
    // Remembered for the next opening, which returns to the same group.
    popup.tag = group;
}

void openEmoticonPicker(RoomWindow& room) {
    if (room.closed()) return;
    if (!room.emoticonPopup()) {
        // Built at the first opening and then kept by the room, so later openings reuse the form
        // and its last group. After a failed load the next call tries again.
        room.setEmoticonPopup(buildPicker(room));
        if (!room.emoticonPopup()) return;
    }
    vcl::Form& popup = *room.emoticonPopup();
    refreshFrequentEmoticons(popup);
    int group = popup.tag;
    // On the first opening this picks the most used group, or group 1 when nothing has been used
    // yet.
    if (group < 0 || group >= kPickerGroups) group = g_settings.frequentEmoticons().empty() ? 1 : 0;
    selectEmoticonGroup(popup, group);

    RECT window = {};
    // Only the size of this rectangle is used, so the popup's old position does not matter. The
    // room's rectangle and the work area of its nearest monitor are what the new place is worked
    // out from.
    GetWindowRect(popup.hwnd, &window);
    RECT roomRect = {};
    GetWindowRect(room.hwnd, &roomRect);
    MONITORINFO monitor = {sizeof monitor};
    GetMonitorInfoW(MonitorFromWindow(room.hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const ScreenPoint at = pickerPosition({roomRect.left, roomRect.top, roomRect.right, roomRect.bottom},
                                          room.controls().pnlUsers ? room.controls().pnlUsers->width : 0,
                                          window.right - window.left, window.bottom - window.top,
                                          {work.left, work.top, work.right, work.bottom});
    popup.left = at.x;
    popup.top = at.y;
    armDialogSnapshot(&popup, false);
    popup.show(SW_SHOW);
    // The button looks pressed while the popup is open; onDeactivate and hideEmoticonPopup release
    // it through releaseSmileButton.
    if (room.controls().btnSmiles) {
        room.controls().btnSmiles->down = true;
        room.controls().btnSmiles->invalidate();
    }
}

void RoomWindow::hideEmoticonPopup() {
    if (emoticonPopup_ && emoticonPopup_->hwnd) emoticonPopup_->hide();
    releaseSmileButton(*this);
}

void RoomWindow::insertEmoticon(int tag, bool fromMostUsed) {
    const int id = pickedEmoticonId(g_settings, tag, fromMostUsed);
    // An id of 0 means there is nothing to insert; leaving here keeps it out of the recorded picks
    // and the saved settings.
    if (id == 0) return;
    recordEmoticonPick(g_settings, id, fromMostUsed);
    saveSettings();
    if (controls_.txtMessage)
        controls_.txtMessage->setText(controls_.txtMessage->getText() + emoticonCode(id));
}

bool RoomWindow::forwardPickerKey(wchar_t c) {
    // The key counts as handled even without a composer, as it does on every other path of this
    // function.
    if (!controls_.txtMessage) return true;
    std::wstring text = controls_.txtMessage->getText();
    switch (pickerKeyAction(c, text.size())) {
        case PickerKey::Submit:
            submitComposer();
            controls_.txtMessage->setFocus();
            break;
        case PickerKey::Backspace:
            removeLastCharacter(text);
            controls_.txtMessage->setText(text);
            controls_.txtMessage->setFocus();
            break;
        case PickerKey::Append:
            // The focus is not moved here, unlike in the two cases above. The popup hides when it
            // is deactivated, so this lets typing go on while it is open.
            controls_.txtMessage->setText(text + c);
            break;
        case PickerKey::Ignore:
            break;
    }
    return true;
}

}  // namespace app
