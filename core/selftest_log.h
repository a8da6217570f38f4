// Result lines of the built-in self-tests: one "PASS label" or "FAIL label"
// line per check, then a summary line with the counts.
#pragma once

#include <cstdio>
#include <string>

namespace app {

struct SelfTestLog {
    // How the lines look. Summary: "PASS label\n", closed by
    // "SUMMARY passed=%d failed=%d\n". Report: "PASS  label\r\n" among free
    // lines, closed by "== ALL PASSED (0 failures) ==\r\n" or
    // "== FAILED (1 failure) ==\r\n".
    enum class Style { Summary, Report };

    std::FILE* file = nullptr;  // owned; closed by finish()
    int passed = 0;
    int failed = 0;
    Style style = Style::Summary;

    explicit SelfTestLog(std::FILE* out, Style lines = Style::Summary) : file(out), style(lines) {}
    SelfTestLog(const SelfTestLog&) = delete;
    SelfTestLog& operator=(const SelfTestLog&) = delete;
    ~SelfTestLog();

    // Writes the check's line, flushes it and counts it.
    void check(bool pass, const std::string& label);
    // The same line without the flush.
    void checkNoFlush(bool pass, const std::string& label);
    // A line that is not a check, with the style's line end, flushed.
    void line(const std::string& text);
    // Writes the closing line and closes the file; 0 when no check failed,
    // else 1.
    int finish();

private:
    const char* lineEnd() const { return style == Style::Report ? "\r\n" : "\n"; }
};

}  // namespace app
