/*
 * Checks how voice log text is made fit to write and how it reaches the file. Ids are replaced by
 * the first eight hex digits of their SHA-256, and a file is written when an environment variable
 * names it. The file tests set the variable, log, unset it and read the whole file back, and
 * isTimedLine compares a line while accepting any time of day.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "media/voice/log.h"

namespace {

// "HH:MM:SS.mmm " and the text.
bool isTimedLine(const std::string& line, const std::string& text) {
    // Each 0 stands for any digit and the other characters for themselves. The total length is
    // compared first, which keeps the loop inside the line.
    const std::string shape = "00:00:00.000 ";
    if (line.size() != shape.size() + text.size() || line.compare(shape.size(), text.size(), text) != 0)
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == '0' ? !digit : line[i] != shape[i]) return false;
    }
    return true;
}

// SHA-256 of "abc" begins ba7816bf, of "" e3b0c442.
TEST(VoiceLog, IdsBecomeTags) {
    EXPECT_EQ(app::voiceIdTag("abc"), "ba7816bf");
    EXPECT_EQ(app::voiceIdTag("abc:camera"), "ba7816bf:camera");
    EXPECT_EQ(app::voiceIdTag(""), "e3b0c442");
    EXPECT_EQ(app::voiceIdTag(":camera").size(), 8u) << "a bare suffix is an id of its own";
}

// Every occurrence of the session id is replaced, even two side by side, and a suffix such as
// :camera stays. An empty session id leaves the text alone apart from the prefix.
TEST(VoiceLog, MediaLinesHideTheOwnSessionId) {
    struct Case {
        const char* line;
        const char* session;
        const char* logged;
    } cases[] = {
        {"joined as abc in room r", "abc", "lk: joined as ba7816bf in room r"},
        {"publishing abc:camera for abc", "abc", "lk: publishing ba7816bf:camera for ba7816bf"},
        {"abcabc", "abc", "lk: ba7816bfba7816bf"},
        {"track of xyz", "abc", "lk: track of xyz"},
        {"no session yet", "", "lk: no session yet"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::mediaLogLine(c.line, c.session), c.logged) << c.line;
}

TEST(VoiceLog, WritesTimedLinesOnlyWhenNamed) {
    const char* dir = std::getenv("TEST_TMPDIR");
    const std::string path = std::string(dir ? dir : "/tmp/") + "voice_log_test.log";
    // A file left by an earlier run would make the first expectation fail.
    std::remove(path.c_str());
    unsetenv("ZUNA_VOICE_LOG");
    app::voiceLog("talk: requesting");
    EXPECT_FALSE(std::ifstream(path).good());

    setenv("ZUNA_VOICE_LOG", path.c_str(), 1);
    app::voiceLog("talk: requesting");
    app::voiceLog("talk: live");
    // A 512-character name must neither break the call nor send the line to the previous file. The
    // exact length check on the second line below would catch a third one.
    setenv("ZUNA_VOICE_LOG", std::string(512, 'x').c_str(), 1);
    app::voiceLog("talk: released");
    unsetenv("ZUNA_VOICE_LOG");

    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::size_t first = all.find("\r\n");
    ASSERT_NE(first, std::string::npos) << all;
    EXPECT_TRUE(isTimedLine(all.substr(0, first), "talk: requesting")) << all;
    // Skips the first line break and leaves out the last. The lines are 29 and 23 characters, so
    // the file has 56, and 56 - 29 - 4 gives 23.
    EXPECT_TRUE(isTimedLine(all.substr(first + 2, all.size() - first - 4), "talk: live")) << all;
    EXPECT_EQ(all.compare(all.size() - 2, 2, "\r\n"), 0) << all;
    std::remove(path.c_str());
}

TEST(VoiceLog, TheCameraLogMarksTheRoutesLinesNotTheCaptures) {
    const char* dir = std::getenv("TEST_TMPDIR");
    const std::string path = std::string(dir ? dir : "/tmp/") + "cam_log_test.log";
    std::remove(path.c_str());
    setenv("ZUNA_CAM_LOG", path.c_str(), 1);
    // Both functions write to the file named by the same variable, and the "app: " mark is what
    // tells their lines apart.
    app::camLog("video track 2 -> 1a2b3c4d:camera");
    cam::log("first frame");
    unsetenv("ZUNA_CAM_LOG");
    app::camLog("not written");
    cam::log("not written");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::size_t first = all.find("\r\n");
    ASSERT_NE(first, std::string::npos) << all;
    EXPECT_TRUE(isTimedLine(all.substr(0, first), "app: video track 2 -> 1a2b3c4d:camera")) << all;
    EXPECT_TRUE(isTimedLine(all.substr(first + 2, all.size() - first - 4), "first frame"))
        << "the capture's lines without the mark: " << all;
    EXPECT_EQ(all.compare(all.size() - 2, 2, "\r\n"), 0) << all;
    std::remove(path.c_str());
}

}  // namespace
