// The frame that every built-in self-test entry shares: the result file
// opened (or exit code 2), the check log on it, the scratch data folder that
// a test changing stored user data requires, and the settings kept as they
// were. Each entry states its frame in one line and runs its checks.
#pragma once

#include <string>

#include "core/settings.h"
#include "core/selftest_log.h"

namespace app {

// What a test's frame holds beyond the result file in binary mode and its
// log; built by chaining, e.g. SelfTestFrame().text().keepSettings().
struct SelfTestFrame {
    bool textMode = false;
    bool needsDataDir = false;
    const char* noDataDirLine = nullptr;
    bool keepsSettings = false;
    SelfTestLog::Style style = SelfTestLog::Style::Summary;

    // The result file in text mode ("w") rather than binary ("wb").
    SelfTestFrame& text() {
        textMode = true;
        return *this;
    }
    // The report's lines (binary mode, CR LF) rather than the summary's.
    SelfTestFrame& report() {
        textMode = false;
        style = SelfTestLog::Style::Report;
        return *this;
    }
    // Runs only when ZUNA_DATA_DIR names a data folder. Without a refusal
    // line that is checked before the result file is made (nothing is
    // written); with one, after, and the line is written.
    SelfTestFrame& scratchData(const char* refusalLine = nullptr) {
        needsDataDir = true;
        noDataDirLine = refusalLine;
        return *this;
    }
    // Settings loaded at the start and saved back as they were at the end.
    SelfTestFrame& keepSettings() {
        keepsSettings = true;
        return *this;
    }
};

class SelfTestRun {
public:
    SelfTestRun(const std::wstring& outPath, SelfTestFrame frame);
    // Puts the kept settings back unless finish() has.
    ~SelfTestRun();
    SelfTestRun(const SelfTestRun&) = delete;
    SelfTestRun& operator=(const SelfTestRun&) = delete;

    // False when the test cannot run: its entry returns 2 at once.
    bool ready() const { return ready_; }
    SelfTestLog& log() { return log_; }
    // Puts the kept settings back and saves them, then ends the log: 0 when
    // no check failed, else 1.
    int finish();

private:
    void restoreSettings();

    SelfTestLog log_{nullptr};
    Settings kept_;
    bool keepsSettings_ = false;
    bool ready_ = false;
};

}  // namespace app
