// The self-tests of the profile, photo and editor pages: each writes its
// resource checks, drives the pack's page in an HTML view, writes one line
// per check and a summary, and returns the exit code (2: no result file; 1: a
// page missing, no window, or a failed check; 0: all passed).
#pragma once

#include <string>

namespace app {

int runAndroidProfileSelfTest(const std::wstring& outPath);
int runPhotoPageSelfTest(const std::wstring& outPath);

}  // namespace app
