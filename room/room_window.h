// The room window: the form TFRMMAIN over the room session, with everything
// that lives as long as the user is in one room. The session records (users,
// voice, lines, conversations, outbox, mute) are the session base's, and the
// window overrides the session's hooks. Its public methods are its
// operations; its own state is private behind accessors; build() binds it in
// named steps. Its dialogs are classes of their own (room/room_dialog.h);
// they, and the administration and profile windows, see it as a RoomHost
// (room/room_host.h). UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/task.h"
#include "forms/base/form.h"
#include "room/camera_windows.h"
#include "room/chat_sender.h"
#include "room/open_room.h"
#include "room/room_host.h"
#include "room/room_palette.h"
#include "room/room_session.h"
#include "room/user_rows.h"

namespace vcl {
struct Edit;
struct GlossyBtn;
struct Image;
struct Label;
struct MenuItem;
struct Panel;
struct PopupMenu;
struct ProgressMarquee;
struct TabSet;
struct TrackBar;
struct VList;
}  // namespace vcl

namespace app {

struct ChatView;
class VoteWin;

// Form timers of the room window besides the poll and the tick.
constexpr unsigned kTabFlashTimer = 7103;
constexpr unsigned kTabFlashMs = 800;
constexpr unsigned kJoinBlinkTimer = 7104;
constexpr unsigned kJoinBlinkMs = 600;
constexpr unsigned kLeaveTestTimer = 7199;
// How long the language switch waits for its leave request before the
// restart.
constexpr int kLeaveWaitMs = 2000;

constexpr int kMaxComposerChars = 300;
constexpr int kUsersPaneWidth = 414;
constexpr int kQuickButtons = 6;
constexpr int kPublicTabImage = 66;  // "USERS" in the Avatars list
constexpr COLORREF kComposerColor = 0xFFFFFF;
constexpr COLORREF kComposerDisabledColor = 0xC0C0C0;

// The controls of TFRMMAIN the window works with, each found by its name
// (null when the form lacks it), except the user list, the chat view and the
// picture button, which the build makes. Not owned.
struct RoomControls {
    vcl::Panel* pnlTT = nullptr;
    vcl::Panel* pnlNewMSGs = nullptr;
    vcl::Panel* pnlNoFlood = nullptr;
    vcl::Panel* pnlTPC = nullptr;
    vcl::Panel* PnlReconnect = nullptr;
    vcl::Panel* pnlMute = nullptr;
    vcl::Panel* pnlUsers = nullptr;
    vcl::Panel* pnlTextChat = nullptr;
    vcl::Panel* pnlAudio = nullptr;
    vcl::GlossyBtn* btnRoomName = nullptr;
    vcl::GlossyBtn* btnCount = nullptr;
    vcl::GlossyBtn* btnStatus = nullptr;
    vcl::GlossyBtn* btnSettings = nullptr;
    vcl::GlossyBtn* btnTalk = nullptr;
    vcl::GlossyBtn* btnMute = nullptr;
    vcl::GlossyBtn* btnCam = nullptr;
    vcl::GlossyBtn* btnSmiles = nullptr;
    vcl::GlossyBtn* btnSend = nullptr;
    vcl::GlossyBtn* btnPres = nullptr;
    vcl::GlossyBtn* btnTalking = nullptr;
    vcl::GlossyBtn* btnUserName = nullptr;
    vcl::GlossyBtn* lblTTimeF = nullptr;
    vcl::GlossyBtn* lblTitle = nullptr;
    vcl::GlossyBtn* btnInDev = nullptr;
    vcl::GlossyBtn* btnOutDev = nullptr;
    vcl::GlossyBtn* btnQ[kQuickButtons] = {};  // btnQ1 to btnQ6
    vcl::Edit* txtMessage = nullptr;
    vcl::TabSet* PTab = nullptr;
    vcl::Label* lblAttemps = nullptr;
    vcl::Label* lblReconnect = nullptr;
    vcl::Label* lblMuteTF = nullptr;
    vcl::ProgressMarquee* vstprbr1 = nullptr;
    vcl::ProgressMarquee* vstprbrVoice = nullptr;  // the talk level bar
    vcl::TrackBar* WaveInBar = nullptr;
    vcl::TrackBar* WaveOutBar = nullptr;
    vcl::TrackBar* TrackBar1 = nullptr;
    vcl::PopupMenu* ULMenu = nullptr;
    vcl::PopupMenu* ChatMenu = nullptr;
    vcl::PopupMenu* PrivateMenu = nullptr;
    vcl::PopupMenu* txtMenu = nullptr;
    vcl::PopupMenu* STextPP = nullptr;
    vcl::VList* userList = nullptr;
    ChatView* chatView = nullptr;
    vcl::Image* pictureButton = nullptr;
};

class RoomWindow : public vcl::Form, public RoomSession, public RoomHost {
public:
    // Opens the room of a room switch, which calls the task once it is left;
    // null when its window cannot be built.
    using NextRoomOpener = std::function<RoomWindow*(const Session&, const Task&)>;

    // The program's services and a new video route; nothing is loaded or
    // shown yet.
    RoomWindow();
    // Closes the dependent windows, detaches the chat view and frees the
    // pictures before the members and the form go.
    ~RoomWindow() override;

    // Loads TFRMMAIN and binds it to the session (also without one) in the
    // steps below; false when the form or one of its required controls is
    // missing.
    bool build();
    // The form's message hook: WM_TIMER of the room's timers; false for any
    // other message.
    bool onTimer(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The 300 ms room tick.
    void tick();

    // Refreshers, run after any change of session, users or selection.
    void updateTitle();
    void updateQuickBar();
    void updateComposer() override;
    void showOwnAvatar() override;
    void refreshUserList() override;

    // The talk and reconnect strip PnlReconnect.
    void updateTalkTimer() override;
    // The rights strip pnlMute with the legend icons and the mute countdown.
    void updateLegendIcons() override;
    void updatePictureButton() override;
    // Enables btnQ6 for a master or root of a gate-locked room and makes it
    // blink with timer 7104 while join requests wait and their dialog is
    // not open; nothing without the button.
    void updateJoinRequestIndicator() override;
    void showJoinRequests() override;
    // Runs timer 7104, whose ticks make btnQ6 blink, or stops it.
    void setJoinBlink(bool on);
    // The click of btnMute: the room's voices muted or heard again.
    void togglePlaybackMute();
    // Refills the saved-text items ST1 to ST12 of STextPP.
    void fillSavedTexts();
    // Explains a refused talk request in the shown conversation.
    void showVoiceDenied() override;
    // Asks for a picture file and sends it (the picture button, with an
    // identity kind).
    void sendPicture();

    // Modal dialogs over the room window, which stays enabled; nothing and
    // false once the window is closed. The owner is the room window unless
    // another is given.
    void showMessageBox(const std::wstring& text, const std::wstring& caption, HWND owner = nullptr) override;
    bool askConfirm(const std::wstring& question, HWND owner = nullptr) override;
    bool promptText(const std::wstring& caption, const std::wstring& prompt, std::wstring& value,
                    bool password, int maxLength, HWND owner = nullptr) override;
    // Asks for an existing file over owner (the room window when null) with
    // the filter (name and patterns, each ending with a NUL, after the last
    // pair another NUL); false when none was chosen, when a leave ran
    // meanwhile, or once the window is closed.
    bool chooseFile(const std::wstring& filter, std::wstring& path, HWND owner = nullptr) override;
    // Leaves the room once: timers, talk and dependent windows stop, the
    // service hears of it, the window hides and a posted task deletes it and
    // calls the closed task.
    void leaveRoom() override;
    // After the leave, the room to open instead of returning (a room switch).
    void switchToRoom(const Session& next);

    // Room dialogs (room/room_dialog.h): each opener only opens its dialog.
    void openSettingsDialog();
    void openChangePasswordDialog();
    void openFavouritesDialog();
    void openSavedTextsDialog();
    void openAboutDialog();
    // Runs a loaded dialog modally over the window (or over owner); 0, the
    // cancel result, when the window is closed or the dialog already runs.
    int runModalDialog(vcl::Form& dialog, HWND owner) override;
    // A modal loop of a system dialog or the login dialog begins (modalDepth
    // rises); endModal ends it.
    void beginModal() override;
    // The end of a modal loop that raised modalDepth before it (a system
    // dialog, the login dialog): the depth drops and a leave asked for
    // meanwhile runs; true when it ran.
    bool endModal() override;
    // Opens the room dialog named by page ("settings", "pw", "emo", "fav",
    // "about", "saved", ...) with fixture data; nothing for an unknown page.
    void openDialogPage(const std::string& page);

    // The audio-device panel pnlAudio, refreshed from the clamped settings;
    // shown above the talk strip or hidden (which saves the settings).
    void refreshAudioPanel() override;
    void showAudioPanel(bool show);
    // Shows the audio panel when hidden, else hides it (btnVOL, the File menu).
    void toggleAudioPanel();
    // A device menu's item: the setting stored, saved and shown; a speaker
    // also restarts the playback.
    void selectAudioDevice(bool input, int setting);
    // "Default Device", then the devices present now, the current one checked.
    void fillAudioDeviceMenu(vcl::PopupMenu* menu, bool input);
    // Gives the composer the font of the settings (size, colour or the
    // composer's first colour, bold, italic, underline) and lays it out;
    // nothing without it.
    void applyChatFont() override;
    // The font tools Panel6 shown or hidden.
    void toggleFontPanel();
    // The emoticon popup that openEmoticonPicker built; hidden.
    void setEmoticonPopup(std::unique_ptr<vcl::Form> popup) { emoticonPopup_ = std::move(popup); }
    void hideEmoticonPopup();
    // A left click on an emoticon: counted and its code appended to the
    // composer; nothing for an empty most-used slot.
    void insertEmoticon(int tag, bool fromMostUsed);
    // A character typed into the emoticon popup goes to the composer; always
    // handled.
    bool forwardPickerKey(wchar_t c);

    // The user list's draw-item callback: one row of users.
    void paintUserRow(HDC dc, const RECT& rect, int row, bool selected, bool hot);
    // What the row of the user shows beside the record.
    UserRowState userRowState(const UserRecord& user) const;
    // True when an action on the user is allowed (never on nobody or oneself).
    bool canModerate(const UserRecord* user) const;
    UserRecord* selectedUser();
    // Selects the user of that id without a refresh; empty: nobody.
    void setSelectedUserId(const std::string& id) { selectedUserId_ = id; }

    // The tab of a conversation: 0 for the public chat, -1 when it has none.
    int tabIndexOf(const Conversation* conversation) const;
    // The conversation of a tab; null for the public chat and off the tabs.
    Conversation* conversationAtTab(int index) const;
    void activateConversation(Conversation* conversation);
    void startPrivateChat(UserRecord user);
    void closeConversation(Conversation* conversation);
    void closeOtherConversations();
    // Ctrl+Tab (+1) and Ctrl+Shift+Tab (-1), cyclically over all tabs.
    void cycleTab(int step);
    void startTabFlash() override;
    void setChatPaused(bool paused);
    // Empties the shown conversation's lines locally.
    void clearShownConversation();

    void submitComposer();
    // Checks and queues a line; true when it was queued.
    bool submitMessage(const std::wstring& text, const std::string& recipient, bool clearOnSuccess);
    void sendTyping(bool on);
    void layoutComposer();
    void updateNoFloodPanel() override;
    void insertIntoComposer(const std::wstring& text);

    // The item of that name in the menu, searched through sub-items; null
    // when the menu or the item is missing.
    vcl::MenuItem* findMenuItem(vcl::PopupMenu* menu, const std::string& itemName) const;
    // ULMenu's items for the selected user, recomputed each time it opens.
    void onUserMenuPopup();
    // Fills logoMenu with the copies of the four menus' shown items.
    void fillLogoMenu();

    // Asks for a file and saves the shown conversation there.
    void saveChat();
    // Writes the shown conversation's summary lines, UTF-8 after a byte
    // order mark; false, with an error line in the shown conversation, when
    // the file cannot be created or written whole (a file already there is
    // then kept as it was).
    bool saveChatTo(const std::wstring& path);
    // Language 0 English, 1 Arabic: after a confirmation the setting is saved,
    // the room left and the program restarted; nothing for the current one.
    void requestLanguage(int language);
    void showAboutRoom();
    void addRoomToFavourites();

    RoomSession& roomSession() override { return *this; }
    vcl::Form& window() override { return *this; }
    const RoomControls& controls() const { return controls_; }
    RoomPalette& palette() override { return palette_; }
    ChatSender& chatSender() { return chatSender_; }
    RoomCameras& cameras() { return cameras_; }
    // The open vote windows, oldest first.
    std::vector<std::shared_ptr<VoteWin>>& voteWindows() override { return voteWindows_; }
    const std::string& selectedUserId() const { return selectedUserId_; }
    bool rightsStripShown() const { return rightsStripShown_; }  // pnlMute
    bool joinBlinkOn() const { return joinBlinkOn_; }            // timer 7104 runs
    // A leave asked for while a modal dialog runs waits for its end.
    bool leaveDeferred() const { return leaveDeferred_; }
    bool switchRoom() const { return switchRoom_; }
    vcl::PopupMenu* logoMenu() const { return logoMenu_.get(); }  // null until first used
    vcl::Form* emoticonPopup() const { return emoticonPopup_.get(); }
    // Set by openRoom: the leave deletes the window. Windows built offline
    // belong to whoever made them.
    void setDeletesItself() { deletesItself_ = true; }
    // Runs once when the room is left for good; none unless set.
    void setClosedTask(Task task) { closedTask_ = std::move(task); }
    // Replaces openRoom as the opener of a room switch.
    void setNextRoomOpener(NextRoomOpener opener) { nextRoomOpener_ = std::move(opener); }
    // Replaces the program's restart, which ends the process and starts it
    // again; the language switch calls it after the leave.
    void setRestart(std::function<void()> restart) { restart_ = std::move(restart); }

private:
    // The session's hooks that are no operation of the window. None acts
    // before the build has bound the controls or once the window is being
    // destroyed.
    void invalidateUserList() override;
    void refreshTalkButton() override;
    void killPollTimer() override;
    void setComposerText(const std::wstring& text) override;
    void alertUser(const std::wstring& text, const std::wstring& caption) override;
    void closeCameraWindows() override;
    void cameraViewRequested(const std::string& requestId, const std::string& fromUserId,
                             const std::wstring& name) override;
    void cameraRequestResult(const std::string& fromUserId, const std::string& action,
                             const std::string& requestId) override;
    void voteAnswerArrived(const UserRecord& sender, const std::wstring& text) override;
    void votePacketArrived(const UserRecord& asker, const VotePacket& packet) override;
    void closeCameraNotAllowed() override;
    void unsentLines(const std::vector<OutboxLine>& lines) override;
    bool isChatAtBottom() override;
    bool isForeground() override;
    void chatMessagesChanged(bool full) override;
    void scrollChatToBottom() override;
    void showNewMessagesHint() override;
    void resetChatMessages() override;
    void refreshChatImages() override;
    void conversationOpened(Conversation& conversation) override;
    void conversationAvatarChanged(Conversation& conversation) override;
    void markUnread(Conversation* conversation) override;
    void emitSound(const std::string& name) override;
    void applyTheme(const JsonValue& room) override;
    void showStrip(bool shown, int attempt, bool justAppeared) override;

    // The build's steps, in order.
    void findControls();
    void createUserList();
    void createChatPane();
    void handleResize(int width, int height);
    void fitToWorkArea();
    // The form's hooks, the caption bar and the fixed controls' events.
    void bindHandlers();
    void bindUserListEvents();
    // The quick bar's commands on the selected user and the room.
    void bindQuickBar();
    void createPictureButton();
    // The format strip xpnl1 in Panel6: style toggles, colour, sizes; Escape
    // and a press outside close the panel.
    void bindFormatStrip();
    void bindStyleToggle(const std::string& buttonName, bool Settings::*setting);
    // The audio-device panel's levels, device menus and sound settings.
    void bindAudioPanel();
    // The events of the user rows, the conversations and the composer.
    void bindChatHandlers();
    void bindUserRows();
    void bindConversations();
    void bindConversationMenus();
    void bindComposer();
    // Binds every item of the form's menus by name, adds the status, profile
    // and picture items and binds the popup handlers.
    void buildMenus();
    void bindUserMenu();
    void bindStatusItems();
    void bindMainMenus();
    void bindPopupStates();
    void setupFirstTab();

    // Selects the user of that row, or nobody off the rows.
    void selectRow(int row);
    // A click on a line's sender: that user (by id) is selected and the user
    // menu opens; nothing for a sender who has left.
    void selectSender(const ChatMsg& line);
    // The ignore item of the user menu: the selected user's name in or out.
    void toggleIgnore();
    void pickMessageColour();
    void flushHeldLines();
    void sendNextMessage();
    // A refusal to start a private chat: the named text in a message box.
    void refusePrivateChat(const char* textKey, const char* captionKey);
    // Binds the click of the named item; nothing when it is missing.
    void setMenuHandler(vcl::PopupMenu* menu, const std::string& itemName, std::function<void()> action);
    void setMenuItemVisible(vcl::PopupMenu* menu, const std::string& itemName, bool visible);
    // The click of the logo: the file, options, favourites and help menus
    // copied into logoMenu, shown below the logo.
    void showLogoMenu();
    // The own mute's remaining time ("Forever" for a permanent one) in
    // lblMuteTF while the rights strip is shown and the mute is set.
    void showMuteRemaining();
    void handleTabFlashTimer();
    void handleJoinBlinkTimer();
    void handleLeaveTestTimer();
    // The talk button, the mute button and the level bar from the talk
    // controller's state.
    void updateVoiceControls();
    // Runs `action` later on the UI thread unless the window has closed by
    // then.
    void postTask(std::function<void()> action);
    // The click of a command on the selected user: nothing without one (or,
    // when `moderated`, one that canModerate refuses); else a task with a
    // copy of the record, which checks again that the user is still there
    // (and may still be acted on) when it runs.
    std::function<void()> forSelectedUser(std::function<void(const UserRecord&)> action, bool moderated);

    RoomControls controls_;
    RoomPalette palette_;
    ChatSender chatSender_{*this};
    RoomCameras cameras_;
    std::vector<std::shared_ptr<VoteWin>> voteWindows_;
    std::string selectedUserId_;  // empty: nobody selected
    bool rightsStripShown_ = false;
    bool joinBlinkOn_ = false;
    bool leaveDeferred_ = false;
    std::unique_ptr<vcl::PopupMenu> logoMenu_;  // built on first use
    std::unique_ptr<vcl::Form> emoticonPopup_;  // built on first use
    Session pendingSession_;                    // the room to open after leaving
    bool switchRoom_ = false;
    bool deletesItself_ = false;
    Task closedTask_;
    NextRoomOpener nextRoomOpener_;  // openRoom unless replaced
    std::function<void()> restart_;  // the program's restart unless replaced
    // The language switch: the leave restarts the program once it is sent.
    bool restartAfterLeave_ = false;
    bool hooksLive_ = false;  // between the build's binding and the destructor
    // The rows the user list was last refreshed with: a refresh that would
    // show the same rows repaints nothing.
    std::vector<ShownUserRow> shownUserRows_;
    // The talk strip's last arrangement: bit 0 reconnecting, bit 1 a floor
    // held; -1 before the first.
    int talkStripLayout_ = -1;
};

// Opens the system's sound settings over the owner window; tests replace it.
std::function<void(HWND owner)>& soundSettingsOpener();

// Builds the emoticon popup of the window on first use and shows it.
void openEmoticonPicker(RoomWindow& room);
// The most-used slots IR1 to IR48 of the popup from the use counts.
void refreshFrequentEmoticons(vcl::Form& popup);
// Shows the group's panel (0 to 5) and the tab pictures that mark it.
void selectEmoticonGroup(vcl::Form& popup, int group);

// Plays the pack's sound "W:" + name from memory, asynchronously, without a
// default sound; false when there is no such sound or it cannot play.
bool playPackSound(const std::string& name);

}  // namespace app
