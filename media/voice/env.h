// The environment switches of the voice code, read through a replaceable
// look-up so that tests can give their own values.
#pragma once

#include <functional>
#include <string>

namespace voice {

// One environment variable: true with its value when it is set.
using EnvLookup = std::function<bool(const char* name, std::string& value)>;

// The process's own environment.
bool processEnv(const char* name, std::string& value);

// The value of `name` when it has 1 to 511 characters, else empty.
std::string envString(const char* name, const EnvLookup& env = processEnv);

// True when ZUNA_VOICE_TEST is set to at most 7 characters starting with "1".
bool readTestMode(const EnvLookup& env);

// readTestMode of the process environment, read on the first call and kept.
bool isTestMode();

}  // namespace voice

namespace app {

// True when the variable holds 1 to 7 characters and the first is not "0"; a
// value of 8 or more characters counts as unset.
bool envFlag(const char* name, const voice::EnvLookup& env = voice::processEnv);

}  // namespace app
