// The chat view's attachment, layout passes, page synchronisation and the
// switching between the page and the painted mode.
#include "room/chat_view.h"

#include <algorithm>

#include "core/settings.h"
#include "forms/base/form.h"
#include "forms/html/html_view.h"
#include "forms/menus/menu.h"
#include "room/chat_measure_win.h"
#include "room/chat_page.h"

namespace app {

namespace {

// The text size the page is given for its body.
constexpr int kChatPagePointSize = 10;

}  // namespace

ChatView::ChatView() : pagePictures(packChatImages(), pictureDataUrl) {
    color = RGB(0xFF, 0xFF, 0xFF);
    pinToBottom = true;
}

ChatView::~ChatView() = default;

ChatView* createChatView(vcl::Ctl* parent, int left, int top, int width, int height) {
    auto* view = new ChatView();
    view->setBounds(left, top, width, height);
    parent->addChild(view);
    return view;
}

int ChatView::layoutWidth() const {
    return chatLayoutWidth(width, scrollBarWidth);
}

int ChatView::rowWidth() const {
    return chatRowWidth(width, scrollBarWidth);
}

std::vector<ChatToken> ChatView::tokenize(const std::wstring& text, bool bold) {
    return tokenizeChatText(text, bold);
}

// Lays out at the caller's width `w`, which may differ from the view's own. The row width is `w`
// plus the view's own gap between row and text width: with 280 for text and 300 for rows, a `w` of
// 400 gives a row of 420.
void ChatView::layoutLine(ChatMsg& line, HDC dc, int w) {
    GdiChatMeasure measure(dc);
    layoutChatLine(line, measure, g_settings.chatFont, classic, w, w + (rowWidth() - layoutWidth()));
}

void ChatView::updateRowTops() {
    rowTops = messages ? chatRowTops(*messages) : std::vector<int>{0};
    setContentHeight(rowTops.back());
}

void ChatView::setMessages(ChatLines* lines) {
    messages = lines;
    // The selection holds line indices, which mean nothing in another conversation, so it goes
    // before the new lines are laid out.
    setSelection({});
    scrollOffset = 0;
    relayout();
    scrollToBottom();
    syncPage();
}

void ChatView::relayout() {
    syncPage();
    if (!messages) {
        rowTops = {0};
        setContentHeight(0);
        return;
    }
    // Read before `layOut`: once the content height changes, the old offset no longer tells
    // whether the view stood at the bottom.
    const bool atBottom = isAtBottom();
    layOut(true);
    if (atBottom) scrollToBottom();
}

void ChatView::messagesChanged(bool dropped) {
    syncPage();
    if (!messages) return;
    const bool atBottom = isAtBottom();
    // Dropping the oldest lines shifts every index, so a kept selection would cover other lines.
    if (dropped) setSelection({});
    layOut(false);
    if (dropped && atBottom) scrollToBottom();
}

// Needs attached messages; both callers return earlier when there are none.
void ChatView::layOut(bool again) {
    rowTops = layoutChatLines(*messages, sharedChatMeasure(), g_settings.chatFont, classic, layoutWidth(),
                              rowWidth(), again);
    setContentHeight(rowTops.back());
}

void ChatView::refreshImages() {
    syncPage();
    if (!messages) return;
    const bool atBottom = isAtBottom();
    GdiChatMeasure& measure = sharedChatMeasure();
    for (ChatMsg& line : *messages) {
        if (line.kind == kChatPicture)
            layoutChatLine(line, measure, g_settings.chatFont, classic, layoutWidth(), rowWidth());
    }
    // A picture line may have changed height, which moves every line below it, so all tops are
    // added up again although only picture lines were laid out.
    updateRowTops();
    if (atBottom) scrollToBottom();
}

void ChatView::setClassicStyle(bool value) {
    if (value == classic) return;
    classic = value;
    relayout();
    invalidate();
}

void ChatView::resize(int w, int h) {
    const int oldWidth = width;
    vcl::ScrollCtl::resize(w, h);
    // Line breaks depend on the width alone, so a change of height needs no new layout.
    if (w != oldWidth) relayout();
}

std::string ChatView::buildPage() {
    return chatPageFromPack();
}

void ChatView::ensurePage() {
    // Runs at each sync, so the page is made at the first one after the view has a form. Without a
    // page document `page` stays null and the view goes on painting itself.
    if (page || !form) return;
    const std::string document = buildPage();
    if (document.empty()) return;
    page = createHtmlView(this, 0, 0, width, height);
    page->anchors = vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom;
    page->setVisible(false);
    // Both handlers are set before `setHtml` loads the document, so its ready signal finds them in
    // place.
    page->onReady = [this](bool ok) { onPageReady(ok); };
    page->onMessage = [this](const std::string& text) { onPageMessage(text); };
    page->setHtml(document);
}

void ChatView::onPageReady(bool ok) {
    const bool wasShown = pageShown;
    // Set before the calls below, because `syncPage` and `scrollToBottom` choose between page and
    // painted mode by this flag.
    pageShown = ok;
    if (page) page->setVisible(ok);
    if (ok) {
        scrollOffset = 0;
        // A newly loaded page holds no pictures yet, so the record of those already sent must be
        // emptied before the sync.
        pagePictures.clear();
        syncPage();
        scrollToBottom();
    } else if (wasShown) {
        setSelection({});
        scrollToBottom();
    }
    invalidate();
}

void ChatView::syncPage() {
    ensurePage();
    if (!page || !pageShown || !messages) return;
    std::uint64_t& tab = tabIds[messages];
    // A new map entry starts at 0, so 0 means no tab yet and ids begin at 1. The first
    // conversation gets 1, the second 2, and going back to the first finds 1 again.
    if (tab == 0) tab = ++nextTabId;
    std::vector<ChatPageRow> rows;
    rows.reserve(messages->size());
    // `renderChatRow` must run between `beginSync` and `endSync`; what `endSync` returns goes into
    // the same script as the rows.
    pagePictures.beginSync(tab);
    for (ChatMsg& line : *messages) {
        if (line.id == 0) line.id = nextChatLineId();
        if (line.kind == kChatPicture && !line.picture && !line.pictureRequested && onNeedPicture) {
            // Marked before the handler runs, so a handler that leads back into a sync does not
            // ask for the same picture twice.
            line.pictureRequested = true;
            onNeedPicture(line);
        }
        rows.push_back({line.id, renderChatRow(line, classic, pagePictures)});
    }
    page->executeScript(
        chatSyncScript(tab, rows, wideToUtf8(g_settings.chatFont), kChatPagePointSize, pagePictures.endSync()));
}

// Tabs are keyed by the address of the line vector. Without this call, a later conversation placed
// at the same address would take over the old tab.
void ChatView::forgetTab(const ChatLines* key) {
    auto it = tabIds.find(key);
    if (it == tabIds.end()) return;
    if (page && pageShown) page->executeScript(chatForgetScript(it->second));
    pagePictures.forgetTab(it->second);
    tabIds.erase(it);
}

bool ChatView::isAtBottom() const {
    if (pageShown) return pageBottom;
    // Two pixels short still counts as the bottom: with content 500 high in a view of 200, offsets
    // from 298 on do. Content shorter than the view is at the bottom at offset 0.
    return scrollOffset >= std::max(contentHeight - height, 0) - 2;
}

bool ChatView::hasSelection() const {
    return pageShown ? pageSelected : selection().any();
}

void ChatView::scrollToBottom() {
    if (pageShown) {
        // Set at once instead of waiting for the page's next state message, so `isAtBottom` is
        // already true for a caller that asks right after.
        pageBottom = true;
        page->executeScript(chatBottomScript());
        return;
    }
    vcl::ScrollCtl::scrollTo(std::max(contentHeight - height, 0));
}

void ChatView::scrollTo(int y) {
    if (pageShown) {
        page->executeScript(chatScrollScript(y));
        return;
    }
    vcl::ScrollCtl::scrollTo(y);
}

void ChatView::onPageMessage(const std::string& text) {
    const ChatPageMessage m = parseChatPageMessage(text);
    switch (m.kind) {
        case ChatPageMessage::State:
            pageBottom = m.bottom;
            pageSelected = m.selected;
            break;
        case ChatPageMessage::Context:
            // Stored before the menu opens, so that `hasSelection` answers for the page's current
            // selection while the menu is up.
            pageSelected = m.selected;
            showContextMenu();
            break;
        case ChatPageMessage::Sender:
            if (!messages || !onSenderClick) break;
            if (const ChatMsg* line = findChatLine(*messages, m.senderId)) onSenderClick(*line);
            break;
        default:
            break;
    }
}

void ChatView::showContextMenu() {
    if (onContextMenu) {
        onContextMenu(this);
        return;
    }
    if (!popupMenu || !form) return;
    if (onContextClick) onContextClick(this);
    // `track` gets the cursor's place in screen coordinates; the page's message is not asked for a
    // position.
    POINT p = {};
    GetCursorPos(&p);
    popupMenu->track(form->hwnd, p.x, p.y, 0);
}

}  // namespace app
