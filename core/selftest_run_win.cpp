/*
 * Opens a test's result file and brackets the run with a copy and a restore of g_settings.
 */
#include "core/selftest_run.h"

#include <cstdio>

#include "core/program_win.h"

namespace app {

SelfTestRun::SelfTestRun(const std::wstring& outPath, SelfTestFrame frame) {
    const bool dataDir = !frame.needsDataDir || hasDataDirOverride();
    if (!dataDir && !frame.noDataDirLine) return;
    log_.file = openFile(outPath, frame.textMode ? L"w" : L"wb");
    log_.style = frame.style;
    if (!log_.file) return;
    if (!dataDir) {
        std::fputs(frame.noDataDirLine, log_.file);
        return;
    }
    if (frame.keepsSettings) {
        loadSettings();
        kept_ = g_settings;
        keepsSettings_ = true;
    }
    ready_ = true;
}

SelfTestRun::~SelfTestRun() {
    // Members are destroyed after this body, so log_ then closes a file that finish() has not.
    restoreSettings();
}

int SelfTestRun::finish() {
    restoreSettings();
    return log_.finish();
}

void SelfTestRun::restoreSettings() {
    if (!keepsSettings_) return;
    // Cleared first, so the destructor's call after finish() neither restores nor saves again.
    keepsSettings_ = false;
    g_settings = kept_;
    saveSettings();
}

}  // namespace app
