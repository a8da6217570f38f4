// The push-to-talk floor and the voice connection's life as a machine with
// no window, clock or network of its own: app::Talk feeds it the user's
// presses, the service's replies, the media client's events and the room
// tick, and carries out what it asks through a TalkHost. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace app {

enum class TalkState : std::int32_t {
    Idle = 0,
    Requesting = 1,
    Queued = 2,
    AwaitingPermission = 3,
    Publishing = 4,
    Live = 5,
};

enum class VoiceConnState : std::int32_t {
    None = 0,
    FetchingToken = 1,
    Connecting = 2,
    Joined = 3,
    WaitingRetry = 4,
};

// Media kinds of the media client's events.
constexpr int kAudioKind = 0;
constexpr int kVideoKind = 1;

// Who posts a floor release. The reply to a User release makes the room poll
// its state (unless closing); the replies of the others are ignored.
enum class ReleaseKind { User, StaleFloor, Shutdown };

// The automatic talk cycle of voice test mode: off while startSec is negative.
struct AutoTalk {
    int startSec = -1;
    int talkSec = 0;
    int count = 1;
    int gapSec = 3;
};

// Two integers "%d,%d" from a value of 1 to 63 characters; false (a and b
// unchanged) for anything else, an integer out of range included.
bool readEnvPair(const std::string& value, int& a, int& b);

// The cycle from the values of ZUNA_AUTO_TALK (start, talk seconds) and
// ZUNA_AUTO_REPEAT (count, gap seconds); a value that does not read keeps
// the defaults.
AutoTalk parseAutoTalk(const std::string& autoTalk, const std::string& autoRepeat);

// True when the own user holds the floor: the named holder or a duplex talker.
bool holdsFloor(const std::string& ownId, const std::string& holderId,
                const std::vector<std::string>& duplexIds);

// The capture gain in percent from the settings inputVolume and inputBoost
// (per mille), limited to 0..400.
int inputGainPercent(int inputVolume, int inputBoost);
// The playback volume in percent from the setting outputVolume, limited to 0..200.
int outputVolumePercent(int outputVolume);

// The room's voice as its owner sees it now.
struct RoomVoice {
    // Voice is open in the room.
    bool open = false;
    // The session has the sendVoice permission.
    bool maySend = false;
};

// What the machine asks of its owner.
struct TalkHost {
    // The 32-bit millisecond tick.
    std::function<std::uint32_t()> now;
    std::function<void(const std::string& line)> log;
    std::function<RoomVoice()> roomVoice;
    // Creates and starts a new capture on the input device; false with its
    // error code (possibly empty), the capture then dropped.
    std::function<bool(std::string& error)> openMicrophone;
    // Stops and drops the capture, if any.
    std::function<void()> closeMicrophone;
    // The capture's error code; empty without capture or error.
    std::function<std::string()> microphoneError;
    std::function<bool()> hasClient;
    std::function<void()> publishAudio;
    std::function<void()> unpublishAudio;
    std::function<void(std::uint32_t requestGeneration)> postRequest;
    std::function<void(ReleaseKind kind)> postRelease;
    std::function<void(std::uint64_t connGeneration)> postToken;
    // Creates the client of this generation and connects it.
    std::function<void(std::uint64_t connGeneration, const std::string& url, const std::string& token)>
        connect;
    // Takes the client out, detaches it from the video route and closes it
    // in the background.
    std::function<void()> dropClient;
    std::function<void(const std::string& code)> reportError;
    std::function<void()> showVoiceDenied;
    std::function<void()> pollState;
    std::function<void()> resync;
    std::function<void()> updateControls;
};

class TalkMachine {
public:
    explicit TalkMachine(TalkHost host, AutoTalk autoTalk = AutoTalk());

    // The talk button: requests the floor, or releases it while talking.
    void request();
    void release(bool notifyServer);
    // The room's 300 ms tick: reconnect, deadlines, microphone, auto-talk.
    void tick();
    // After each applied room-state snapshot, with holdsFloor of it.
    void onFloorSnapshot(bool holder);
    // Ends the machine for good: a release posted when talking, the
    // microphone closed; the owner then closes its client and playback.
    void shutdown();

    void onRequestReply(std::uint32_t generation, bool ok, bool queued, int status, const std::string& code);
    // The reply to a ReleaseKind::User release.
    void onReleaseReply();

    void fetchToken();
    void onTokenReply(std::uint64_t generation, bool ok, const std::string& url, const std::string& token,
                      const std::string& code);
    void onJoined();
    void onClosed(const std::string& reason);
    void onConnectFailed(const std::string& code);
    void onPermission(bool canPublish);
    void onPublished(int kind);
    void onPublishFailed(int kind);

    TalkState talkState() const { return talk_; }
    VoiceConnState connState() const { return conn_; }
    bool isTalking() const { return talk_ != TalkState::Idle; }
    bool closing() const { return closing_; }
    bool canPublish() const { return canPublish_; }
    std::uint64_t connGeneration() const { return connGeneration_; }
    std::uint32_t requestGeneration() const { return requestGeneration_; }
    std::uint32_t retryAt() const { return retryAt_; }
    int backoffMs() const { return backoffMs_; }
    // True while an event posted under connection `generation` may still run.
    bool isCurrent(std::uint64_t generation) const { return !closing_ && generation == connGeneration_; }

private:
    void startPublishing();
    void retryAfter(int delayMs);
    bool reached(std::uint32_t tick) const;
    std::uint32_t since(std::uint32_t tick) const;
    void autoTalkTick();

    TalkHost host_;
    VoiceConnState conn_ = VoiceConnState::None;
    TalkState talk_ = TalkState::Idle;
    std::uint64_t connGeneration_ = 0;
    std::uint32_t requestGeneration_ = 0;
    bool closing_ = false;
    bool canPublish_ = false;
    bool seenAsHolder_ = false;
    int publishAttempts_ = 0;
    std::uint32_t retryAt_ = 0;
    int backoffMs_;
    std::uint32_t deadline_ = 0;
    std::uint32_t lastReleaseAt_ = 0;
    std::uint32_t joinedAt_ = 0;
    std::uint32_t liveSince_ = 0;
    AutoTalk auto_;
    bool autoActive_ = false;
};

}  // namespace app
