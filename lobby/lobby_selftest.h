// The lobby's half of the lobby and login self-test: checks on an unshown
// lobby built from the real form, without a server.
#pragma once

#include <string>

#include "core/selftest_log.h"

namespace app {

// Writes one line per lobby check to the log; pictures go next to outPath.
// The caller isolates and restores the settings.
void runLobbyChecks(SelfTestLog& log, const std::wstring& outPath);

// The whole test: 2 when the file cannot be opened or ZUNA_DATA_DIR is not
// set, else 0 when every check passed and 1 when one failed.
int runLobbyLoginSelfTest(const std::wstring& outPath);

}  // namespace app
