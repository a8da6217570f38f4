// The chat page self-test: a chat view with fixture conversations whose page
// is probed stage by stage inside the browser.
#pragma once

#include <string>

namespace app {

// The pack entry of the page probes.
inline constexpr char kChatProbesEntry[] = "J:CHAT_PROBES";

struct ChatPageSelfTest;

// Writes one line per check and a summary to the file; the exit code: 2 when
// the file cannot be opened, 1 when a check failed or the page was not made,
// else 0.
int runChatPageSelfTest(const std::wstring& outPath);

// The test's handling of one page message: checks the stage's answer, changes
// the fixture or the view and sends the next probe.
void chatPageSelfTestStep(ChatPageSelfTest& test, const std::string& message);

}  // namespace app
