// --design-selftest: the room palette on the room form and the room dialogs,
// the painted chat's fixture lines, and the painting rules of the gradient
// panel and the glossy button, read from control fields and sampled pixels.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "admin/room_theme_win.h"
#include "core/json.h"
#include "core/selftest_log.h"
#include "core/selftest_run.h"
#include "forms/base/form.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/grad_panel.h"
#include "forms/draw/image.h"
#include "forms/draw/scratch_dc.h"
#include "room/chat_layout.h"
#include "room/chat_view.h"
#include "room/open_room_records.h"
#include "room/room_form_selftests.h"
#include "room/room_window.h"

namespace app {
namespace {

constexpr char kPaletteRoom[] =
    R"({"color":"#DDEEFF","settings":{"desktopTheme":["#112233","#445566","#778899","#AABBCC","#DDEEFF"]}})";
constexpr char kColourOnlyRoom[] = R"({"color":"#123456","settings":{}})";
constexpr char kFlatRoom[] = R"({"settings":{"desktopThemeFlat":true}})";
// A COLORREF holds blue in the high byte and red in the low one, so the palette's "#DDEEFF" is
// written 0xFFEEDD here. `kLines` and `kBars` are "#778899" and "#445566" turned round in the same
// way, and `kRoomColour` is "#123456".
constexpr COLORREF kFrame = 0xFFEEDD;
constexpr COLORREF kLines = 0x998877;
constexpr COLORREF kBars = 0x665544;
constexpr COLORREF kRoomColour = 0x563412;
constexpr COLORREF kWhite = 0xFFFFFF;
// Red and blue are equal here, so the value reads the same in either byte order.
constexpr COLORREF kJoinGreen = 0xE1FFE1;  // the chat page's H1 style
constexpr int kSampleWidth = 100;
constexpr int kSampleHeight = 50;
// The ink is measured in the sample's upper left part only, leaving out the last 12 columns and
// the last 12 rows.
constexpr int kInkWidth = 88;
constexpr int kInkHeight = 38;
constexpr int kEmoticonBox = 28;

struct ThemedDialog {
    const char* form;
    const char* bar;  // the gradient panel of its buttons
};
// The bar is named per form because the manage form's button panel is not called "btnbar" like the
// others.
constexpr ThemedDialog kThemedDialogs[] = {
    {"TFRMBANUSER", "btnbar"}, {"TFRMADDUSER", "btnbar"},  {"TFRMSETTINGS", "btnbar"},
    {"TFRMUSERPROFILE", "btnbar"}, {"TFRMMANAGE", "pnlLC"},
};

JsonValue parsed(const char* text) {
    JsonValue value;
    parseJson(text, value);
    return value;
}

// Leaves `kPaletteRoom` applied to the room. `checkDialogPalettes` reads that palette back through
// `room.palette()`, so this check has to come before it.
void checkRoomPalette(RoomWindow& room, SelfTestLog& log) {
    applyRoomTheme(room, parsed(kPaletteRoom));
    log.checkNoFlush(namedControlColor(room, "pnlTT") == kFrame,
                     "Room palette: pnlTT takes the frame colour");
    log.checkNoFlush(namedControlColor(room, "PT1") == kLines, "Room palette: PT1 takes the lines colour");
    log.checkNoFlush(gradientRuns(room, "AudioBar", kWhite, kBars),
                     "Room palette: AudioBar fades from white to the bars colour");
    log.checkNoFlush(room.menuHighlightColor == kBars, "Room palette: the menu selection takes the bars colour");
}

void checkDialogPalettes(RoomWindow& room, SelfTestLog& log) {
    for (const ThemedDialog& dialog : kThemedDialogs) {
        vcl::Form form;
        // A form that fails to load leaves `themed` false, so it shows up in the log as a failed
        // check under its own name and the loop goes on to the next dialog.
        bool themed = form.load(dialog.form, room.hwnd);
        if (themed) {
            // The dialogs are themed from the palette the room already holds, not from the JSON,
            // so this also covers what the room kept of it.
            applyManageTheme(room.palette(), form);
            themed = namedControlColor(form, "pnlTT") == kFrame &&
                     namedControlColor(form, "TLine1") == kLines &&
                     gradientRuns(form, dialog.bar, kWhite, kBars);
        }
        log.checkNoFlush(themed, std::string("Dialog palette: ") + dialog.form +
                                     " has the frame, line and white-to-bars button bar colours");
    }
}

// Counts on `checkRoomPalette` having run on the same room: `kBars` does not occur in
// `kColourOnlyRoom` but comes from `kPaletteRoom`, and the first check expects AudioBar to have it
// still.
void checkRoomColourAndFlat(RoomWindow& room, SelfTestLog& log) {
    applyRoomTheme(room, parsed(kColourOnlyRoom));
    const auto* audio = room.findChildAs<vcl::GradPanel>("AudioBar");
    log.checkNoFlush(namedControlColor(room, "pnlTT") == kRoomColour && audio && audio->color2 == kBars,
                     "A room without a desktop palette keeps its room colour in the title bar");
    applyRoomTheme(room, parsed(kFlatRoom));
    // The same panel pointer serves both checks, since applying a theme is expected to recolour
    // the control and not to replace it. Equal end colours turn the gradient into one solid fill.
    log.checkNoFlush(audio && audio->color1 == audio->color2, "A flat look paints AudioBar solid");
}

ChatMsg fixtureLine(int kind, const std::wstring& sender, const std::wstring& text) {
    ChatMsg line;
    line.kind = kind;
    line.senderName = sender;
    line.senderId = "test";
    line.time = L"00:00";
    line.text = text;
    line.color = kChatSystemColor;
    return line;
}

// The fixture conversation: an Arabic line, a join notice and a mixed line
// with an emoticon and a line break.
std::vector<ChatMsg> fixtureLines() {
    ChatMsg join = fixtureLine(kChatNotice, L"", L"Test joined the room");
    join.noticeKind = kNoticeJoin;
    // `checkChat` addresses these lines by index: 0 Arabic, 1 join notice, 2 mixed. Its emoticon
    // check looks for id 1, which the ":1." in the mixed text stands for, so changing the order or
    // that text breaks it.
    return {fixtureLine(kChatMessage, L"Test", L"\x0631\x0633\x0627\x0644\x0629 \x0639\x0631\x0628\x064A\x0629"),
            join, fixtureLine(kChatMessage, L"Test", L"Mixed text with :1. and a line\nsecond line")};
}

int leftmostPart(const ChatMsg& line) {
    // A line without parts returns INT32_MAX. Two such lines would compare as equal, which is why
    // the caller first makes sure that the Arabic line has parts.
    int left = INT32_MAX;
    for (const ChatPart& part : line.parts) left = std::min(left, part.x);
    return left;
}

// The chat view painted into a bitmap of its size; pixels 0x00RRGGBB.
struct ChatPicture {
    std::unique_ptr<vcl::ScratchDc> dc;
    COLORREF at(int x, int y) {
        const vcl::PixelBuffer& p = dc->pixels();
        // Outside the bitmap the answer is CLR_INVALID, which equals no real colour, so a scan
        // that runs past the edge cannot produce a match.
        return p.contains(x, y) ? p.get(x, y) : CLR_INVALID;
    }
};

ChatPicture paintChat(ChatView& view) {
    ChatPicture picture;
    picture.dc = std::make_unique<vcl::ScratchDc>(view.width, view.height, kWhite);
    if (picture.dc->ok()) {
        // Painting goes straight into the bitmap, at the origin and without a window message, so
        // the result does not depend on the room being visible.
        view.paint(picture.dc->dc(), 0, 0);
        // GDI may batch its drawing; the flush makes sure it has reached the bitmap before pixels
        // are read from memory.
        GdiFlush();
    }
    return picture;
}

void checkChat(RoomWindow& room, SelfTestLog& log, const std::wstring& picturePath) {
    ChatView* view = room.controls().chatView;
    if (!view) {
        log.checkNoFlush(false, "Chat view exists");
        return;
    }
    OpenRoomRecords records(room);
    records.publicLines() = fixtureLines();
    view->setMessages(&records.publicLines());
    view->relayout();
    view->scrollTo(0);
    // References into the room's own lines, taken after the fixture was assigned. They stay valid
    // because from here on the lines are only changed in place; adding or removing one could leave
    // them dangling.
    const ChatMsg& arabic = room.publicLines()[0];
    const ChatMsg& join = room.publicLines()[1];
    const ChatMsg& mixed = room.publicLines()[2];
    // The line has to be recognised as right-to-left and still begin at the same x as the mixed
    // line, so its direction must not push it to the right edge.
    log.checkNoFlush(arabic.rtl && !arabic.parts.empty() && leftmostPart(arabic) == leftmostPart(mixed),
                     "Short Arabic lines keep left paragraph alignment");

    int senderClicks = 0;
    view->onSenderClick = [&senderClicks](const ChatMsg&) { ++senderClicks; };
    const int top = view->rowTops.empty() ? 0 : view->rowTops[0];
    view->itemMouseDown(kChatNameLeft + 2, top + kChatHeaderHeight / 2, 0);
    view->itemMouseUp(kChatNameLeft + 2, top + kChatHeaderHeight / 2, 0);
    // Recorded before the body is pressed. The count must be 1 here and still 1 afterwards;
    // looking only at the end could not tell which of the presses had fired.
    const bool nameFires = senderClicks == 1;
    view->itemMouseDown(kChatNameLeft + 2, top + kChatHeaderHeight + 4, 0);
    view->itemMouseUp(kChatNameLeft + 2, top + kChatHeaderHeight + 4, 0);
    // The handler holds a reference to the local counter, so it must be gone before this function
    // returns.
    view->onSenderClick = nullptr;
    log.checkNoFlush(nameFires && senderClicks == 1, "A press on the sender name fires the sender action, the body not");
    // Presses can select lines, and a selection left behind could change the colours of the
    // picture painted below.
    view->clearSelection();

    // Stays false when the mixed line has no emoticon part at all, so a missing picture fails the
    // check just like one of the wrong size.
    bool emoticonBox = false;
    for (const ChatPart& part : mixed.parts)
        if (part.kind == kPartPicture && part.emoticonId == 1)
            emoticonBox = part.width == kEmoticonBox && part.height == kEmoticonBox;
    log.checkNoFlush(emoticonBox, "Emoticon pictures keep a 28-pixel box");

    // A notice keeps its size when the lines' font grows; a message grows.
    const int noticeHeight = join.rowHeight;
    // Copied as numbers, because `join` and `mixed` refer to the live lines and the next relayout
    // writes new heights into them.
    const int messageHeight = mixed.rowHeight;
    records.publicLines()[1].fontSize = kChatMaxPointSize;
    records.publicLines()[2].fontSize = kChatMaxPointSize;
    view->relayout();
    log.checkNoFlush(room.publicLines()[1].rowHeight == noticeHeight && room.publicLines()[2].rowHeight > messageHeight,
                     "Notices use Tahoma 10 point whatever the message font");
    // The enlarged sizes are taken off and the lines laid out again before the chat is painted, so
    // the saved picture does not show them.
    records.publicLines()[1].fontSize = 0;
    records.publicLines()[2].fontSize = 0;
    view->relayout();
    view->scrollTo(0);

    ChatPicture picture = paintChat(*view);
    bool green = false;
    if (picture.dc->ok() && view->rowTops.size() > 2) {
        // Row tops count from the start of the content; subtracting the scroll offset gives the y
        // in the painted view. A top of 60 at offset 20 is painted at 40.
        const int rowTop = view->rowTops[1] - view->scrollOffset;
        // Looks at every fourth pixel of each pixel row and stops at the first exact match, which
        // is enough because the background fills far more than the text covers.
        for (int y = rowTop; y < view->rowTops[2] - view->scrollOffset && !green; ++y)
            for (int x = 0; x < view->width && !green; x += 4) green = picture.at(x, y) == kJoinGreen;
    }
    log.checkNoFlush(green, "The join notice has the green background of the chat page's H1 style");
    // Saves the bitmap selected into the DC whether or not the checks passed, so a failure can be
    // looked at.
    if (picture.dc->ok())
        vcl::saveBitmapPng(static_cast<HBITMAP>(GetCurrentObject(picture.dc->dc(), OBJ_BITMAP)),
                           picturePath.c_str());
}

// The control painted at the origin of a 100 x 50 sample filled with `back`.
struct Sample {
    vcl::ScratchDc dc{kSampleWidth, kSampleHeight, 0};
    // Tests no bounds itself, unlike `ChatPicture`; callers stay within 100 x 50.
    COLORREF at(int x, int y) { return dc.pixels().get(x, y); }
};

std::unique_ptr<Sample> paintControlSample(vcl::Ctl& control, COLORREF back) {
    auto sample = std::make_unique<Sample>();
    if (!sample->dc.ok()) return sample;
    RECT all = {0, 0, kSampleWidth, kSampleHeight};
    // The backdrop is filled before the control paints, since a translucent panel or a flat button
    // lets it show through and the checks compare against it.
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(sample->dc.dc(), &all, brush);
    DeleteObject(brush);
    control.paint(sample->dc.dc(), 0, 0);
    GdiFlush();
    return sample;
}

// The weighted mean position of the dark pixels of the sample's 88 x 38
// corner; (0, 0) without any.
POINT inkCentroid(Sample& sample) {
    double total = 0, sx = 0, sy = 0;
    for (int y = 0; y < kInkHeight; ++y)
        for (int x = 0; x < kInkWidth; ++x) {
            // Dark pixels weigh more: black counts 254, while red values of 254 and 255 give 0 and
            // -1 and are skipped as background.
            const int weight = 254 - static_cast<int>(GetRValue(sample.at(x, y)));
            if (weight <= 0) continue;
            total += weight;
            sx += weight * x;
            sy += weight * y;
        }
    // Without ink the division below would be by zero; (0, 0) then stands for a blank sample.
    if (total == 0) return {0, 0};
    // The result is in hundredths of a pixel, so shifts smaller than a pixel survive in whole
    // numbers. Two black pixels at x 10 and 11 give 1050.
    return {static_cast<LONG>(sx * 100 / total), static_cast<LONG>(sy * 100 / total)};
}

std::unique_ptr<vcl::GradPanel> gradPanel(COLORREF c1, COLORREF c2) {
    auto panel = std::make_unique<vcl::GradPanel>();
    panel->width = kSampleWidth;
    panel->height = kSampleHeight;
    panel->color1 = c1;
    panel->color2 = c2;
    // The second colour pair repeats the first, so a check that cares only about one gradient need
    // not set it.
    panel->color3 = c1;
    panel->color4 = c2;
    return panel;
}

void checkGradPanels(SelfTestLog& log) {
    auto solid = gradPanel(0x0000FF, 0x0000FF);
    solid->opacity = 128;
    // Red over white at 128 of 256: green and blue are 255 * 128 / 256 = 127, or 0x7F. Red is 255
    // on both sides and stays 0xFF, which makes the COLORREF 0x7F7FFF.
    log.checkNoFlush(paintControlSample(*solid, kWhite)->at(10, 10) == 0x7F7FFF,
                     "Gradient panel opacity blends with the parent in byte arithmetic over 256");
    solid->opacity = 0;
    log.checkNoFlush(paintControlSample(*solid, 0x563412)->at(10, 10) == 0x563412,
                     "Gradient panel opacity 0 leaves the parent's colour");

    auto vista = gradPanel(kWhite, 0x808080);
    vista->style = 1;
    {
        auto sample = paintControlSample(*vista, 0);
        // Both colours are greys with equal channels, so comparing green alone is enough to
        // compare brightness.
        log.checkNoFlush(GetGValue(sample->at(50, 0)) > GetGValue(sample->at(50, kSampleHeight / 2)),
                         "Vista gradient ramps from a light top to a darker centre");
    }
    vista->color3 = 0x000000;
    vista->color4 = kWhite;
    vista->center = true;
    {
        auto sample = paintControlSample(*vista, 0);
        // Column 10 mirrors to 100 - 1 - 10 = 89. The second comparison, with column 40, is needed
        // because a row of one even colour would pass the mirror test too.
        log.checkNoFlush(sample->at(10, 20) == sample->at(kSampleWidth - 1 - 10, 20) &&
                             sample->at(10, 20) != sample->at(40, 20),
                         "Center mirrors the horizontal gradient onto the right half");
    }
    // Both ends are white, so a red pixel can only come from the frame. The white pixel at (50, 1)
    // shows that the top frame is one pixel thick, the one at (0, 25) that the left edge has none.
    auto framed = gradPanel(kWhite, kWhite);
    framed->frames = vcl::gfTop | vcl::gfRight;
    framed->colorFrame = 0x0000FF;
    auto sample = paintControlSample(*framed, 0);
    log.checkNoFlush(sample->at(50, 0) == 0x0000FF && sample->at(kSampleWidth - 1, 25) == 0x0000FF &&
                         sample->at(50, 1) == kWhite && sample->at(0, 25) == kWhite,
                     "Gradient panel frames only the named edges");
}

std::unique_ptr<vcl::GlossyBtn> glossyButton(COLORREF face) {
    auto button = std::make_unique<vcl::GlossyBtn>();
    button->width = kSampleWidth;
    button->height = kSampleHeight;
    button->color = face;
    button->colorDown = 0x00FF00;
    button->flat = false;
    button->noShadow = true;
    button->shadowStyle = vcl::ssNone;
    return button;
}

void checkGlossyButtons(SelfTestLog& log) {
    // Never painted; it exists only to read what the constructor sets.
    const vcl::GlossyBtn defaults;
    log.checkNoFlush(defaults.colorFrame == 0x808080 && defaults.colorFocused == 0x00FFFF &&
                         defaults.colorDisabled == 0xC0C0C0 && defaults.glossyLevel == 37 &&
                         defaults.lightHeight == 27 && defaults.imageIdx == -1 && defaults.imageOffset == 4 &&
                         defaults.disabledTextColor == CLR_INVALID && defaults.disabledFaceColor == CLR_INVALID,
                     "Glossy button keeps its constructor defaults where a form stream omits properties");

    auto flat = glossyButton(0x0000FF);
    flat->flat = true;
    // The centre pixel must still show the white backdrop although the face colour is red.
    log.checkNoFlush(paintControlSample(*flat, kWhite)->at(50, 25) == kWhite,
                     "A flat idle glossy button does not fill its colour");

    // One button passes through the next checks, each setting added to the earlier ones: plain,
    // then glossy, then glossy and held down. Their order therefore matters.
    auto plain = glossyButton(0x0000FF);
    plain->glossyLevel = 100;
    {
        auto sample = paintControlSample(*plain, kWhite);
        log.checkNoFlush(sample->at(50, 5) == sample->at(50, 40) && sample->at(50, 40) != kWhite,
                         "A non-glossy button fills evenly from top to bottom");
        log.checkNoFlush(sample->at(0, 0) == kWhite && sample->at(50, 0) != kWhite,
                         "The frame cuts the corner pixels");
    }
    plain->glossy = true;
    {
        auto sample = paintControlSample(*plain, kWhite);
        // The face is pure red with no green in it, so any green in a pixel measures how far the
        // gloss has lightened it.
        log.checkNoFlush(GetGValue(sample->at(50, 2)) > GetGValue(sample->at(50, 40)),
                         "A glossy button's upper half is lighter than its lower half");
    }
    plain->down = true;
    {
        auto sample = paintControlSample(*plain, kWhite);
        // `colorDown` is green and the face red, so more green than red shows that the down colour
        // has replaced the face.
        log.checkNoFlush(GetGValue(sample->at(50, 40)) > GetRValue(sample->at(50, 40)),
                         "A button held down fills with its down colour");
    }

    auto caption = glossyButton(kWhite);
    caption->flat = true;
    caption->caption = L"WWW";
    // White text on a white backdrop leaves no ink of its own, so the centroids below measure the
    // black shadow alone.
    caption->font.color = kWhite;
    caption->colorShadow = 0;
    const POINT none = inkCentroid(*paintControlSample(*caption, kWhite));
    // `glossyButton` turns the shadow off in two places, so both have to be changed to get one.
    caption->noShadow = false;
    caption->shadowStyle = vcl::ssHalo;
    const POINT halo = inkCentroid(*paintControlSample(*caption, kWhite));
    caption->shadowStyle = vcl::ssDrop;
    const POINT drop = inkCentroid(*paintControlSample(*caption, kWhite));
    // `halo.x > 0` proves that the glow left ink at all; without it a blank sample at (0, 0) would
    // make the comparison with the drop shadow meaningless.
    log.checkNoFlush(none.x == 0 && none.y == 0 && halo.x > 0 && drop.x > halo.x && drop.y > halo.y,
                     "Caption shadows: none leaves no ink, the drop shadow lies right of and below the glow");

    caption->enabled = false;
    // With the shadow off again, the ink found here must come from the caption, drawn black on
    // white.
    caption->noShadow = true;
    caption->colorDisabled = 0x000000;
    log.checkNoFlush(inkCentroid(*paintControlSample(*caption, kWhite)).x > 0,
                     "A disabled button draws its caption in the disabled colour");
}

}  // namespace

int runDesignSelfTest(const std::wstring& outPath) {
    SelfTestRun run(outPath, SelfTestFrame().text());
    // Returns 2 when the run cannot start, before any room is made; otherwise the exit code comes
    // from `finish`.
    if (!run.ready()) return 2;
    SelfTestLog& log = run.log();
    RoomWindow room;
    // Put in place before `build`, so whatever asks `isReady` while the form is being built
    // already gets false.
    OpenRoomRecords(room).services().isReady = [] { return false; };
    const bool built = room.build();
    log.checkNoFlush(built, "Room form TFRMMAIN loads");
    if (built) {
        checkRoomPalette(room, log);
        checkDialogPalettes(room, log);
        checkRoomColourAndFlat(room, log);
        checkChat(room, log, outPath + L".png");
    }
    // These two make their own controls and need no room, so they run even when the form failed to
    // load.
    checkGradPanels(log);
    checkGlossyButtons(log);
    return run.finish();
}

}  // namespace app
