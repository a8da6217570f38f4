// The room window's construction, its handlers and its refreshers, and
// opening a room.
#include "room/room_window.h"

#include <utility>

#include "admin/admin_services.h"
#include "admin/admin_windows.h"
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
#include "room/talk.h"

namespace app {
namespace {

constexpr char kRoomForm[] = "TFRMMAIN";
// Controls without which the room window does not open.
constexpr const char* kRequiredControls[] = {"pnlTT", "pnlUsers",   "pnlTextChat",
                                             "PTab",  "txtMessage", "btnRoomName"};
constexpr int kTabKey = 9;
constexpr wchar_t kMaximizeGlyph[] = L"1";
constexpr wchar_t kTitlePrefix[] = L"Zuna - ";
constexpr int kLogoInset = 4;
constexpr int kLogoSize = 31;
constexpr int kPictureButtonGap = 40;
constexpr int kPictureButtonTop = 7;
constexpr int kPictureButtonSize = 36;
constexpr int kHandCursor = -21;  // crHandPoint

bool isKeyHeld(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

}  // namespace

RoomWindow::RoomWindow() : RoomSession(programRoomServices()) {
    restart = [] {
        net::waitForRequests(kLeaveWaitMs);
        restartProgram();
    };
    openNextRoom = openRoom;
}

RoomWindow::~RoomWindow() {
    closed = true;
    hooks = RoomHooks();
    if (Automation::roomWindow == this) Automation::roomWindow = nullptr;
    closeGeneralProfile(*this);
    closeManageWindow(*this);
    closeCameraWindows(*this);
    closeVoteWindows(*this);
    emoticonPopup.reset();
    onClose = nullptr;
    onResize = nullptr;
    onMessage = nullptr;
    if (chatView) {
        chatView->messages = nullptr;
        chatView->onNeedPicture = nullptr;
        chatView->onSenderClick = nullptr;
        chatView->onContextMenu = nullptr;
        if (chatView->page) {
            chatView->page->onReady = nullptr;
            chatView->page->onMessage = nullptr;
        }
    }
    imageCache.clear();
    logoMenu.reset();
    talk.reset();
}

bool RoomWindow::build() {
    if (!load(kRoomForm, nullptr)) return false;
    vcl::setOwnerStaysEnabled(hwnd, true);
    for (const char* name : kRequiredControls)
        if (!findChild(name)) return false;
    findControls();
    if (!txtMessage) return false;
    if (PTab) PTab->images = findImageList("Avatars");
    if (btnStatus) btnStatus->images = findImageList("OriginalAvatars");
    for (auto [name, picture] :
         {std::pair{"imgxMic", "XMIC"}, {"imgxCam", "XCAM"}, {"ImgxTxt", "XTEXT"}, {"ImgxPVT", "XPVT"}})
        if (auto* legend = findChildAs<vcl::Image>(name)) legend->setPicture(vcl::getPackImage(picture));
    if (vcl::Ctl* edtSel = findChild("edtSel")) edtSel->setVisible(false);
    createUserList();
    createChatPane();
    for (vcl::Ctl* strip : {static_cast<vcl::Ctl*>(pnlNewMSGs), static_cast<vcl::Ctl*>(pnlNoFlood),
                            static_cast<vcl::Ctl*>(PnlReconnect)})
        if (strip) strip->bringToFront();
    txtMessage->maxLength = kMaxComposerChars;
    if (txtMessage->hwnd) SendMessageW(txtMessage->hwnd, EM_LIMITTEXT, kMaxComposerChars, 0);
    if (!txtMessage->popupMenu) txtMessage->popupMenu = txtMenu;
    position = vcl::poScreenCenter;
    relayout();
    pnlUsers->width = kUsersPaneWidth;
    relayout();
    onResize = [this](int width, int height) { onFormResize(width, height); };
    onFormResize(clientWidth, clientHeight);
    fitToWorkArea();
    bindHandlers();
    bindSessionHooks();
    bindChatHandlers();
    buildMenus();
    applyChatFont(*this);
    setupFirstTab();
    roomName = session.roomDisplayName;
    updateTitle();
    showOwnAvatar();
    updateQuickBar();
    updateComposer();
    updateTalkTimer();
    refreshUserList();
    return true;
}

void RoomWindow::findControls() {
    pnlTT = findChildAs<vcl::Panel>("pnlTT");
    pnlNewMSGs = findChildAs<vcl::Panel>("pnlNewMSGs");
    pnlNoFlood = findChildAs<vcl::Panel>("pnlNoFlood");
    pnlTPC = findChildAs<vcl::Panel>("pnlTPC");
    PnlReconnect = findChildAs<vcl::Panel>("PnlReconnect");
    pnlMute = findChildAs<vcl::Panel>("pnlMute");
    pnlUsers = findChildAs<vcl::Panel>("pnlUsers");
    pnlTextChat = findChildAs<vcl::Panel>("pnlTextChat");
    btnRoomName = findChildAs<vcl::GlossyBtn>("btnRoomName");
    btnCount = findChildAs<vcl::GlossyBtn>("btnCount");
    btnStatus = findChildAs<vcl::GlossyBtn>("btnStatus");
    btnSettings = findChildAs<vcl::GlossyBtn>("btnSettings");
    btnTalk = findChildAs<vcl::GlossyBtn>("btnTalk");
    btnMute = findChildAs<vcl::GlossyBtn>("btnMute");
    btnCam = findChildAs<vcl::GlossyBtn>("btnCam");
    btnSmiles = findChildAs<vcl::GlossyBtn>("btnSmiles");
    btnSend = findChildAs<vcl::GlossyBtn>("btnSend");
    btnPres = findChildAs<vcl::GlossyBtn>("btnPres");
    btnTalking = findChildAs<vcl::GlossyBtn>("btnTalking");
    btnUserName = findChildAs<vcl::GlossyBtn>("btnUserName");
    lblTTimeF = findChildAs<vcl::GlossyBtn>("lblTTimeF");
    lblTitle = findChildAs<vcl::GlossyBtn>("lblTitle");
    for (int i = 0; i < kQuickButtons; ++i)
        btnQ[i] = findChildAs<vcl::GlossyBtn>("btnQ" + std::to_string(i + 1));
    txtMessage = findChildAs<vcl::Edit>("txtMessage");
    PTab = findChildAs<vcl::TabSet>("PTab");
    lblAttemps = findChildAs<vcl::Label>("lblAttemps");
    lblReconnect = findChildAs<vcl::Label>("lblReconnect");
    lblMuteTF = findChildAs<vcl::Label>("lblMuteTF");
    vstprbr1 = findChildAs<vcl::ProgressMarquee>("vstprbr1");
    vstprbrVoice = findChildAs<vcl::ProgressMarquee>("vstprbrVoice");
    ULMenu = findMenu("ULMenu");
    ChatMenu = findMenu("ChatMenu");
    PrivateMenu = findMenu("PrivateMenu");
    txtMenu = findMenu("txtMenu");
    STextPP = findMenu("STextPP");
}

void RoomWindow::setupFirstTab() {
    if (!PTab) return;
    PTab->tabs.clear();
    const int first = PTab->addTab(translateText(resourceString("UnitMain_rsAll")), kPublicTabImage);
    PTab->tabs[first].closable = false;
    PTab->setTabIndex(first, false);
}

void RoomWindow::bindHandlers() {
    setupCaptionButtons(this, pnlTT, findChild("TBClose"), findChild("TBMax"), findChild("TBMin"), nullptr);
    if (vcl::Ctl* maximize = findChild("TBMax")) maximize->setCaption(kMaximizeGlyph);
    btnRoomName->onMouseDown = [this](vcl::Ctl*, int, int, int button) {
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
    const vcl::FormKeyHook previousKeys = onKeyDown;
    onKeyDown = [this, previousKeys](int key) {
        if (key == kTabKey && isKeyHeld(VK_CONTROL)) {
            cycleTab(isKeyHeld(VK_SHIFT) ? -1 : 1);
            return true;
        }
        return previousKeys ? previousKeys(key) : false;
    };
    if (pnlNewMSGs) {
        pnlNewMSGs->onClick = [this](vcl::Ctl*) {
            if (chatView) chatView->scrollToBottom();
            pnlNewMSGs->setVisible(false);
        };
    }
    bindUserListEvents();
    chatView->onNeedPicture = [this](ChatMsg& line) { fetchChatImage(line); };
    chatView->onSenderClick = [this](const ChatMsg& line) { selectSender(line); };
    if (btnTalk) {
        btnTalk->onClick = [this](vcl::Ctl*) {
            if (!closed && talk) talk->onTalkClick();
        };
    }
    if (btnMute) btnMute->onClick = [this](vcl::Ctl*) { togglePlaybackMute(); };
    if (btnCam) btnCam->onClick = [this](vcl::Ctl*) { openMyCamWindow(*this); };
    if (btnStatus) {
        btnStatus->dropDownMenu = findMenu("OptionsMenu");
        btnStatus->onClick = [this](vcl::Ctl*) { postTask([this] { openProfileEditor(*this, 0); }); };
    }
    if (btnSettings) btnSettings->onClick = [this](vcl::Ctl*) { openRoomManage(*this); };
    if (btnPres) btnPres->onBeforePopup = [this](vcl::Ctl*) { fillSavedTexts(); };
    if (STextPP) STextPP->onPopup = [this] { fillSavedTexts(); };
    bindQuickBar();
    createPictureButton();
    if (btnSmiles) btnSmiles->onClick = [this](vcl::Ctl*) { openEmoticonPicker(*this); };
    bindFormatStrip();
    bindAudioPanel();
}

void RoomWindow::bindQuickBar() {
    const std::function<void()> clicks[kQuickButtons] = {
        onSelectedUser([this](const UserRecord& user) { sendUserCommand(*this, "KICK", user.id, 0); }, true),
        onSelectedUser([this](const UserRecord& user) { showBanUser(*this, user); }, true),
        onSelectedUser([this](const UserRecord& user) { requestUserInfo(*this, user); }, false),
        [this] { requestClearText(); },
        [this] { postTask([this] { showBroadcast(*this); }); },
        [this] { postTask([this] { openJoinRequests(*this); }); },
    };
    for (int i = 0; i < kQuickButtons; ++i)
        if (btnQ[i]) btnQ[i]->onClick = [click = clicks[i]](vcl::Ctl*) { click(); };
    if (btnQ[kQuickButtons - 1]) btnQ[kQuickButtons - 1]->hint = translateText(L"Join requests");
}

void RoomWindow::bindUserListEvents() {
    userList->onSelect = [this](vcl::VList*, int row) { selectRow(row); };
    userList->onItemContext = [this](vcl::VList* list, int row) {
        selectRow(row);
        list->popupMenu = selectedUserId.empty() ? nullptr : ULMenu;
    };
}

void RoomWindow::selectRow(int row) {
    const bool onRow = row >= 0 && row < static_cast<int>(users.size());
    selectedUserId = onRow ? users[static_cast<std::size_t>(row)].id : std::string();
    updateQuickBar();
}

void RoomWindow::selectSender(const ChatMsg& line) {
    if (closed || line.senderId.empty()) return;
    for (std::size_t row = 0; row < users.size(); ++row) {
        if (users[row].id != line.senderId) continue;
        userList->setSelected(static_cast<int>(row), false);
        selectRow(static_cast<int>(row));
        POINT at = {};
        GetCursorPos(&at);
        if (ULMenu) ULMenu->track(hwnd, at.x, at.y, 0);
        return;
    }
}

void RoomWindow::createPictureButton() {
    if (!btnCam || !btnCam->parent) return;
    auto picture = std::make_unique<vcl::Image>();
    picture->name = "imgSendPicture";
    picture->setBounds(btnCam->left - kPictureButtonGap, kPictureButtonTop, kPictureButtonSize,
                       kPictureButtonSize);
    picture->anchors = vcl::akTop | vcl::akRight;
    picture->center = true;
    picture->cursor = kHandCursor;
    picture->hint = translateText(L"Send Picture");
    picture->showHint = true;
    picture->setPicture(vcl::getPackImage("SIMG"));
    picture->onClick = [this](vcl::Ctl*) {
        if (closed) return;
        if (session.identityKind.empty()) {
            showMessageBox(translateText(L"This feature is available for registered accounts only."), L"");
            return;
        }
        postTask([this] { sendPicture(); });
    };
    pictureButton = picture.get();
    btnCam->parent->addChild(std::move(picture));
    updatePictureButton();
}

void RoomWindow::bindSessionHooks() {
    hooks.refreshUserList = [this] { refreshUserList(); };
    hooks.invalidateUserList = [this] { userList->invalidate(); };
    hooks.showOwnAvatar = [this] { showOwnAvatar(); };
    hooks.updateComposer = [this] { updateComposer(); };
    hooks.updatePictureButton = [this] { updatePictureButton(); };
    hooks.updateTalkTimer = [this] { updateTalkTimer(); };
    hooks.updateLegendIcons = [this] { updateLegendIcons(); };
    hooks.updateJoinRequestIndicator = [this] { updateJoinRequestIndicator(); };
    hooks.refreshTalkButton = [this] { updateVoiceControls(); };
    hooks.showVoiceDenied = [this] { showVoiceDenied(); };
    hooks.reconnectStrip = [this](bool shown, int attempt, bool justAppeared) {
        showStrip(shown, attempt, justAppeared);
    };
    hooks.killPollTimer = [this] { killTimer(kStatePollTimer); };
    hooks.setComposerText = [this](const std::wstring& text) { txtMessage->setText(text); };
    hooks.showMessageBox = [this](const std::wstring& text, const std::wstring& caption) {
        showMessageBox(text, caption);
    };
    hooks.leaveRoom = [this] { leaveRoom(); };
    hooks.closeCameraWindows = [this] { closeCameraWindows(*this); };
    hooks.closeCameraNotAllowed = [this] {
        if (myCamWindow) reportError("camera-not-allowed");
        myCamWindow.reset();
    };
    hooks.isChatAtBottom = [this] { return chatView->isAtBottom(); };
    hooks.isForeground = [this] { return hwnd && GetForegroundWindow() == hwnd; };
    hooks.chatMessagesChanged = [this](bool full) { chatView->messagesChanged(full); };
    hooks.scrollChatToBottom = [this] { chatView->scrollToBottom(); };
    hooks.showNewMessagesHint = [this] {
        if (!pnlNewMSGs) return;
        pnlNewMSGs->setVisible(true);
        pnlNewMSGs->bringToFront();
    };
    hooks.resetChatMessages = [this] {
        chatView->setMessages(activeConversation ? &activeConversation->lines : &publicLines);
    };
    hooks.refreshChatImages = [this] { chatView->refreshImages(); };
    hooks.playSound = [](const std::string& name) { playPackSound(name); };
}

void RoomWindow::postTask(std::function<void()> action) {
    api.later(std::move(action));
}

void RoomWindow::updateTitle() {
    const std::wstring shownName = roomName.empty() ? session.roomDisplayName : roomName;
    btnRoomName->setCaption(shownName);
    if (lblTitle) lblTitle->setCaption(roomTitle);
    if (btnCount) btnCount->setCaption(std::to_wstring(users.size()));
    const std::wstring text = kTitlePrefix + (roomTitle.empty() ? shownName : roomTitle);
    caption = text;
    if (hwnd) SetWindowTextW(hwnd, text.c_str());
}

void RoomWindow::updateQuickBar() {
    const UserRecord* selected = findUser(selectedUserId);
    QuickBarFacts facts;
    facts.ownRank = roleRank(session.role);
    facts.canModerate = canModerate(selected);
    facts.selected = selected != nullptr;
    facts.clearText = session.permissions.clearText;
    facts.manageRoom = session.permissions.manageRoom;
    const std::pair<const char*, vcl::GlossyBtn*> buttons[] = {
        {"btnQ1", btnQ[0]}, {"btnQ2", btnQ[1]}, {"btnQ3", btnQ[2]},
        {"btnQ4", btnQ[3]}, {"btnQ5", btnQ[4]}, {"btnSettings", btnSettings}};
    for (const MenuItemState& state : quickBarStates(facts)) {
        for (const auto& [name, button] : buttons) {
            if (!button || state.name != name) continue;
            button->setVisible(state.visible);
            button->setEnabled(state.enabled);
        }
    }
    if (btnQ[kQuickButtons - 1]) btnQ[kQuickButtons - 1]->setVisible(facts.ownRank >= kManagerRank);
    updateJoinRequestIndicator();
}

void RoomWindow::updateJoinRequestIndicator() {
    updateJoinRequestButtons(*this);
}

void RoomWindow::updateComposer() {
    const bool privateChat = activeConversation != nullptr;
    const Permissions& p = session.permissions;
    const bool allowed = p.sendText && (privateChat ? p.sendPrivate : p.sendPublic);
    txtMessage->setReadOnly(!allowed);
    txtMessage->color = allowed ? kComposerColor : kComposerDisabledColor;
    txtMessage->invalidate();
    if (txtMessage->hwnd) InvalidateRect(txtMessage->hwnd, nullptr, TRUE);
    if (btnSend) btnSend->setEnabled(allowed);
    updateLegendIcons();
}

void RoomWindow::showOwnAvatar() {
    if (btnStatus) btnStatus->setImageIndex(session.avatar);
}

void RoomWindow::refreshUserList() {
    if (!selectedUserId.empty() && !findUser(selectedUserId)) selectedUserId.clear();
    if (userList) {
        userList->setCount(static_cast<int>(users.size()), true);
        int row = -1;
        for (std::size_t i = 0; i < users.size(); ++i)
            if (!selectedUserId.empty() && users[i].id == selectedUserId) row = static_cast<int>(i);
        userList->selected = row;
        userList->invalidate();
    }
    updateTitle();
    updateQuickBar();
}

RoomWindow* openRoom(const Session& session, const Task& onClosed) {
    auto room = std::make_unique<RoomWindow>();
    room->setSession(session);
    room->onClosed = onClosed;
    room->aliveToken = net::makeAliveToken();
    if (!room->build()) return nullptr;
    room->deletesItself = true;
    room->show(SW_SHOWMAXIMIZED);
    if (room->txtMessage && room->txtMessage->hwnd) SetFocus(room->txtMessage->hwnd);
    room->shown = true;
    room->setTimer(kStatePollTimer, kStatePollMs);
    room->setTimer(kRoomTickTimer, kRoomTickMs);
    room->talk = std::make_unique<Talk>(*room);
    room->talk->start();
    room->pollState();
    return room.release();
}

}  // namespace app
