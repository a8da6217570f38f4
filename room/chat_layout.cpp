/*
 * Computes where each piece of a chat line goes and how high its row is. tokenizeChatText splits
 * the text, flowChatTokens runs the tokens through a Flow that wraps them into lines, and
 * mirrorChatLine reorders the lines of right-to-left text. layoutChatLine chooses font, width and
 * boxes by the kind of message and stores the result in the ChatMsg. layoutChatLines repeats this
 * where the width has changed and adds up the row heights. Sizes of text and pictures come from
 * ChatMeasure, and flowed parts count from the corner of their text area, not of the row.
 */
#include "room/chat_layout.h"

#include <algorithm>

#include "core/emoticons.h"
#include "forms/lang/translate.h"

namespace app {

namespace {

constexpr wchar_t kHeaderFace[] = L"Tahoma";
constexpr int kNoticePoints = 10;
constexpr int kNamePoints = 10;
constexpr int kBlockPoints = 11;
constexpr int kModernTitlePoints = 10;
constexpr int kMinRowWidth = 60;
constexpr int kMissingPictureHeight = 20;
constexpr int kDefaultEmoticonSize = 28;

bool isStyleLetter(wchar_t c, wchar_t upper) {
    return c == upper || c == upper - L'A' + L'a';
}

// The style bit of a "^B^", "^I^" or "^U^" triple at i, or 0.
std::uint32_t styleSwitchAt(const std::wstring& text, std::size_t i) {
    // All three characters must be there, so a "^B" at the end of the text stays ordinary text.
    if (i + 2 >= text.size() || text[i] != L'^' || text[i + 2] != L'^') return 0;
    const wchar_t c = text[i + 1];
    if (isStyleLetter(c, L'B')) return kChatBold;
    if (isStyleLetter(c, L'I')) return kChatItalic;
    if (isStyleLetter(c, L'U')) return kChatUnderline;
    return 0;
}

bool isHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// A piece with a letter of a left-to-right script: Latin and the others
// outside the right-to-left blocks, but not digits, blanks or punctuation.
bool hasStrongLtr(const std::wstring& text) {
    for (wchar_t c : text) {
        if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')) return true;
        // Letters beyond ASCII count from 0xC0 up, less the ranges of symbols, punctuation and
        // variation selectors. Surrogates are left out too, so an emoji stored as a pair has no
        // direction: "é" counts, "…" doesn't.
        if (c >= 0xC0 && !containsRtl(std::wstring(1, c)) && !(c >= 0x2000 && c <= 0x2BFF) &&
            !(c >= 0x3000 && c <= 0x303F) && !(c >= 0xD800 && c <= 0xDFFF) && !(c >= 0xFE00 && c <= 0xFE0F))
            return true;
    }
    return false;
}

enum class Direction { Ltr, Rtl, Neutral };

Direction pieceDirection(const ChatPart& p) {
    if (p.kind != kPartText) return Direction::Neutral;
    // Tested first, so a piece that mixes both scripts counts as right-to-left.
    if (p.rtl) return Direction::Rtl;
    return hasStrongLtr(p.text) ? Direction::Ltr : Direction::Neutral;
}

// Lines of a flow in the making.
class Flow {
public:
    Flow(const ChatFont& font, ChatMeasure& measure, int width, bool rtl, ChatAlign align)
        : font_(font), measure_(measure), width_(width), rtl_(rtl), align_(align) {
        textHeight_ = measure.textHeight(font);
        // An empty line is 3 px higher than its text: 18 px of text give 21.
        defaultHeight_ = textHeight_ + 3;
        lineHeight_ = defaultHeight_;
    }

    void lineBreak() {
        // Before the first piece there is no line to finish, so the break only moves down. Later
        // breaks go through finish, which also copes with an empty line, so two breaks in a row
        // leave one blank line.
        if (!placed_ && lineStart_ == out_.parts.size())
            top_ += defaultHeight_;
        else
            finish(true);
    }

    void blank() {
        // A blank at the start of a line takes no room, so wrapped lines begin flush.
        if (x_ > 0) x_ += measure_.textWidth(font_, 0, L" ");
    }

    void emoticon(int id) {
        const int size = emoticonSize(id) > 0 ? emoticonSize(id) : kDefaultEmoticonSize;
        const int step = size + 2;
        // At the start of a line the emoticon is placed even if it is too wide; wrapping there
        // would only leave an empty line.
        if (x_ > 0 && x_ + step > width_) finish(true);
        ChatPart p;
        p.kind = kPartPicture;
        // The step is 2 px more than the picture, which leaves 1 px on either side.
        p.x = x_ + 1;
        p.width = size;
        p.height = size;
        p.emoticonId = id;
        out_.parts.push_back(p);
        placed_ = true;
        x_ += step;
        // The line grows with its highest piece: a picture of 28 turns a 21 px line into one of
        // 30.
        lineHeight_ = std::max(lineHeight_, step);
    }

    // Starts a new line when the word doesn't fit behind what is already there, then cuts a word
    // that is wider than a whole line. With a width of 100 and letters of 10 px, 25 letters become
    // pieces of 10, 10 and 5; the last stays on the open line, so more can follow it.
    void word(std::wstring text, std::uint32_t style) {
        int w = measure_.textWidth(font_, style, text);
        if (x_ >= 1 && x_ + w > width_) finish(true);
        while (w > width_ && text.size() >= 2) {
            // At least one character, so that the loop gets on even when none fits, and at most
            // all but one, so that something is left for the addText after the loop.
            std::size_t n =
                std::clamp<std::size_t>(measure_.fitCount(font_, style, text, width_), 1, text.size() - 1);
            // A cut right after a high surrogate would tear a pair apart, so it moves one place
            // back.
            if (n > 1 && isHighSurrogate(text[n - 1])) --n;
            addText(text.substr(0, n), style, measure_.textWidth(font_, style, text.substr(0, n)));
            finish(true);
            text.erase(0, n);
            w = measure_.textWidth(font_, style, text);
        }
        addText(text, style, w);
        x_ += w;
    }

    // Closes the open line without moving down, so its height is still to be added to top_. A
    // break at the end has already moved down and so adds one default line. Empty text gives a
    // height of 0. The flow is moved out, so end can be called only once.
    ChatFlow end() {
        if (lineStart_ < out_.parts.size()) finish(false);
        out_.height = placed_ ? top_ + lineHeight_ : top_;
        return std::move(out_);
    }

private:
    void addText(const std::wstring& text, std::uint32_t style, int w) {
        ChatPart p;
        p.kind = kPartText;
        p.x = x_;
        p.width = w;
        p.height = textHeight_;
        p.style = style;
        p.text = text;
        p.rtl = containsRtl(text);
        out_.parts.push_back(std::move(p));
        placed_ = true;
    }

    void finish(bool moveDown) {
        std::vector<ChatPart>& parts = out_.parts;
        int used = 0;
        for (std::size_t i = lineStart_; i < parts.size(); ++i) {
            ChatPart& p = parts[i];
            const int h = p.kind == kPartText ? textHeight_ : p.height;
            // Each piece is centred in the height of its line, which is known only now: 18 px of
            // text in a 30 px line start 6 px down.
            p.y = top_ + (lineHeight_ - h) / 2;
            used = std::max(used, p.x + p.width);
        }
        // Mirroring comes before centring, because it turns the pieces around within 0 to `used`;
        // the shift then moves the finished line. With a width of 200 and 120 used, it is 40.
        if (rtl_) mirrorChatLine(parts, lineStart_, parts.size(), used);
        if (align_ == ChatAlign::Centre && used < width_) {
            const int shift = (width_ - used) / 2;
            for (std::size_t i = lineStart_; i < parts.size(); ++i) parts[i].x += shift;
        }
        lineStart_ = parts.size();
        if (!moveDown) return;
        top_ += lineHeight_;
        x_ = 0;
        lineHeight_ = defaultHeight_;
    }

    // Held by reference, like the measure below, so both must outlive the Flow.
    const ChatFont& font_;
    ChatMeasure& measure_;
    int width_;
    bool rtl_;
    ChatAlign align_;
    int textHeight_ = 0;
    int defaultHeight_ = 0;
    // Height of the open line so far, back to the default after each line that moves down.
    int lineHeight_ = 0;
    int top_ = 0;
    int x_ = 0;
    // True from the first piece on and never reset; it tells end whether there is a last line to
    // add to the height.
    bool placed_ = false;
    // Index in out_.parts of the first piece of the open line; the pieces before it have their
    // final place.
    std::size_t lineStart_ = 0;
    ChatFlow out_;
};

ChatRect inset(const ChatRect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

}  // namespace

// One pass with the tests in order of precedence: style switches, typed escapes, real line ends,
// emoticons, blanks, then plain characters. "hi ^B^you" gives the word "hi", a blank and a bold
// "you".
std::vector<ChatToken> tokenizeChatText(const std::wstring& text, bool bold) {
    std::vector<ChatToken> tokens;
    std::uint32_t style = bold ? kChatBold : 0;
    std::wstring word;
    // Has to run before the style changes or another token is added, since the word takes the
    // style in force at that moment and its place in the order.
    auto endWord = [&] {
        if (word.empty()) return;
        tokens.push_back({ChatToken::Word, word, style, 0});
        word.clear();
    };
    auto lineBreak = [&] {
        endWord();
        tokens.push_back({ChatToken::Break, {}, style, 0});
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (const std::uint32_t bit = styleSwitchAt(text, i)) {
            endWord();
            // A switch toggles, so in text that starts bold the first "^B^" turns bold off.
            style ^= bit;
            i += 3;
        } else if (c == L'\\' && i + 1 < text.size() && (text[i + 1] == L'n' || text[i + 1] == L'r')) {
            lineBreak();
            // A typed backslash-r followed by a typed backslash-n is one break, so four characters
            // are skipped instead of two.
            const bool pair = text[i + 1] == L'r' && text.compare(i + 2, 2, L"\\n") == 0;
            i += pair ? 4 : 2;
        } else if (c == L'\r') {
            // A real carriage return is dropped and the line feed makes the break, so CR LF counts
            // once.
            ++i;
        } else if (c == L'\n') {
            lineBreak();
            ++i;
        } else if (const EmoticonMatch m = matchEmoticon(text, i); m.found) {
            endWord();
            tokens.push_back({ChatToken::Emoticon, {}, style, m.id});
            i += m.length;
        } else if (c == L' ' || c == L'\t') {
            endWord();
            // A run of spaces and tabs becomes a single blank.
            if (tokens.empty() || tokens.back().kind != ChatToken::Blank)
                tokens.push_back({ChatToken::Blank, {}, style, 0});
            ++i;
        } else {
            word.push_back(c);
            ++i;
        }
    }
    endWord();
    return tokens;
}

// Binary search for the longest prefix that fits, which relies on a longer prefix never being
// narrower. With eight letters of 10 px and a width of 50 it tries 5, 7 and 6 and returns 5. The
// result is at least 1, even if one character is too wide or the text is empty.
std::size_t ChatMeasure::fitCount(const ChatFont& font, std::uint32_t style, const std::wstring& text,
                                  int width) {
    std::size_t low = 1;
    std::size_t high = text.size();
    while (low < high) {
        // Rounded up, because with low 4 and high 5 a mid of 4 that fits would leave low unchanged
        // and the loop would never end.
        const std::size_t mid = (low + high + 1) / 2;
        if (textWidth(font, style, text.substr(0, mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

int chatPointsToPixels(int points) {
    // 96 pixels to 72 points, with 36 added to round to the nearest: 10 points give 13 pixels and
    // 11 give 15.
    return (points * 96 + 36) / 72;
}

int chatLinePixelSize(int fontSize) {
    const int points =
        fontSize == 0 ? kChatDefaultPointSize : std::clamp(fontSize, kChatMinPointSize, kChatMaxPointSize);
    return chatPointsToPixels(points);
}

ChatFont chatLineFont(const ChatMsg& line, const std::wstring& chatFace) {
    return {chatFace, chatLinePixelSize(line.fontSize), false};
}

ChatFont chatHeaderFont(int points, bool bold) {
    return {kHeaderFace, chatPointsToPixels(points), bold};
}

ChatFont chatNameFont() {
    return chatHeaderFont(kNamePoints, true);
}

ChatFont chatBlockFont(const ChatMsg& line, bool classic, const std::wstring& chatFace) {
    // Welcome lines are bold in both looks, so this test has to come first.
    if (line.kind == kChatWelcome) return chatHeaderFont(kBlockPoints, true);
    if (classic || line.framed) return chatHeaderFont(kBlockPoints, false);
    return {chatFace, chatPointsToPixels(kChatDefaultPointSize), false};
}

ChatFont chatBlockTitleFont(bool classic, bool framed) {
    return classic || framed ? chatHeaderFont(kBlockPoints, false) : chatHeaderFont(kModernTitlePoints, true);
}

ChatFlow flowChatTokens(const std::vector<ChatToken>& tokens, const ChatFont& font, ChatMeasure& measure,
                        int width, bool rtl, ChatAlign align) {
    Flow flow(font, measure, width, rtl, align);
    for (const ChatToken& t : tokens) {
        switch (t.kind) {
            case ChatToken::Break:
                flow.lineBreak();
                break;
            case ChatToken::Blank:
                flow.blank();
                break;
            case ChatToken::Emoticon:
                flow.emoticon(t.emoticonId);
                break;
            default:
                flow.word(t.text, t.style);
                break;
        }
    }
    return flow.end();
}

// Reverses one line for right-to-left reading while left-to-right runs keep their inner order.
// Take a line end of 100, left-to-right pieces at 0 to 30 and 35 to 60, and a right-to-left piece
// at 65 to 100: the last moves to 0 to 35, the first two to 40 to 70 and 75 to 100.
void mirrorChatLine(std::vector<ChatPart>& parts, std::size_t first, std::size_t last, int lineEnd) {
    const std::size_t n = last - first;
    // Resolve each piece: neutrals between two left-to-right pieces join
    // them; all others take the line's right-to-left direction.
    std::vector<bool> ltr(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const Direction d = pieceDirection(parts[first + i]);
        if (d != Direction::Neutral) {
            ltr[i] = d == Direction::Ltr;
            continue;
        }
        // The ends of the line count as right-to-left. The search sets `before` to each piece it
        // meets and resets it after a neutral one, so finding nothing but neutrals gives the same
        // answer.
        Direction before = Direction::Rtl;
        for (std::size_t j = i; j-- > 0;) {
            if ((before = pieceDirection(parts[first + j])) != Direction::Neutral) break;
            before = Direction::Rtl;
        }
        Direction after = Direction::Rtl;
        for (std::size_t j = i + 1; j < n; ++j) {
            if ((after = pieceDirection(parts[first + j])) != Direction::Neutral) break;
            after = Direction::Rtl;
        }
        // An emoticon between two Latin words therefore stays between them, while one at the end
        // of the line is mirrored by itself.
        ltr[i] = before == Direction::Ltr && after == Direction::Ltr;
    }
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i + 1;
        if (ltr[i]) {
            while (j < n && ltr[j]) ++j;
        }
        // The run [i, j) keeps its inner spacing and moves to its mirrored span.
        const int runLeft = parts[first + i].x;
        const int runRight = parts[first + j - 1].x + parts[first + j - 1].width;
        // The right end of the run becomes its distance from the left edge.
        const int newLeft = lineEnd - runRight;
        for (std::size_t k = i; k < j; ++k) {
            ChatPart& p = parts[first + k];
            // Outside a left-to-right run, i to j is a single piece and is simply mirrored.
            p.x = ltr[i] ? newLeft + (p.x - runLeft) : lineEnd - p.width - p.x;
        }
        i = j;
    }
}

// Shrinks a picture to the limits, keeping its proportions, and never enlarges it. The smaller of
// the two ratios decides: with limits of 300 x 200, a 600 x 300 picture is scaled by 0.5, not
// 0.67, to 300 x 150. Both sizes must be above 0, as they are divided by; layoutChatLine checks
// that.
PictureBox chatPictureBox(int width, int height, int layoutWidth) {
    const int limit = std::min(kChatPictureMaxWidth, layoutWidth);
    if (width <= limit && height <= kChatPictureMaxHeight) return {width, height};
    const double scale =
        std::min(static_cast<double>(kChatPictureMaxHeight) / height, static_cast<double>(limit) / width);
    // A very long, thin picture could round to 0 on its short side, hence the minimum of 1.
    return {std::max(1, static_cast<int>(width * scale + 0.5)),
            std::max(1, static_cast<int>(height * scale + 0.5))};
}

int chatLayoutWidth(int viewWidth, int scrollBarWidth) {
    // A view of 400 with a scroll bar of 17 leaves 334 for text, where chatRowWidth gives 383;
    // neither falls below 60.
    return std::max(viewWidth - scrollBarWidth - 49, kMinRowWidth);
}

int chatRowWidth(int viewWidth, int scrollBarWidth) {
    return std::max(viewWidth - scrollBarWidth, kMinRowWidth);
}

// layoutChatLine calls this twice: with a text height of 0 to learn textWidth, then with the
// height of the text flowed to that width. So textWidth must never depend on textHeight, or the
// text would have been wrapped for another box.
ChatBlockBoxes chatBlockBoxes(const ChatMsg& line, bool classic, int rowWidth, int titleHeight,
                              int textHeight) {
    ChatBlockBoxes b;
    const bool welcome = line.kind == kChatWelcome;
    if (!classic && welcome) {
        // A white band with a grey bar, the text centred in bold.
        b.barWidth = 4;
        b.body = {0, 0, rowWidth, textHeight + 16};
        b.textLeft = 14;
        b.textTop = 8;
        b.textWidth = std::max(rowWidth - 28, 20);
        b.rowHeight = b.body.bottom + 2;
        return b;
    }
    if (!classic && !line.framed) {
        // A title band over a text band, both pale blue, the horn at the left.
        b.barWidth = 4;
        b.title = {4, 0, rowWidth, titleHeight + 6};
        b.body = {4, b.title.bottom, rowWidth, b.title.bottom + textHeight + 10};
        b.textLeft = 39;
        b.textTop = b.body.top + 5;
        b.textWidth = std::max(rowWidth - 39 - 10, 20);
        // A short text still leaves room for the picture at the left.
        b.rowHeight = std::max(b.body.bottom, kChatAvatarSize + 6) + 2;
        return b;
    }
    if (welcome) {
        // A grey frame 95 % wide holding one white box with the text.
        const int frameWidth = std::max(rowWidth * 95 / 100, 40);
        const int left = (rowWidth - frameWidth) / 2;
        // From the top: border 1, gap 12, padding 10, the text, then the same in reverse. The
        // inset of 13 below is border plus gap. A text of 20 puts the frame at 10 to 76, the box
        // at 23 to 63 and the text at 33.
        b.frame = {left, 10, left + frameWidth, 10 + 1 + 12 + 10 + textHeight + 10 + 12 + 1};
        b.body = inset(b.frame, 13, 13);
        b.textLeft = b.body.left + 8;
        b.textTop = b.body.top + 10;
        b.textWidth = std::max(b.body.right - b.body.left - 16, 20);
        b.rowHeight = b.frame.bottom + 10;
        return b;
    }
    // A grey frame of at most 500 px holding a title box and a text box.
    b.framedBoxes = true;
    // With a row of 400 the frame is 380 wide from 10, the boxes are 349 wide from 25 and the text
    // gets 337.
    const int frameWidth = std::max(std::min(500, rowWidth - 20), 40);
    const int left = (rowWidth - frameWidth) / 2;
    const int boxWidth = (frameWidth - 12) * 95 / 100;
    const int boxLeft = left + (frameWidth - boxWidth) / 2;
    b.title = {boxLeft, 5 + 1 + 5, boxLeft + boxWidth, 5 + 1 + 5 + titleHeight + 6};
    b.body = {boxLeft, b.title.bottom + 5, boxLeft + boxWidth, b.title.bottom + 5 + textHeight + 12};
    b.frame = {left, 5, left + frameWidth, b.body.bottom + 5 + 1};
    b.textLeft = boxLeft + 6;
    b.textTop = b.body.top + 6;
    b.textWidth = std::max(boxWidth - 12, 20);
    b.rowHeight = b.frame.bottom + 5;
    return b;
}

void layoutChatLine(ChatMsg& line, ChatMeasure& measure, const std::wstring& chatFace, bool classic,
                    int layoutWidth, int rowWidth) {
    // Cleared first, because a picture line appends its part and a second layout would add
    // another.
    line.parts.clear();
    line.rtl = containsRtl(line.text);
    // Remembered so that layoutChatLines can tell whether the line has to be laid out again.
    line.layoutWidth = layoutWidth;
    if (line.kind == kChatNotice) {
        const int h = measure.wrappedHeight(chatHeaderFont(kNoticePoints, false), line.text,
                                            std::max(rowWidth - 44, 40));
        line.contentHeight = h;
        // A notice gets no parts, only heights. Text 16 high gives a row of 35 in the classic
        // look, where the minimum wins, and of 24 otherwise.
        line.rowHeight = classic ? std::max(35, h + 15) : std::max(22, h + 8);
        return;
    }
    if (line.kind == kChatPicture) {
        // Holds the place of a picture that is absent or has no size; the row is then 50 high.
        line.contentHeight = kMissingPictureHeight;
        const PictureBox size = line.picture ? measure.pictureSize(line.picture) : PictureBox{};
        if (size.width > 0 && size.height > 0) {
            const PictureBox box = chatPictureBox(size.width, size.height, layoutWidth);
            ChatPart p;
            p.kind = kPartPicture;
            p.width = box.width;
            p.height = box.height;
            line.parts.push_back(p);
            line.contentHeight = box.height;
        }
        line.rowHeight = line.contentHeight + 30;
        return;
    }
    const std::vector<ChatToken> tokens = tokenizeChatText(line.text, line.bold);
    if (line.kind == kChatBroadcast || line.kind == kChatWelcome) {
        const int titleHeight = measure.textHeight(chatBlockTitleFont(classic, line.framed));
        const int textWidth = chatBlockBoxes(line, classic, rowWidth, titleHeight, 0).textWidth;
        ChatFlow flow = flowChatTokens(tokens, chatBlockFont(line, classic, chatFace), measure, textWidth,
                                       line.rtl, ChatAlign::Centre);
        line.parts = std::move(flow.parts);
        line.contentHeight = flow.height;
        line.rowHeight = chatBlockBoxes(line, classic, rowWidth, titleHeight, flow.height).rowHeight;
        return;
    }
    ChatFlow flow =
        flowChatTokens(tokens, chatLineFont(line, chatFace), measure, layoutWidth, line.rtl, ChatAlign::Left);
    line.parts = std::move(flow.parts);
    line.contentHeight = flow.height;
    // The minimum matters for empty text, whose flow is 0 high: 31 instead of 26.
    line.rowHeight = std::max(flow.height + 26, 31);
}

std::vector<int> chatRowTops(const std::vector<ChatMsg>& lines) {
    // One entry more than there are lines, the last being the total height: rows of 47 and 50 give
    // 0, 47 and 97.
    std::vector<int> tops(lines.size() + 1, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) tops[i + 1] = tops[i] + lines[i].rowHeight;
    return tops;
}

std::vector<int> layoutChatLines(std::vector<ChatMsg>& lines, ChatMeasure& measure,
                                 const std::wstring& chatFace, bool classic, int layoutWidth, int rowWidth,
                                 bool again) {
    for (ChatMsg& line : lines) {
        // The width is the only change noticed here. After a change of font, look or content at
        // the same width, the caller has to pass `again`. The tops are summed anew in either case,
        // as one changed height moves the rows below it.
        if (again || line.layoutWidth != layoutWidth)
            layoutChatLine(line, measure, chatFace, classic, layoutWidth, rowWidth);
    }
    return chatRowTops(lines);
}

}  // namespace app
