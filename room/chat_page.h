// The chat page: the document built from the pack's template, the script
// calls the program makes into it and the messages it posts back.
#pragma once

#include <cstdint>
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

// zunaChatSync(tab, rows, font, size) as one script call.
std::string chatSyncScript(std::uint64_t tabId, const std::vector<ChatPageRow>& rows,
                           const std::string& fontUtf8, int size);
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
