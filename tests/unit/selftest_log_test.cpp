/*
 * Checks the text a self-test log writes and the code finish() returns, in the plain and the
 * report style. Where the text is read back, the log writes through a duplicated descriptor and
 * the test reads through the original handle after finish().
 */
#include "core/selftest_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <string>

namespace {

std::string readAll(std::FILE* f) {
    // Duplicated descriptors share one file position, which the log's writing has left at the end.
    std::rewind(f);
    std::string text;
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

TEST(SelfTestLog, WritesLinesAndSummary) {
    std::FILE* scratch = std::tmpfile();
    ASSERT_NE(scratch, nullptr);
    // The log closes its file, so it writes through a second handle.
    int fd = dup(fileno(scratch));
    app::SelfTestLog log(fdopen(fd, "wb"));
    log.check(true, "first");
    log.checkNoFlush(false, "second");
    log.check(true, "third");
    // Closing the file also flushes what is still buffered, such as a line from checkNoFlush, so
    // reading has to wait for finish().
    EXPECT_EQ(log.finish(), 1);
    EXPECT_EQ(readAll(scratch), "PASS first\nFAIL second\nPASS third\nSUMMARY passed=2 failed=1\n");
    std::fclose(scratch);
}

// A log over a scratch file that can be read back after finish() closed it.
struct Scratch {
    std::FILE* file = std::tmpfile();
    // Each call makes a new descriptor that belongs to the caller; in the test below the log
    // closes it.
    std::FILE* writer() { return fdopen(dup(fileno(file)), "wb"); }
    ~Scratch() { std::fclose(file); }
};

TEST(SelfTestLog, ReportStyleWritesCrLfLinesAndCountsFailuresInTheClosingLine) {
    struct Case {
        int failures;
        const char* closing;
        int code;
    } const cases[] = {
        {0, "== ALL PASSED (0 failures) ==\r\n", 0},
        {1, "== FAILED (1 failure) ==\r\n", 1},
        {2, "== FAILED (2 failures) ==\r\n", 1},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        ASSERT_NE(scratch.file, nullptr);
        app::SelfTestLog log(scratch.writer(), app::SelfTestLog::Style::Report);
        log.line("== group ==");
        log.check(true, "kept");
        for (int i = 0; i < c.failures; ++i) log.check(false, "lost");
        // The code is 1 for two failures as well: it tells that something failed, not how much.
        EXPECT_EQ(log.finish(), c.code);
        std::string expected = "== group ==\r\nPASS  kept\r\n";
        for (int i = 0; i < c.failures; ++i) expected += "FAIL  lost\r\n";
        EXPECT_EQ(readAll(scratch.file), expected + c.closing) << c.failures;
    }
}

TEST(SelfTestLog, AllPassedGivesZero) {
    app::SelfTestLog log(std::tmpfile());
    log.check(true, "only");
    EXPECT_EQ(log.finish(), 0);
}

}  // namespace
