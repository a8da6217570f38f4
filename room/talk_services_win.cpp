/*
 * Adapts the program's wave playback, wave capture and CA bundle to the services a push-to-talk
 * controller asks for. Two thin adapters own a voice object by value and forward to it; the
 * factories build a new adapter per call, so two controllers share no playback or capture state.
 */
#include "room/talk_services.h"

#include <utility>

#include "core/ca_bundle.h"
#include "media/voice/capture.h"
#include "media/voice/playback.h"

namespace app {

namespace {

class WaveOutput : public VoiceOutput {
public:
    bool start(int device) override { return playback_.start(device); }
    void stop() override { playback_.stop(); }
    // Mute, volume and gain are assignments to members of the voice object, not calls, and return
    // nothing to check.
    void setMuted(bool muted) override { playback_.muted = muted; }
    void setVolumePercent(int percent) override { playback_.volumePercent = percent; }
    void push(const std::string& speaker, std::uint16_t seq, const std::uint8_t* data,
              std::size_t length) override {
        playback_.push(speaker, seq, data, static_cast<std::uint32_t>(length));
    }

private:
    voice::Playback playback_;
};

class WaveInput : public VoiceInput {
public:
    bool start(voice::PacketHandler onPacket, int device) override {
        return capture_.start(std::move(onPacket), device);
    }
    void stop() override { capture_.stop(); }
    void setGainPercent(int percent) override { capture_.gainPercent = percent; }
    int level() const override { return capture_.level; }
    std::string lastError() const override { return capture_.lastError(); }

private:
    // Held by value, so the capture lives exactly as long as the shared adapter around it.
    voice::Capture capture_;
};

}  // namespace

TalkServices programTalkServices() {
    TalkServices s;
    s.makeOutput = [] { return std::make_shared<WaveOutput>(); };
    s.makeInput = [] { return std::make_shared<WaveInput>(); };
    s.caBundle = programCaBundle;
    return s;
}

}  // namespace app
