// The WAV file that voice test mode writes instead of playing: 48 kHz mono
// 16-bit PCM, its header completed when the file is finished.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace voice {

constexpr std::size_t kWavHeaderBytes = 44;

// The header of a 48 kHz mono 16-bit PCM file with `dataBytes` of samples.
std::array<std::uint8_t, kWavHeaderBytes> wavHeader(std::uint32_t dataBytes);

class WavDump {
public:
    WavDump() = default;
    ~WavDump() { finish(); }
    WavDump(const WavDump&) = delete;
    WavDump& operator=(const WavDump&) = delete;

    // Creates the file with room for the header; false when it cannot be
    // created (nothing is written then).
    bool open(const std::string& path);
    // Appends samples; nothing when not open.
    void append(const std::int16_t* samples, std::size_t count);
    // Writes the header over the first 44 bytes and closes the file.
    void finish();
    std::uint32_t dataBytes() const { return dataBytes_; }

private:
    std::FILE* file_ = nullptr;
    std::uint32_t dataBytes_ = 0;
};

}  // namespace voice
