// Chat lines for the chat view tests.
#pragma once

#include <windows.h>

#include <string>

#include "room/chat_msg.h"

namespace chattest {

// A message at 12:34 with a blue accent.
inline app::ChatMsg message(const std::wstring& name, const std::wstring& text) {
    app::ChatMsg m;
    m.senderName = name;
    m.time = L"12:34";
    m.text = text;
    m.color = RGB(0x1F, 0x34, 0xF1);
    return m;
}

inline app::ChatMsg notice(const std::wstring& text, int noticeKind = 0) {
    app::ChatMsg m;
    m.kind = app::kChatNotice;
    m.text = text;
    m.noticeKind = noticeKind;
    return m;
}

}  // namespace chattest
