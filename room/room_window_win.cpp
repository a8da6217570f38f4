// The room window's construction, its handlers and its refreshers, and
// opening a room.
#include "room/room_window.h"

#include <type_traits>
#include <utility>

#include "admin/admin_services.h"
#include "admin/room_theme_win.h"
#include "admin/admin_windows.h"
#include "admin/join_request_dialog.h"
#include "admin/join_requests.h"
#include "admin/vote_packets.h"
#include "admin/vote_win.h"
#include "core/automation.h"
#include "core/text.h"
#include "forms/controls/caption_bar.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "forms/controls/progress_marquee.h"
#include "forms/controls/tab_set.h"
#include "forms/controls/track_bar.h"
#include "forms/controls/vlist.h"
#include "forms/draw/image.h"
#include "forms/html/html_view.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "media/video_route.h"
#include "profile/profile_services.h"
#include "profile/profile_windows.h"
#include "room/camera_windows.h"
#include "room/chat_view.h"
#include "room/room_menu_rules.h"
#include "room/room_rules.h"
#include "room/talk.h"

namespace app {
namespace {

// The name is handed to load() in build(); if that load fails, openRoom() returns null and no room
// window appears.
constexpr char kRoomForm[] = "TFRMMAIN";
// Controls without which the room window does not open.
constexpr const char* kRequiredControls[] = {"pnlTT", "pnlUsers",   "pnlTextChat",
                                             "PTab",  "txtMessage", "btnRoomName"};
constexpr int kTabKey = 9;
constexpr wchar_t kMaximizeGlyph[] = L"1";
constexpr wchar_t kTitlePrefix[] = L"Zuna - ";
constexpr int kLogoInset = 4;
constexpr int kLogoSize = 31;
// Measured from the left edge of btnCam to the left edge of the picture button. With btnCam at
// 300, the 36 wide button covers 260 to 296, which leaves a gap of 4.
constexpr int kPictureButtonGap = 40;
constexpr int kPictureButtonTop = 7;
constexpr int kPictureButtonSize = 36;
constexpr int kHandCursor = -21;  // crHandPoint

// One control of RoomControls and the name it has in the form.
struct ControlSlot {
    // Has to match the control's name in the form; a name that is not found leaves the field null
    // rather than failing the build, unless it is also in kRequiredControls.
    const char* name;
    void (*find)(vcl::Form& form, RoomControls& controls, const char* name);
};

// Menus are looked up through findMenu and controls through findChildAs. The choice is made at
// compile time, so the branch not taken is never instantiated for T.
template <typename T>
T* findControl(vcl::Form& form, const char* name) {
    if constexpr (std::is_same_v<T, vcl::PopupMenu>)
        return form.findMenu(name);
    else
        return form.findChildAs<T>(name);
}

// Taking the member as a template argument turns each pairing of type and field into a plain
// function with one common signature, which is what lets kControlSlots hold fields of different
// types in one constant table.
template <typename T, T* RoomControls::*member>
void findInto(vcl::Form& form, RoomControls& controls, const char* name) {
    controls.*member = findControl<T>(form, name);
}

// The index counts from 0 while the form's names count from 1, so btnQ6 lands in btnQ[5].
template <int index>
void findQuickButton(vcl::Form& form, RoomControls& controls, const char* name) {
    controls.btnQ[index] = findControl<vcl::GlossyBtn>(form, name);
}

// The controls found by name; the user list, the chat view and the picture
// button are made by the build.
constexpr ControlSlot kControlSlots[] = {
    {"pnlTT", findInto<vcl::Panel, &RoomControls::pnlTT>},
    {"pnlNewMSGs", findInto<vcl::Panel, &RoomControls::pnlNewMSGs>},
    {"pnlNoFlood", findInto<vcl::Panel, &RoomControls::pnlNoFlood>},
    {"pnlTPC", findInto<vcl::Panel, &RoomControls::pnlTPC>},
    {"PnlReconnect", findInto<vcl::Panel, &RoomControls::PnlReconnect>},
    {"pnlMute", findInto<vcl::Panel, &RoomControls::pnlMute>},
    {"pnlUsers", findInto<vcl::Panel, &RoomControls::pnlUsers>},
    {"pnlTextChat", findInto<vcl::Panel, &RoomControls::pnlTextChat>},
    {"pnlAudio", findInto<vcl::Panel, &RoomControls::pnlAudio>},
    {"btnRoomName", findInto<vcl::GlossyBtn, &RoomControls::btnRoomName>},
    {"btnCount", findInto<vcl::GlossyBtn, &RoomControls::btnCount>},
    {"btnStatus", findInto<vcl::GlossyBtn, &RoomControls::btnStatus>},
    {"btnSettings", findInto<vcl::GlossyBtn, &RoomControls::btnSettings>},
    {"btnTalk", findInto<vcl::GlossyBtn, &RoomControls::btnTalk>},
    {"btnMute", findInto<vcl::GlossyBtn, &RoomControls::btnMute>},
    {"btnCam", findInto<vcl::GlossyBtn, &RoomControls::btnCam>},
    {"btnSmiles", findInto<vcl::GlossyBtn, &RoomControls::btnSmiles>},
    {"btnSend", findInto<vcl::GlossyBtn, &RoomControls::btnSend>},
    {"btnPres", findInto<vcl::GlossyBtn, &RoomControls::btnPres>},
    {"btnTalking", findInto<vcl::GlossyBtn, &RoomControls::btnTalking>},
    {"btnUserName", findInto<vcl::GlossyBtn, &RoomControls::btnUserName>},
    {"lblTTimeF", findInto<vcl::GlossyBtn, &RoomControls::lblTTimeF>},
    {"lblTitle", findInto<vcl::GlossyBtn, &RoomControls::lblTitle>},
    {"btnInDev", findInto<vcl::GlossyBtn, &RoomControls::btnInDev>},
    {"btnOutDev", findInto<vcl::GlossyBtn, &RoomControls::btnOutDev>},
    {"btnQ1", findQuickButton<0>},
    {"btnQ2", findQuickButton<1>},
    {"btnQ3", findQuickButton<2>},
    {"btnQ4", findQuickButton<3>},
    {"btnQ5", findQuickButton<4>},
    {"btnQ6", findQuickButton<5>},
    {"txtMessage", findInto<vcl::Edit, &RoomControls::txtMessage>},
    {"PTab", findInto<vcl::TabSet, &RoomControls::PTab>},
    {"lblAttemps", findInto<vcl::Label, &RoomControls::lblAttemps>},
    {"lblReconnect", findInto<vcl::Label, &RoomControls::lblReconnect>},
    {"lblMuteTF", findInto<vcl::Label, &RoomControls::lblMuteTF>},
    {"vstprbr1", findInto<vcl::ProgressMarquee, &RoomControls::vstprbr1>},
    {"vstprbrVoice", findInto<vcl::ProgressMarquee, &RoomControls::vstprbrVoice>},
    {"WaveInBar", findInto<vcl::TrackBar, &RoomControls::WaveInBar>},
    {"WaveOutBar", findInto<vcl::TrackBar, &RoomControls::WaveOutBar>},
    {"TrackBar1", findInto<vcl::TrackBar, &RoomControls::TrackBar1>},
    {"ULMenu", findInto<vcl::PopupMenu, &RoomControls::ULMenu>},
    {"ChatMenu", findInto<vcl::PopupMenu, &RoomControls::ChatMenu>},
    {"PrivateMenu", findInto<vcl::PopupMenu, &RoomControls::PrivateMenu>},
    {"txtMenu", findInto<vcl::PopupMenu, &RoomControls::txtMenu>},
    {"STextPP", findInto<vcl::PopupMenu, &RoomControls::STextPP>},
};

// The high bit of GetKeyState says that the key is down; the low bit is the toggle state and must
// not be tested here.
bool isKeyHeld(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// The program's restart, once the leave request has gone or its wait is over.
void restartAfterLeaveRequest() {
    // The wait is bounded by kLeaveWaitMs, so a server that does not answer delays the restart but
    // cannot block it.
    net::waitForRequests(kLeaveWaitMs);
    restartProgram();
}

}  // namespace

// Hands over the two functions and builds no controls. The form is loaded in build(), which has to
// succeed before the window is shown.
RoomWindow::RoomWindow()
    : RoomSession(programRoomServices()), nextRoomOpener_(openRoom), restart_(restartAfterLeaveRequest) {}

// Takes the window apart while its members are still whole: first the flags, then the side windows
// that were opened with a reference to this room, then the handlers that captured this. Bases and
// members are destroyed after this body, so anything that could still call back has to be cut off
// here.
RoomWindow::~RoomWindow() {
    // Both flags change before anything is closed, so that a hook or click handler reached during
    // the closing returns early instead of touching controls.
    closed_ = true;
    hooksLive_ = false;
    // Cleared only when it still points here, so that destroying this room does not unregister
    // another one.
    if (Automation::roomWindow == this) Automation::roomWindow = nullptr;
    closeGeneralProfile(*this);
    closeManageWindow(*this);
    // The qualification is needed: the member of the same name hides the free function, and it
    // would do nothing now that hooksLive_ is false.
    app::closeCameraWindows(cameras_);
    closeVoteWindows(*this);
    emoticonPopup_.reset();
    onClose = nullptr;
    onResize = nullptr;
    onMessage = nullptr;
    if (controls_.chatView) {
        // The view holds a plain pointer to a list of lines owned by the room, so it must let go
        // before that list is destroyed.
        controls_.chatView->messages = nullptr;
        controls_.chatView->onNeedPicture = nullptr;
        controls_.chatView->onSenderClick = nullptr;
        controls_.chatView->onContextMenu = nullptr;
        if (controls_.chatView->page) {
            controls_.chatView->page->onReady = nullptr;
            controls_.chatView->page->onMessage = nullptr;
        }
    }
    imageCache_.clear();
    logoMenu_.reset();
    talk_.reset();
}

// Second stage of construction. The session must already be set and opened, because the final
// refreshes read it. On false the window is unusable and the caller has to drop it, as openRoom()
// does. The order is: load the form, find controls, create the panes, lay out, bind handlers, then
// draw the current state.
bool RoomWindow::build() {
    if (!load(kRoomForm, nullptr)) return false;
    vcl::setOwnerStaysEnabled(hwnd, true);
    // Tests names only and runs before any setup, so a form without one of these is turned down
    // early.
    for (const char* name : kRequiredControls)
        if (!findChild(name)) return false;
    findControls();
    // The typed pointer is tested as well, since setComposerText() and updateComposer() use it
    // without a null check.
    if (!controls_.txtMessage) return false;
    if (controls_.PTab) controls_.PTab->images = findImageList("Avatars");
    if (controls_.btnStatus) controls_.btnStatus->images = findImageList("OriginalAvatars");
    // Spelling out std::pair in the first entry fixes the element type of the list; the remaining
    // braces convert to it.
    for (auto [name, picture] :
         {std::pair{"imgxMic", "XMIC"}, {"imgxCam", "XCAM"}, {"ImgxTxt", "XTEXT"}, {"ImgxPVT", "XPVT"}})
        if (auto* legend = findChildAs<vcl::Image>(name)) legend->setPicture(vcl::getPackImage(picture));
    if (vcl::Ctl* edtSel = findChild("edtSel")) edtSel->setVisible(false);
    // The user list and the chat pane must exist before bindHandlers(), which dereferences both
    // without testing them.
    createUserList();
    createChatPane();
    // Raised after the panes are created, so that the strips lie above the newer controls when
    // they are shown.
    for (vcl::Ctl* strip :
         {static_cast<vcl::Ctl*>(controls_.pnlNewMSGs), static_cast<vcl::Ctl*>(controls_.pnlNoFlood),
          static_cast<vcl::Ctl*>(controls_.PnlReconnect)})
        if (strip) strip->bringToFront();
    controls_.txtMessage->maxLength = kMaxComposerChars;
    // When the native edit already exists, the same limit is sent to it directly, so that the
    // control and its window agree on it.
    if (controls_.txtMessage->hwnd)
        SendMessageW(controls_.txtMessage->hwnd, EM_LIMITTEXT, kMaxComposerChars, 0);
    if (!controls_.txtMessage->popupMenu) controls_.txtMessage->popupMenu = controls_.txtMenu;
    position = vcl::poScreenCenter;
    relayout();
    // The width is changed between two layout passes; the second one places the neighbouring panes
    // against the new width.
    controls_.pnlUsers->width = kUsersPaneWidth;
    relayout();
    onResize = [this](int width, int height) { handleResize(width, height); };
    // Called once by hand to arrange the window for the size it has now; onResize covers the
    // changes that follow.
    handleResize(clientWidth, clientHeight);
    fitToWorkArea();
    bindHandlers();
    // From here on the hooks below act. The session is opened before build(), so news arriving
    // earlier is ignored by them, and the refresh calls at the end of build() show whatever state
    // it left.
    hooksLive_ = true;
    bindChatHandlers();
    buildMenus();
    applyChatFont();
    setupFirstTab();
    roomName_ = session_.roomDisplayName;
    updateTitle();
    showOwnAvatar();
    updateQuickBar();
    updateComposer();
    updateTalkTimer();
    // Comes last and runs updateTitle() and updateQuickBar() again, now with the rows in place.
    refreshUserList();
    return true;
}

void RoomWindow::findControls() {
    for (const ControlSlot& slot : kControlSlots) slot.find(*this, controls_, slot.name);
}

// Drops the tabs the form came with, so that the public chat is the only tab, at index 0, and
// cannot be closed.
void RoomWindow::setupFirstTab() {
    if (!controls_.PTab) return;
    controls_.PTab->tabs.clear();
    const int first =
        controls_.PTab->addTab(translateText(resourceString("UnitMain_rsAll")), kPublicTabImage);
    controls_.PTab->tabs[first].closable = false;
    controls_.PTab->setTabIndex(first, false);
}

// Binds handlers that capture a raw this, which is why the destructor clears those that could
// outlive its body. Optional controls are tested before use; userList, chatView and btnRoomName
// are taken as present.
void RoomWindow::bindHandlers() {
    setupCaptionButtons(this, controls_.pnlTT, findChild("TBClose"), findChild("TBMax"), findChild("TBMin"),
                        nullptr);
    if (vcl::Ctl* maximize = findChild("TBMax")) maximize->setCaption(kMaximizeGlyph);
    // Lets the room name serve as a title bar: pressing button 0 on it drags the window.
    controls_.btnRoomName->onMouseDown = [this](vcl::Ctl*, int, int, int button) {
        if (button == 0) startDrag();
    };
    if (auto* logo = findChildAs<vcl::Image>("Image9")) {
        logo->setBounds(kLogoInset, kLogoInset, kLogoSize, kLogoSize);
        logo->setPicture(vcl::getPackImage("ZUNA_LOGO"));
    }
    onClose = [this] { leaveRoom(); };
    onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        return onTimer(message, wParam, lParam, result);
    };
    // Keeps the earlier key hook and passes on every key except Ctrl+Tab, so its shortcuts go on
    // working. Returning true marks the key as handled. Ctrl+Tab moves one tab forward,
    // Ctrl+Shift+Tab one back.
    const vcl::FormKeyHook previousKeys = onKeyDown;
    onKeyDown = [this, previousKeys](int key) {
        if (key == kTabKey && isKeyHeld(VK_CONTROL)) {
            cycleTab(isKeyHeld(VK_SHIFT) ? -1 : 1);
            return true;
        }
        return previousKeys ? previousKeys(key) : false;
    };
    if (controls_.pnlNewMSGs) {
        controls_.pnlNewMSGs->onClick = [this](vcl::Ctl*) {
            if (controls_.chatView) controls_.chatView->scrollToBottom();
            controls_.pnlNewMSGs->setVisible(false);
        };
    }
    bindUserListEvents();
    controls_.chatView->onNeedPicture = [this](ChatMsg& line) { fetchChatImage(line); };
    controls_.chatView->onSenderClick = [this](const ChatMsg& line) { selectSender(line); };
    if (controls_.btnTalk) {
        // talk_ is read at click time, because startTalk() runs only after build() has returned;
        // until it is set, a click does nothing.
        controls_.btnTalk->onClick = [this](vcl::Ctl*) {
            if (!closed_ && talk_) talk_->onTalkClick();
        };
    }
    if (controls_.btnMute) controls_.btnMute->onClick = [this](vcl::Ctl*) { togglePlaybackMute(); };
    if (controls_.btnCam) controls_.btnCam->onClick = [this](vcl::Ctl*) { openMyCamWindow(*this); };
    if (controls_.btnStatus) {
        controls_.btnStatus->dropDownMenu = findMenu("OptionsMenu");
        // Posted instead of opened directly, so that the click handler can return before the
        // editor appears.
        controls_.btnStatus->onClick = [this](vcl::Ctl*) {
            postTask([this] { openProfileEditor(*this, 0); });
        };
    }
    if (controls_.btnSettings) controls_.btnSettings->onClick = [this](vcl::Ctl*) { openRoomManage(*this); };
    // The saved texts are filled in again before each opening, whether the menu comes from the
    // button or is opened by itself.
    if (controls_.btnPres) controls_.btnPres->onBeforePopup = [this](vcl::Ctl*) { fillSavedTexts(); };
    if (controls_.STextPP) controls_.STextPP->onPopup = [this] { fillSavedTexts(); };
    bindQuickBar();
    createPictureButton();
    if (controls_.btnSmiles) controls_.btnSmiles->onClick = [this](vcl::Ctl*) { openEmoticonPicker(*this); };
    bindFormatStrip();
    bindAudioPanel();
}

void RoomWindow::bindQuickBar() {
    // The order is that of btnQ: entry 0 kicks for btnQ1 and entry 5 opens the join requests for
    // btnQ6. Moving an entry changes what a button does, while updateQuickBar() still sets its
    // state by the button's name.
    const std::function<void()> clicks[kQuickButtons] = {
        forSelectedUser([this](const UserRecord& user) { sendUserCommand(*this, "KICK", user.id, 0); }, true),
        forSelectedUser([this](const UserRecord& user) { showBanUser(*this, user); }, true),
        forSelectedUser([this](const UserRecord& user) { requestUserInfo(*this, user); }, false),
        [this] { requestClearText(); },
        [this] { postTask([this] { showBroadcast(*this); }); },
        [this] { postTask([this] { openJoinRequests(*this); }); },
    };
    // Each click is copied into its lambda, since the array is gone when this method returns.
    for (int i = 0; i < kQuickButtons; ++i)
        if (controls_.btnQ[i]) controls_.btnQ[i]->onClick = [click = clicks[i]](vcl::Ctl*) { click(); };
    if (controls_.btnQ[kQuickButtons - 1])
        controls_.btnQ[kQuickButtons - 1]->hint = translateText(L"Join requests");
}

void RoomWindow::bindUserListEvents() {
    controls_.userList->onSelect = [this](vcl::VList*, int row) { selectRow(row); };
    // The row is selected before the menu is chosen, so that commands act on the user under the
    // pointer. Over empty space the selection is cleared and the menu is set to null.
    controls_.userList->onItemContext = [this](vcl::VList* list, int row) {
        selectRow(row);
        list->popupMenu = selectedUserId_.empty() ? nullptr : controls_.ULMenu;
    };
}

// Selection is kept as a user id, not as a row, so it survives reordering. A row outside the list
// clears it: with three users, rows -1 and 3 both give an empty id.
void RoomWindow::selectRow(int row) {
    const bool onRow = row >= 0 && row < static_cast<int>(users_.size());
    selectedUserId_ = onRow ? users_[static_cast<std::size_t>(row)].id : std::string();
    updateQuickBar();
}

// Opens the user menu for the author of a chat line. Nothing happens for a line without a sender
// or when that user is no longer in the list.
void RoomWindow::selectSender(const ChatMsg& line) {
    if (closed_ || line.senderId.empty()) return;
    for (std::size_t row = 0; row < users_.size(); ++row) {
        if (users_[row].id != line.senderId) continue;
        controls_.userList->setSelected(static_cast<int>(row), false);
        // Called explicitly so that selectedUserId_ and the quick bar match the highlighted row
        // before the menu's commands can use them.
        selectRow(static_cast<int>(row));
        POINT at = {};
        GetCursorPos(&at);
        if (controls_.ULMenu) controls_.ULMenu->track(hwnd, at.x, at.y, 0);
        return;
    }
}

// Placed relative to btnCam and added to the same parent, so without that button there is no
// picture button either.
void RoomWindow::createPictureButton() {
    if (!controls_.btnCam || !controls_.btnCam->parent) return;
    auto picture = std::make_unique<vcl::Image>();
    picture->name = "imgSendPicture";
    picture->setBounds(controls_.btnCam->left - kPictureButtonGap, kPictureButtonTop, kPictureButtonSize,
                       kPictureButtonSize);
    picture->anchors = vcl::akTop | vcl::akRight;
    picture->center = true;
    picture->cursor = kHandCursor;
    picture->hint = translateText(L"Send Picture");
    picture->showHint = true;
    picture->setPicture(vcl::getPackImage("SIMG"));
    picture->onClick = [this](vcl::Ctl*) {
        if (closed_) return;
        // Checked on each click rather than when the button is made, so the session's current
        // identity decides.
        if (session_.identityKind.empty()) {
            showMessageBox(translateText(L"This feature is available for registered accounts only."), L"");
            return;
        }
        postTask([this] { sendPicture(); });
    };
    // The plain pointer is taken before the move, which empties picture; from then on the parent
    // owns the button and controls_ merely refers to it.
    controls_.pictureButton = picture.get();
    controls_.btnCam->parent->addChild(std::move(picture));
    updatePictureButton();
}

// Like the hooks that follow, it can be called while the window is being built or destroyed.
// hooksLive_ is true only between those two, and it is what makes the unchecked uses of controls
// in these hooks valid.
void RoomWindow::invalidateUserList() {
    if (hooksLive_ && controls_.userList) controls_.userList->invalidate();
}

void RoomWindow::refreshTalkButton() {
    if (hooksLive_) updateVoiceControls();
}

void RoomWindow::killPollTimer() {
    if (hooksLive_) killTimer(kStatePollTimer);
}

void RoomWindow::setComposerText(const std::wstring& text) {
    if (hooksLive_) controls_.txtMessage->setText(text);
}

void RoomWindow::alertUser(const std::wstring& text, const std::wstring& caption) {
    if (hooksLive_) showMessageBox(text, caption);
}

void RoomWindow::closeCameraWindows() {
    if (hooksLive_) app::closeCameraWindows(cameras_);
}

void RoomWindow::cameraViewRequested(const std::string& requestId, const std::string& fromUserId,
                                     const std::wstring& name) {
    // A request reaches a camera window that is already open; otherwise it is dropped here without
    // an answer.
    if (hooksLive_ && cameras_.myCamWindow) cameras_.myCamWindow->onViewRequest(requestId, fromUserId, name);
}

void RoomWindow::cameraRequestResult(const std::string& fromUserId, const std::string& action,
                                     const std::string& requestId) {
    if (hooksLive_) deliverCameraRequestResult(*this, fromUserId, action, requestId);
}

void RoomWindow::voteAnswerArrived(const UserRecord& sender, const std::wstring& text) {
    if (hooksLive_) takeVoteAnswer(*this, sender, text);
}

void RoomWindow::votePacketArrived(const UserRecord& asker, const VotePacket& packet) {
    if (hooksLive_) showVotePacket(*this, asker, packet);
}

void RoomWindow::closeCameraNotAllowed() {
    if (hooksLive_ && cameras_.myCamWindow) cameras_.myCamWindow->closeNotAllowed();
}

bool RoomWindow::isChatAtBottom() {
    return hooksLive_ && controls_.chatView->isAtBottom();
}

// Compares with this window alone, so the room does not count as foreground while another
// top-level window of the program is in front.
bool RoomWindow::isForeground() {
    return hooksLive_ && hwnd && GetForegroundWindow() == hwnd;
}

void RoomWindow::chatMessagesChanged(bool full) {
    if (hooksLive_) controls_.chatView->messagesChanged(full);
}

void RoomWindow::scrollChatToBottom() {
    if (hooksLive_) controls_.chatView->scrollToBottom();
}

void RoomWindow::showNewMessagesHint() {
    if (!hooksLive_ || !controls_.pnlNewMSGs) return;
    controls_.pnlNewMSGs->setVisible(true);
    controls_.pnlNewMSGs->bringToFront();
}

// Points the view at the active private conversation, or at the public lines when there is none.
// The view gets the address of the list, so call this again whenever the active conversation
// changes or goes away.
void RoomWindow::resetChatMessages() {
    if (hooksLive_)
        controls_.chatView->setMessages(activeConversation_ ? &activeConversation_->lines : &publicLines_);
}

void RoomWindow::refreshChatImages() {
    if (hooksLive_) controls_.chatView->refreshImages();
}

void RoomWindow::emitSound(const std::string& name) {
    if (hooksLive_) playPackSound(name);
}

void RoomWindow::applyTheme(const JsonValue& room) {
    if (hooksLive_) applyRoomTheme(*this, room);
}

// Not held back by hooksLive_, unlike the hooks above: the action is queued whatever state the
// window is in.
void RoomWindow::postTask(std::function<void()> action) {
    api_.later(std::move(action));
}

// The button shows the room's name and the window caption prefers its title. With name Lobby and
// no title the caption is "Zuna - Lobby"; with title Quiz it becomes "Zuna - Quiz" while the
// button still says Lobby.
void RoomWindow::updateTitle() {
    const std::wstring shownName = roomName_.empty() ? session_.roomDisplayName : roomName_;
    controls_.btnRoomName->setCaption(shownName);
    if (controls_.lblTitle) controls_.lblTitle->setCaption(roomTitle_);
    if (controls_.btnCount) controls_.btnCount->setCaption(std::to_wstring(users_.size()));
    const std::wstring text = kTitlePrefix + (roomTitle_.empty() ? shownName : roomTitle_);
    // This runs on every user list refresh, so an unchanged caption is not sent to the system
    // again.
    if (text == caption) return;
    caption = text;
    if (hwnd) SetWindowTextW(hwnd, text.c_str());
}

// Gathers the facts about the own role and the selected user, lets quickBarStates() decide, and
// applies its answers by button name. selected is null when nobody is selected.
void RoomWindow::updateQuickBar() {
    const UserRecord* selected = findUser(selectedUserId_);
    QuickBarFacts facts;
    facts.ownRank = roleRank(session_.role);
    facts.canModerate = canModerate(selected);
    facts.selected = selected != nullptr;
    facts.clearText = session_.permissions.clearText;
    facts.manageRoom = session_.permissions.manageRoom;
    const std::pair<const char*, vcl::GlossyBtn*> buttons[] = {
        {"btnQ1", controls_.btnQ[0]}, {"btnQ2", controls_.btnQ[1]}, {"btnQ3", controls_.btnQ[2]},
        {"btnQ4", controls_.btnQ[3]}, {"btnQ5", controls_.btnQ[4]}, {"btnSettings", controls_.btnSettings}};
    for (const MenuItemState& state : quickBarStates(facts)) {
        for (const auto& [name, button] : buttons) {
            if (!button || state.name != name) continue;
            button->setVisible(state.visible);
            button->setEnabled(state.enabled);
        }
    }
    // The last quick button is not in the table above: rank decides here whether it is visible,
    // and updateJoinRequestIndicator() whether it is enabled.
    if (controls_.btnQ[kQuickButtons - 1])
        controls_.btnQ[kQuickButtons - 1]->setVisible(facts.ownRank >= kManagerRank);
    updateJoinRequestIndicator();
}

void RoomWindow::updateJoinRequestIndicator() {
    vcl::GlossyBtn* button = controls_.btnQ[kQuickButtons - 1];
    if (!button) return;
    const bool show = isGateKeeper(session().role) && roomLockMode() == kGateLockMode;
    button->setEnabled(show);
    // Blinks only while someone is waiting and the list is not open. Two pending requests start it
    // for a gate keeper in gate mode; opening the list stops it at the next update.
    const bool blink = show && pendingGateCount() >= 1 && !joinRequestsOpen();
    setJoinBlink(blink);
    // Blinking can stop on any image, so the idle one is put back.
    if (!blink && button->imageIdx != kJoinImageIdle) button->setImageIndex(kJoinImageIdle);
    button->invalidate();
}

void RoomWindow::showJoinRequests() {
    JoinRequestDialog(*this).run();
}

void RoomWindow::updateComposer() {
    const bool privateChat = activeConversation_ != nullptr;
    const Permissions& p = session_.permissions;
    // sendText is the master switch, and the kind of chat adds its own permission. With sendText
    // and sendPublic but not sendPrivate, the box is writable in the public tab and read-only in a
    // private one.
    const bool allowed = p.sendText && (privateChat ? p.sendPrivate : p.sendPublic);
    controls_.txtMessage->setReadOnly(!allowed);
    controls_.txtMessage->color = allowed ? kComposerColor : kComposerDisabledColor;
    controls_.txtMessage->invalidate();
    // The native edit paints its own area, so it is invalidated separately, with erasing, to pick
    // up the new colour.
    if (controls_.txtMessage->hwnd) InvalidateRect(controls_.txtMessage->hwnd, nullptr, TRUE);
    if (controls_.btnSend) controls_.btnSend->setEnabled(allowed);
    updateLegendIcons();
}

void RoomWindow::showOwnAvatar() {
    if (controls_.btnStatus) controls_.btnStatus->setImageIndex(session_.avatar);
}

void RoomWindow::refreshUserList() {
    // A selected user who has left is forgotten first, so that no later command is aimed at that
    // id.
    if (!selectedUserId_.empty() && !findUser(selectedUserId_)) selectedUserId_.clear();
    if (controls_.userList) {
        std::vector<ShownUserRow> rows;
        rows.reserve(users_.size());
        // Stays -1 when nobody is selected. Otherwise the row is worked out again from the id: if
        // someone above row 4 leaves, the same user is selected at row 3.
        int row = -1;
        for (std::size_t i = 0; i < users_.size(); ++i) {
            if (!selectedUserId_.empty() && users_[i].id == selectedUserId_) row = static_cast<int>(i);
            rows.push_back({users_[i], userRowState(users_[i])});
        }
        // Compares with what was last shown, so that a refresh without changes causes no repaint.
        // The count is compared too, in case the control does not hold that many rows.
        const bool sameRows =
            rows == shownUserRows_ && controls_.userList->count == static_cast<int>(rows.size());
        if (!sameRows) {
            // Must come before the move below, after which rows no longer has a dependable size.
            controls_.userList->setCount(static_cast<int>(rows.size()), true);
            shownUserRows_ = std::move(rows);
        }
        if (!sameRows || controls_.userList->selected != row) {
            controls_.userList->selected = row;
            controls_.userList->invalidate();
        }
    }
    updateTitle();
    updateQuickBar();
}

// Returns null when the window cannot be built, and the unique_ptr then destroys the half-built
// room. On success the window owns itself, so the caller must not delete the returned pointer.
RoomWindow* openRoom(const Session& session, const Task& onClosed) {
    auto room = std::make_unique<RoomWindow>();
    room->setSession(session);
    room->setClosedTask(onClosed);
    room->openSession();
    if (!room->build()) return nullptr;
    // Set only after build() has succeeded; before that the unique_ptr is the sole owner, and two
    // owners would delete the room twice.
    room->setDeletesItself();
    room->show(SW_SHOWMAXIMIZED);
    if (room->controls().txtMessage && room->controls().txtMessage->hwnd)
        SetFocus(room->controls().txtMessage->hwnd);
    room->markShown();
    // Timers start after build(), which has bound onMessage, the route by which their ticks reach
    // onTimer().
    room->setTimer(kStatePollTimer, kStatePollMs);
    room->setTimer(kRoomTickTimer, kRoomTickMs);
    room->startTalk();
    // Fetches the state at once instead of waiting kStatePollMs for the first tick.
    room->pollState();
    return room.release();
}

}  // namespace app
