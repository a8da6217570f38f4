// The room presentation test: the room window built offline from the pack,
// its presentation rules checked one at a time in a fixed order with fixed
// labels, the settings restored afterwards.
#include "room/room_presentation_test.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>

#include "core/emoticons.h"
#include "core/json.h"
#include "core/program_win.h"
#include "core/selftest_log.h"
#include "core/selftest_run.h"
#include "core/settings.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/panel.h"
#include "forms/controls/tab_set.h"
#include "forms/controls/vlist.h"
#include "forms/draw/image.h"
#include "forms/draw/image_rules.h"
#include "forms/draw/scratch_dc.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "forms/pack/pack.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "room/talk.h"

namespace app {
namespace {

// Builds a room window without a network, drives it with fixed JSON, settings and clicks, and logs
// a labelled pass or fail for what the controls and records then show. runRoomPresentationTest
// prepares the settings, session and window, and runChecks walks through the check groups. The
// groups share one window and the global settings, so users, lines and font size left by one group
// are still there for the next. Missing controls are mostly met with null tests, so that they fail
// a check instead of ending the run. The two probes outside the unnamed namespace measure a
// painted user row and the composer bar.
constexpr int kProbeWidth = 320;
constexpr int kProbeHeight = 40;
constexpr int kProbeColumns = 30;
constexpr int kLogoSide = 31;
// Index of the fifth group's first id in emoticonIds(): 210 ids less 192 leaves 18, the number of
// children checkFormatAndPicker expects in the fifth picker group.
constexpr std::size_t kExtraGroupStart = 192;
constexpr char kAirplane[] = "\xD8\xA8\xD8\xB7\xD9\x8A\xD8\xA7\xD8\xB1\xD8\xA9";
// The angle brackets are deliberate test input: the name must come through the welcome
// placeholders unchanged, not be taken for markup.
constexpr char kViewerName[] = "Viewer<Name>";

// The fixture's snapshot with that welcome text (no quotes in it).
std::string fixtureState(const std::string& welcome) {
    // The speaker holds the microphone and the second user waits in the queue; checkSnapshot
    // relies on both ids and on the two different room names.
    return R"({"ok":true,"room":{"name":"Fixture","settings":{"welcome":")" + welcome +
           R"(","title":"Independent title"}},"users":[{"id":"speaker","username":"Speaker","role":"member"},)"
           R"({"id":"queued","username":"Queued","role":"guest"}],"voice":{"holderId":"speaker",)"
           R"("holderName":"Speaker","remainingSeconds":120,"queue":[{"id":"queued"}]},"cursor":1})";
}
// The bar separates welcome lines and the placeholder is spelt in three cases. The expected text
// is three lines joined by newlines, with the viewer's name in each.
constexpr char kGreetings[] = "Hello %name%|Again %NAME%|Mixed %NaMe%";
constexpr char kSpeakerMessage[] =
    R"({"type":"message","from":{"id":"speaker","username":"Speaker","role":"admin"},"text":"Fixture line"})";
constexpr char kBroadcast[] =
    R"({"type":"message","from":{"id":"speaker","username":"Speaker","role":"master"},)"
    R"("text":"Fixture announcement","serverBroadcast":true})";
// Has no voice object at all, which must clear the holder, queue and timer left by the earlier
// snapshot.
constexpr char kVoiceGone[] = R"({"users":[],"cursor":2})";

// The result of parseJson is not passed on, so the fixture texts must be valid JSON.
JsonValue parsed(const std::string& text) {
    JsonValue value;
    parseJson(text, value);
    return value;
}

// Reads the control's own flag, not its parents'. A missing control counts as hidden, so a
// "hidden" check means something only after an earlier check has proved that the control exists.
bool shown(const vcl::Ctl* control) {
    return control && control->visible;
}

// Gives null for a missing parent or an index past the end, which lets the grid check look up
// fixed positions before knowing that the popup opened.
vcl::Ctl* childAt(vcl::Ctl* parent, std::size_t index) {
    return parent && index < parent->children.size() ? parent->children[index].get() : nullptr;
}

vcl::MenuItem* menuItem(RoomWindow& room, const char* menuName, const char* itemName) {
    return room.findMenuItem(room.findMenu(menuName), itemName);
}

void checkEmoticons(SelfTestLog& log) {
    const std::vector<int>& ids = emoticonIds();
    // The size test has to stay first: it guards the index 192 and the call to back() when the
    // list is shorter.
    log.checkNoFlush(ids.size() == 210 && ids[kExtraGroupStart] == 209 && ids.back() == 326,
                     "All five Android groups expose their exact 210 emoji IDs");
    bool decoded = true;
    for (int id : ids) {
        std::uint32_t size = 0;
        const vcl::Bitmap* picture = vcl::getPackImage("E" + std::to_string(id));
        // Both sides are needed: the raw pack entry must exist under "P:E" plus the id, and the
        // image must decode to a non-empty bitmap. One failure keeps decoded false for the rest of
        // the loop.
        decoded = decoded && findPackEntry("P:E" + std::to_string(id), &size) && picture &&
                  picture->width > 0 && picture->height > 0;
    }
    log.checkNoFlush(decoded, "Every Android emoji resource decodes from its original GIF or PNG bytes");
    const vcl::AnimatedImage* highResolution = vcl::getAnimatedImage(324);
    log.checkNoFlush(highResolution && highResolution->frameCount == 34,
                     "Emoji 324 uses the owner's 34-frame high-resolution animation");
    // Ids 1 and 999 must answer 0, while 324 has a size of its own, apart from the 28 and 52
    // groups below.
    bool sizes = emoticonSize(324) == 96 && emoticonSize(1) == 0 && emoticonSize(999) == 0;
    for (int id : {209, 210, 232, 242, 243, 252, 257, 258}) sizes = sizes && emoticonSize(id) == 28;
    for (int id : {283, 284, 298, 299, 310, 312, 321, 323, 326}) sizes = sizes && emoticonSize(id) == 52;
    log.checkNoFlush(sizes, "Fifth-group fixed 28 and 52 pixel sizes match the Android release");
    const vcl::AnimatedImage* animated = vcl::getAnimatedImage(326);
    std::set<int> framesShown;
    if (animated)
        for (std::uint32_t t = 0; t <= 5980; t += 20) framesShown.insert(vcl::frameAt(animated->delays, t));
    const vcl::AnimatedImage* still321 = vcl::getAnimatedImage(321);
    const vcl::AnimatedImage* still323 = vcl::getAnimatedImage(323);
    log.checkNoFlush(
        animated && animated->frameCount > 1 && framesShown.size() > 1 && still321 &&
            still321->frameCount == 1 && still323 && still323->frameCount == 1,
        "Original GIF frame timing is retained and original single-frame exceptions remain identified");
    const vcl::Bitmap* airplane = vcl::getPackImage("S7");
    log.checkNoFlush(airplane && airplane->width == 24 && airplane->height == 24,
                     "Supplied airplane artwork is cropped to a status-sized circular badge");
}

void checkStatusItems(SelfTestLog& log, RoomWindow& room) {
    const vcl::MenuItem* airplane = menuItem(room, "OptionsMenu", "ZunaStatusAirplane");
    log.checkNoFlush(airplane && airplane->caption == utf8ToWide(kAirplane),
                     "Airplane status preserves the exact Android label");
    const vcl::MenuItem* car = menuItem(room, "OptionsMenu", "ZunaStatusCar");
    const vcl::ImageList* images = room.findImageList("ILMenuX");
    // Compares bitmap pointers, not pixels: the menu's image list must hold the very objects
    // getPackImage returns, so filling the list with copies would fail this check.
    log.checkNoFlush(car && airplane && images && car->imageIndex != airplane->imageIndex &&
                         images->image(car->imageIndex) == vcl::getPackImage("S6") &&
                         images->image(airplane->imageIndex) == vcl::getPackImage("S7"),
                     "Car status keeps the original S6 car glyph; airplane has its own glyph");
}

// The expected heights follow (font size + 7) * 2 per text line, with a floor of 50 and a cap of
// four lines. Font size 10 gives 34 per line: one line is raised to 50, three give 102, and six
// stop at 136.
void checkComposer(SelfTestLog& log, RoomWindow& room) {
    vcl::Ctl* bar = room.findChild("txtBar");
    vcl::Ctl* line = room.findChild("TLine13");
    g_settings.chatFontSize = 10;
    const int one = probeComposerHeight(room, L"one");
    const int three = probeComposerHeight(room, L"1\r\n2\r\n3");
    const int six = probeComposerHeight(room, L"1\r\n2\r\n3\r\n4\r\n5\r\n6");
    // The chat panel is restacked around the bar: with the bar 136 high and its top at the panel
    // height less 138, 2 pixels remain below it, and the separator line sits 2 above it.
    log.checkNoFlush(
        one == 50 && three == 102 && six == 136 && bar && room.controls().pnlTextChat &&
            bar->top == room.controls().pnlTextChat->height - 138 && line && line->top == bar->top - 2 &&
            room.controls().txtMessage->height >= 115,
        "Composer bar grows per txtMessageChange: 50 for one line, 3x34, capped at 4x34, chat restacked");
    g_settings.chatFontSize = 16;
    // Two lines at font size 16 make 2 * (16 + 7) * 2 = 92.
    log.checkNoFlush(probeComposerHeight(room, L"1\r\n2") == 92,
                     "Composer line unit follows the composer font size");
    // This size stays in force after the group ends; checkSnapshot expects 18 on an incoming
    // message.
    g_settings.chatFontSize = 18;
    log.checkNoFlush(probeComposerHeight(room, L"") == 50, "Empty composer returns to the 50 pixel bar");
    // Sets the text directly because probeComposerHeight also calls layoutComposer, which would
    // hide a missing change notification. Three lines at size 18 make 3 * 50 = 150.
    room.controls().txtMessage->setText(L"1\r\n2\r\n3");
    log.checkNoFlush(bar && bar->height == (18 + 7) * 6,
                     "Assigning composer text alone re-runs txtMessageChange (memo OnChange)");
    room.controls().txtMessage->setText(L"");
    log.checkNoFlush(bar && bar->height == 50 && !room.typing(),
                     "Clearing the composer after sending restores the bar and ends typing");
}

void checkPause(SelfTestLog& log, RoomWindow& room) {
    // Pausing comes first, so that the two messages added next are held and counted, giving the
    // caption "2".
    room.setChatPaused(true);
    for (const wchar_t* text : {L"Held one", L"Held two"}) {
        ChatMsg line;
        line.senderName = L"Peer";
        line.text = text;
        room.addChatMessage(nullptr, line);
    }
    log.checkNoFlush(shown(room.controls().pnlNoFlood) && shown(room.controls().pnlTPC) &&
                         room.controls().pnlTPC->caption == L"2" &&
                         room.controls().pnlNoFlood->caption == resourceString("UnitMain_rsTPause"),
                     "Paused text shows rsTPause with the orange held-message counter");
    room.setChatPaused(false);
    // Called explicitly, so the check does not depend on whether resuming has already updated the
    // panel.
    room.updateNoFloodPanel();
    log.checkNoFlush(!shown(room.controls().pnlNoFlood), "Resuming text hides the pause counter");
}

// Paints one row per pair of identity kind and role rank and compares the colour lists at its
// right edge. Equal lists across ranks show that rank does not alter that strip; different lists
// across kinds show that the badge does.
void checkIdentityRows(SelfTestLog& log, RoomWindow& room) {
    const auto p1 = identityRowColours(room, "", 0);
    const auto p2 = identityRowColours(room, "", 1);
    const auto p3 = identityRowColours(room, "protected", 0);
    const auto p4 = identityRowColours(room, "protected", 1);
    const auto p5 = identityRowColours(room, "premium", 0);
    const auto p6 = identityRowColours(room, "premium", 6);
    // The emptiness test matters: a canvas that could not be made returns an empty list, and two
    // empty lists would compare as equal.
    log.checkNoFlush(!p1.empty() && p1 == p2, "Room membership alone does not invent a protected-file badge");
    log.checkNoFlush(p3 != p1 && p3 == p4,
                     "Protected-file badge appears for guests independently of room membership");
    log.checkNoFlush(p5 != p1 && p5 != p3 && p5 == p6,
                     "Premium crown uses original distinct resource independently of room rank");
}

void checkSnapshot(SelfTestLog& log, RoomWindow& room) {
    // Earlier groups may have left lines behind, and the welcome check below expects exactly one.
    // The flag is cleared too, because applyState adds the welcome only while it is unset.
    OpenRoomRecords(room).publicLines().clear();
    OpenRoomRecords(room).welcomeShown() = false;
    const JsonValue state = parsed(fixtureState("Welcome fixture"));
    room.applyState(state, false);
    log.checkNoFlush(room.roomName() == L"Fixture" && room.roomTitle() == L"Independent title" &&
                         room.controls().btnRoomName->caption == L"Fixture" && room.controls().lblTitle &&
                         room.controls().lblTitle->caption == L"Independent title",
                     "Room name and configured title populate their separate original controls");
    log.checkNoFlush(room.voiceHolderId() == "speaker" && room.voiceQueue().count("queued") == 1,
                     "Speaker and queued hand remain distinct states");
    const vcl::Ctl* speaker = room.controls().btnUserName;
    const vcl::Ctl* timer = room.controls().btnTalking;
    log.checkNoFlush(speaker && timer && speaker->left == 119 && speaker->width == 192 &&
                         timer->left == 315 && timer->width == 218,
                     "Mic strip retains original DFM name and timer geometry");
    log.checkNoFlush(shown(speaker) && shown(timer),
                     "Active microphone reveals speaker and remaining-time controls");
    log.checkNoFlush(room.publicLines().size() == 1 && room.publicLines()[0].kind == kChatWelcome &&
                         room.publicLines()[0].text == L"Welcome fixture",
                     "Initial welcome uses dedicated source presentation hook");
    // Applies the same state again with the flag left set; the line count must not move.
    const std::size_t count = room.publicLines().size();
    room.applyState(state, false);
    log.checkNoFlush(room.publicLines().size() == count, "Polling does not duplicate the initial welcome");
    // Clearing the flag makes the next snapshot count as a first one, so the placeholder text is
    // expanded and appended.
    OpenRoomRecords(room).welcomeShown() = false;
    room.applyState(parsed(fixtureState(kGreetings)), false);
    const std::wstring viewer = utf8ToWide(kViewerName);
    log.checkNoFlush(
        !room.publicLines().empty() &&
            room.publicLines().back().text == L"Hello " + viewer + L"\nAgain " + viewer + L"\nMixed " + viewer,
        "Welcome separators and case-insensitive source name placeholders expand as literal text");
    OpenRoomRecords(room).welcomeShown() = false;
    // Stays on until the saved settings come back at the end of the run, so the broadcast applied
    // further down must appear in spite of it.
    g_settings.noAdminNotices = true;
    const std::size_t before = room.publicLines().size();
    room.applyState(parsed(fixtureState(kGreetings)), false);
    // The flag must be set even though no line was added: a suppressed welcome is used up, and
    // does not turn up later when notices are switched on again.
    log.checkNoFlush(room.publicLines().size() == before && room.welcomeShown(),
                     "Disabled administrator notices suppress the one-time welcome");
    room.applyEvent(parsed(kSpeakerMessage));
    const ChatMsg* last = room.publicLines().empty() ? nullptr : &room.publicLines().back();
    // Role "admin" must become rank 2. The event carries no font size, so the 18 has to come from
    // the viewer's own settings.
    log.checkNoFlush(last && last->kind == kChatMessage && last->roleRank == 2 && last->fontSize == 18,
                     "Incoming text retains source role and viewer-local font size");
    room.applyEvent(parsed(kBroadcast));
    // Fetched afresh because adding a line may move the stored lines and leave the earlier pointer
    // invalid.
    last = room.publicLines().empty() ? nullptr : &room.publicLines().back();
    log.checkNoFlush(
        last && last->kind == kChatBroadcast && last->senderName == L"Speaker" && !last->framed,
        "Ordinary public announcements use the recovered pb presentation without inventing popup flags");
    room.applyState(parsed(kVoiceGone), false);
    log.checkNoFlush(room.voiceHolderId().empty() && room.voiceHolderName().empty() && room.voiceQueue().empty() &&
                         room.voiceDuplex().empty() && room.voiceRemainingSeconds() == 0,
                     "Unavailable voice snapshot clears stale speaker and queue presentation");
    // The same two controls were proved present and visible above, so hidden here cannot simply
    // mean missing.
    log.checkNoFlush(!shown(speaker) && !shown(timer),
                     "Stale speaker and timer are hidden after voice is unavailable");
}

void checkTalkCaption(SelfTestLog& log, RoomWindow& room) {
    // A wrong caption is planted first; otherwise a button that nobody updated could still pass
    // with its initial text.
    if (room.controls().btnTalk) room.controls().btnTalk->setCaption(L"stale");
    OpenRoomRecords(room).talk() = std::make_unique<Talk>(room);
    // The new Talk has not joined any conversation, so toggling the mute exercises its caption
    // update in the idle state.
    room.talk()->togglePlaybackMute();
    log.checkNoFlush(
        room.controls().btnTalk && room.controls().btnTalk->caption == resourceString("UnitMain_rsTalk"),
        "Idle voice UI restores the original Talk caption after state transitions");
}

// Checks 38 to 42: the font tools and the emoticon picker.
void checkFormatAndPicker(SelfTestLog& log, RoomWindow& room) {
    vcl::MenuItem* fontItem = menuItem(room, "FileMenu", "ChangeFont1");
    if (!room.findMenu("FileMenu")) {
        log.checkNoFlush(false, "Original FileMenu is available");
    } else {
        // Runs the handler the menu item would run when clicked; the result is then read from the
        // visibility of Panel6.
        if (fontItem && fontItem->onClick) fontItem->onClick(fontItem);
        log.checkNoFlush(
            shown(room.findChild("Panel6")),
            "Font Settings opens the original inline font tools rather than a system font chooser");
    }
    openEmoticonPicker(room);
    vcl::Form* popup = room.emoticonPopup();
    vcl::Ctl* group = popup ? popup->findChild("PN5") : nullptr;
    auto* icon = popup ? popup->findChildAs<vcl::Image>("IG5") : nullptr;
    log.checkNoFlush(group && group->children.size() == 18 && icon && icon->picture,
                     "Fifth picker group contains eighteen emoji and its separate static category icon");
    // Selects the fifth category by its own click handler, which must set the popup's tag to 5 and
    // show the group before the grid is measured.
    if (icon && icon->onClick) icon->onClick(icon);
    const vcl::Ctl* first = childAt(group, 0);
    const vcl::Ctl* second = childAt(group, 1);
    const vcl::Ctl* eighth = childAt(group, 7);
    const vcl::Ctl* ninth = childAt(group, 8);
    const vcl::Ctl* seventeenth = childAt(group, 16);
    // Positions 0 and 7 share a row and position 8 starts the next one, 43 lower, which proves
    // eight columns. Columns are 42 apart for cells 40 wide, and position 16 opens a third row for
    // the last two of the eighteen.
    log.checkNoFlush(popup && popup->tag == 5 && shown(group) && first && second && eighth && ninth &&
                         seventeenth && first->top == eighth->top && ninth->top == first->top + 43 &&
                         second->left == first->left + 42 && first->width == 40 &&
                         seventeenth->top > ninth->top,
                     "Fifth picker category uses the original 8-column 40x40 emoji grid");
    log.checkNoFlush(icon && icon->center && !icon->stretch && icon->picture && icon->picture->width == 28,
                     "Fifth category icon is a native 28x28 original glyph like IL1");
    auto* firstIcon = popup ? popup->findChildAs<vcl::Image>("IG1") : nullptr;
    // Choosing the first category makes the fifth inactive, so both states can be read at once:
    // alpha 255 for the chosen icon and 77, about 30% of 255, for the other.
    if (firstIcon && firstIcon->onClick) firstIcon->onClick(firstIcon);
    log.checkNoFlush(
        firstIcon && firstIcon->center && !firstIcon->stretch && firstIcon->alpha == 255 && icon &&
            icon->alpha == 77,
        "Category icons are centred at native size; the inactive fifth icon uses IL1's 30% opacity");
    room.hideEmoticonPopup();
}

// Runs the groups in the fixed order of the log. Several replace the room's users or lines
// outright, so a new check should set up its own records instead of counting on what the previous
// group left.
void runChecks(SelfTestLog& log, RoomWindow& room) {
    auto* logo = room.findChildAs<vcl::Image>("Image9");
    log.checkNoFlush(logo && logo->picture && logo->width == kLogoSide && logo->height == kLogoSide &&
                         logo->top + kLogoSide <= room.controls().pnlTT->height,
                     "Room corner logo fits the source title strip instead of being clipped at 110 pixels");
    const UserRecord pink =
        parseUserRecord(parsed(R"({"id":"pink","username":"Pink","role":"master","roleCode":5})"));
    // The explicit roleCode of 5 must win over the role text "master", which is given alongside
    // it.
    log.checkNoFlush(pink.roleRank == 5, "Original pink-master code remains separate from red master");

    UserRecord styled;
    styled.id = "styled";
    styled.displayName = L"Styled";
    styled.nameStyle = 1;
    styled.identityKind = "premium";
    UserRecord plain;
    plain.id = "plain";
    plain.displayName = L"Plain";
    OpenRoomRecords(room).users() = {styled, plain};
    // Recomputes the row offsets after the records were replaced directly; the checks below read
    // those offsets.
    room.refreshUserList();
    const vcl::VList* list = room.controls().userList;
    // The styled row is 48 high and the plain one 88 - 48 = 40, with a final offset marking the
    // end. Pixel 47 still belongs to row 0, 48 starts row 1, and 88 is past the last row and gives
    // -1.
    log.checkNoFlush(list->rowOffsets.size() >= 3 && list->rowOffsets[0] == 0 && list->rowOffsets[1] == 48 &&
                         list->rowOffsets[2] == 88 && list->rowAt(47) == 0 && list->rowAt(48) == 1 &&
                         list->rowAt(88) == -1,
                     "Styled and compact source row heights preserve paint and click boundaries");

    checkEmoticons(log);
    checkStatusItems(log, room);
    const vcl::TabSet* tabs = room.controls().PTab;
    log.checkNoFlush(!tabs->tabs.empty() &&
                         tabs->tabs[0].caption == translateText(resourceString("UnitMain_rsAll")) &&
                         tabs->tabs[0].imageIndex == kPublicTabImage && tabs->images &&
                         tabs->images->image(kPublicTabImage) == vcl::getPackImage("USERS"),
                     "Public tab is the original rsAll caption with the USERS glyph (NewPrivate(rsAll,66))");
    log.checkNoFlush(room.controls().pnlUsers->width == kUsersPaneWidth,
                     "Users pane uses the original LoadSettings width of 414 pixels");
    checkComposer(log, room);
    checkPause(log, room);
    checkIdentityRows(log, room);
    checkSnapshot(log, room);
    checkTalkCaption(log, room);
    checkFormatAndPicker(log, room);
}

}  // namespace

// Replaces the user list and leaves it replaced, then has the window paint row 0 into an
// off-screen canvas, with no need for a visible window.
std::vector<std::uint32_t> identityRowColours(RoomWindow& room, const std::string& identityKind,
                                              int roleRank) {
    UserRecord user;
    user.id = "identity";
    user.displayName = L"Identity";
    user.identityKind = identityKind;
    user.roleRank = roleRank;
    OpenRoomRecords(room).users() = {user};
    vcl::ScratchDc canvas(kProbeWidth, kProbeHeight, RGB(255, 255, 255));
    if (!canvas.ok()) return {};
    room.paintUserRow(canvas.dc(), RECT{0, 0, kProbeWidth, kProbeHeight}, 0, false, false);
    // GDI may batch drawing calls, so they must be completed before the pixel memory is read
    // directly.
    GdiFlush();
    std::set<std::uint32_t> colours;
    const std::uint32_t* pixels = canvas.pixels().pixels;
    // Reads columns 290 to 319 of every row and masks off the top byte, leaving the colour. The
    // set sorts and removes duplicates, so two results can be compared with a plain ==.
    for (int y = 0; y < kProbeHeight; ++y)
        for (int x = kProbeWidth - kProbeColumns; x < kProbeWidth; ++x)
            colours.insert(pixels[y * kProbeWidth + x] & 0xFFFFFF);
    return std::vector<std::uint32_t>(colours.begin(), colours.end());
}

// Lays the composer out explicitly after setting the text, so the height is current whether or not
// the change handler ran. The text stays in the composer afterwards.
int probeComposerHeight(RoomWindow& room, const std::wstring& text) {
    room.controls().txtMessage->setText(text);
    room.layoutComposer();
    const vcl::Ctl* bar = room.findChild("txtBar");
    return bar ? bar->height : -1;
}

int runRoomPresentationTest(const std::wstring& outPath) {
    SelfTestRun run(outPath, SelfTestFrame());
    if (!run.ready()) return 2;
    // Taken before the first change to the settings; the early return above leaves them as they
    // were.
    const Settings saved = g_settings;
    g_settings.soundAlerts = false;
    g_settings.noAdminNotices = false;
    g_settings.chatFontSize = 18;
    int result = 1;
    {
        SelfTestLog& log = run.log();
        auto room = std::make_unique<RoomWindow>();
        // The request functions are emptied before the session opens, so that neither opening nor
        // the checks can reach a server through them.
        OpenRoomRecords(*room).services().get = {};
        OpenRoomRecords(*room).services().post = {};
        OpenRoomRecords(*room).services().startRequest = {};
        Session session;
        session.sessionId = "self";
        session.username = kViewerName;
        session.role = "member";
        session.roomDisplayName = L"Presentation fixture";
        room->setSession(session);
        room->openSession();
        const bool built = room->build();
        log.checkNoFlush(built, "Room presentation builds offline from original resources");
        // A failed build is logged as one failed check and the rest are skipped, since they use
        // the room's controls without testing each of them.
        if (built) runChecks(log, *room);
        // Talk was created with a reference to the room, so it is released while the room still
        // exists.
        OpenRoomRecords(*room).talk().reset();
        room.reset();
        result = run.finish();
    }
    // Restored after the room is destroyed, so the window has run its whole life, teardown
    // included, under the test settings.
    g_settings = saved;
    return result;
}

}  // namespace app
