#pragma once
// Process-wide parts of the real-time transport layer: the log and the
// clean-up at exit, and the byte types its public classes share.
#include <cstddef>
#include <functional>
#include <future>
#include <string>
#include <variant>
#include <vector>

namespace rtc {

using byte = std::byte;
using binary = std::vector<byte>;
using message_variant = std::variant<binary, std::string>;

enum class LogLevel { None = 0, Fatal = 1, Error = 2, Warning = 3, Info = 4, Debug = 5, Verbose = 6 };

// Called on whichever thread of the layer logs; one whole message per call.
using LogCallback = std::function<void(LogLevel level, std::string message)>;

// Routes the layer's messages at level or more severe to callback; an empty
// callback writes them to standard error. A later call replaces both.
void InitLogger(LogLevel level, LogCallback callback = nullptr);

// Stops the layer's I/O thread; the future completes once it has stopped.
// Open sockets are closed without callbacks. The layer starts again on next use.
std::future<void> Cleanup();

namespace impl {

// True when a message of this level would be delivered.
bool logEnabled(LogLevel level);
// The one way the layer's code logs.
void log(LogLevel level, const std::string& message);

}  // namespace impl
}  // namespace rtc
