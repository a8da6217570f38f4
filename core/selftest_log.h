// Result lines of the built-in self-tests: one "PASS label" or "FAIL label"
// line per check, then a summary line with both counts.
#pragma once

#include <cstdio>
#include <string>

namespace app {

struct SelfTestLog {
    std::FILE* file = nullptr;  // owned; closed by finish()
    int passed = 0;
    int failed = 0;

    explicit SelfTestLog(std::FILE* out) : file(out) {}
    SelfTestLog(const SelfTestLog&) = delete;
    SelfTestLog& operator=(const SelfTestLog&) = delete;
    ~SelfTestLog();

    // Writes the check's line, flushes it and counts it.
    void check(bool pass, const std::string& label);
    // The same line without the flush.
    void checkNoFlush(bool pass, const std::string& label);
    // Writes "SUMMARY passed=%d failed=%d\n", closes the file; 0 when no check
    // failed, else 1.
    int finish();
};

}  // namespace app
