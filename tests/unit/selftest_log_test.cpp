#include "core/selftest_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <string>

namespace {

std::string readAll(std::FILE* f) {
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
    EXPECT_EQ(log.finish(), 1);
    EXPECT_EQ(readAll(scratch), "PASS first\nFAIL second\nPASS third\nSUMMARY passed=2 failed=1\n");
    std::fclose(scratch);
}

TEST(SelfTestLog, AllPassedGivesZero) {
    app::SelfTestLog log(std::tmpfile());
    log.check(true, "only");
    EXPECT_EQ(log.finish(), 0);
}

}  // namespace
