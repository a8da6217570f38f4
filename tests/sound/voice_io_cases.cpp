// The voice capture and playback threads on whatever sound devices the
// system gives, one case per run (tests/sound/voice_io.sh runs them):
//   no-device              start without a microphone fails with
//                          "no-microphone", also for a device that does not
//                          exist; playback starts and stops all the same
//   test-tone SECONDS      voice test mode: the tone's packets go into a
//                          playback whose test sink writes ZUNA_VOICE_DUMP;
//                          a second start keeps the running capture as it is
//   loop SECONDS DEVICE WAV
//                          records SECONDS from wave device DEVICE, writes the
//                          decoded packets to WAV, then plays them on DEVICE
//   lost                   the error of a capture whose microphone stops
// Prints "FAIL " lines for what it checks itself and exits 1 after any.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/voice/capture.h"
#include "media/voice/clock.h"
#include "media/voice/dsp.h"
#include "media/voice/dump.h"
#include "media/voice/env.h"
#include "media/voice/opus.h"
#include "media/voice/playback.h"

namespace {

using Packet = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

int failures = 0;

void check(bool ok, const std::string& what) {
    if (ok) return;
    std::printf("FAIL %s\n", what.c_str());
    ++failures;
}

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The packets of a capture, gathered on its thread.
struct Recorder {
    std::mutex mutex;
    std::vector<Packet> packets;
    bool wrongSamples = false;

    voice::PacketHandler handler() {
        return [this](const std::uint8_t* data, unsigned length, unsigned samples) {
            std::lock_guard<std::mutex> lock(mutex);
            packets.emplace_back(data, data + length);
            if (samples != voice::kFrameSamples) wrongSamples = true;
        };
    }

    std::vector<Packet> take() {
        std::lock_guard<std::mutex> lock(mutex);
        return packets;
    }
};

// Waits up to `seconds` for the capture's error code.
std::string errorWithin(const voice::Capture& capture, double seconds) {
    const auto start = Clock::now();
    while (capture.lastError().empty() && secondsSince(start) < seconds) sleepSeconds(0.05);
    return capture.lastError();
}

void noDevice() {
    Recorder recorder;
    // One capture for both: the second start follows a failed one, whose
    // ended thread it must take over.
    voice::Capture capture;
    for (int device : {-1, 3}) {
        // A start that outlasts its 1.5 s wait (a slow first open of the
        // sound system) is true, and the failure comes later.
        const bool started = capture.start(recorder.handler(), device);
        const std::string error = started ? errorWithin(capture, 5) : capture.lastError();
        check(error == voice::kNoMicrophone,
              "capture on device " + std::to_string(device) + " gave \"" + error + "\"");
    }
    voice::Playback playback;
    check(playback.start(-1), "playback start was false");
    sleepSeconds(0.2);
    const auto stopping = Clock::now();
    playback.stop();
    check(secondsSince(stopping) < 0.5, "playback waiting for a device took long to stop");
}

void testTone(double seconds) {
    check(voice::isTestMode(), "not in voice test mode");
    voice::Playback playback;
    playback.start(-1);
    std::uint16_t seq = 0;
    int packets = 0;
    voice::Capture capture;
    const auto start = Clock::now();
    const bool started = capture.start(
        [&](const std::uint8_t* data, unsigned length, unsigned) {
            playback.push("tone/0000abcd", seq++, data, length);
            ++packets;
        },
        -1);
    check(started, "the test tone did not start: " + capture.lastError());
    Recorder second;
    check(capture.start(second.handler(), 3), "start on a running capture was false");
    sleepSeconds(seconds);
    const int level = capture.level;
    capture.stop();
    // One frame every 20 ms from the start, late ones made up at once.
    const double elapsed = secondsSince(start);
    playback.stop();
    std::printf("packets=%d level=%d\n", packets, level);
    check(packets >= elapsed * 50 - 10 && packets <= elapsed * 50 + 2,
          "the tone made " + std::to_string(packets) + " packets in " + std::to_string(elapsed) + " s");
    check(capture.lastError().empty(), "the test tone reported " + capture.lastError());
    check(second.take().empty(), "a second start replaced the running capture's callback");
}

// Decodes the packets in order into a WAV file.
bool writeDecoded(const std::vector<Packet>& packets, const char* path) {
    voice::Decoder decoder;
    voice::WavDump wav;
    if (!decoder.open() || !wav.open(path)) return false;
    std::vector<std::int16_t> pcm(voice::kMaxDecodeSamples);
    for (const Packet& p : packets) {
        const int n = decoder.decode(p.data(), p.size(), pcm.data(), voice::kMaxDecodeSamples, false);
        if (n > 0) wav.append(pcm.data(), static_cast<std::size_t>(n));
    }
    wav.finish();
    return true;
}

void loop(double seconds, int device, const char* wavPath) {
    Recorder recorder;
    voice::Capture capture;
    check(capture.start(recorder.handler(), device), "capture did not start: " + capture.lastError());
    sleepSeconds(seconds);
    const int level = capture.level;
    capture.stop();
    const std::vector<Packet> packets = recorder.take();
    std::printf("packets=%zu level=%d\n", packets.size(), level);
    check(capture.lastError().empty(), "capture reported " + capture.lastError());
    check(!recorder.wrongSamples, "a packet of another frame size");
    check(packets.size() >= seconds * 50 * 0.9, "too few packets");
    check(writeDecoded(packets, wavPath), "cannot write the decoded packets");

    voice::Playback playback;
    playback.start(device);
    voice::FramePacer pacer;
    std::uint16_t seq = 65500;
    for (const Packet& p : packets) {
        playback.push("mic/00000001", seq++, p.data(), static_cast<std::uint32_t>(p.size()));
        pacer.wait();
    }
    sleepSeconds(0.5);
    playback.stop();
}

void lost() {
    Recorder recorder;
    voice::Capture capture;
    check(capture.start(recorder.handler(), -1), "capture did not start: " + capture.lastError());
    const auto start = Clock::now();
    const std::string error = errorWithin(capture, 8);
    std::printf("error=%s after=%.1f\n", error.c_str(), secondsSince(start));
    check(error == voice::kMicrophoneLost, "a silent microphone gave \"" + error + "\"");
    check(!recorder.take().empty(), "no packet before the microphone stopped");
    capture.stop();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "";
    if (name == "no-device") {
        noDevice();
    } else if (name == "test-tone" && argc == 3) {
        testTone(std::atof(argv[2]));
    } else if (name == "loop" && argc == 5) {
        loop(std::atof(argv[2]), std::atoi(argv[3]), argv[4]);
    } else if (name == "lost") {
        lost();
    } else {
        std::printf("usage: voice_io_cases no-device | test-tone SECONDS | loop SECONDS DEVICE WAV | lost\n");
        return 2;
    }
    std::printf("%s %s\n", failures ? "FAILED" : "PASSED", name.c_str());
    std::fflush(stdout);
    return failures ? 1 : 0;
}
