// The voice log: lines of the push-to-talk controller and its media
// connection, written only when ZUNA_VOICE_LOG names a file. Session ids
// never reach it in clear. Beside it the camera log: the capture's lines
// (cam::log) and those of the publisher, the viewers, the route and the
// own-camera window's watcher list (app::camLog).
#pragma once

#include <string>

namespace app {

// Appends "HH:MM:SS.mmm text" and CR LF to the file that ZUNA_VOICE_LOG names
// (1 to 511 characters); nothing when it is unset or the file cannot be
// opened. Callable from any thread.
void voiceLog(const std::string& text);

// Appends "HH:MM:SS.mmm app: text" and CR LF to the file that ZUNA_CAM_LOG
// names, like voiceLog.
void camLog(const std::string& text);

// How an id appears in the voice log: the first 8 hexadecimal digits of its
// SHA-256, with a ":camera" suffix kept after them.
std::string voiceIdTag(const std::string& id);

// A media client's log line as the voice log takes it: "lk: " and the line
// with every occurrence of the own id (the session id) replaced by its tag.
std::string mediaLogLine(const std::string& line, const std::string& ownId);

}  // namespace app

namespace cam {

// Appends "HH:MM:SS.mmm text" and CR LF to the file that ZUNA_CAM_LOG names,
// like app::voiceLog: the camera capture's lines. Callable from any thread.
void log(const std::string& text);

}  // namespace cam
