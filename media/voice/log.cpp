/*
 * Appends timed lines to files named by environment variables and makes short hash tags that stand
 * for user ids. The log functions write their text as given, so ids have to be replaced
 * beforehand, by voiceIdTag for a single id or by mediaLogLine for a whole line. Equal ids give
 * equal tags, which lets a reader follow one user through a log.
 */
#include "media/voice/log.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/text.h"
#include "media/video_route.h"
#include "media/voice/env.h"

namespace app {

namespace {
constexpr std::size_t kTagDigits = 8;

// Appends "HH:MM:SS.mmm text" and CR LF to the file that `variable` names,
// under `mutex`; nothing when it is unset or the file cannot be opened.
void appendTimedLine(const char* variable, const std::string& text, std::mutex& mutex) {
    const std::string path = voice::envString(variable);
    if (path.empty()) return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    std::lock_guard<std::mutex> lock(mutex);
    // Binary mode keeps the CR LF as written; text mode on Windows would add a second CR.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return;
    std::fprintf(file, "%02d:%02d:%02d.%03d %s\r\n", local.tm_hour, local.tm_min, local.tm_sec, millis,
                 text.c_str());
    std::fclose(file);
}

// Uses the first 4 bytes of the SHA-256 digest; if hashing fails, question marks are returned so
// that the id itself does not reach the log.
std::string hashTag(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) ||
        size < kTagDigits / 2) {
        return std::string(kTagDigits, '?');
    }
    std::string tag;
    for (std::size_t i = 0; i < kTagDigits / 2; ++i) appendHex(tag, digest[i]);
    return tag;
}
}  // namespace

std::string voiceIdTag(const std::string& id) {
    const std::string suffix = kCameraIdentitySuffix;
    // The camera suffix stays readable after the tag of the bare id, so a user's camera and voice
    // entries share the same 8 digits. An id that is nothing but the suffix is hashed whole.
    if (id.size() > suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return hashTag(id.substr(0, id.size() - suffix.size())) + suffix;
    }
    return hashTag(id);
}

std::string mediaLogLine(const std::string& line, const std::string& ownId) {
    std::string out = "lk: ";
    // An empty id would match at every position without moving from, and the loop below would not
    // end.
    if (ownId.empty()) return out + line;
    const std::string tag = hashTag(ownId);
    std::size_t from = 0;
    // The search resumes after each match in the original line, so inserted tags are not searched
    // themselves.
    for (std::size_t at; (at = line.find(ownId, from)) != std::string::npos; from = at + ownId.size()) {
        out.append(line, from, at - from);
        out += tag;
    }
    out.append(line, from, std::string::npos);
    return out;
}

void voiceLog(const std::string& text) {
    static std::mutex mutex;
    appendTimedLine("ZUNA_VOICE_LOG", text, mutex);
}

void camLog(const std::string& text) {
    static std::mutex mutex;
    // The prefix tells these lines from those that cam::log writes to the same file.
    appendTimedLine("ZUNA_CAM_LOG", "app: " + text, mutex);
}

}  // namespace app

namespace cam {

void log(const std::string& text) {
    static std::mutex mutex;
    app::appendTimedLine("ZUNA_CAM_LOG", text, mutex);
}

}  // namespace cam
