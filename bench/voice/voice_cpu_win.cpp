// CPU of the voice threads on real wave devices (scripts/bench voice runs it
// with the sound rig): the process with nothing open (the floor), the
// playback with no speaker, the playback while one speaker talks (a 440 Hz
// tone's packets pushed every 20 ms) and a capture on a silent microphone.
// Prints each as a share of one core: the process's kernel and user time over
// the wall time of the measurement.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "media/voice/capture.h"
#include "media/voice/clock.h"
#include "media/voice/dsp.h"
#include "media/voice/opus.h"
#include "media/voice/playback.h"

namespace {

constexpr double kSeconds = 10.0;

double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return ((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// Runs `step` every 20 ms for kSeconds (after a second to settle) and prints
// the process's CPU over that time as a share of one core.
void measure(const char* label, const std::function<void()>& step) {
    voice::FramePacer pacer;
    for (int i = 0; i < 50; ++i) {
        step();
        pacer.wait();
    }
    const double cpu = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSeconds * 50; ++i) {
        step();
        pacer.wait();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-34s %5.1f %% of one core\n", label, 100.0 * (processCpuSeconds() - cpu) / wall);
    std::fflush(stdout);
}

std::vector<std::vector<std::uint8_t>> tonePackets(int count) {
    voice::Encoder encoder;
    encoder.open();
    voice::ToneSource tone(440);
    std::vector<std::vector<std::uint8_t>> packets;
    std::int16_t frame[voice::kFrameSamples];
    std::uint8_t packet[voice::kMaxPacketBytes];
    for (int i = 0; i < count; ++i) {
        tone.fill(frame);
        const int n = encoder.encode(frame, static_cast<int>(voice::kFrameSamples), packet, sizeof packet);
        packets.emplace_back(packet, packet + (n > 0 ? n : 0));
    }
    return packets;
}

}  // namespace

int main() {
    measure("nothing open:", [] {});
    {
        voice::Playback playback;
        playback.start(-1);
        measure("playback, no speaker:", [] {});
        const auto packets = tonePackets(50);
        std::uint16_t seq = 0;
        measure("playback, one speaker:", [&] {
            const auto& p = packets[seq % packets.size()];
            playback.push("bench/00000001", seq++, p.data(), static_cast<std::uint32_t>(p.size()));
        });
    }
    voice::Capture capture;
    if (!capture.start([](const std::uint8_t*, unsigned, unsigned) {}, -1)) {
        std::printf("capture: %s\n", capture.lastError().c_str());
        return 1;
    }
    measure("capture, silent microphone:", [] {});
    return 0;
}
