// The HTML rows of chat lines in the modern and the classic style, and the
// data URLs of pictures.
#include "room/chat_msg.h"

#include <algorithm>

#include "core/base64.h"
#include "room/chat_layout.h"

namespace app {

namespace {

constexpr int kMaxPictureSide = 8192;
constexpr std::size_t kMaxPngBytes = 16u * 1024 * 1024;
constexpr std::size_t kMaxCachedUrls = 512;
constexpr char kPngDataPrefix[] = "data:image/png;base64,";
// The two bytes are the UTF-8 form of the character, and badgeHtml looks for them as a byte
// sequence in sourceFlags.
constexpr char kPremiumBadgeFlag[] = "\xCB\xAB";  // U+02EB
// The maximums only cap a picture: with width and height on auto it keeps its proportions, and a
// small one is not enlarged.
const std::string kPictureStyle = "display:inline-block;max-width:" + std::to_string(kChatPictureMaxWidth) +
                                  "px;max-height:" + std::to_string(kChatPictureMaxHeight) +
                                  "px;width:auto;height:auto;object-fit:contain;"
                                  "border:1px solid #d7d7d7;padding:2px;background:#fff";

// Both bounds are inclusive. Callers check this before doing arithmetic on the sides: at 8192 by
// 8192 with four bytes a pixel the total is 268435456 bytes, which still fits an int.
bool sidesFit(int width, int height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// The value goes in as it is, so it must hold no double quote; text from a user has to be escaped
// first.
std::string attr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

// Zero and negative sizes count as not set and give 10; a set size is held within the bounds, so 4
// becomes 8 and 72 becomes 30.
int pointSize(const ChatMsg& line) {
    const int size = line.fontSize > 0 ? line.fontSize : kChatDefaultPointSize;
    return std::clamp(size, kChatMinPointSize, kChatMaxPointSize);
}

// The separate flag is needed because 0 is a valid colour (black) and so cannot mean that no text
// colour was set.
std::string textStyle(const ChatMsg& line) {
    return "color:" + colorHex(line.hasTextColor ? line.textColor : line.color) +
           ";font-size:" + std::to_string(pointSize(line)) + "pt";
}

// A negative index means no avatar. Only an alert notice falls back to a pack picture; for other
// lines the empty URL makes imgTagFromUrl return nothing, so the row has no broken image.
std::string avatarHtml(const ChatMsg& line, const char* cssClass, ChatPackImages& images) {
    std::string url = line.avatar >= 0 ? images.avatarUrl(line.avatar) : std::string();
    if (url.empty() && line.kind == kChatAlertNotice) url = images.packImageUrl("ALERT");
    return imgTagFromUrl(url, cssClass, "");
}

// At most one badge is shown, and the premium flag wins when both flags are present. The leading
// space is added only with a real image, so a pack without the badge leaves no gap after the name.
std::string badgeHtml(const ChatMsg& line, ChatPackImages& images) {
    const char* badge = line.sourceFlags.find(kPremiumBadgeFlag) != std::string::npos ? "P"
                        : line.sourceFlags.find('r') != std::string::npos             ? "R"
                                                                                      : nullptr;
    if (!badge) return std::string();
    const std::string img =
        imgTagFromUrl(images.packImageUrl(badge), "r sender-identity",
                      std::string("data-file=\"") + badge + "\" style=\"vertical-align:middle\"");
    return img.empty() ? std::string() : " " + img;
}

// The picture element carries no src, only the key under which the page holds the data URL, so a
// row stays short and its HTML stays the same when the picture is decoded again. With no key the
// body is empty, but senderRow still builds the rest of the row.
std::string bodyHtml(const ChatMsg& line, ChatImageSource& images) {
    if (line.kind != kChatPicture) return formatChatText(line);
    const std::string key = images.pictureKey(line);
    if (key.empty()) return std::string();
    return "<img" + attr("class", "room-picture") + attr("data-picture", key) + attr("style", kPictureStyle) + ">";
}

// Leaves the span open; both forms in senderRow must close it. The decimal line id is the same
// form that findChatLine compares with.
std::string senderAnchorOpen(const ChatMsg& line) {
    return "<span" + attr("data-sender", std::to_string(line.id)) + ">";
}

// The rank becomes part of the class name, so it is clamped to the classes 0 to 6: rank 9 gives
// "Q6" or "e6", and -1 gives "Q0" or "e0". The classic form has no time and puts the avatar inside
// the sender span.
std::string senderRow(const ChatMsg& line, bool classic, ChatImageSource& images) {
    const std::string rank = std::to_string(std::clamp(line.roleRank, 0, 6));
    const std::string name = htmlEscape(line.senderName);
    if (classic) {
        return "<div" + attr("class", "e" + rank) + attr("style", textStyle(line)) + ">" +
               senderAnchorOpen(line) + avatarHtml(line, "pe", images) + " " + name +
               badgeHtml(line, images) +
               "</span><font style=\"font-size:1pt\" color=\"#ffffff\">i</font><p>" + bodyHtml(line, images) +
               "</p></div>";
    }
    // The line's own colour marks the border here, while textStyle may choose a different colour
    // for the text. The avatar stays outside the sender span, which holds just the name and badge.
    return "<div" + attr("class", "Q" + rank) + attr("style", "border-left-color:" + colorHex(line.color)) +
           ">" + avatarHtml(line, "p", images) + "<div class=\"ti\">" + htmlEscape(line.time) + "</div>" +
           "<div class=\"n2\">" + senderAnchorOpen(line) + name + badgeHtml(line, images) + "</span></div>" +
           "<div" + attr("class", "t2") + attr("style", textStyle(line)) + ">" + bodyHtml(line, images) +
           "</div></div>";
}

// The text is escaped but not passed through formatChatText, so inline markup and emoticon codes
// in a notice appear as typed. In the classic style an alert looks like a plain notice.
std::string noticeRow(const ChatMsg& line, bool classic, ChatImageSource& images) {
    const std::string text = htmlEscape(line.text);
    if (classic) {
        if (line.noticeKind == kNoticeJoin || line.noticeKind == kNoticeLeave)
            return std::string("<div id=\"") + (line.noticeKind == kNoticeJoin ? "jo2" : "in2") + "\">" +
                   text + "</div>";
        return "<table class=\"tx1\" align=\"center\"><tr><th><span>" + text + "</span></th></tr></table>";
    }
    // An alert and a plain notice share the class "t3" and differ only by the icon; a plain notice
    // has none.
    const char* icon = line.noticeKind == kNoticeJoin    ? "IN"
                       : line.noticeKind == kNoticeLeave ? "OUT"
                       : line.noticeKind == kNoticeAlert ? "ALERT"
                                                         : nullptr;
    const char* cssClass = line.noticeKind == kNoticeJoin    ? "t4"
                           : line.noticeKind == kNoticeLeave ? "t5"
                                                             : "t3";
    const std::string iconHtml = icon ? imgTagFromUrl(images.packImageUrl(icon), "p", "") : std::string();
    return "<div class=\"AA2\">" + iconHtml + "<div" + attr("class", cssClass) + ">" + text + "</div></div>";
}

// A framed broadcast takes the classic table even in the modern style. The name is only escaped,
// while the text gets its markup applied.
std::string broadcastRow(const ChatMsg& line, bool classic, ChatImageSource& images) {
    const std::string name = htmlEscape(line.senderName);
    const std::string text = formatChatText(line);
    if (classic || line.framed) {
        return "<table class=\"tb3\" align=\"center\"><tr><th><div align=\"center\"><div class=\"al1\">"
               "<div class=\"al2\"><span>" +
               name + "</span></div><div class=\"al3\"><span>" + text +
               "</span></div></div></div></th></tr></table>";
    }
    // Exact, case-sensitive comparison with the two service names. It only adds the class that the
    // page's own style colours green.
    const bool server = line.senderName == L"SERVER" || line.senderName == kServerBroadcastLabel;
    return std::string("<div class=\"") + (server ? "pb1 zuna-server" : "pb1") + "\">" +
           imgTagFromUrl(images.packImageUrl("BB"), "pb2", "") + "<div class=\"pb3\"><span2>" + name +
           "</span2></div><div class=\"pb4\">" + text + "</div></div>";
}

std::string welcomeRow(const ChatMsg& line, bool classic) {
    const std::string text = formatChatText(line);
    if (classic)
        return "<table class=\"tb2\" align=\"center\"><tr><th><div class=\"wl1\"><div class=\"wl2\"><span>" +
               text + "</span></div></div></th></tr></table>";
    return "<div class=\"wl3\"><div class=\"wl4\">" + text + "</div></div>";
}

}  // namespace

// The bytes of each integer are taken by shifting, so the key does not depend on the machine's
// byte order: a width of 258 is mixed as 2, 1, 0, 0.
std::uint64_t pixelKey(int width, int height, int stride, const std::uint8_t* pixels) {
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    // Mixing in the dimensions keeps apart pictures with equal bytes but another shape, such as 2
    // by 8 with stride 8 and 4 by 4 with stride 16, both 64 bytes.
    for (const int value : {width, height, stride}) {
        const auto u = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) mix(static_cast<std::uint8_t>(u >> shift));
    }
    // The caller must pass a height and stride that are not negative and a buffer of that full
    // size; bytes between the end of a row and its stride count too.
    const std::size_t total = static_cast<std::size_t>(height) * static_cast<std::size_t>(stride);
    for (std::size_t i = 0; i < total; ++i) mix(pixels[i]);
    return hash;
}

// The return value tells whether the outcome is final, not whether there is a URL: a bad size or
// an unusable PNG returns true with an empty URL, which a cache may remember, while false means a
// later try may succeed.
bool pngDataUrl(int width, int height, const PngEncoder& encode, std::string& url) {
    url.clear();
    if (!sidesFit(width, height)) return true;
    std::string png;
    if (!encode(png)) return false;
    if (!png.empty() && png.size() < kMaxPngBytes)
        url = kPngDataPrefix + base64Encode(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
    return true;
}

// The pixels are hashed on every call, and a hit saves only the encoding. The encoder must
// describe the same pixels, since its result is stored under their key.
std::string PictureUrlCache::dataUrl(int width, int height, int stride, const std::uint8_t* pixels,
                                     const PngEncoder& encode) {
    if (!pixels || !sidesFit(width, height) || stride < width * 4) return std::string();
    const std::uint64_t key = pixelKey(width, height, stride, pixels);
    const auto known = urls_.find(key);
    if (known != urls_.end()) return known->second;
    std::string url;
    if (!pngDataUrl(width, height, encode, url)) return std::string();
    // Checked before adding, so the map can reach 513 entries; the next new picture then clears it
    // and is left as the only entry. URLs are returned by value, so callers keep theirs.
    if (urls_.size() > kMaxCachedUrls) urls_.clear();
    urls_.emplace(key, url);
    return url;
}

std::size_t PictureUrlCache::size() const {
    return urls_.size();
}

std::string imgTagFromUrl(const std::string& url, const std::string& cssClass, const std::string& extra) {
    if (url.empty()) return std::string();
    return "<img" + attr("class", cssClass) + attr("src", url) + (extra.empty() ? "" : " " + extra) + ">";
}

// The default covers messages, warnings, pictures, unknown kinds and also kChatAlertNotice, which
// is a row with a sender; the alert drawn by noticeRow is a kChatNotice whose noticeKind is
// kNoticeAlert.
std::string renderChatRow(const ChatMsg& line, bool classic, ChatImageSource& images) {
    switch (line.kind) {
        case kChatNotice:
            return noticeRow(line, classic, images);
        case kChatBroadcast:
            return broadcastRow(line, classic, images);
        case kChatWelcome:
            return welcomeRow(line, classic);
        default:
            return senderRow(line, classic, images);
    }
}

}  // namespace app
