// The chat page: the document built from the pack's template, the script
// calls the program makes into it and the messages it posts back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "room/chat_msg.h"

namespace app {

// The pack entries of the page: its template and the bridge script.
inline constexpr char kChatPageEntry[] = "H:CHAT";
inline constexpr char kChatBridgeEntry[] = "J:CHAT_BRIDGE";

// The policy put into the page's head.
inline constexpr char kChatPagePolicy[] =
    "default-src 'none';script-src 'unsafe-inline';style-src 'unsafe-inline';img-src data:;"
    "connect-src 'none';frame-src 'none';object-src 'none';base-uri 'none';";

// The document from the template bytes: its first "windows-1256" becomes
// "utf-8", the policy meta follows the first "<head>", and the page's own
// style and the bridge script precede the first "</body>". Empty for an
// empty template.
std::string buildChatPage(const std::string& templateBytes, const std::string& bridgeScript);

// The page from the pack; empty when the template is missing.
std::string chatPageFromPack();

// One row of a synchronisation: the line id and its HTML.
struct ChatPageRow {
    std::uint64_t id = 0;
    std::string html;
};

// A picture the page keeps from now on: its key and its data URL.
struct ChatPagePicture {
    std::uint64_t key = 0;
    std::string url;
};

// What a synchronisation changes in the pictures the page keeps.
struct ChatPagePictureChanges {
    std::vector<ChatPagePicture> added;
    std::vector<std::uint64_t> dropped;  // keys no row names any more
};

// The pictures of picture lines as the page holds them, and the pictures of
// the page's rows. A picture is known by its path (a line without one by its
// line id): its data URL goes to the page once, under a key of its own, and
// its rows name that key, so the same picture decoded again, or not held at
// the moment, shows as it did. Pack pictures and avatars come from `pack`.
// A picture that the rows of no tab name at their last synchronisation is
// let go.
class ChatPagePictures : public ChatImageSource {
public:
    // The data URL of a picture; empty when it cannot be had.
    using Encoder = std::function<std::string(const vcl::Bitmap* picture)>;

    // `pack` is not owned and outlives this.
    ChatPagePictures(ChatPackImages& pack, Encoder encode);

    std::string packImageUrl(const std::string& name) override;
    std::string avatarUrl(int index) override;
    // The key of a picture line's picture, queued for the page when the line
    // brings it first; empty while neither the page nor the line has one
    // (or it cannot be encoded: that is remembered as long as rows name it).
    std::string pictureKey(const ChatMsg& line) override;

    // Starts the rows of a synchronisation of that tab.
    void beginSync(std::uint64_t tab);
    // Ends it: the pictures to send with it and the keys the page lets go.
    ChatPagePictureChanges endSync();
    // A tab that is gone: the pictures only it named are let go at the next
    // synchronisation.
    void forgetTab(std::uint64_t tab);
    // A page loaded anew holds no picture.
    void clear();

private:
    struct Held {
        std::uint64_t key = 0;
        bool sent = false;  // false: the picture could not be encoded
    };

    ChatPackImages& pack_;
    Encoder encode_;
    std::map<std::string, Held> held_;  // by identity
    std::map<std::uint64_t, std::set<std::uint64_t>> tabKeys_;
    std::uint64_t syncTab_ = 0;
    std::set<std::uint64_t> syncKeys_;
    std::vector<ChatPagePicture> added_;
    std::uint64_t lastKey_ = 0;
};

// zunaChatSync(tab, rows, font, size) as one script call; pictures added or
// dropped follow as two more arguments, the pictures as objects of key and
// URL and the keys dropped as texts.
std::string chatSyncScript(std::uint64_t tabId, const std::vector<ChatPageRow>& rows,
                           const std::string& fontUtf8, int size, const ChatPagePictureChanges& pictures = {});
// The other calls of the program into the page.
std::string chatBottomScript();
std::string chatScrollScript(int y);
std::string chatForgetScript(std::uint64_t tabId);
inline constexpr char kChatClearSelectionScript[] = "getSelection().removeAllRanges()";
inline constexpr char kChatSelectAllScript[] =
    "const r=document.createRange();r.selectNodeContents(document.querySelector('body>div:not([hidden])'));"
    "getSelection().removeAllRanges();getSelection().addRange(r)";

// A message of the page as the chat view reads it.
struct ChatPageMessage {
    enum Kind { Ignored, State, Context, Sender };
    Kind kind = Ignored;
    bool bottom = false;
    bool selected = false;
    std::string senderId;  // a line id in decimal, as the page sent it
};

// Text that is not JSON, and any other action, is Ignored; missing booleans
// are false.
ChatPageMessage parseChatPageMessage(const std::string& text);

// The line whose id, in decimal, is exactly `id`; null when none is.
ChatMsg* findChatLine(std::vector<ChatMsg>& lines, const std::string& id);

}  // namespace app
