/*
 * Runs the room's protocol self-checks once with the shipped language table and once with no
 * table, and compares the counts and the printed result lines. Both tests collect the log in
 * memory through runChecks, so a failed count prints the full log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "room/room_selftests.h"
#include "tests/unit/lang_test_util.h"

namespace {

// The result lines of the protocol checks, with their counts.
std::string runChecks(int& passed, int& failed) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    app::SelfTestLog log(out);
    app::runProtocolChecks(log);
    passed = log.passed;
    failed = log.failed;
    // The memory stream brings text and size up to date on a flush or close, so the lines are
    // copied after this call.
    log.finish();
    std::string lines(text, size);
    // The buffer of open_memstream belongs to the caller.
    std::free(text);
    return lines;
}

TEST(ProtocolChecks, AllPassWithTheShippedTable) {
    langtest::PackedTable table(langtest::shippedTable());
    langtest::Language english(app::kLanguageEnglish);
    int passed = 0, failed = 0;
    const std::string lines = runChecks(passed, failed);
    EXPECT_EQ(passed, 28) << lines;
    EXPECT_EQ(failed, 0) << lines;
    EXPECT_EQ(lines.rfind("PASS Login payload is valid JSON\nPASS Unicode name and room preserved\n", 0), 0u);
    EXPECT_NE(lines.find("PASS Credential escaping round-trips exactly\n"), std::string::npos);
    EXPECT_NE(
        lines.find("PASS Unknown reference keys do not invent a translation\nSUMMARY passed=28 failed=0\n"),
        std::string::npos);
    EXPECT_EQ(app::languageId(), app::kLanguageEnglish);
}

TEST(ProtocolChecks, AMissingTranslationFailsItsThreeChecksOnly) {
    langtest::NoTable table;
    int passed = 0, failed = 0;
    const std::string lines = runChecks(passed, failed);
    // The total stays 28: three checks move from passed to failed.
    EXPECT_EQ(passed, 25) << lines;
    EXPECT_EQ(failed, 3) << lines;
    EXPECT_NE(lines.find("FAIL Join acceptance uses exact form key\n"), std::string::npos);
    EXPECT_NE(lines.find("SUMMARY passed=25 failed=3\n"), std::string::npos);
}

}  // namespace
