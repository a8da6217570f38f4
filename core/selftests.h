// The one-shot self-tests that the command line can start.
#pragma once

#include <string>
#include <vector>

#include "core/cmdline.h"

namespace app {

// Runs the chosen test with its output path and returns the process exit code.
int runSelfTest(const SelfTestChoice& choice, const std::vector<std::wstring>& args);

// The CA-bundle check: writes path, size, certificate count, the size of the
// pack's extra roots and whether they are in the bundle; 1 when no bundle.
int runCaBundleTest(const std::wstring& outPath);

// The room-management design test's frame: 2 when the file cannot be opened,
// else 0 when the test passed, 1 when not.
int runManageDesignSelfTest(const std::wstring& outPath);

// The menu look check: writes its one result line; 0 when it passed, else 1
// (also when the file could not be written).
int runMenuSelfTest(const std::wstring& outPath);

}  // namespace app
