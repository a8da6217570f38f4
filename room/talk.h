// The push-to-talk controller of one room window: the floor, the microphone,
// the room's voice connection to the media server and the playback of the
// other users' voices. The room session creates, starts, ticks and shuts it
// down; its voice controls show what it reports. UI thread only.
#pragma once

#include <memory>

#include "media/talk_state.h"

namespace lk {
class Client;
}

namespace app {

class RoomSession;
class VoiceOutput;

class Talk {
public:
    // Makes the playback (not started) and reads the automatic talk cycle of
    // voice test mode; nothing else starts until start().
    explicit Talk(RoomSession& room);
    // Runs shutdown().
    ~Talk();
    Talk(const Talk&) = delete;
    Talk& operator=(const Talk&) = delete;

    // Playback on the configured device, the volumes, then the voice token
    // and the connection.
    void start();
    // Advances the talk state; every room tick.
    void tick();
    // Ends the controller for good: a release posted when talking, capture
    // stopped, the connection and the playback closed in the background.
    void shutdown();
    void onTalkClick();
    // Compares the room's voice state with its own after each snapshot.
    void onFloorLost();
    void togglePlaybackMute();
    bool isPlaybackMuted() const;
    // True in any talk state but idle.
    bool isTalking() const;
    TalkState talkState() const;
    VoiceConnState connState() const;
    // The level bar's position 0..20 while a capture exists, else 0.
    int levelPosition() const;
    // True while the level bar shows: live with a capture.
    bool showsLevel() const;
    void applyVolumes();
    void applyOutputDevice();

    // Closes a client and stops a playback (either may be null) on a detached
    // worker counted by talkClosers.
    static void closeDetached(std::shared_ptr<lk::Client> client, std::shared_ptr<VoiceOutput> playback);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace app
