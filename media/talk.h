// The push-to-talk controller of one room window: playback, capture, the
// floor and the media connection. The room session creates, starts, ticks
// and shuts it down; what it does inside is the voice layer's.
#pragma once

namespace app {

class RoomSession;

class Talk {
public:
    // Nothing starts until start().
    explicit Talk(RoomSession& room);
    // Runs shutdown().
    ~Talk();
    Talk(const Talk&) = delete;
    Talk& operator=(const Talk&) = delete;

    // Playback on the configured device, the volumes, the voice token and
    // the connection.
    void start();
    // Advances the talk state; every room tick.
    void tick();
    // Stops capture, releases an own floor and closes the connection.
    void shutdown();
    void onTalkClick();
    // Compares the room's voice state with its own after each snapshot.
    void onFloorLost();
    void togglePlaybackMute();
    bool isPlaybackMuted() const;
    bool isTalking() const;
    void applyVolumes();
    void applyOutputDevice();

private:
    RoomSession& room_;
};

}  // namespace app
