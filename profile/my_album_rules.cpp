/*
 * Builds the result lines of the album upload test and appends them to a file.
 */
#include "profile/my_album_rules.h"

#include <cstdio>

namespace app {

std::string albumUploadOkLine(const std::string& replyBody) {
    return "upload-ok " + replyBody.substr(0, kAlbumTestReplyBytes);
}

std::string albumUploadFailLine(const std::string& errorCode) {
    return "upload-fail " + errorCode;
}

void appendTestLine(const char* path, const std::string& text) {
    // Binary mode keeps the line end one byte; text mode on Windows would write two.
    std::FILE* file = std::fopen(path, "ab");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

}  // namespace app
