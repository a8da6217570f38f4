/*
 * Writes and counts self-test results; without a file the text is dropped but the checks still
 * count, so finish() gives the right exit code either way.
 */
#include "core/selftest_log.h"

namespace app {

SelfTestLog::~SelfTestLog() {
    if (file) std::fclose(file);
}

void SelfTestLog::checkNoFlush(bool pass, const std::string& label) {
    if (file)
        std::fprintf(file, "%s%s%s%s", pass ? "PASS" : "FAIL", style == Style::Report ? "  " : " ", label.c_str(),
                     lineEnd());
    // The conditional yields the counter itself, so the increment lands in one of the two members.
    ++(pass ? passed : failed);
}

void SelfTestLog::check(bool pass, const std::string& label) {
    checkNoFlush(pass, label);
    if (file) std::fflush(file);
}

void SelfTestLog::line(const std::string& text) {
    if (!file) return;
    std::fprintf(file, "%s%s", text.c_str(), lineEnd());
    std::fflush(file);
}

int SelfTestLog::finish() {
    if (file) {
        if (style == Style::Report)
            std::fprintf(file, "== %s (%d failure%s) ==\r\n", failed == 0 ? "ALL PASSED" : "FAILED", failed,
                         failed == 1 ? "" : "s");
        else
            std::fprintf(file, "SUMMARY passed=%d failed=%d\n", passed, failed);
        std::fclose(file);
        // Null keeps the destructor from closing the file a second time.
        file = nullptr;
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace app
