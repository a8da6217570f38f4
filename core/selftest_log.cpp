#include "core/selftest_log.h"

namespace app {

SelfTestLog::~SelfTestLog() {
    if (file) std::fclose(file);
}

void SelfTestLog::checkNoFlush(bool pass, const std::string& label) {
    if (file) std::fprintf(file, "%s %s\n", pass ? "PASS" : "FAIL", label.c_str());
    ++(pass ? passed : failed);
}

void SelfTestLog::check(bool pass, const std::string& label) {
    checkNoFlush(pass, label);
    if (file) std::fflush(file);
}

int SelfTestLog::finish() {
    if (file) {
        std::fprintf(file, "SUMMARY passed=%d failed=%d\n", passed, failed);
        std::fclose(file);
        file = nullptr;
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace app
