#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rtc::impl {

// A moment as the media handlers see it: a monotonic time for intervals and
// the wall clock in 64-bit NTP format (seconds since 1900 in the high word)
// for sender reports.
struct MediaTime {
    int64_t monotonicUs = 0;
    uint64_t ntp = 0;
};

using MediaClock = std::function<MediaTime()>;

// The steady clock and the system clock of the machine.
MediaClock systemMediaClock();

// A uniformly random 32-bit value from a process-wide generator seeded once
// from the platform's random device; safe on any thread.
uint32_t randomUint32();

// True when `text` is 1 to `maxDigits` ASCII digits.
bool allDigits(std::string_view text, size_t maxDigits);
// A copy with ASCII A-Z made a-z (upper: a-z made A-Z).
std::string asciiLower(std::string text);
std::string asciiUpper(std::string text);

uint16_t readBe16(const std::byte* p);
uint32_t readBe32(const std::byte* p);
void writeBe16(std::byte* p, uint16_t value);
void writeBe32(std::byte* p, uint32_t value);

}  // namespace rtc::impl
