// The layout of the painted chat, without a window: the tokens of a line's
// text, words placed into lines of a width (long words broken, emoticons
// inline), right-to-left lines mirrored run by run, the sizes of pictures,
// and the rows of every kind of line. Text is measured through ChatMeasure,
// which the window side answers with GDI and the tests with fixed widths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "room/chat_msg.h"

namespace app {

// Style bits of text tokens and pieces.
inline constexpr std::uint32_t kChatBold = 1;
inline constexpr std::uint32_t kChatItalic = 2;
inline constexpr std::uint32_t kChatUnderline = 4;

// Piece kinds of ChatPart.
inline constexpr std::uint8_t kPartText = 0;
inline constexpr std::uint8_t kPartPicture = 1;

struct ChatToken {
    enum Kind { Word = 0, Blank = 1, Emoticon = 2, Break = 3 };
    int kind = Word;
    std::wstring text;
    std::uint32_t style = 0;
    int emoticonId = 0;
};

// The tokens of a line's text; the style starts bold when `bold` is set.
// Style triples switch bits, "\n", "\r", "\r\n" (escaped or real) break the
// line, emoticon codes become emoticon tokens, runs of blanks and tabs one
// blank token.
std::vector<ChatToken> tokenizeChatText(const std::wstring& text, bool bold);

// A font of the painted chat: face, character height in pixels, bold.
struct ChatFont {
    std::wstring face;
    int pixelSize = 13;
    bool bold = false;
    bool operator==(const ChatFont& o) const {
        return face == o.face && pixelSize == o.pixelSize && bold == o.bold;
    }
};

// The shown size of a w x h picture in a chat laid out `layoutWidth` wide:
// at most 280 (or the layout width when smaller) by 240, scaled evenly,
// never below 1.
inline constexpr int kChatPictureMaxWidth = 280;
inline constexpr int kChatPictureMaxHeight = 240;
struct PictureBox {
    int width = 0;
    int height = 0;
};
PictureBox chatPictureBox(int width, int height, int layoutWidth);

// Text and picture measuring for the layout.
class ChatMeasure {
public:
    virtual ~ChatMeasure() = default;
    // Width of the text in the font with the style bits added.
    virtual int textWidth(const ChatFont& font, std::uint32_t style, const std::wstring& text) = 0;
    // Height of a line of the font.
    virtual int textHeight(const ChatFont& font) = 0;
    // Height of the text in the font broken into lines at word boundaries
    // within `width` ("&" is an ordinary character).
    virtual int wrappedHeight(const ChatFont& font, const std::wstring& text, int width) = 0;
    // How many leading characters of the text fit in `width`; the default
    // searches with textWidth.
    virtual std::size_t fitCount(const ChatFont& font, std::uint32_t style, const std::wstring& text,
                                 int width);
    // The size of a line's picture.
    virtual PictureBox pictureSize(const vcl::Bitmap* picture) = 0;
};

// The text size of a line in pixels: its point size (10 when unset, limited
// to 8..30) at 96 dots per inch.
int chatLinePixelSize(int fontSize);
// A point size in pixels at 96 dots per inch, rounded like MulDiv.
int chatPointsToPixels(int points);

// The fonts of the painted rows.
ChatFont chatLineFont(const ChatMsg& line, const std::wstring& chatFace);
ChatFont chatHeaderFont(int points, bool bold);
// The font of the sender names in the header band.
ChatFont chatNameFont();
// The font of the text of a broadcast or welcome block.
ChatFont chatBlockFont(const ChatMsg& line, bool classic, const std::wstring& chatFace);
// The font of a broadcast's title.
ChatFont chatBlockTitleFont(bool classic, bool framed);

// What the lines of a flow are aligned to inside its width.
enum class ChatAlign { Left, Centre };

struct ChatFlow {
    std::vector<ChatPart> parts;
    int height = 0;
};

// Places the tokens into lines of `width` in `font` (see the layout rules of
// the painted chat); `rtl` mirrors each line run by run (mirrorChatLine).
ChatFlow flowChatTokens(const std::vector<ChatToken>& tokens, const ChatFont& font, ChatMeasure& measure,
                        int width, bool rtl, ChatAlign align);

// Mirrors the pieces [first, last) of one line within [0, lineEnd): the runs
// of the line go from right to left, the pieces of a right-to-left run in
// mirrored order, the pieces of a left-to-right run (text without
// right-to-left characters, and emoticons or digits between two such) in
// their own order.
void mirrorChatLine(std::vector<ChatPart>& parts, std::size_t first, std::size_t last, int lineEnd);

// The width the painted chat lays text out for: the view width less the
// scroll bar width less 49, at least 60.
int chatLayoutWidth(int viewWidth, int scrollBarWidth);
// The width of a whole row: the view width less the scroll bar, at least 60.
int chatRowWidth(int viewWidth, int scrollBarWidth);

// The boxes of a broadcast or welcome row, relative to the row's top-left
// corner, for a row `rowWidth` wide whose title line is `titleHeight` high.
struct ChatRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
struct ChatBlockBoxes {
    ChatRect frame;  // the grey frame of the classic forms; empty otherwise
    ChatRect title;  // the title band or box; empty without a title
    ChatRect body;   // the band or box behind the text
    int textLeft = 0;
    int textTop = 0;
    int textWidth = 0;
    int rowHeight = 0;
    bool framedBoxes = false;  // title and body have a one-pixel border
    int barWidth = 0;          // the coloured bar at the left edge (modern forms)
};
// `textHeight` is the height of the laid-out text (0 while measuring for it).
ChatBlockBoxes chatBlockBoxes(const ChatMsg& line, bool classic, int rowWidth, int titleHeight,
                              int textHeight);

// The fixed sizes of the painted sender rows.
inline constexpr int kChatHeaderHeight = 18;
inline constexpr int kChatContentTop = 20;
inline constexpr int kChatTextLeft = 39;
inline constexpr int kChatNameLeft = 35;
inline constexpr int kChatAvatarSize = 28;

// Lays a line out for the view (`layoutWidth` for the text of sender rows,
// `rowWidth` for notices and blocks) and sets its parts, content height, row
// height, layout width and right-to-left flag.
void layoutChatLine(ChatMsg& line, ChatMeasure& measure, const std::wstring& chatFace, bool classic,
                    int layoutWidth, int rowWidth);

// The tops of the rows and, last, their total.
std::vector<int> chatRowTops(const std::vector<ChatMsg>& lines);

// Lays out the lines not yet laid out for `layoutWidth` (every line when
// `again` is set) and returns the row tops. A line's layout depends on the
// line and the widths alone, so lines dropped from the front leave the others
// as they were, moved up by the dropped rows.
std::vector<int> layoutChatLines(std::vector<ChatMsg>& lines, ChatMeasure& measure,
                                 const std::wstring& chatFace, bool classic, int layoutWidth, int rowWidth,
                                 bool again);

}  // namespace app
