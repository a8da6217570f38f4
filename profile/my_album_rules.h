// What the own-album window sends and records, without the window: the
// picture's limits, the caption's, and the lines of its unattended test.
#pragma once

#include <cstddef>
#include <string>

namespace app {

// A picture is re-encoded as a JPEG of at most this many pixels a side.
constexpr int kAlbumMaxSide = 640;
constexpr int kAlbumJpegQuality = 88;
constexpr int kMaxCaptionChars = 140;
// The caption of the unattended test's upload.
constexpr wchar_t kAlbumTestCaption[] = L"Desktop test";
// The unattended test's result file, relative to the current directory.
constexpr char kAlbumTestFile[] = "tmp/album_test.out";
constexpr std::size_t kAlbumTestReplyBytes = 300;

// "upload-ok " and the first 300 bytes of the reply body.
std::string albumUploadOkLine(const std::string& replyBody);
// "upload-fail " and the error code.
std::string albumUploadFailLine(const std::string& errorCode);

// Appends the text and "\n" to the file (opened "ab"); nothing when it
// cannot be opened.
void appendTestLine(const char* path, const std::string& text);

}  // namespace app
