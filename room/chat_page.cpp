/*
 * Builds the chat page's document, tracks which pictures the page holds, writes the script calls
 * into it and reads the messages it posts back. A synchronisation starts with beginSync for one
 * tab, then its rows are rendered, during which pictureKey notes each picture they name, and
 * endSync turns that into the pictures to add and drop. Those changes must travel in the same
 * chatSyncScript call as the rows, since endSync hands them out only once. When the page is loaded
 * anew, clear has to forget what the old one held.
 */
#include "room/chat_page.h"

#include "core/json.h"
#include "forms/html/html_rules.h"
#include "forms/pack/pack.h"

namespace app {

namespace {

// The page's own rules: the service's broadcasts in green, bobbing
// emoticons, full-size emoticons and pictures that cannot be dragged out.
constexpr char kPageStyle[] =
    ".zuna-server .pb3,.zuna-server .pb4{background:#E4FCCB}"
    "@keyframes roomEmojiBob{0%{transform:translateY(0)}50%{transform:translateY(-2px)}"
    "100%{transform:translateY(0)}}"
    ".still-emoji{animation:roomEmojiBob 1.25s ease-in-out infinite}"
    ".room-emoji{max-width:none}"
    "img{-webkit-user-drag:none;user-drag:none}";

// Like the two helpers below, this leaves the text unchanged when the mark is not found and gives
// no sign of it.
void replaceFirst(std::string& text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
}

void insertAfterFirst(std::string& text, const std::string& mark, const std::string& what) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.insert(at + mark.size(), what);
}

void insertBeforeFirst(std::string& text, const std::string& mark, const std::string& what) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.insert(at, what);
}

// The size is passed along, so the entry needs no terminating zero and may contain zero bytes.
std::string entryText(const char* name) {
    std::uint32_t size = 0;
    const std::uint8_t* data = findPackEntry(name, &size);
    return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

}  // namespace

std::string buildChatPage(const std::string& templateBytes, const std::string& bridgeScript) {
    std::string page = templateBytes;
    if (page.empty()) return page;
    replaceFirst(page, "windows-1256", "utf-8");
    // A policy in a meta element governs only what follows it, so it goes directly after the
    // opening tag, ahead of the template's own styles and scripts.
    insertAfterFirst(
        page, "<head>",
        std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") + kChatPagePolicy + "\">");
    // At the end of the body the template's elements already exist when the script runs, and the
    // style wins over earlier rules of equal weight. The script goes in unescaped, so it must not
    // contain a closing script tag.
    insertBeforeFirst(page, "</body>",
                      std::string("<style>") + kPageStyle + "</style><script>" + bridgeScript + "</script>");
    return page;
}

std::string chatPageFromPack() {
    return buildChatPage(entryText(kChatPageEntry), entryText(kChatBridgeEntry));
}

ChatPagePictures::ChatPagePictures(ChatPackImages& pack, Encoder encode) : pack_(pack), encode_(std::move(encode)) {}

std::string ChatPagePictures::packImageUrl(const std::string& name) {
    return pack_.packImageUrl(name);
}

std::string ChatPagePictures::avatarUrl(int index) {
    return pack_.avatarUrl(index);
}

std::string ChatPagePictures::pictureKey(const ChatMsg& line) {
    const std::string identity =
        line.picturePath.empty() ? "line " + std::to_string(line.id) : "path " + line.picturePath;
    auto known = held_.find(identity);
    if (known == held_.end()) {
        // Nothing is remembered here, so a later synchronisation tries again once the line has its
        // picture.
        if (!line.picture) return std::string();
        Held held;
        held.key = ++lastKey_;
        std::string url = encode_(line.picture);
        // A failed encoding is held too, with no URL queued, so it is not repeated at each
        // synchronisation.
        held.sent = !url.empty();
        if (held.sent) added_.push_back({held.key, std::move(url)});
        known = held_.emplace(identity, held).first;
    }
    // The key is noted even when the picture was not sent; otherwise endSync would erase the entry
    // and the failed encoding would run again.
    syncKeys_.insert(known->second.key);
    return known->second.sent ? std::to_string(known->second.key) : std::string();
}

void ChatPagePictures::beginSync(std::uint64_t tab) {
    syncTab_ = tab;
    syncKeys_.clear();
}

ChatPagePictureChanges ChatPagePictures::endSync() {
    tabKeys_[syncTab_] = std::move(syncKeys_);
    // A moved-from set has unspecified contents, so it is cleared explicitly.
    syncKeys_.clear();
    ChatPagePictureChanges changes;
    changes.added = std::move(added_);
    added_.clear();
    // The union over all tabs decides: a picture named in tabs 1 and 2 stays when tab 1 stops
    // naming it.
    std::set<std::uint64_t> named;
    for (const auto& tab : tabKeys_) named.insert(tab.second.begin(), tab.second.end());
    for (auto it = held_.begin(); it != held_.end();) {
        if (named.count(it->second.key)) {
            ++it;
            continue;
        }
        // A key that was never sent is unknown to the page, so its entry goes without being
        // reported.
        if (it->second.sent) changes.dropped.push_back(it->second.key);
        it = held_.erase(it);
    }
    return changes;
}

void ChatPagePictures::forgetTab(std::uint64_t tab) {
    tabKeys_.erase(tab);
}

// lastKey_ keeps counting, so a key from before is never given to another picture.
void ChatPagePictures::clear() {
    held_.clear();
    tabKeys_.clear();
    syncKeys_.clear();
    added_.clear();
}

// Ids and keys are written as quoted text because JavaScript numbers are exact only up to 2 to the
// power of 53, less than 64 bits can hold.
std::string chatSyncScript(std::uint64_t tabId, const std::vector<ChatPageRow>& rows,
                           const std::string& fontUtf8, int size, const ChatPagePictureChanges& pictures) {
    std::string script = "zunaChatSync(" + jsQuote(std::to_string(tabId)) + ",[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) script += ',';
        script += "{id:" + jsQuote(std::to_string(rows[i].id)) + ",html:" + jsQuote(rows[i].html) + "}";
    }
    script += "]," + jsQuote(fontUtf8) + "," + std::to_string(size);
    // If either list has entries both arguments are written, the other as an empty array, so their
    // positions stay fixed.
    if (!pictures.added.empty() || !pictures.dropped.empty()) {
        script += ",[";
        for (std::size_t i = 0; i < pictures.added.size(); ++i) {
            if (i > 0) script += ',';
            script += "{id:" + jsQuote(std::to_string(pictures.added[i].key)) +
                      ",url:" + jsQuote(pictures.added[i].url) + "}";
        }
        script += "],[";
        for (std::size_t i = 0; i < pictures.dropped.size(); ++i) {
            if (i > 0) script += ',';
            script += jsQuote(std::to_string(pictures.dropped[i]));
        }
        script += "]";
    }
    return script + ")";
}

std::string chatBottomScript() {
    return "zunaChatBottom()";
}

std::string chatScrollScript(int y) {
    return "window.scrollTo(0," + std::to_string(y) + ");zunaChatStatus()";
}

std::string chatForgetScript(std::uint64_t tabId) {
    return "zunaChatForget(" + jsQuote(std::to_string(tabId)) + ")";
}

ChatPageMessage parseChatPageMessage(const std::string& text) {
    ChatPageMessage message;
    JsonValue value;
    if (!parseJson(text, value) || value.kind != JsonKind::Object) return message;
    const std::string action = value.getString("action");
    if (action == "chat-state") {
        message.kind = ChatPageMessage::State;
        message.bottom = value.getBool("bottom");
        message.selected = value.getBool("selected");
    } else if (action == "chat-context") {
        message.kind = ChatPageMessage::Context;
        message.selected = value.getBool("selected");
    } else if (action == "chat-sender") {
        message.kind = ChatPageMessage::Sender;
        message.senderId = value.getString("id");
    }
    return message;
}

ChatMsg* findChatLine(std::vector<ChatMsg>& lines, const std::string& id) {
    for (ChatMsg& line : lines)
        if (line.id != 0 && std::to_string(line.id) == id) return &line;
    return nullptr;
}

}  // namespace app
