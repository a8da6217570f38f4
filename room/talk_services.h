// What a push-to-talk controller needs of the platform: the room's playback
// of remote voices, the microphone capture while the user talks, and the
// trusted roots of a secure media server. The program binds them to
// voice::Playback, voice::Capture and the CA bundle; tests bind fakes. An
// empty member means no sound (or no roots) at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/voice/frame.h"

namespace app {

class VoiceOutput {
public:
    virtual ~VoiceOutput() = default;
    // Starts playing on wave device `device` (-1 the default); true when running.
    virtual bool start(int device) = 0;
    // Stops and waits for the playback thread; any thread.
    virtual void stop() = 0;
    virtual void setMuted(bool muted) = 0;
    virtual void setVolumePercent(int percent) = 0;
    // One received voice payload of a speaker; on the media library's thread.
    virtual void push(const std::string& speaker, std::uint16_t seq, const std::uint8_t* data,
                      std::size_t length) = 0;
};

class VoiceInput {
public:
    virtual ~VoiceInput() = default;
    // Opens wave device `device` (-1 the default) and hands every encoded
    // packet to `onPacket` on the capture thread; false with lastError set.
    virtual bool start(voice::PacketHandler onPacket, int device) = 0;
    virtual void stop() = 0;
    virtual void setGainPercent(int percent) = 0;
    // The input level 0..100.
    virtual int level() const = 0;
    // The first error code of the run; empty while none.
    virtual std::string lastError() const = 0;
};

struct TalkServices {
    std::function<std::shared_ptr<VoiceOutput>()> makeOutput;
    std::function<std::shared_ptr<VoiceInput>()> makeInput;
    // The path of the PEM bundle for a "wss:" media server; empty when none.
    std::function<std::string()> caBundle;
};

#ifdef _WIN32
// The program's: WinMM playback and capture, and the system roots with the
// pack's own.
TalkServices programTalkServices();
#endif

}  // namespace app
