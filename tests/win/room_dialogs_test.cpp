// The room's dialogs over the offline room window, driven from inside their
// modal loops: settings, change password, favourites, saved texts, the
// leave while a dialog is open, the audio panel and the emoticon picker.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/json.h"
#include "core/saved_logins.h"
#include "core/settings.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/list_view.h"
#include "forms/controls/panel.h"
#include "forms/controls/track_bar.h"
#include "forms/menus/dialogs.h"
#include "forms/menus/menu.h"
#include "media/audio_devices.h"
#include "room/open_room_records.h"
#include "room/room_form_selftests.h"
#include "room/room_session.h"
#include "room/room_window.h"
#include "tests/win/modal_driver.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

using wintest::ModalDriver;

// Runs the handler directly with the control as its sender, so neither the enabled state nor the
// control's own click() plays a part. The ASSERTs sit in a void helper: a missing control or
// handler fails the test but returns only from here, and the caller goes on with its next line.
void click(vcl::Form& form, const char* name) {
    vcl::Ctl* control = form.findChild(name);
    ASSERT_NE(control, nullptr) << name;
    ASSERT_TRUE(control->onClick) << name;
    control->onClick(control);
}

// A missing edit fails the test with the control's name and leaves the other edits to be filled;
// the caller is not stopped.
void setText(vcl::Form& form, const char* name, const wchar_t* text) {
    auto* edit = form.findChildAs<vcl::Edit>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

// Nour's right current password and account code, and the new password twice.
void fillPasswordChange(vcl::Form& dialog, const wchar_t* fresh) {
    setText(dialog, "txtcPass", L"nour123");
    setText(dialog, "txtRcode", L"NOUR-2468");
    setText(dialog, "txtnPass", fresh);
    setText(dialog, "txtnPass2", fresh);
}

// Every test starts from a freshly built room whose session is Nour's in us1002. The tests open a
// dialog through the room, which blocks in a modal loop, so the work on the dialog is handed to a
// ModalDriver beforehand and the results are checked after the call returns.
class RoomDialogsTest : public wintest::RoomFixture {
protected:
    void SetUp() override {
        app::Session session;
        session.sessionId = "own-session";
        session.username = "Nour";
        session.roomKey = "us1002";
        session.nameSecret = "nour123";
        buildRoom(session);
    }
    // The toast is reached through a free function and not through the room, so it could outlast a
    // test; several tests expect currentToast() to be null and would see the one left by an
    // earlier test.
    void TearDown() override {
        app::closeToast();
        RoomFixture::TearDown();
    }
    // Declared before data_, which takes its path: members are built in this order and destroyed
    // in reverse, so the variable is given up before the folder object goes.
    wintest::ScratchDir dir_{L"zuna-room-dialogs"};
    wintest::EnvVar data_{L"ZUNA_DATA_DIR", dir_.path()};
};

// Two of the three boxes are stored inverted. CheckBox4 starts checked because roomNotices is
// false, and unchecking it stores true; checking chkNOsndA stores soundAlerts as false. CheckBox1
// maps straight to rejectPrivate.
TEST_F(RoomDialogsTest, SettingsSaveWritesTheBoxesAndReportsARejectChange) {
    app::g_settings.soundAlerts = true;
    app::g_settings.roomNotices = false;
    {
        // The driver must exist before openSettingsDialog is called, since that call does not
        // return until the dialog has ended.
        ModalDriver driver("TFRMSETTINGS", [](vcl::Form& dialog) {
            auto* reject = dialog.findChildAs<vcl::CheckBox>("CheckBox1");
            auto* notices = dialog.findChildAs<vcl::CheckBox>("CheckBox4");
            auto* sounds = dialog.findChildAs<vcl::CheckBox>("chkNOsndA");
            ASSERT_TRUE(reject && notices && sounds);
            EXPECT_TRUE(notices->checked);  // shown inverted: notices off
            reject->setChecked(true, false);
            notices->setChecked(false, false);
            sounds->setChecked(true, false);
            click(dialog, "btnOK");
        });
        room->openSettingsDialog();
    }
    EXPECT_TRUE(app::g_settings.rejectPrivate);
    EXPECT_TRUE(app::g_settings.roomNotices);
    EXPECT_FALSE(app::g_settings.soundAlerts);
    // An ASSERT because the next line reads sent.back(), which needs at least one recorded
    // request.
    ASSERT_EQ(requestsTo(app::kRoomPrivateStatePath), 1u);
    EXPECT_NE(sent.back().body.find("\"mode\":0"), std::string::npos);
    ASSERT_NE(app::currentToast(), nullptr);
}

// Covers both ways to change nothing: OK with the boxes as they were, and the two other buttons
// after CheckBox1 was checked, where the edit has to be dropped.
TEST_F(RoomDialogsTest, SettingsUnchangedOrCancelledSendNothing) {
    for (const char* button : {"btnOK", "btnCancel", "Image2"}) {
        // Taken anew in each round, so a round is compared with the settings just before its own
        // dialog and not with those of the first.
        const app::Settings before = app::g_settings;
        {
            ModalDriver driver("TFRMSETTINGS", [button](vcl::Form& dialog) {
                // Compared as std::string, because != between two char pointers would compare
                // addresses and not the names.
                if (std::string(button) != "btnOK")
                    dialog.findChildAs<vcl::CheckBox>("CheckBox1")->setChecked(true, false);
                click(dialog, button);
            });
            room->openSettingsDialog();
        }
        EXPECT_EQ(app::g_settings.rejectPrivate, before.rejectPrivate) << button;
        EXPECT_EQ(requestsTo(app::kRoomPrivateStatePath), 0u) << button;
        EXPECT_EQ(app::currentToast(), nullptr) << button;
    }
}

// Two attempts have to be refused before any request: one with all edits empty, one with a new
// password of five characters. Seven characters pass in the success test that follows.
TEST_F(RoomDialogsTest, PasswordLocalChecksSendNothing) {
    {
        ModalDriver driver("TFRMCHANGEPW", [](vcl::Form& dialog) {
            RECT client = {};
            GetClientRect(dialog.hwnd, &client);
            EXPECT_EQ(client.bottom, 196);
            const char* edits[] = {"txtcPass", "txtnPass", "txtnPass2", "txtRcode"};
            // True only when all four edits exist, carry this mask and hold at most 64 characters,
            // so each call also checks the length limit. A mask of 0 means the text is shown as
            // typed.
            const auto masks = [&dialog, &edits](wchar_t mask) {
                for (const char* name : edits) {
                    auto* edit = dialog.findChildAs<vcl::Edit>(name);
                    if (!edit || edit->passwordChar != mask || edit->maxLength != 64) return false;
                }
                return true;
            };
            EXPECT_TRUE(masks(L'*'));
            // Uses the control's own click() and not the helper above, which would call the
            // handler without going through the check box itself.
            dialog.findChild("CheckBox1")->click();
            EXPECT_TRUE(masks(0));
            dialog.findChild("CheckBox1")->click();
            EXPECT_TRUE(masks(L'*'));
            click(dialog, "btnOK");  // everything empty
            setText(dialog, "txtcPass", L"old");
            setText(dialog, "txtRcode", L"NOUR-2468");
            setText(dialog, "txtnPass", L"12345");
            setText(dialog, "txtnPass2", L"12345");
            click(dialog, "btnOK");
            // Refused attempts leave the dialog open for another try, so the test has to end the
            // modal loop itself.
            dialog.endModal(0);
        });
        room->openChangePasswordDialog();
    }
    // One alert for each refused attempt.
    EXPECT_EQ(ModalDriver::alerts(), 2);
    EXPECT_TRUE(sent.empty());
}

// Changes nour123 to secret9 and looks for the new password in both places that held the old one:
// the session, as narrow text, and the login stored for us1002, as wide text. The login is stored
// first so that there is an entry to update.
TEST_F(RoomDialogsTest, PasswordSuccessKeepsTheNewPasswordInSessionAndSavedLogin) {
    app::SavedLogin saved;
    saved.username = L"Nour";
    saved.roomKey = "us1002";
    saved.nameSecret = L"nour123";
    saved.mode = 2;
    ASSERT_TRUE(app::storeSavedLogin(saved));
    {
        ModalDriver driver("TFRMCHANGEPW", [this](vcl::Form& dialog) {
            fillPasswordChange(dialog, L"secret9");
            click(dialog, "btnOK");
            click(dialog, "btnOK");  // busy: nothing more is sent
            // The fixture only records requests and answers none, so the first one is still open
            // when the second click comes; a count of 2 would mean the busy state let it through.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].path, app::kRoomProfilePasswordPath);
            // The whole body is compared as text, so the order of the fields counts as well as
            // their values.
            EXPECT_EQ(
                sent[0].body,
                "{\"sessionId\":\"own-session\",\"currentPassword\":\"nour123\",\"newPassword\":\"secret9\","
                "\"confirmPassword\":\"secret9\",\"nameCode\":\"NOUR-2468\"}");
            // Plays the service's reply by hand, while the dialog is still in its modal loop, as a
            // real reply would arrive.
            sent[0].handler(app::makeTestReply(200, "{\"ok\":true}"));
        });
        room->openChangePasswordDialog();
    }
    EXPECT_EQ(room->session().nameSecret, "secret9");
    ASSERT_NE(app::currentToast(), nullptr);
    const std::vector<app::SavedLogin> logins = app::savedLoginsForRoom("us1002");
    // Exactly one entry: the change has to replace the stored login and not add a second one
    // beside it.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].nameSecret, L"secret9");
}

// An expired session is neither a success nor a wrong entry: no toast, no alert, and the session
// keeps nour123 because the service did not accept secret9.
TEST_F(RoomDialogsTest, PasswordExpiredSessionResyncsWithoutToast) {
    {
        ModalDriver driver("TFRMCHANGEPW", [this](vcl::Form& dialog) {
            fillPasswordChange(dialog, L"secret9");
            click(dialog, "btnOK");
            ASSERT_EQ(sent.size(), 1u);
            sent[0].handler(app::makeTestReply(401, "{\"ok\":false,\"error\":\"room-session-expired\"}"));
        });
        room->openChangePasswordDialog();
    }
    EXPECT_EQ(app::currentToast(), nullptr);
    EXPECT_EQ(room->session().nameSecret, "nour123");
    EXPECT_EQ(ModalDriver::alerts(), 0);
}

// The list holds the current room once and a room that the service does not list twice. The
// duplicate shows that deleting works by key: removing one zz9999 row takes both away.
TEST_F(RoomDialogsTest, FavouritesNameRowsDeleteAndRefuseJoins) {
    app::g_settings.fav = {"us1002", "zz9999", "zz9999"};
    net::ReplyHandler roomsReply;
    // Replaces the fixture's get, which drops its handler, with one that keeps the handler of the
    // room list request. The test can then look at the dialog before the reply and choose when the
    // names arrive.
    app::OpenRoomRecords(*room).services().get = [&roomsReply](const std::string& path,
                                                               net::ReplyHandler handler, net::AliveToken) {
        if (path == app::kRoomsPath) roomsReply = std::move(handler);
    };
    {
        ModalDriver driver("TFRMFAVMANAGE", [&roomsReply, this](vcl::Form& dialog) {
            auto* list = dialog.findChildAs<vcl::ListView>("LV");
            ASSERT_NE(list, nullptr);
            // Until the room list has come, a row shows the bare key; the reply below turns us1002
            // into Chat.
            EXPECT_EQ(list->itemText(0, 0), L"us1002");
            EXPECT_FALSE(dialog.findChild("btnOK")->enabled);
            ASSERT_TRUE(roomsReply);
            roomsReply(app::makeTestReply(
                200, "{\"ok\":true,\"rooms\":[{\"rid\":1002,\"rkey\":\"us1002\",\"name\":\"Chat\"}]}"));
            // Only us1002 is in the reply, yet all three rows stay: a favourite without a listed
            // room is kept, and so is its duplicate.
            ASSERT_EQ(list->itemCount(), 3);
            EXPECT_EQ(list->itemText(0, 0), L"Chat");
            list->selectItem(0);
            // The handler is called by hand after the row is set, so the buttons are brought up to
            // date without relying on selectItem to report the change.
            list->onSelectItem(list, 0);
            EXPECT_TRUE(dialog.findChild("btnOK")->enabled);
            click(dialog, "btnOK");  // the room the user is in
            list->selectItem(1);
            list->onSelectItem(list, 1);
            click(dialog, "btnOK");  // no longer listed
            // One alert for each refused join: row 0 is the room the user is already in, row 1 has
            // no entry in the reply.
            EXPECT_EQ(ModalDriver::alerts(), 2);
            click(dialog, "btnDelete");
            // From three rows to one, since both zz9999 rows go. No row is selected afterwards, so
            // the delete button is off again.
            EXPECT_EQ(list->itemCount(), 1);
            EXPECT_FALSE(dialog.findChild("btnDelete")->enabled);
            click(dialog, "btnCancel");
        });
        room->openFavouritesDialog();
    }
    EXPECT_EQ(app::g_settings.fav, std::vector<std::string>{"us1002"});
    ASSERT_FALSE(publicTexts().empty());
    // The deletion also leaves a line in the public chat, and that line names the removed key.
    EXPECT_NE(publicTexts().back().find(L"zz9999 "), std::wstring::npos);
    // A refused join must not leave a room switch behind, or the next leave would open another
    // room.
    EXPECT_FALSE(room->switchRoom());
}

// Three texts are stored, so Edit4 starts empty. Of the new contents "a", "" and "  b  ", the
// empty one is dropped and the last loses its spaces, which leaves two entries without a gap.
TEST_F(RoomDialogsTest, SavedTextsSaveTrimmedNonEmptyEditsOnEnter) {
    app::g_settings.stJson = {L"one", L"two", L"three"};
    {
        ModalDriver driver("TFRMSMESSAGES", [](vcl::Form& dialog) {
            auto* first = dialog.findChildAs<vcl::Edit>("Edit1");
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->getText(), L"one");
            EXPECT_EQ(dialog.findChildAs<vcl::Edit>("Edit4")->getText(), L"");
            setText(dialog, "Edit1", L"a");
            setText(dialog, "Edit2", L"");
            setText(dialog, "Edit3", L"  b  ");
            // Enter is given to the edit's key handler, which has to report the key as handled; no
            // button is clicked.
            EXPECT_TRUE(first->onKeyDown(first, VK_RETURN));
        });
        room->openSavedTextsDialog();
    }
    EXPECT_EQ(app::g_settings.stJson, (std::vector<std::wstring>{L"a", L"b"}));
}

// A leave asked for inside a dialog's modal loop has to wait, because the dialog's code is still
// running on top of the room. Two calls are made, none sends anything yet, and exactly one request
// goes out once the dialog has returned.
TEST_F(RoomDialogsTest, LeaveDuringADialogRunsOnceWhenItReturns) {
    {
        ModalDriver driver("TFRMABOUT", [this](vcl::Form&) {
            room->leaveRoom();
            room->leaveRoom();
            EXPECT_EQ(requestsTo(app::kRoomLeavePath), 0u);
        });
        room->openAboutDialog();
    }
    EXPECT_EQ(requestsTo(app::kRoomLeavePath), 1u);
    EXPECT_TRUE(room->closed());
    // No driver is set up here, so a dialog that did open would have nothing to end its modal
    // loop.
    room->openSettingsDialog();  // closed: shows nothing
}

// Each click only queues a task in the fixture's list, so the panel changes at runTasks and every
// click needs its own run.
TEST_F(RoomDialogsTest, TheAudioButtonOpensAndClosesTheAudioPanel) {
    vcl::Ctl* panel = room->controls().pnlAudio;
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->visible);
    click(*room, "btnVOL");
    EXPECT_FALSE(panel->visible) << "the click only posts";
    runTasks();
    EXPECT_TRUE(panel->visible);
    click(*room, "btnVOL");
    runTasks();
    EXPECT_FALSE(panel->visible);
}

// Starts from settings outside what the panel accepts: volume 150 comes down to 100 and boost 50
// becomes 100, both written back to the settings when the panel is shown.
TEST_F(RoomDialogsTest, AudioPanelClampsShowsAndHides) {
    app::g_settings.inputVolume = 150;
    app::g_settings.inputBoost = 50;
    // Device numbers start at 1, with 0 for the default, so this is one past the last device: with
    // two speakers it is 3. The panel then shows the default caption, and no menu item is checked.
    app::g_settings.outputDevice = 1 + static_cast<int>(app::enumAudioDevices(false).size());
    ASSERT_NE(room->controls().pnlAudio, nullptr);
    EXPECT_FALSE(room->controls().pnlAudio->visible);
    room->showAudioPanel(true);
    EXPECT_TRUE(room->controls().pnlAudio->visible);
    EXPECT_EQ(room->controls().pnlAudio->width, 244);
    EXPECT_EQ(app::g_settings.inputVolume, 100);
    EXPECT_EQ(app::g_settings.inputBoost, 100);
    EXPECT_EQ(room->controls().WaveInBar->position, 255);
    EXPECT_EQ(room->controls().btnOutDev->caption, L"Default Device");
    const int left = room->controls().pnlAudio->left;
    // Showing a panel that is already open must not move it.
    room->showAudioPanel(true);
    EXPECT_EQ(room->controls().pnlAudio->left, left);

    vcl::PopupMenu* menu = room->findMenu("outDevices");
    ASSERT_NE(menu, nullptr);
    room->fillAudioDeviceMenu(menu, false);
    ASSERT_EQ(menu->items.size(), 1 + app::enumAudioDevices(false).size());
    for (const auto& item : menu->items) EXPECT_FALSE(item->checked);  // a device that is gone
    // Choosing 0 replaces the number of the missing device, so the first item, the default, is
    // checked at the next fill.
    room->selectAudioDevice(false, 0);
    room->fillAudioDeviceMenu(menu, false);
    EXPECT_TRUE(menu->items[0]->checked);

    // Moving the bar writes the setting at once; position 32767 is stored as 49.
    room->controls().WaveOutBar->setPosition(32767, true);
    EXPECT_EQ(app::g_settings.outputVolume, 49);

    int opened = 0;
    // The opener is shared by the whole program and is put back right after the click. Left in
    // place, the lambda would hold a reference to a local counter that ends with this test.
    const auto kept = app::soundSettingsOpener();
    app::soundSettingsOpener() = [&opened](HWND) { ++opened; };
    click(*room, "BtnADVAudio");
    app::soundSettingsOpener() = kept;
    EXPECT_EQ(opened, 1);

    // A press on one of the panel's own buttons keeps it open, while a press that belongs to no
    // control closes it.
    room->onMouseDown(room->controls().btnInDev);
    EXPECT_TRUE(room->controls().pnlAudio->visible);
    room->onMouseDown(nullptr);
    EXPECT_FALSE(room->controls().pnlAudio->visible);
}

// Runs with wave devices only (the sound rig's null sink, tests/program).
TEST_F(RoomDialogsTest, SpeakerChosenFromTheMenuIsSaved) {
    const std::vector<std::wstring> speakers = app::enumAudioDevices(false);
    if (speakers.empty()) GTEST_SKIP() << "no wave-out device";
    vcl::PopupMenu* menu = room->findMenu("outDevices");
    ASSERT_NE(menu, nullptr);
    room->fillAudioDeviceMenu(menu, false);
    ASSERT_EQ(menu->items.size(), 1 + speakers.size());
    EXPECT_TRUE(menu->items[0]->checked);
    EXPECT_EQ(menu->items[1]->caption, speakers[0]);
    // The item itself is passed as the sender. Item 1 is the first speaker, because item 0 is the
    // default device.
    menu->items[1]->onClick(menu->items[1].get());
    room->showAudioPanel(true);
    EXPECT_EQ(room->controls().btnOutDev->caption, speakers[0]);
    // Clears the choice in memory only, so the 1 found after loadSettings can come from nothing
    // but the saved file.
    app::g_settings.outputDevice = 0;
    app::loadSettings();
    EXPECT_EQ(app::g_settings.outputDevice, 1);
}

// The picker works on the room's message edit: a picture appends its code, and keys typed while
// the picker is open are forwarded to the same edit. From "ab", Image12 gives "ab:12." and the key
// a then gives "ab:12.a".
TEST_F(RoomDialogsTest, EmoticonPickerAppendsCodesAndHidesOnEscape) {
    room->show(SW_SHOWNOACTIVATE);
    room->controls().txtMessage->setText(L"ab");
    app::openEmoticonPicker(*room);
    ASSERT_TRUE(room->emoticonPopup() && room->emoticonPopup()->hwnd);
    vcl::Form& popup = *room->emoticonPopup();
    EXPECT_TRUE(IsWindowVisible(popup.hwnd));
    EXPECT_TRUE(room->controls().btnSmiles->down);
    EXPECT_EQ(popup.tag, 1);  // nothing used twice yet
    click(popup, "Image12");
    EXPECT_EQ(room->controls().txtMessage->getText(), L"ab:12.");
    room->forwardPickerKey(L'a');
    EXPECT_EQ(room->controls().txtMessage->getText(), L"ab:12.a");
    // With 300 characters the message is full, so a forwarded key adds nothing and the length
    // stays the same.
    room->controls().txtMessage->setText(std::wstring(300, L'x'));
    room->forwardPickerKey(L'a');
    EXPECT_EQ(room->controls().txtMessage->getText().size(), 300u);
    EXPECT_TRUE(popup.onKeyDown(VK_ESCAPE));
    wintest::pumpFor(100);
    EXPECT_FALSE(IsWindowVisible(popup.hwnd));
    EXPECT_FALSE(room->controls().btnSmiles->down);
    // Hiding a picker that is already hidden has to be accepted too.
    room->hideEmoticonPopup();
}

TEST_F(RoomDialogsTest, FontToolsSelfTestPasses) {
    wintest::ScratchDir out(L"zuna-font-tools");
    // The self-test returns 0 on success; after a failure the file it wrote is printed with the
    // message.
    EXPECT_EQ(app::runFontToolsSelfTest(out.path() + L"font.txt"), 0)
        << wintest::readFile(out.path() + L"font.txt");
}

}  // namespace
