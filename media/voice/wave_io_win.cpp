/*
 * Runs the WinMM recording and playback loops on the calling thread. Both open the device with an
 * event that the driver signals, queue a set of prepared 20 ms buffers, then wait, handle the
 * buffers marked done and queue them again. Recording hands full frames to its hook and reports
 * errors through another; playback asks its hook for samples and returns the reason it ended. The
 * waits have time limits, so the running hook is still asked when a device goes quiet. Buffers and
 * headers live on the stack, so each loop resets the device before it returns.
 */
#include <windows.h>

#include <mmsystem.h>

#include <array>

#include "media/voice/capture.h"
#include "media/voice/dsp.h"
#include "media/voice/wave_io.h"

namespace voice {

namespace {
// Six buffers of 20 ms let the capture thread fall up to about 120 ms behind before the driver has
// nowhere to record.
constexpr std::size_t kInBuffers = 6;
// Five buffers of 20 ms keep about 100 ms of sound queued, which is also the delay a new frame
// waits before it is heard.
constexpr std::size_t kOutBuffers = 5;
constexpr DWORD kInWaitMs = 100;
constexpr DWORD kOutWaitMs = 50;
constexpr ULONGLONG kInSilenceMs = 2000;
constexpr ULONGLONG kOutStallMs = 1500;

using FrameBuffer = std::array<std::int16_t, kFrameSamples>;

WAVEFORMATEX pcmFormat() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = kSampleRate;
    // One mono 16-bit sample is 2 bytes, so 48000 samples make 96000 bytes a second.
    f.nAvgBytesPerSec = kSampleRate * 2;
    f.nBlockAlign = 2;
    f.wBitsPerSample = 16;
    return f;
}

UINT deviceId(int device) {
    return device < 0 ? WAVE_MAPPER : static_cast<UINT>(device);
}

// The driver sets WHDR_DONE from its own thread.
bool isDone(const WAVEHDR& header) {
    // The volatile view makes each call read the flag from memory again instead of reusing an
    // earlier value.
    return (static_cast<const volatile DWORD&>(header.dwFlags) & WHDR_DONE) != 0;
}

// Clears the header and points it at the buffer. The driver keeps both addresses while the buffer
// is queued, so neither may move or go out of scope until the device is reset.
void attach(WAVEHDR& header, FrameBuffer& buffer) {
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(buffer.data());
    header.dwBufferLength = static_cast<DWORD>(kFrameBytes);
}

// Opens a wave device for 48 kHz mono 16-bit with event notification with
// `open` (waveInOpen or waveOutOpen): on `device`, then once on the default
// device when that fails and `device` was not already the default. On success
// `event` is the new event; on failure nothing is left open.
template <typename Handle, typename Open>
MMRESULT openDevice(Open open, int device, Handle& handle, HANDLE& event) {
    // An auto-reset event: one wait consumes the signal, however many buffers finished meanwhile.
    // The loops therefore look at the done flags and not at the number of wake-ups.
    event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event) return MMSYSERR_NOMEM;
    const WAVEFORMATEX format = pcmFormat();
    const auto openOn = [&](UINT id) {
        return open(&handle, id, &format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT);
    };
    MMRESULT result = openOn(deviceId(device));
    if (result != MMSYSERR_NOERROR && device >= 0) result = openOn(WAVE_MAPPER);
    if (result != MMSYSERR_NOERROR) {
        CloseHandle(event);
        event = nullptr;
    }
    return result;
}
}  // namespace

void raiseThreadPriority(ThreadPriority priority) {
    SetThreadPriority(GetCurrentThread(), priority == ThreadPriority::Highest ? THREAD_PRIORITY_HIGHEST
                                                                              : THREAD_PRIORITY_ABOVE_NORMAL);
}

void recordWaveIn(int device, const WaveInHooks& hooks) {
    HWAVEIN in = nullptr;
    HANDLE event = nullptr;
    const MMRESULT opened = openDevice(waveInOpen, device, in, event);
    if (opened != MMSYSERR_NOERROR) {
        hooks.failed(captureOpenError(opened));
        return;
    }
    std::array<FrameBuffer, kInBuffers> buffers{};
    std::array<WAVEHDR, kInBuffers> headers{};
    bool queued = true;
    for (std::size_t i = 0; i < kInBuffers && queued; ++i) {
        attach(headers[i], buffers[i]);
        // A header must be prepared before it can be queued; the first failure ends the loop and
        // the device is not started.
        queued = waveInPrepareHeader(in, &headers[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR &&
                 waveInAddBuffer(in, &headers[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    }
    if (queued && waveInStart(in) != MMSYSERR_NOERROR) queued = false;
    if (!queued) {
        hooks.failed(kMicrophoneOpenFailed);
    } else {
        hooks.recording();
        ULONGLONG lastData = GetTickCount64();
        std::size_t pos = 0;
        while (hooks.running()) {
            WaitForSingleObject(event, kInWaitMs);
            bool took = false;
            bool lost = false;
            // The driver fills buffers in the order they were queued, so only the one at pos needs
            // checking. Several may be done after a late wake-up, and the loop takes them all,
            // oldest first.
            while (isDone(headers[pos])) {
                took = true;
                // A buffer that is not completely filled is dropped, because the hook expects a
                // whole frame. It still counts as a sign of life.
                if (headers[pos].dwBytesRecorded == kFrameBytes) hooks.frame(buffers[pos].data());
                headers[pos].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
                // A buffer that cannot be queued again ends the recording as a lost microphone.
                if (waveInAddBuffer(in, &headers[pos], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
                    lost = true;
                    break;
                }
                pos = (pos + 1) % kInBuffers;
            }
            const ULONGLONG now = GetTickCount64();
            if (took) {
                lastData = now;
            } else if (now - lastData > kInSilenceMs) {
                lost = true;
            }
            if (lost) {
                hooks.failed(kMicrophoneLost);
                break;
            }
        }
    }
    waveInStop(in);
    // The reset makes the driver give back every queued buffer. Unpreparing a header that is still
    // queued fails, and closing a device with queued buffers fails too, so this order matters.
    waveInReset(in);
    for (WAVEHDR& header : headers) waveInUnprepareHeader(in, &header, sizeof(WAVEHDR));
    waveInClose(in);
    CloseHandle(event);
}

WaveOutResult playWaveOut(int device, const WaveOutHooks& hooks) {
    HWAVEOUT out = nullptr;
    HANDLE event = nullptr;
    if (openDevice(waveOutOpen, device, out, event) != MMSYSERR_NOERROR) return WaveOutResult::OpenFailed;
    WaveOutResult result = WaveOutResult::Stopped;
    std::array<FrameBuffer, kOutBuffers> buffers{};
    std::array<WAVEHDR, kOutBuffers> headers{};
    for (std::size_t i = 0; i < kOutBuffers; ++i) {
        attach(headers[i], buffers[i]);
        if (waveOutPrepareHeader(out, &headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            result = WaveOutResult::DeviceFailed;
            continue;
        }
        // The queue is filled before the loop begins, so playback starts with all five buffers
        // waiting.
        hooks.fill(buffers[i].data());
        if (waveOutWrite(out, &headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            result = WaveOutResult::DeviceFailed;
    }
    ULONGLONG lastDone = GetTickCount64();
    while (hooks.running() && result == WaveOutResult::Stopped) {
        WaitForSingleObject(event, kOutWaitMs);
        bool refilled = false;
        // Every finished buffer is filled and written in one step, so frames are heard in the
        // order they were made whichever index comes first. Asking running here lets a stop take
        // effect between two buffers.
        for (std::size_t i = 0; i < kOutBuffers && hooks.running(); ++i) {
            if (!isDone(headers[i])) continue;
            hooks.fill(buffers[i].data());
            headers[i].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
            if (waveOutWrite(out, &headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
                result = WaveOutResult::DeviceFailed;
            }
            refilled = true;
        }
        const ULONGLONG now = GetTickCount64();
        if (refilled) {
            // Any refilled buffer restarts the 1500 ms stall limit; a device that stops finishing
            // buffers is reported as failed so that the caller can open it again.
            lastDone = now;
        } else if (now - lastDone > kOutStallMs) {
            result = WaveOutResult::DeviceFailed;
        }
    }
    // Ends the sound at once and returns the queued buffers, which must happen before the headers
    // are unprepared and the stack arrays disappear.
    waveOutReset(out);
    for (WAVEHDR& header : headers) waveOutUnprepareHeader(out, &header, sizeof(WAVEHDR));
    waveOutClose(out);
    CloseHandle(event);
    return result;
}

}  // namespace voice
