// The own-album window's test lines: appended whole with "\n", the reply cut
// to 300 bytes, nothing written where the file cannot be opened.
#include "profile/my_album_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string scratch(const char* name) {
    const char* dir = std::getenv("TEST_TMPDIR");
    return std::string(dir ? dir : "/tmp/") + name;
}

TEST(MyAlbumRules, TestLinesAreAppendedWithTheReplyCutTo300Bytes) {
    const std::string path = scratch("album_test_lines.out");
    std::remove(path.c_str());
    const std::string reply = "{\"ok\":true}" + std::string(400, 'x');
    app::appendTestLine(path.c_str(), app::albumUploadOkLine(reply));
    app::appendTestLine(path.c_str(), app::albumUploadFailLine("http-500"));
    app::appendTestLine(path.c_str(), app::albumUploadOkLine("{}"));
    app::appendTestLine(scratch("no-such-dir/album_test.out").c_str(), "lost");
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "upload-ok " + reply.substr(0, 300) + "\nupload-fail http-500\nupload-ok {}\n");
    std::remove(path.c_str());
}

}  // namespace
