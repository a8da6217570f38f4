// The chat view: the control that shows the lines of the conversation
// attached to it, as rows of the local chat page inside a child HTML view
// while that page is shown, and otherwise laid out and painted by itself,
// with a selection of whole lines, keyboard scrolling, copying and sender
// clicks. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/controls/scroll_ctl.h"
#include "room/chat_layout.h"
#include "room/chat_msg.h"
#include "room/chat_page.h"
#include "room/chat_select.h"

namespace app {

struct HtmlView;

using ChatMsgHandler = std::function<void(const ChatMsg& line)>;
using ChatMsgVisitor = std::function<void(ChatMsg& line)>;
using ChatLines = std::vector<ChatMsg>;

struct ChatView : vcl::ScrollCtl {
    // The attached conversation; not owned (its owner keeps it alive while
    // attached and sets this to null before destroying it). Null until
    // attached.
    ChatLines* messages = nullptr;
    std::int32_t anchor = -1;  // the painted selection, inclusive; -1 for none
    std::int32_t end = -1;
    bool dragging = false;
    std::vector<int> rowTops;  // the top of each line, then the total
    // When set, replaces the built-in popup menu on a page context request.
    std::function<void(vcl::Ctl* view)> onContextMenu;
    ChatMsgVisitor onNeedPicture;  // once per picture line without a picture
    ChatMsgHandler onSenderClick;
    HtmlView* page = nullptr;  // a child control; null until made
    bool pageShown = false;
    bool pageBottom = true;
    bool pageSelected = false;
    bool classic = false;
    // The page tab of each conversation shown so far, by the address of its
    // line vector.
    std::map<const ChatLines*, std::uint64_t> tabIds;
    std::uint64_t nextTabId = 0;
    // The pictures of the rows; those of picture lines go to the page once.
    ChatPagePictures pagePictures;

    ChatView();
    ~ChatView() override;

    void paint(HDC dc, int x, int y) override;
    bool keyDown(int key) override;
    void resize(int w, int h) override;
    void itemMouseDown(int x, int y, int button) override;
    void itemMouseMove(int x, int y) override;
    void itemMouseUp(int x, int y, int button) override;

    // Attaches the lines: no selection, scrolled to the bottom after a new
    // layout, and the page synchronised.
    void setMessages(ChatLines* lines);
    // After lines were appended and, when `dropped`, the oldest dropped: the
    // new lines are laid out and the others move up; a drop clears the
    // selection and keeps a view at the bottom there.
    void messagesChanged(bool dropped);
    // After a picture arrived: picture lines laid out again.
    void refreshImages();
    // Every line laid out again for the current width.
    void relayout();
    // Switches between the classic and the modern row style.
    void setClassicStyle(bool value);
    // Sends the attached conversation to the page.
    void syncPage();
    // Drops the page tab of a conversation closed for good.
    void forgetTab(const ChatLines* key);

    bool isAtBottom() const;
    bool hasSelection() const;
    void scrollToBottom();
    void scrollTo(int y);
    void clearSelection();
    void selectAll();
    // Copies the selection; `done` (may be empty) hears whether the text
    // reached the clipboard; false without a selection.
    void copy(std::function<void(bool ok)> done);
    // A message of the page (UTF-8 JSON); anything else is ignored.
    void onPageMessage(const std::string& text);

    // The selected lines, or all of them, as "(name) text" lines ended by
    // CR LF.
    std::wstring selectedText(bool selectionOnly) const;
    // The line at y of the view, or -1.
    int rowAt(int y) const;
    // Lays one line out for `width` with the DC's measures.
    void layoutLine(ChatMsg& line, HDC dc, int width);
    static std::vector<ChatToken> tokenize(const std::wstring& text, bool bold);
    // The chat page document; empty when the pack has none.
    static std::string buildPage();

private:
    void ensurePage();
    void onPageReady(bool ok);
    void updateRowTops();
    // Lays out the new lines (every line when `again`) and takes their row tops.
    void layOut(bool again);
    int layoutWidth() const;
    int rowWidth() const;
    ChatSelection selection() const { return {anchor, end}; }
    void setSelection(const ChatSelection& s);
    bool isOnSenderName(int line, int x, int y) const;
    void showContextMenu();
};

// A new chat view at that place, added to the parent (which owns it).
ChatView* createChatView(vcl::Ctl* parent, int left, int top, int width, int height);

}  // namespace app
