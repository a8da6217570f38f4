// One line of a chat log and its forms: the HTML row of the chat page (modern
// and classic styles), the inline markup of its text, emoticons and pictures
// as data URLs, and the plain text used by copying and saving the chat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/text.h"

namespace vcl {
struct Bitmap;
}

namespace app {

enum ChatMsgKind : std::int32_t {
    kChatMessage = 0,
    kChatNotice = 1,
    kChatAlertNotice = 2,
    kChatWarning = 3,
    kChatPicture = 4,
    kChatBroadcast = 5,
    kChatWelcome = 6,
};

// `noticeKind` of a notice line; any other value is a plain notice.
enum ChatNoticeKind : std::int32_t {
    kNoticeJoin = 1,
    kNoticeLeave = 2,
    kNoticeAlert = 3,
};

// The colours producers give system lines.
inline constexpr ColorRef kChatSystemColor = 1612505;  // alert notices, welcome, broadcasts
inline constexpr ColorRef kChatWarningColor = 200;     // warnings
inline constexpr ColorRef kChatNoticeColor = 7237230;  // other notices

// The text size of a line when its own is not set, and its bounds.
inline constexpr int kChatDefaultPointSize = 10;
inline constexpr int kChatMinPointSize = 8;
inline constexpr int kChatMaxPointSize = 30;

// One laid-out piece of a line for the painted chat.
struct ChatPart {
    std::uint8_t kind = 0;  // 0 text, 1 picture or emoticon
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t style = 0;  // text pieces: 1 bold, 2 italic, 4 underline
    std::int32_t emoticonId = 0;
    std::wstring text;
    bool rtl = false;
};

// One line of a chat log; a value type.
struct ChatMsg {
    std::int32_t kind = kChatMessage;
    std::wstring senderName;
    std::wstring time;  // "hh:mm"
    std::wstring text;  // with its inline markup
    std::string senderId;
    std::string picturePath;
    std::string sourceFlags;
    std::int32_t avatar = -1;
    std::int32_t roleRank = 0;
    std::int32_t fontSize = 0;  // points; 0 = not set
    bool framed = false;
    std::int32_t noticeKind = 0;
    ColorRef color = 0;
    bool own = false;
    ColorRef textColor = 0;
    bool hasTextColor = false;
    bool bold = false;
    vcl::Bitmap* picture = nullptr;  // not owned: the image cache's
    bool pictureRequested = false;
    std::uint64_t id = 0;  // 0 until the chat view first synchronises the line
    std::vector<ChatPart> parts;
    std::int32_t layoutWidth = -1;
    std::int32_t rowHeight = 0;
    std::int32_t contentHeight = 0;
    bool rtl = false;
};

// The next line id of the process: 1, 2, 3, ...; never reused.
std::uint64_t nextChatLineId();

// The five HTML characters escaped, after conversion to UTF-8.
std::string htmlEscape(const std::wstring& text);

// "#rrggbb" of a colour.
std::string colorHex(ColorRef color);

// A recognised emoticon code at a position of a text.
struct EmoticonMatch {
    bool found = false;
    int id = 0;
    std::size_t length = 0;  // characters of the code
};

// The emoticon code starting exactly at `position` ("[e12]" or ":12."), when
// its form is right and its number is a known emoticon.
EmoticonMatch matchEmoticon(const std::wstring& text, std::size_t position);

// The `img` element of an emoticon with its pack picture as data URL; empty
// (and not remembered) when the pack has no picture for it.
std::string emoticonHtml(int id);

// The HTML of a line's text with its markup applied.
std::string formatChatText(const ChatMsg& line);

// The text without markup: emoticon codes as ":id.", style switches dropped,
// escaped line breaks as CR LF.
std::wstring chatPlainText(const std::wstring& text);

// One line as plain text: "(name) text", "(name) [image]", or a notice's text.
std::wstring chatSummaryLine(const ChatMsg& line);

// The content hash of a picture's pixels: FNV-1a 64 over width, height and
// stride (four little-endian bytes each), then height x stride pixel bytes.
std::uint64_t pixelKey(int width, int height, int stride, const std::uint8_t* pixels);

// Makes a picture's PNG bytes; false when it had no stream to write into.
using PngEncoder = std::function<bool(std::string& png)>;

// A data URL of the PNG bytes that `encode` makes for a picture of that size.
// Empty for a side below 1 or above 8192, an empty PNG or one of 16 MiB or
// more; false (and empty) when `encode` returned false.
bool pngDataUrl(int width, int height, const PngEncoder& encode, std::string& url);

// A data URL of PNG bytes made by `encode`, remembered by pixel content (an
// empty result too). Empty for no pixels, a side below 1 or above 8192 or a
// stride below four bytes a pixel; `encode` returning false (it had no stream
// to write into) gives empty and remembers nothing; an empty PNG or one of
// 16 MiB or more gives empty. Empties itself when it holds more than 512
// results and one more is added.
class PictureUrlCache {
public:
    std::string dataUrl(int width, int height, int stride, const std::uint8_t* pixels, const PngEncoder& encode);
    std::size_t size() const;

private:
    std::unordered_map<std::uint64_t, std::string> urls_;
};

// An `img` element: class, then src (the data URL), then `extra` as it is;
// empty when the URL is empty.
std::string imgTagFromUrl(const std::string& url, const std::string& cssClass, const std::string& extra);

// Where the pack pictures and avatars of rows come from, as data URLs; empty
// when there is none.
struct ChatPackImages {
    virtual ~ChatPackImages() = default;
    // A pack picture by name ("ALERT", "IN", "OUT", "BB", "P", "R").
    virtual std::string packImageUrl(const std::string& name) = 0;
    // Entry `index` of the image list "Avatars".
    virtual std::string avatarUrl(int index) = 0;
};

// Where all the pictures of rows come from: the picture of a picture line is
// named by a key under which the page holds its data URL.
struct ChatImageSource : ChatPackImages {
    // The key of the picture of a picture line; empty while there is none to
    // show.
    virtual std::string pictureKey(const ChatMsg& line) = 0;
};

// The HTML of one row of the chat page, modern or classic.
std::string renderChatRow(const ChatMsg& line, bool classic, ChatImageSource& images);

// The fixed sender name under which the service sends its own broadcasts
// (besides "SERVER").
inline constexpr wchar_t kServerBroadcastLabel[] = L"Zuna";

#ifdef _WIN32
// A data URL of the bitmap as PNG (through GDI+), remembered by pixel content;
// empty for no bitmap, a bad size or a failed encoding.
std::string bitmapDataUrl(const vcl::Bitmap* bitmap);
// The same, made afresh and not remembered: for the pictures of picture
// lines, which the chat page keeps by their path.
std::string pictureDataUrl(const vcl::Bitmap* bitmap);
// An `img` element of the bitmap (see imgTagFromUrl).
std::string imgTag(const vcl::Bitmap* bitmap, const std::string& cssClass, const std::string& extra);
// The pictures of the program's pack and avatar list.
ChatPackImages& packChatImages();
#endif

}  // namespace app
