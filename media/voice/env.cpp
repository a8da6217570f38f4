/*
 * Reads environment variables as strings or switches, with unset, empty and overlong values all
 * giving an empty string or false.
 */
#include "media/voice/env.h"

#include <cstdlib>

namespace voice {

namespace {
constexpr std::size_t kMaxEnvChars = 511;
}  // namespace

// The longest value of a switch; a longer one counts as unset.
constexpr std::size_t kMaxFlagChars = 7;

bool processEnv(const char* name, std::string& value) {
    const char* found = std::getenv(name);
    if (!found) return false;
    value = found;
    return true;
}

std::string envString(const char* name, const EnvLookup& env) {
    std::string value;
    if (!env(name, value) || value.size() > kMaxEnvChars) return std::string();
    return value;
}

bool readTestMode(const EnvLookup& env) {
    std::string value;
    return env("ZUNA_VOICE_TEST", value) && !value.empty() && value.size() <= kMaxFlagChars &&
           value[0] == '1';
}

bool isTestMode() {
    // Initialised once, even with several threads calling, so later changes to the environment do
    // not switch modes midway.
    static const bool testMode = readTestMode(processEnv);
    return testMode;
}

}  // namespace voice

namespace app {

bool envFlag(const char* name, const voice::EnvLookup& env) {
    std::string value;
    // Looser than readTestMode: "true" or "no" counts as on here, while test mode needs a leading
    // "1".
    return env(name, value) && !value.empty() && value.size() <= voice::kMaxFlagChars && value[0] != '0';
}

}  // namespace app
