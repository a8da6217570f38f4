// Painting of the chat view's own mode: sender rows, notices, broadcasts and
// welcome lines, drawn from their layout into the form's back buffer.
#include <algorithm>
#include <string>
#include <vector>

#include "core/settings.h"
#include "forms/draw/draw_win.h"
#include "forms/draw/font_link.h"
#include "forms/draw/font_link_win.h"
#include "forms/draw/image.h"
#include "forms/draw/image_registry.h"
#include "forms/lang/translate.h"
#include "room/chat_measure_win.h"
#include "room/chat_view.h"

namespace app {

namespace {

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kSelectedRow = RGB(0xD6, 0xE6, 0xF7);
constexpr COLORREF kHeaderBand = RGB(0xF5, 0xF5, 0xF5);
constexpr COLORREF kSelectedHeader = RGB(0xC4, 0xD9, 0xF2);
constexpr COLORREF kWarningRed = RGB(0xC8, 0, 0);
constexpr COLORREF kTimeGrey = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kPictureFrame = RGB(0xC8, 0xC8, 0xC8);
constexpr COLORREF kJoinBack = RGB(0xE1, 0xFF, 0xE1);
constexpr COLORREF kLeaveBack = RGB(0xFA, 0xE7, 0xE8);
constexpr COLORREF kNoticeBack = RGB(0xFF, 0xFF, 0xD9);
constexpr COLORREF kClassicBand = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kClassicBandFrame = RGB(0xD7, 0xD7, 0xD7);
constexpr COLORREF kJoinText = RGB(0, 0x99, 0);
constexpr COLORREF kLeaveText = RGB(0xFF, 0, 0);
constexpr COLORREF kBroadcastBar = RGB(0x7F, 0x7F, 0x7F);
constexpr COLORREF kBroadcastBand = RGB(0xDF, 0xE8, 0xFF);
constexpr COLORREF kServerBand = RGB(0xE4, 0xFC, 0xCB);
constexpr COLORREF kFrameBorder = RGB(0x4B, 0x4B, 0x4B);
constexpr COLORREF kWelcomeBar = RGB(0x66, 0x66, 0x66);
constexpr COLORREF kWelcomeText = RGB(0x1F, 0x1F, 0x1F);

constexpr int kTimePoints = 8;
constexpr int kNoticePoints = 10;
constexpr int kBadgeSize = 16;

// A list picture wins over the alert icon. The result may be null, and senderRow then draws no
// avatar.
const vcl::Bitmap* avatarPicture(const ChatMsg& line, const vcl::ImageList* avatars) {
    if (avatars) {
        if (const vcl::Bitmap* picture = avatars->image(line.avatar)) return picture;
    }
    return line.kind == kChatAlertNotice ? vcl::getPackImage("ALERT") : nullptr;
}

// "P" (premium) before "R" (protected), from the sender's flags.
const vcl::Bitmap* badgePicture(const ChatMsg& line) {
    // Tested first, so a sender with both marks gets "P" and a single badge.
    if (line.sourceFlags.find("\xCB\xAB") != std::string::npos) return vcl::getPackImage("P");
    if (line.sourceFlags.find('r') != std::string::npos) return vcl::getPackImage("R");
    return nullptr;
}

unsigned readingFlag(const std::wstring& text) {
    return containsRtl(text) ? DT_RTLREADING : 0;
}

// Paints one row and lives no longer than that, since it keeps references to the line and the font
// name. Layout coordinates are relative to the row; the methods add x and top. The layout used
// rowWidth while backgrounds run to right, and the two can differ.
struct RowPainter {
    HDC dc;
    int x;         // the row's left edge
    int right;     // the row's right edge
    int rowWidth;  // the width the row was laid out for
    int top;
    const ChatMsg& line;
    bool selected;
    bool classic;
    const std::wstring& chatFace;

    int bottom() const { return top + line.rowHeight; }

    // A text piece at (px, py): runs beyond the Basic Multilingual Plane
    // through the font's links, the runs of a right-to-left piece from right
    // to left.
    void textPiece(const ChatPart& p, const ChatFont& font, int px, int py, COLORREF colour) const {
        const HFONT gdiFont = chatGdiFont(font, p.style);
        // DT_NOPREFIX keeps an ampersand in a message from being taken as an underline mark.
        // DT_NOCLIP lets glyphs reach past the measured box.
        const unsigned format = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX | (p.rtl ? DT_RTLREADING : 0);
        if (!vcl::hasBeyondBmp(p.text)) {
            vcl::drawText(dc, p.text, px, py, px + p.width + 6, py + p.height + 8, format, gdiFont, colour);
            return;
        }
        std::vector<vcl::TextRun> runs = vcl::splitTextRuns(p.text);
        // Runs come in reading order but are drawn from the left. For a right-to-left piece with
        // runs A, B, C, the order becomes C, B, A, which leaves A rightmost.
        if (p.rtl) std::reverse(runs.begin(), runs.end());
        int left = px;
        for (const vcl::TextRun& run : runs) {
            const std::wstring text = p.text.substr(run.start, run.length);
            // Measured with the same font and style as the drawing, so the next run starts where
            // this one ends.
            const int w = sharedChatMeasure().textWidth(font, p.style, text);
            if (run.beyondBmp)
                vcl::drawLinkedRun(dc, gdiFont, text, left, py, colour);
            else
                vcl::drawText(dc, text, left, py, left + w + 6, py + p.height + 8, format, gdiFont, colour);
            left += w;
        }
    }

    // The laid-out pieces with their left edge at (left, top) of the row.
    void pieces(const ChatFont& font, int left, int contentTop, COLORREF colour) const {
        // Works on positions the layout has already fixed, so nothing is wrapped or measured again
        // here, apart from the runs inside textPiece.
        for (const ChatPart& p : line.parts) {
            const int px = x + left + p.x;
            const int py = top + contentTop + p.y;
            if (p.kind == kPartText) {
                textPiece(p, font, px, py, colour);
            } else {
                vcl::drawAnimatedFrame(dc, p.emoticonId, px, py, p.width, p.height, true);
            }
        }
    }

    // Paints from back to front: row, header band, side bar, then pictures and text. Moving a fill
    // later would cover what was drawn before it.
    void senderRow(const vcl::ImageList* avatars) const {
        const bool warning = line.kind == kChatWarning;
        vcl::fillRect(dc, x, top, right, bottom(), selected ? kSelectedRow : kWhite);
        vcl::fillRect(dc, x, top, right, top + kChatHeaderHeight, selected ? kSelectedHeader : kHeaderBand);
        // Stops one pixel above the row's bottom, which leaves a gap between the bars of
        // neighbouring rows.
        vcl::fillRect(dc, x, top, x + 4, bottom() - 1, warning ? kWarningRed : line.color);
        if (const vcl::Bitmap* avatar = avatarPicture(line, avatars))
            vcl::drawImageScaled(dc, avatar, x + 6, top + 2, kChatAvatarSize, kChatAvatarSize, 255, false);

        const ChatFont nameFont = chatNameFont();
        const vcl::Bitmap* badge = badgePicture(line);
        const int nameLeft = x + kChatNameLeft;
        // Keeps room for the time and, if there is one, the badge with its gap of 4. With right at
        // 400 the name ends at 290 with a badge and at 310 without.
        const int nameRight = right - 90 - (badge ? kBadgeSize + 4 : 0);
        vcl::drawText(
            dc, line.senderName, nameLeft, top, nameRight, top + kChatHeaderHeight,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | readingFlag(line.senderName),
            chatGdiFont(nameFont, 0), kBlack);
        if (badge) {
            const int nameWidth = sharedChatMeasure().textWidth(nameFont, 0, line.senderName);
            // The badge follows the visible name, not its full length. A name 250 wide in a space
            // of 200 puts the badge 204 after nameLeft; the inner max keeps a very narrow row from
            // giving a negative width.
            const int badgeLeft = nameLeft + std::min(nameWidth, std::max(nameRight - nameLeft, 0)) + 4;
            vcl::drawImageScaled(dc, badge, badgeLeft, top + (kChatHeaderHeight - kBadgeSize) / 2, kBadgeSize,
                                 kBadgeSize, 255, false);
        }
        vcl::drawText(dc, line.time, right - 110, top, right - 8, top + kChatHeaderHeight,
                      DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                      chatGdiFont(chatHeaderFont(kTimePoints, false), 0), kTimeGrey);

        if (line.kind == kChatPicture) {
            // The size comes from the first laid-out part. Until both the picture and that part
            // exist, the row shows its header and an empty body.
            if (line.picture && !line.parts.empty()) {
                const ChatPart& p = line.parts.front();
                const int px = x + kChatTextLeft;
                const int py = top + kChatContentTop;
                vcl::drawImageScaled(dc, line.picture, px, py, p.width, p.height, 255, false);
                // The frame lies one pixel outside the picture, so it hides none of it.
                vcl::frameRect(dc, px - 1, py - 1, px + p.width + 1, py + p.height + 1, kPictureFrame);
            }
            return;
        }
        // A warning stays red even when the line has a text colour of its own; black is the
        // fallback.
        const COLORREF colour = warning ? kWarningRed : line.hasTextColor ? line.textColor : kBlack;
        pieces(chatLineFont(line, chatFace), kChatTextLeft, kChatContentTop, colour);
    }

    // The modern form fills the whole row and may show an icon; the classic form draws a framed
    // band on white. Both centre and wrap the text.
    void notice() const {
        const HFONT font = chatGdiFont(chatHeaderFont(kNoticePoints, false), 0);
        const unsigned format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | readingFlag(line.text);
        const int kind = line.noticeKind;
        if (!classic) {
            // Selection is tested first, so a selected notice loses the colour of its kind but
            // keeps its icon.
            const COLORREF back = selected               ? kSelectedRow
                                  : kind == kNoticeJoin  ? kJoinBack
                                  : kind == kNoticeLeave ? kLeaveBack
                                                         : kNoticeBack;
            vcl::fillRect(dc, x, top, right, bottom(), back);
            const char* icon = kind == kNoticeJoin    ? "IN"
                               : kind == kNoticeLeave ? "OUT"
                               : kind == kNoticeAlert ? "ALERT"
                                                      : nullptr;
            if (icon) vcl::drawImage(dc, vcl::getPackImage(icon), x + 6, top + 2, 255, false);
            // The text starts at 35 whether or not there is an icon, so notices of different kinds
            // line up.
            vcl::drawText(dc, line.text, x + 35, top + 4, right - 10, bottom(), format, font, kBlack);
            return;
        }
        vcl::fillRect(dc, x, top, right, bottom(), kWhite);
        const bool joinOrLeave = kind == kNoticeJoin || kind == kNoticeLeave;
        // Join and leave bands start 5 lower. In a row 40 high such a band runs from 5 to 35 and
        // its text from 10 to 30; another notice's band starts at 0 and its text at 5.
        const int bandTop = top + (joinOrLeave ? 5 : 0);
        const int bandBottom = bottom() - 5;
        vcl::fillRect(dc, x, bandTop, right, bandBottom, selected ? kSelectedRow : kClassicBand);
        vcl::frameRect(dc, x, bandTop, right, bandBottom, kClassicBandFrame);
        const COLORREF colour = kind == kNoticeJoin ? kJoinText : kind == kNoticeLeave ? kLeaveText : kBlack;
        vcl::drawText(dc, line.text, x + 5, bandTop + 5, right - 5, bandBottom - 5, format, font, colour);
    }

    // Takes a rectangle relative to the row. The border is drawn after the fill, which would
    // otherwise cover it.
    void box(const ChatRect& r, COLORREF fill, bool border) const {
        vcl::fillRect(dc, x + r.left, top + r.top, x + r.right, top + r.bottom, fill);
        if (border) vcl::frameRect(dc, x + r.left, top + r.top, x + r.right, top + r.bottom, kFrameBorder);
    }

    // Handles broadcasts and welcome lines in both styles. chatBlockBoxes supplies the geometry,
    // and a positive bar width selects the form with a side bar.
    void block() const {
        const bool welcome = line.kind == kChatWelcome;
        const ChatFont titleFont = chatBlockTitleFont(classic, line.framed);
        const int titleHeight = sharedChatMeasure().textHeight(titleFont);
        // Uses the layout's width and content height, not the drawn width, so the text keeps the
        // place it was laid out for.
        ChatBlockBoxes b = chatBlockBoxes(line, classic, rowWidth, titleHeight, line.contentHeight);
        if (b.barWidth > 0) {
            // The bands of the modern forms reach the right edge.
            b.title.right = b.body.right = right - x;
        }
        const COLORREF paper = selected ? kSelectedRow : kWhite;
        vcl::fillRect(dc, x, top, right, bottom(), kWhite);
        // A frame without width means that this form has none.
        if (b.frame.right > b.frame.left) box(b.frame, selected ? kSelectedHeader : kClassicBand, true);
        if (b.barWidth > 0) {
            // Server broadcasts are told apart by the sender name alone, either the fixed word or
            // the label constant; selection overrides both colours.
            const COLORREF band = selected ? kSelectedHeader
                                  : (line.senderName == L"SERVER" || line.senderName == kServerBroadcastLabel)
                                      ? kServerBand
                                      : kBroadcastBand;
            // A welcome body is plain paper and gets no title, while a broadcast's body and title
            // share one band colour.
            box(b.body, welcome ? paper : band, false);
            if (!welcome) box(b.title, band, false);
            // Drawn after the boxes so that they cannot cover it; it runs from the row's top to
            // the end of the body.
            vcl::fillRect(dc, x, top, x + b.barWidth, top + b.body.bottom,
                          welcome ? kWelcomeBar : kBroadcastBar);
            if (!welcome) {
                vcl::drawImage(dc, vcl::getPackImage("BB"), x + 8, top + 3, 255, false);
                // Starts at 40 to stay clear of the icon drawn at 8.
                vcl::drawText(dc, line.senderName, x + 40, top + b.title.top, x + b.title.right - 10,
                              top + b.title.bottom,
                              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX |
                                  readingFlag(line.senderName),
                              chatGdiFont(titleFont, 0), kBlack);
            }
        } else {
            box(b.body, paper, b.framedBoxes);
            // An empty title box means there is no title to draw, so the sender name is skipped.
            if (b.title.right > b.title.left) {
                box(b.title, paper, b.framedBoxes);
                vcl::drawText(dc, line.senderName, x + b.title.left + 4, top + b.title.top,
                              x + b.title.right - 4, top + b.title.bottom,
                              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX |
                                  readingFlag(line.senderName),
                              chatGdiFont(titleFont, 0), kBlack);
            }
        }
        pieces(chatBlockFont(line, classic, chatFace), b.textLeft, b.textTop,
               welcome ? kWelcomeText : kBlack);
    }
};

}  // namespace

// Fills the background in any case, then draws just the rows in sight, and the scroll bar last.
void ChatView::paint(HDC dc, int x, int y) {
    vcl::fillRect(dc, x, y, x + width, y + height, kWhite);
    // rowTops holds one entry more than there are lines, the last being the end of the content.
    // Any other size means the layout does not match the list, so no row is drawn from it.
    if (messages && !pageShown && !messages->empty() && rowTops.size() == messages->size() + 1) {
        // The bar takes space just when the content is taller than the view. With a width of 300
        // and a bar of 16, rows are painted 284 wide.
        const int drawWidth = contentHeight > height ? width - scrollBarWidth : width;
        const int saved = SaveDC(dc);
        // The first and last rows may stick out of the view, so they are clipped; RestoreDC lifts
        // the clip again before the scroll bar is painted.
        IntersectClipRect(dc, x, y, x + width, y + height);
        const vcl::ImageList* avatars = vcl::findImageList("Avatars");
        const ChatSelection sel = selection();
        const int rw = chatRowWidth(width, scrollBarWidth);
        // Starts at the row under the view's top edge; max turns the -1 for no row into 0.
        for (int i = std::max(rowAt(0), 0); i < static_cast<int>(messages->size()); ++i) {
            // With a row top of 500 and an offset of 480 the row is drawn 20 below the view's top.
            // Rows are in order, so the first one at or past the height ends the loop.
            const int top = rowTops[i] - scrollOffset;
            if (top >= height) break;
            ChatMsg& line = (*messages)[i];
            RowPainter row{
                dc, x, x + drawWidth, rw, y + top, line, sel.contains(i), classic, g_settings.chatFont};
            switch (line.kind) {
                case kChatNotice:
                    row.notice();
                    break;
                case kChatBroadcast:
                case kChatWelcome:
                    row.block();
                    break;
                default:
                    row.senderRow(avatars);
                    break;
            }
            if (line.kind == kChatPicture && !line.picture && !line.pictureRequested && onNeedPicture) {
                // Set before the callback, so a repaint does not ask again for the same picture.
                // Lines that have not come into view are not asked for.
                line.pictureRequested = true;
                onNeedPicture(line);
            }
        }
        RestoreDC(dc, saved);
    }
    paintScrollBar(dc, x, y);
}

}  // namespace app
