/*
 * Writes samples to a WAV file whose size is known only at the end. open reserves the header's
 * place with zeros, append counts the bytes that follow, and finish seeks back to fill in the real
 * sizes, so the file has no valid header until then. A null file handle means closed and turns
 * append and finish into no-ops.
 */
#include "media/voice/dump.h"

#include <cstring>
#include <vector>

#include "media/voice/dsp.h"

namespace voice {

namespace {
// Stores the low byte first whatever the host's byte order, as WAV requires.
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, static_cast<std::uint16_t>(v));
    put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> wavHeader(std::uint32_t dataBytes) {
    std::array<std::uint8_t, kWavHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the samples.
    put32(&h[4], dataBytes + 36);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);
    put16(&h[20], 1);
    put16(&h[22], 1);
    put32(&h[24], kSampleRate);
    put32(&h[28], kSampleRate * 2);
    put16(&h[32], 2);
    put16(&h[34], 16);
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], dataBytes);
    return h;
}

bool WavDump::open(const std::string& path) {
    finish();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    const std::array<std::uint8_t, kWavHeaderBytes> blank{};
    std::fwrite(blank.data(), 1, blank.size(), file_);
    dataBytes_ = 0;
    return true;
}

void WavDump::append(const std::int16_t* samples, std::size_t count) {
    if (!file_) return;
    std::vector<std::uint8_t> bytes(count * 2);
    for (std::size_t i = 0; i < count; ++i) put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
    // Counts what was really written, so the header still matches after a short write.
    dataBytes_ += static_cast<std::uint32_t>(std::fwrite(bytes.data(), 1, bytes.size(), file_));
}

void WavDump::finish() {
    if (!file_) return;
    const auto header = wavHeader(dataBytes_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file_);
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace voice
