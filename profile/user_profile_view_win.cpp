// The user-profile window: its build, the native view, keys and buttons, and
// the viewer page (loading, rendering, its messages, the snapshot probe).
#include "profile/user_profile_view.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "core/automation.h"
#include "core/errors.h"
#include "core/text.h"
#include "forms/base/create_ctl.h"
#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"
#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "forms/html/html_view.h"
#include "forms/lang/translate.h"
#include "forms/menus/dialog_frame.h"
#include "forms/pack/pack.h"
#include "profile/profile_images.h"
#include "profile/profile_windows.h"
#include "profile/up_grid.h"
#include "room/room_host.h"
#include "room/room_session.h"

namespace app {

namespace {

constexpr char kFormName[] = "TFRMUSERPROFILE";
// Both pages are looked up in the pack by loadPage(); an absent or empty entry leaves the native
// view in use.
constexpr char kProfilePage[] = "H:PROFILE_ANDROID";
constexpr char kPhotoPage[] = "H:PHOTO_ANDROID";
constexpr int kClientWidth = 529;
// The legacy panels keep their designed places, moved by this much.
constexpr int kLegacyLeft = 51;
constexpr int kLegacyTop = 34;
// Offsets from kLegacyLeft and kLegacyTop; bindForm() keeps each panel's own size. pnlInfo, for
// example, lands at 0 + 51, 207 + 34, so at (51, 241).
constexpr struct {
    const char* name;
    int left;
    int top;
} kLegacyPanels[] = {{"pnlBorder", 130, 7}, {"pnl9", 0, 178}, {"pnlInfo", 0, 207}};
// WB is hidden but still needed: build() takes the HTML view's size from it.
constexpr const char* kHiddenControls[] = {"imgBack", "WB", "pnlLoading", "Button1"};
// Runs parallel to kStatColours and to the reply's statLabels, so an entry added or moved here
// must be matched in both.
constexpr const char* kStatLabels[] = {"lblViews", "lblDuration", "lblTalkTime", "lblBans"};
constexpr COLORREF kStatColours[] = {RGB(0xE8, 0xA5, 0x14), RGB(0x78, 0xB0, 0x24), RGB(0x30, 0x9C, 0xE8),
                                     RGB(0xDE, 0x3A, 0x2E)};
// Filled from the reply's labels by index and paired with kFieldCaptions row by row when the rows
// are mirrored.
constexpr const char* kFieldLabels[] = {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"};
constexpr COLORREF kNameBar = RGB(0x22, 0x22, 0x22);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kLastAvatar = 44;
constexpr int kFirstPhotoPage = 2;
// The room avatar is drawn this large until the profile photo arrives.
constexpr int kAvatarSide = 96;
constexpr const char* kFieldCaptions[] = {"lblF1", "lblF2", "lblF3", "lblF4", "lblF5", "lblF6", "lblF7"};
constexpr int kRightAligned = 1;

// The native view's own controls.
constexpr int kViewLeft = 8;
constexpr int kViewTop = 29;
constexpr int kViewWidth = 512;
constexpr int kGridHeight = 516;
constexpr int kPhotoHeight = 480;
constexpr COLORREF kPhotoBack = RGB(0x1E, 0x1E, 0x1E);
constexpr int kCaptionTop = 513;
constexpr int kCaptionHeight = 36;
constexpr COLORREF kCaptionColour = RGB(0x22, 0x22, 0x22);
constexpr int kEmptyTop = 229;
constexpr int kEmptyHeight = 40;
constexpr COLORREF kEmptyColour = RGB(0x78, 0x78, 0x78);
constexpr int kCaptionFont = -12;
constexpr int kEmptyFont = -13;

// The buttons cloned from btnCancel, by button index: left, width (0: the
// original's) and caption.
constexpr struct {
    // The order is that of the button index constants and of the click handlers in bindHandlers().
    // Two entries may share left 10 because Upload shows only in the photos mode and Set as
    // profile photo only in the photo mode. The latter ends at 10 + 170 = 180, just before Delete
    // at 188. The first caption is empty because setNativeMode() supplies it.
    int left;
    int width;
    const wchar_t* caption;
} kButtons[] = {{335, 90, L""},
                {257, 0, L"Report"},
                {10, 130, L"Upload photo"},
                {10, 170, L"Set as profile photo"},
                {188, 0, L"Delete"}};

// Room beside a caption that does not fit a button's width.
constexpr int kButtonPadding = 24;

// The social labels of the button bar.
constexpr const wchar_t* kSocialNames[kSocialNetworkCount] = {L"Facebook", L"Instagram", L"YouTube", L"X",
                                                               L"TikTok"};
// The same left edge as two of the buttons; they don't collide, since the labels show only in the
// profile mode and those buttons never do.
constexpr int kSocialLeft = 10;
constexpr int kSocialTop = 9;
constexpr int kSocialHeight = 16;
constexpr int kSocialGap = 14;
constexpr int kSocialFont = -11;
constexpr COLORREF kSocialColour = RGB(0x00, 0x46, 0xC8);
constexpr int kHandPointCursor = -21;

constexpr int kEscape = 27;
constexpr int kLeft = 37;
constexpr int kRight = 39;

// Waits for the page's fonts and pictures and two frames, then answers with
// the token.
constexpr char kSnapshotProbe[] =
    "(function(t){var imgs=Array.prototype.slice.call(document.images);"
    "Promise.all([document.fonts.ready].concat(imgs.map(function(i){return i.decode?i.decode().catch(function(){}):0;})))"
    ".then(function(){requestAnimationFrame(function(){requestAnimationFrame(function(){"
    "chrome.webview.postMessage(JSON.stringify({action:'viewerSnapshotReady',token:t}));});});});})(";

// The label starts hidden; setNativeMode() decides when it appears. Auto-sizing is off so that a
// long text wraps inside the fixed box.
vcl::Label* makeLabel(vcl::Ctl* parent, int top, int height, int fontHeight, COLORREF colour) {
    vcl::Label* label = vcl::createLabel(parent, kViewLeft, top, kViewWidth, height);
    label->alignment = 2;
    label->wordWrap = true;
    label->autoSize = false;
    label->font.face = L"Tahoma";
    label->font.height = fontHeight;
    label->font.color = colour;
    label->ownFont = true;
    label->transparent = true;
    label->visible = false;
    return label;
}

// The accent is the colour of the room's pnlTT bar, or of the room form when it has no such bar.
// build() computes the prefix once and both page models reuse it, so a later colour change in the
// room doesn't reach an open window.
std::string accentOf(vcl::Form& roomForm) {
    const vcl::Ctl* bar = roomForm.findChild("pnlTT");
    const COLORREF colour = bar ? bar->color : roomForm.color;
    return profilePagePrefix(languageId() == kLanguageArabic, GetRValue(colour), GetGValue(colour),
                             GetBValue(colour));
}

}  // namespace

// Without an owner the room's window takes that role. The form and its controls stay null until
// build().
UserProfileView::UserProfileView(RoomHost& host, UserRecord user, int page, HWND owner)
    : host_(host),
      room_(host.roomSession()),
      user_(std::move(user)),
      openPhotos_(page != 0),
      openFirstPhoto_(page == kFirstPhotoPage),
      owner_(owner ? owner : host.window().hwnd) {}

// The alive token is made only after the form has loaded, so it is still null here when build()
// gave up early.
UserProfileView::~UserProfileView() {
    if (alive_) *alive_ = false;
    for (PhotoItem& item : album_) freeBitmap(item.thumbnail);
    freeBitmap(portraitThumb_);
}

// The order matters: controls come before the handlers bound to them, handlers before the page
// load that triggers them, and the native mode after loadPage(), whose result decides whether
// native controls may show.
bool UserProfileView::build() {
    if (room_.closed() || user_.id.empty()) return false;
    form_ = std::make_unique<vcl::Form>();
    if (!form_->load(kFormName, owner_)) return false;
    // Three quarters of the screen's height: 1080 pixels give a client height of 810.
    form_->setClientSize(kClientWidth, MulDiv(GetSystemMetrics(SM_CYSCREEN), 3, 4));
    initDialogTitleBar(form_.get(), "Image2", "Image7");
    bindForm();
    // Made before the first request goes out; run() sets it to false when the window closes.
    alive_ = net::makeAliveToken();
    // Must be known before setNativeMode(), which picks the buttons and the empty-album text by
    // it.
    own_ = room_.api().isOwn(user_.id);
    createNativeControls();
    createButtons();
    prefix_ = accentOf(host_.window());
    vcl::Ctl* placeholder = form_->findChild("WB");
    // Takes the placeholder's size but not its position; without a placeholder the size is derived
    // from the form's.
    view_ = createHtmlView(form_.get(), kViewLeft, kViewTop,
                           placeholder ? placeholder->width : form_->width - 17,
                           placeholder ? placeholder->height : form_->height - 72);
    view_->anchors = vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom;
    // Stays hidden until the page reports its document ready, so a half-loaded page is never seen.
    view_->visible = false;
    bindHandlers();
    // The result can be ignored: on success setNativeMode() merely records the mode, and on
    // failure it shows the native controls.
    loadPage(false);
    setNativeMode(openPhotos_ ? kNativePhotos : kNativeProfile);
    form_->relayoutTree();
    form_->realizeNativeTree();
    page_ = openPhotos_ ? 2 : 0;
    requestProfile();
    if (openPhotos_) requestAlbum();
    // Until this is set armedProbe() does nothing, so no call made during the build can capture an
    // unfinished window; the call below makes up for any that came too early.
    built_ = true;
    // Kept apart from snapshotArmed_, which is cleared once the snapshot starts: run() still has
    // to know at the end that the window was opened for one.
    snapshotPendingAtOpen_ = !Automation::dialogSnapPath.empty();
    snapshotArmed_ = snapshotPendingAtOpen_;
    armedProbe();
    return true;
}

// Each control is optional: a form without one of them just goes without that part.
void UserProfileView::bindForm() {
    for (const char* name : kHiddenControls)
        if (vcl::Ctl* control = form_->findChild(name)) control->setVisible(false);
    for (const auto& panel : kLegacyPanels)
        if (vcl::Ctl* control = form_->findChild(panel.name)) {
            control->setBounds(kLegacyLeft + panel.left, kLegacyTop + panel.top, control->width, control->height);
            control->setVisible(true);
        }
    if (vcl::Ctl* name = form_->findChild("lblUN")) {
        name->font.color = kWhite;
        name->ownFont = true;
        name->color = kNameBar;
        name->setCaption(user_.displayName);
    }
    // Without ownFont set alongside, the colour would be put on a font the control doesn't claim
    // as its own.
    for (std::size_t i = 0; i < std::size(kStatLabels); ++i)
        if (vcl::Ctl* stat = form_->findChild(kStatLabels[i])) {
            stat->font.color = kStatColours[i];
            stat->ownFont = true;
        }
    if (languageId() == kLanguageArabic) mirrorFieldRows();
    avatarImage_ = form_->findChildAs<vcl::Image>("ppic");
    if (avatarImage_) {
        avatarImage_->center = true;
        avatarImage_->stretch = false;
        avatarImage_->drawSize = kAvatarSide;
        // An avatar number outside the range takes the nearest picture: -3 becomes U0 and 60
        // becomes U44.
        avatarImage_->setPicture(vcl::getPackImage("U" + std::to_string(std::clamp(user_.avatar, 0, kLastAvatar))));
    }
    vcl::Form* form = form_.get();
    // The raw pointer suffices because the button, and with it this handler, belongs to the form
    // it closes.
    if (vcl::Ctl* cancel = form_->findChild("btnCancel")) cancel->onClick = [form](vcl::Ctl*) { form->endModal(0); };
}

// Each label is reflected inside its own parent: in a parent 400 wide, a label at left 10 with
// width 80 moves to 400 - 10 - 80 = 310, again 10 from the edge. A second call would move
// everything back, so it must run just once per form.
void UserProfileView::mirrorFieldRows() {
    for (std::size_t i = 0; i < std::size(kFieldCaptions); ++i) {
        for (const char* name : {kFieldCaptions[i], kFieldLabels[i]}) {
            auto* label = form_->findChildAs<vcl::Label>(name);
            if (!label || !label->parent) continue;
            label->setBounds(label->parent->width - label->left - label->width, label->top, label->width,
                             label->height);
            label->alignment = kRightAligned;
        }
    }
}

void UserProfileView::createNativeControls() {
    grid_ = vcl::createChild<UpGrid>(form_.get(), kViewLeft, kViewTop, kViewWidth, kGridHeight);
    // The grid reads the album through this pointer, so album_ must stay the same object for as
    // long as the grid exists; its contents may change.
    grid_->items = &album_;
    grid_->visible = false;
    // Occupies the grid's place; the modes never show both. It ends at 29 + 480 = 509, which
    // leaves a small gap above the caption at 513.
    photoPanel_ = vcl::createPanel(form_.get(), kViewLeft, kViewTop, kViewWidth, kPhotoHeight);
    photoPanel_->color = kPhotoBack;
    photoPanel_->parentBackground = false;
    photoPanel_->bevelOuter = vcl::bvNone;
    photoPanel_->showCaption = false;
    photoPanel_->visible = false;
    // A child of the panel, so showing or hiding the panel is enough for the picture too.
    photoImage_ = vcl::createImage(photoPanel_, 0, 0, kViewWidth, kPhotoHeight);
    photoImage_->center = true;
    captionLabel_ = makeLabel(form_.get(), kCaptionTop, kCaptionHeight, kCaptionFont, kCaptionColour);
    emptyLabel_ = makeLabel(form_.get(), kEmptyTop, kEmptyHeight, kEmptyFont, kEmptyColour);
}

void UserProfileView::createButtons() {
    vcl::Ctl* bar = form_->findChild("btnbar");
    auto* cancel = form_->findChildAs<vcl::GlossyBtn>("btnCancel");
    // The buttons then all stay null, which is why each use of buttons_ tests the pointer first.
    if (!bar || !cancel) return;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const auto& spec = kButtons[i];
        vcl::GlossyBtn* button =
            cancel->cloneAt(bar, spec.left, *spec.caption ? translateText(spec.caption) : std::wstring());
        // A width of 0 keeps the one cloned from btnCancel.
        if (spec.width > 0) button->width = spec.width;
        button->anchors = vcl::akLeft | vcl::akTop;
        button->visible = false;
        buttons_[i] = button;
    }
}

// The handlers capture this without a guard. That holds because run() detaches the HTML view's
// handlers and destroys the form before the view object goes away.
void UserProfileView::bindHandlers() {
    view_->onReady = [this](bool ok) { onNavigated(ok); };
    view_->onMessage = [this](const std::string& message) { onPageMessage(message); };
    grid_->onItemClick = [this](int index) { openPhoto(index); };
    // Indexed like buttons_, so the order must follow the button constants.
    const std::array<std::function<void()>, 5> clicks = {
        [this] { clickModeButton(); }, [this] { reportFromMenu(); }, [this] { uploadPhoto(false); },
        [this] { setProfilePhoto(); }, [this] { deletePhoto(); }};
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]) buttons_[i]->onClick = [click = clicks[i]](vcl::Ctl*) { click(); };
    form_->onKeyDown = [this](int key) { return onKey(key); };
}

// Requires a build() that returned true, since the HTML view, the photo image and the alive token
// are used unchecked. Blocks until something ends the modal loop.
void UserProfileView::run() {
    host_.runModalDialog(*form_, owner_);
    // From here on endWindow() and armedProbe() do nothing; with the handlers detached and the
    // token false, late events find no open window.
    closed_ = true;
    view_->onReady = nullptr;
    view_->onMessage = nullptr;
    *alive_ = false;
    // The images must let go of their pictures before the bitmaps are freed, or they would hold
    // pointers to freed memory.
    if (avatarImage_) avatarImage_->setPicture(nullptr);
    photoImage_->setPicture(nullptr);
    for (PhotoItem& item : album_) freeBitmap(item.thumbnail);
    freeBitmap(portraitThumb_);
    // A closed room is told nothing. An expired session takes precedence over a load error, and
    // the error is left unreported when the window was opened for a snapshot.
    if (!room_.closed()) {
        if (sessionExpired_)
            room_.resync();
        else if (!error_.empty() && !snapshotPendingAtOpen_)
            room_.reportError(error_);
    }
    // Destroys the child controls as well, so the raw control pointers and form() must not be used
    // after this.
    form_.reset();
}

// May be called at any time: without a form, or after the modal loop has ended, it does nothing.
void UserProfileView::endWindow() {
    if (form_ && !closed_) form_->endModal(0);
}

// Only leaves a mark and closes; run() does the resync once the modal loop is over.
void UserProfileView::expire() {
    sessionExpired_ = true;
    endWindow();
}

// Leaves nativeMode_ alone, so setNativeMode(nativeMode_) can restore the same view if the page
// fails later.
void UserProfileView::hideNativeControls() {
    for (const auto& panel : kLegacyPanels)
        if (vcl::Ctl* control = form_->findChild(panel.name)) control->setVisible(false);
    for (vcl::Ctl* control : {static_cast<vcl::Ctl*>(grid_), static_cast<vcl::Ctl*>(photoPanel_),
                              static_cast<vcl::Ctl*>(captionLabel_), static_cast<vcl::Ctl*>(emptyLabel_)})
        control->setVisible(false);
    for (vcl::Label* label : socialLabels_) label->setVisible(false);
    for (vcl::GlossyBtn* button : buttons_)
        if (button) button->setVisible(false);
}

void UserProfileView::setNativeMode(int mode) {
    // Recorded even while a page covers the native view: onNavigated() falls back to it, and
    // onKey() decides by it.
    nativeMode_ = mode;
    if (pageShown()) {
        hideNativeControls();
        return;
    }
    for (const auto& panel : kLegacyPanels)
        if (vcl::Ctl* control = form_->findChild(panel.name)) control->setVisible(mode == kNativeProfile);
    for (vcl::Label* label : socialLabels_) label->setVisible(mode == kNativeProfile);
    grid_->setVisible(mode == kNativePhotos);
    photoPanel_->setVisible(mode == kNativePhoto);
    captionLabel_->setVisible(mode == kNativePhoto);
    // The empty text waits for the album's outcome; otherwise it would claim there are no photos
    // while they are still loading.
    const bool albumSettled = albumState_ == kAlbumLoaded || albumState_ == kAlbumFailed;
    if (albumState_ == kAlbumFailed)
        emptyLabel_->setCaption(errorText("error-loading-photos"));
    else
        emptyLabel_->setCaption(translateText(own_ ? L"No photos added, add new one." : L"No photos yet"));
    emptyLabel_->setVisible(mode == kNativePhotos && albumSettled && album_.empty());
    static const wchar_t* const kModeCaptions[] = {L"Photos", L"Profile", L"Back"};
    if (vcl::GlossyBtn* button = buttons_[kModeButton]) {
        button->setCaption(translateText(kModeCaptions[std::clamp(mode, 0, 2)]));
        fitModeButton(*button);
        // In the profile mode this button leads to the photos and appears only once the profile
        // has loaded well; in the other modes it is the way back and always shows.
        button->setVisible(mode != kNativeProfile || profileOk_);
    }
    // Hidden for the user's own profile and in the grid, where no single photo is on display.
    if (vcl::GlossyBtn* button = buttons_[kReportButton])
        button->setVisible(!own_ && (mode == kNativeProfile || mode == kNativePhoto));
    if (vcl::GlossyBtn* button = buttons_[kUploadButton]) button->setVisible(mode == kNativePhotos && own_);
    for (int index : {kSetPhotoButton, kDeleteButton})
        if (vcl::GlossyBtn* button = buttons_[static_cast<std::size_t>(index)])
            button->setVisible(mode == kNativePhoto && own_);
    if (vcl::Ctl* bar = form_->findChild("btnbar")) bar->invalidate();
    form_->invalidate();
}

// The right edge stays at 335 + 90 = 425. A caption 80 wide needs 80 + 24 = 104, so the button
// starts at 321; one 60 wide needs 84, so the designed 90 and left 335 remain. Working from the
// constants rather than the current bounds keeps repeated calls from drifting.
void UserProfileView::fitModeButton(vcl::GlossyBtn& button) {
    const int right = kButtons[kModeButton].left + kButtons[kModeButton].width;
    const int text = vcl::measureText(button.caption, vcl::getFont(button.effectiveFont())).cx;
    const int width = std::max(kButtons[kModeButton].width, text + kButtonPadding);
    button.setBounds(right - width, button.top, width, button.height);
}

void UserProfileView::clickModeButton() {
    if (nativeMode_ == kNativeProfile) {
        setNativeMode(kNativePhotos);
        // A failed album is tried again on each visit, while one that is loading or loaded isn't
        // requested twice.
        if (albumState_ == kAlbumNone || albumState_ == kAlbumFailed) requestAlbum();
    } else {
        // From a single photo the button leads to the grid, and from the grid to the profile.
        setNativeMode(nativeMode_ == kNativePhotos ? kNativeProfile : kNativePhotos);
    }
}

bool UserProfileView::onKey(int key) {
    // Escape goes back one level at a time: the photo page to the album page, the native photo to
    // the grid, and anything else closes the window.
    if (key == kEscape) {
        if (detail_ && pageShown())
            backToAlbum();
        else if (nativeMode_ == kNativePhoto)
            setNativeMode(kNativePhotos);
        else
            endWindow();
        return true;
    }
    if (key != kLeft && key != kRight) return false;
    const int count = static_cast<int>(album_.size());
    // openPhoto() sets this mode for the photo page too, so the arrows aren't limited to the
    // native photo.
    if (nativeMode_ != kNativePhoto || count < 2) return false;
    // Wraps at both ends: with 5 photos, right from 4 gives 0 and left from 0 gives (0 + 4) % 5 =
    // 4. Adding count first keeps the left operand from going negative.
    openPhoto(key == kRight ? (selectedIndex_ + 1) % count : (selectedIndex_ + count - 1) % count);
    return true;
}

void UserProfileView::uploadPhoto(bool fromPage) {
    const bool uploaded = openMyAlbum(host_, form_->hwnd);
    // The room may have closed or ended while the album window was open, so this is checked before
    // any new request.
    if (room_.closed() || room_.ended()) {
        endWindow();
        return;
    }
    // The native view reloads only after an upload; the page reloads its album and profile
    // whatever the outcome.
    if (!uploaded && !fromPage) return;
    albumState_ = kAlbumNone;
    requestAlbum();
    if (fromPage) requestProfile();
}

void UserProfileView::openSocialLink(const std::string& link) {
    if (link.empty()) return;
    ShellExecuteW(form_->hwnd, L"open", utf8ToWide(link).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Networks without a link are skipped and leave no gap: a label 54 wide at 10 puts the next one at
// 10 + 54 + 14 = 78.
void UserProfileView::createSocialLabels(const ProfileReplyData& data) {
    vcl::Ctl* bar = form_->findChild("btnbar");
    if (!bar) return;
    int left = kSocialLeft;
    for (int i = 0; i < kSocialNetworkCount; ++i) {
        const std::string& link = data.socialLinks[static_cast<std::size_t>(i)];
        if (link.empty()) continue;
        vcl::Label* label = vcl::createLabel(bar, left, kSocialTop, 0, kSocialHeight);
        label->name = "upsoc" + std::to_string(i);
        label->transparent = true;
        label->autoSize = false;
        label->font.face = L"Tahoma";
        label->font.height = kSocialFont;
        label->font.underline = 1;
        label->font.color = kSocialColour;
        label->ownFont = true;
        label->cursor = kHandPointCursor;
        label->hint = utf8ToWide(link);
        label->showHint = true;
        label->caption = kSocialNames[i];
        label->width = vcl::measureText(label->caption, vcl::getFont(label->font)).cx + 2;
        // The labels may be made after setNativeMode() has run, so they have to work out their
        // visibility themselves.
        label->visible = nativeMode_ == kNativeProfile && !pageShown();
        // The link is captured by value because the click comes long after this call's data
        // reference has ended.
        label->onClick = [this, link](vcl::Ctl*) { openSocialLink(link); };
        left += label->width + kSocialGap;
        socialLabels_.push_back(label);
    }
    bar->invalidate();
}

void UserProfileView::showLegacyProfile(const ProfileReplyData& data) {
    for (std::size_t i = 0; i < std::size(kFieldLabels); ++i)
        if (vcl::Ctl* label = form_->findChild(kFieldLabels[i])) label->setCaption(utf8ToWide(data.labels[i]));
    for (std::size_t i = 0; i < std::size(kStatLabels); ++i)
        if (vcl::Ctl* label = form_->findChild(kStatLabels[i])) label->setCaption(utf8ToWide(data.statLabels[i]));
    std::wstring about = utf8ToWide(data.statusLine);
    const std::wstring message = utf8ToWide(data.message);
    // The line break goes in only between two non-empty parts, so neither alone gets a blank line.
    if (!about.empty() && !message.empty()) about += L"\r\n";
    about += message;
    if (auto* memo = form_->findChildAs<vcl::Edit>("mmoABT")) memo->setText(about);
    // A repeated profile reply must not add a second row of labels on top of the first; the first
    // set stays.
    if (!socialLabelsMade_ && data.hasProfile) {
        socialLabelsMade_ = true;
        createSocialLabels(data);
    }
}

// The page.

bool UserProfileView::loadPage(bool detail) {
    // After one failed navigation no further page is tried and the window stays native.
    if (pageFailed_) return false;
    std::uint32_t size = 0;
    const std::uint8_t* entry = findPackEntry(detail ? kPhotoPage : kProfilePage, &size);
    // Returns before changing any state, so a caller replacing a shown page must clear the page
    // flags and hide the view itself, as openPhoto() and backToAlbum() do.
    if (!entry || size == 0) return false;
    detail_ = detail;
    pageLoading_ = true;
    pageReady_ = false;
    snapshotReady_ = false;
    // A snapshot answer still on its way from the previous page now carries an outdated token.
    ++snapshotToken_;
    hideNativeControls();
    // The entry is copied by its stated size, so it needs no terminating zero.
    view_->setHtml(std::string(reinterpret_cast<const char*>(entry), size));
    return true;
}

void UserProfileView::onNavigated(bool ok) {
    if (ok) {
        // A finished navigation doesn't yet make the page usable. This script posts a message back
        // with the kind of page it was sent for, and onPageMessage() shows and renders the page
        // when that arrives.
        view_->executeScript(std::string("chrome.webview.postMessage(JSON.stringify({action:'viewerDocumentReady',"
                                         "detail:") +
                             (detail_ ? "true" : "false") + "}));");
    } else {
        // The flags must be cleared before setNativeMode(), which would otherwise still take the
        // page as shown and hide the native controls.
        pageFailed_ = true;
        pageLoading_ = false;
        pageReady_ = false;
        view_->setVisible(false);
        setNativeMode(nativeMode_);
    }
    armedProbe();
}

ViewerState UserProfileView::viewerState() const {
    ViewerState state;
    state.detail = detail_;
    state.pageReady = pageReady_;
    state.snapshotToken = snapshotToken_;
    state.albumCount = static_cast<int>(album_.size());
    state.own = own_;
    state.busy = busy_;
    state.photoSelected = !selectedPhotoId_.empty();
    state.commentsAllowed = commentsAllowed_;
    for (int i = 0; i < kSocialNetworkCount; ++i)
        state.socialLinked[static_cast<std::size_t>(i)] = !data_.socialLinks[static_cast<std::size_t>(i)].empty();
    return state;
}

std::string UserProfileView::profileModel() const {
    ProfileModel model;
    model.name = wideToUtf8(user_.displayName);
    model.portrait = portrait_;
    // Photos without a data URL yet are passed on as empty strings, so positions in the page's
    // list stay those of album_, which openPhoto() expects.
    for (const PhotoItem& item : album_) model.album.push_back(item.dataUrl);
    model.own = own_;
    model.page = page_;
    return buildProfileModel(prefix_, model, data_);
}

std::string UserProfileView::photoModel() const {
    PhotoModel model;
    // With nothing selected, picture, caption and date stay empty.
    if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(album_.size())) {
        const PhotoItem& item = album_[static_cast<std::size_t>(selectedIndex_)];
        model.dataUrl = item.dataUrl;
        model.caption = item.caption;
        model.date = item.createdAt;
    }
    model.own = own_;
    model.commentsAllowed = commentsAllowed_;
    model.commentsJson = commentsJson_;
    model.busy = busy_;
    // Photo id and post count together, such as p7:2. Choosing another photo or posting a comment
    // changes the key.
    model.draftKey = selectedPhotoId_ + ':' + std::to_string(commentsPosted_);
    return buildPhotoModel(prefix_, model);
}

void UserProfileView::render() {
    // Callers needn't check the page's state; DocumentReady renders once the page can take it.
    if (!pageReady_) return;
    if (detail_) {
        // The album may have been replaced since the photo was opened, so its index is found again
        // by id; when the id is gone the old index stays.
        const int index = albumIndexOf(album_, selectedPhotoId_);
        if (index >= 0) selectedIndex_ = index;
        view_->executeScript("window.zunaImageRender(" + photoModel() + ");");
    } else {
        view_->executeScript("window.zunaRender(" + profileModel() + ");");
    }
    hideNativeControls();
    // While a snapshot is awaited, every render starts a new probe, so that the picture shows the
    // latest content and not an earlier render.
    if (!snapshotArmed_) return;
    snapshotReady_ = false;
    ++snapshotToken_;
    // Completes the call left open at the end of the constant: token 5 gives })(5);
    view_->executeScript(kSnapshotProbe + std::to_string(snapshotToken_) + ");");
}

void UserProfileView::onPageMessage(const std::string& text) {
    const PageMessage message = parsePageMessage(text);
    // Each message is judged against the state at its arrival, before any action is taken.
    if (!acceptsPageMessage(viewerState(), message)) return;
    switch (message.action) {
        case PageAction::DocumentReady:
            // A repeated ready message finds pageLoading_ already false and is ignored.
            if (!pageLoading_) return;
            pageLoading_ = false;
            // Must precede render(), which returns at once while the page isn't ready.
            pageReady_ = true;
            view_->setVisible(true);
            render();
            armedProbe();
            break;
        case PageAction::SnapshotReady:
            snapshotReady_ = true;
            armedProbe();
            break;
        case PageAction::Page:
            page_ = message.number;
            // The album is fetched only when its page is first opened, or again after a failure.
            if (page_ == 2 && (albumState_ == kAlbumNone || albumState_ == kAlbumFailed)) requestAlbum();
            break;
        case PageAction::PhotoOpen:
            openPhoto(message.number);
            break;
        case PageAction::SocialOpen:
            openSocialLink(data_.socialLinks[static_cast<std::size_t>(message.number)]);
            break;
        case PageAction::ReportProfile:
            sendReport("user", translateText(L"Report Profile ?"));
            break;
        case PageAction::UploadPhoto:
            uploadPhoto(true);
            break;
        case PageAction::Back:
            backToAlbum();
            break;
        case PageAction::DeletePhoto:
            deletePhoto();
            break;
        case PageAction::LegacyFlag:
            sendReport("photo", translateText(L"Report Photo\r\nAre you sure?"));
            break;
        case PageAction::SubmitComment:
            changeComment(false, message.text);
            break;
        case PageAction::DeleteComment:
            changeComment(true, message.text);
            break;
        case PageAction::None:
            break;
    }
}

// Shared by grid clicks, page messages and the arrow keys. It updates the native photo and the
// page alike, so either can be on display; an index outside the album is ignored.
void UserProfileView::openPhoto(int index) {
    if (index < 0 || index >= static_cast<int>(album_.size())) return;
    selectedIndex_ = index;
    // This reference is used down to the last line, so nothing called in between may resize or
    // replace album_.
    PhotoItem& item = album_[static_cast<std::size_t>(index)];
    photoImage_->setPicture(item.thumbnail);
    captionLabel_->setCaption(repairMojibake(item.caption));
    selectedPhotoId_ = item.id;
    page_ = 2;
    // The previous photo's comments go before the request, so they never show under the new photo
    // while its own are loading.
    commentsJson_ = "[]";
    commentsAllowed_ = false;
    requestComments();
    // A photo page already in place is just rendered again; otherwise it is loaded. If that isn't
    // possible, the flags are cleared so that setNativeMode() below shows the native photo.
    if (detail_ && pageReady_) {
        render();
    } else if (!loadPage(true)) {
        pageLoading_ = false;
        pageReady_ = false;
        view_->setVisible(false);
    }
    setNativeMode(kNativePhoto);
    if (item.dataUrl.empty()) downloadMedia();
}

void UserProfileView::backToAlbum() {
    selectedIndex_ = -1;
    selectedPhotoId_.clear();
    busy_ = false;
    page_ = 2;
    // With a page up this only records the mode. If the album page then can't be loaded, the
    // second call, made once the flags are clear, brings up the grid.
    setNativeMode(kNativePhotos);
    if (!loadPage(false)) {
        pageLoading_ = false;
        pageReady_ = false;
        view_->setVisible(false);
        setNativeMode(kNativePhotos);
    }
}

// Called wherever one of its conditions may have changed; the snapshot is taken by the first call
// that finds the window built, no request pending, and the page either rendered and settled or not
// in use.
void UserProfileView::armedProbe() {
    if (!snapshotArmed_ || !built_ || closed_ || pendingRequests_ > 0 || pageLoading_) return;
    if (pageReady_ && !snapshotReady_) return;
    // Disarmed first, so the snapshot can't be started twice.
    snapshotArmed_ = false;
    if (!pageReady_) {
        takeDialogSnapshot(form_.get(), true);
        return;
    }
    // The path is taken out and cleared, so a dialog opened later doesn't snapshot to it again.
    std::wstring path = std::move(Automation::dialogSnapPath);
    Automation::dialogSnapPath.clear();
    // The capture finishes later, when the form may be gone. The callback therefore holds only a
    // weak reference to its life flag and touches the form solely if the flag still exists and is
    // true.
    std::weak_ptr<bool> life = form_->life;
    vcl::Form* form = form_.get();
    view_->capturePreview(path, [life, form](bool) {
        const std::shared_ptr<bool> open = life.lock();
        if (!open || !*open) return;
        form->endModal(0);
        // Queued rather than called here, so the action doesn't run inside the capture's callback.
        net::postToUi([] {
            if (Automation::doneAction) Automation::doneAction();
        });
    });
}

void UserProfileView::finishRequest() {
    // Never drops below zero, since a negative count would hide a request started later from
    // armedProbe().
    pendingRequests_ = std::max(pendingRequests_ - 1, 0);
    armedProbe();
}

bool UserProfileView::ask(const std::wstring& question) {
    return host_.askConfirm(question, form_->hwnd);
}

void UserProfileView::tell(const std::wstring& text) {
    host_.showMessageBox(text, L"", form_->hwnd);
}

void UserProfileView::showError(const std::string& code) {
    tell(errorText(code));
}

// The view lives on this stack frame for the whole modal run. When build() refuses, the call
// returns without showing anything.
void openUserProfile(RoomHost& host, UserRecord user, int openPhotos, HWND owner) {
    UserProfileView view(host, std::move(user), openPhotos, owner);
    if (view.build()) view.run();
}

}  // namespace app
