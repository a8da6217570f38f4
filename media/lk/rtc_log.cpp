// The media layer's process-wide log file and its clean-up at exit.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "media/lk/client.h"
#include "media/lk/signal.h"
#include "media/rtc/global.h"

namespace lk {

// Appends the rtc library's debug messages, with access tokens masked, to the file named by
// ZUNA_RTC_LOG. The set-up runs once per process, so a missing variable or a failed open is not
// tried again.
void initRtcLogger() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* path = std::getenv("ZUNA_RTC_LOG");
        if (!path || !*path) return;
        std::FILE* file = std::fopen(path, "ab");
        if (!file) return;
        rtc::InitLogger(rtc::LogLevel::Debug, [file](rtc::LogLevel, std::string message) {
            std::string line = redactToken(message) + "\n";
            std::fwrite(line.data(), 1, line.size(), file);
            // Flushed per message, so lines already logged survive a crash.
            std::fflush(file);
        });
    });
}

void cleanup(uint32_t milliseconds) {
    rtc::Cleanup().wait_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace lk
