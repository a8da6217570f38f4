/*
 * Small helpers for media code: a clock pairing steady and wall time, shared random numbers,
 * locale-independent ASCII text functions and big-endian byte access.
 */
#include "media/rtc/media_util.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>

namespace rtc::impl {

namespace {

// Seconds from the NTP epoch (1900) to the Unix epoch (1970).
constexpr uint64_t kNtpUnixOffset = 2208988800ull;

MediaTime systemNow() {
    using namespace std::chrono;
    MediaTime t;
    t.monotonicUs = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    int64_t unixUs = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    uint64_t seconds = static_cast<uint64_t>(unixUs / 1000000) + kNtpUnixOffset;
    // Turns the leftover microseconds into units of 1/2^32 second: 500000 becomes 2147483648, half
    // a second. Shifting before dividing keeps the precision, and the value still fits 64 bits
    // because the remainder is below 2^20.
    uint64_t fraction = (static_cast<uint64_t>(unixUs % 1000000) << 32) / 1000000;
    t.ntp = (seconds << 32) | fraction;
    return t;
}

}  // namespace

MediaClock systemMediaClock() {
    return systemNow;
}

uint32_t randomUint32() {
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    // Drawing a number changes the generator's state, so concurrent callers must take turns.
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<uint32_t>(generator());
}

bool allDigits(std::string_view text, size_t maxDigits) {
    return !text.empty() && text.size() <= maxDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string asciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

uint16_t readBe16(const std::byte* p) {
    return static_cast<uint16_t>((std::to_integer<unsigned>(p[0]) << 8) | std::to_integer<unsigned>(p[1]));
}

// Built from two 16-bit reads, high half first: bytes 12 34 56 78 (hex) give 0x12345678 on a host
// of either byte order. The caller must provide four readable bytes.
uint32_t readBe32(const std::byte* p) {
    return (static_cast<uint32_t>(readBe16(p)) << 16) | readBe16(p + 2);
}

void writeBe16(std::byte* p, uint16_t value) {
    p[0] = static_cast<std::byte>(value >> 8);
    p[1] = static_cast<std::byte>(value);
}

void writeBe32(std::byte* p, uint32_t value) {
    writeBe16(p, static_cast<uint16_t>(value >> 16));
    writeBe16(p + 2, static_cast<uint16_t>(value));
}

}  // namespace rtc::impl
