// The real-time layer against real peers: runs the named cases (all when
// none is named) and prints "rtc: NAME passed" or "rtc: NAME FAILED: why"
// for each, then "rtc: P passed, F failed". Exit code 0 when all passed.
// Usage: rtc_interop [--list] [CASE...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "media/rtc/global.h"
#include "tests/rtc/interop.h"

namespace interop {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace interop

int main(int argc, char** argv) {
    std::vector<interop::Case> cases = interop::webSocketCases();
    for (auto& c : interop::browserCases()) cases.push_back(c);
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& c : cases) std::printf("%s\n", c.name);
        return 0;
    }
    if (!interop::env("RTC_LOG").empty()) {
        rtc::InitLogger(rtc::LogLevel::Debug, [](rtc::LogLevel, std::string message) {
            std::fprintf(stderr, "log: %s\n", message.c_str());
        });
    }
    int passed = 0, failed = 0;
    for (const auto& c : cases) {
        bool wanted = argc == 1;
        for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], c.name) == 0;
        if (!wanted) continue;
        std::string error = c.run();
        if (error.empty()) {
            ++passed;
            std::printf("rtc: %s passed\n", c.name);
        } else {
            ++failed;
            std::printf("rtc: %s FAILED: %s\n", c.name, error.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("rtc: %d passed, %d failed\n", passed, failed);
    bool stopped = rtc::Cleanup().wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    if (!stopped) std::printf("rtc: the I/O thread did not stop\n");
    return failed == 0 && passed > 0 && stopped ? 0 : 1;
}
