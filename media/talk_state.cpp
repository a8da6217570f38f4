#include "media/talk_state.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace app {

namespace {
constexpr std::size_t kMaxEnvPairChars = 63;
constexpr std::uint32_t kGrantWaitMs = 6000;
constexpr std::uint32_t kLostPublicationWaitMs = 5000;
constexpr std::uint32_t kPublishWaitMs = 10000;
constexpr std::uint32_t kStaleReleaseGapMs = 3000;
constexpr int kMaxPublishAttempts = 3;
constexpr int kFirstBackoffMs = 2000;
constexpr int kMaxBackoffMs = 30000;
constexpr int kNotConfiguredRetryMs = 60000;
constexpr int kRecoveryRetryMs = 5000;
constexpr int kMaxInputGain = 400;
constexpr int kMaxOutputVolume = 200;

constexpr const char* kNotConnected = "voice-not-connected";
constexpr const char* kOpenFailed = "microphone-open-failed";
constexpr const char* kPermissionTimeout = "voice-publish-permission-timeout";
constexpr const char* kPublishFailed = "voice-publish-failed";
constexpr const char* kTokenUnavailable = "voice-token-unavailable";
constexpr const char* kNotConfigured = "livekit-not-configured";
constexpr const char* kRecoveryPending = "livekit-recovery-pending";

// Whole seconds (0 or more) in milliseconds, wide enough for any int.
std::uint64_t seconds(int count) {
    return static_cast<std::uint64_t>(count) * 1000u;
}

// One "%d": optional blanks, an optional sign and digits within int range.
bool readInt(const char*& p, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    p = end;
    return true;
}
}  // namespace

bool readEnvPair(const std::string& value, int& a, int& b) {
    if (value.empty() || value.size() > kMaxEnvPairChars) return false;
    const char* p = value.c_str();
    int first = 0, second = 0;
    if (!readInt(p, first) || *p++ != ',' || !readInt(p, second)) return false;
    a = first;
    b = second;
    return true;
}

AutoTalk parseAutoTalk(const std::string& autoTalk, const std::string& autoRepeat) {
    AutoTalk cycle;
    readEnvPair(autoTalk, cycle.startSec, cycle.talkSec);
    readEnvPair(autoRepeat, cycle.count, cycle.gapSec);
    return cycle;
}

bool holdsFloor(const std::string& ownId, const std::string& holderId,
                const std::vector<std::string>& duplexIds) {
    if (ownId.empty()) return false;
    return holderId == ownId ||
           std::find(duplexIds.begin(), duplexIds.end(), ownId) != duplexIds.end();
}

int inputGainPercent(int inputVolume, int inputBoost) {
    const long long gain = static_cast<long long>(inputVolume) * inputBoost / 1000;
    return static_cast<int>(std::clamp<long long>(gain, 0, kMaxInputGain));
}

int outputVolumePercent(int outputVolume) {
    return std::clamp(outputVolume, 0, kMaxOutputVolume);
}

TalkMachine::TalkMachine(TalkHost host, AutoTalk autoTalk)
    : host_(std::move(host)), backoffMs_(kFirstBackoffMs), auto_(autoTalk) {}

std::uint32_t TalkMachine::since(std::uint32_t tick) const {
    return host_.now() - tick;
}

bool TalkMachine::reached(std::uint32_t tick) const {
    return static_cast<std::int32_t>(host_.now() - tick) >= 0;
}

void TalkMachine::request() {
    if (closing_) return;
    if (talk_ != TalkState::Idle) {
        release(true);
        return;
    }
    const RoomVoice room = host_.roomVoice();
    if (!room.open || !room.maySend) {
        host_.showVoiceDenied();
        return;
    }
    if (conn_ != VoiceConnState::Joined) {
        if (conn_ == VoiceConnState::None || conn_ == VoiceConnState::WaitingRetry) {
            conn_ = VoiceConnState::None;
            fetchToken();
        }
        host_.reportError(kNotConnected);
        return;
    }
    if (!host_.hasClient()) {
        host_.reportError(kNotConnected);
        return;
    }
    std::string error;
    if (!host_.openMicrophone(error)) {
        host_.reportError(error.empty() ? kOpenFailed : error);
        return;
    }
    talk_ = TalkState::Requesting;
    seenAsHolder_ = false;
    publishAttempts_ = 0;
    ++requestGeneration_;
    host_.log("talk: requesting");
    host_.updateControls();
    host_.postRequest(requestGeneration_);
}

void TalkMachine::onRequestReply(std::uint32_t generation, bool ok, bool queued, int status,
                                 const std::string& code) {
    if (generation != requestGeneration_ || talk_ != TalkState::Requesting) return;
    if (!ok) {
        host_.log("talk: request failed " + code);
        release(false);
        if (status == 401) {
            host_.resync();
        } else if (code == "voice-not-allowed" || code == "microphone-closed") {
            host_.showVoiceDenied();
        } else {
            host_.reportError(code);
        }
        return;
    }
    host_.log(queued ? "talk: queued" : "talk: granted");
    host_.pollState();
    talk_ = queued ? TalkState::Queued : TalkState::AwaitingPermission;
    deadline_ = host_.now() + kGrantWaitMs;
    if (canPublish_) startPublishing();
    host_.updateControls();
}

void TalkMachine::onReleaseReply() {
    if (!closing_) host_.pollState();
}

void TalkMachine::onPermission(bool canPublish) {
    host_.log(std::string("permission ") + (canPublish ? "granted" : "revoked"));
    canPublish_ = canPublish;
    if (canPublish && (talk_ == TalkState::Queued || talk_ == TalkState::AwaitingPermission)) {
        startPublishing();
    } else if (!canPublish && (talk_ == TalkState::Publishing || talk_ == TalkState::Live)) {
        release(false);
    }
}

void TalkMachine::startPublishing() {
    if (!host_.hasClient()) return;
    talk_ = TalkState::Publishing;
    deadline_ = host_.now() + kPublishWaitMs;
    host_.log("talk: publishing");
    host_.publishAudio();
}

void TalkMachine::onPublished(int kind) {
    if (kind != kAudioKind || talk_ != TalkState::Publishing) return;
    talk_ = TalkState::Live;
    liveSince_ = host_.now();
    host_.log("talk: live");
    host_.updateControls();
}

void TalkMachine::onPublishFailed(int kind) {
    if (kind != kAudioKind || talk_ == TalkState::Idle) return;
    host_.log("talk: publish lost");
    if (talk_ == TalkState::Publishing && ++publishAttempts_ < kMaxPublishAttempts) {
        if (host_.hasClient()) host_.unpublishAudio();
        canPublish_ = false;
        talk_ = TalkState::AwaitingPermission;
        deadline_ = host_.now() + kLostPublicationWaitMs;
        return;
    }
    release(true);
    host_.reportError(kPublishFailed);
}

void TalkMachine::release(bool notifyServer) {
    const TalkState previous = talk_;
    ++requestGeneration_;
    talk_ = TalkState::Idle;
    seenAsHolder_ = false;
    host_.closeMicrophone();
    if (host_.hasClient()) host_.unpublishAudio();
    if (notifyServer) {
        if (previous == TalkState::Idle) {
            host_.updateControls();
            return;
        }
        lastReleaseAt_ = host_.now();
        host_.postRelease(ReleaseKind::User);
    }
    if (previous != TalkState::Idle) host_.log("talk: released");
    host_.updateControls();
}

void TalkMachine::onFloorSnapshot(bool holder) {
    if (closing_) return;
    if (holder) seenAsHolder_ = true;
    const bool floorGranted =
        talk_ == TalkState::AwaitingPermission || talk_ == TalkState::Publishing || talk_ == TalkState::Live;
    if (floorGranted && seenAsHolder_ && !holder) {
        host_.log("talk: floor lost");
        release(false);
    } else if (talk_ == TalkState::Idle && holder && since(lastReleaseAt_) > kStaleReleaseGapMs) {
        host_.log("state: stale floor, releasing");
        lastReleaseAt_ = host_.now();
        host_.postRelease(ReleaseKind::StaleFloor);
    }
}

void TalkMachine::tick() {
    if (closing_) return;
    host_.updateControls();
    if (conn_ == VoiceConnState::WaitingRetry && reached(retryAt_)) {
        conn_ = VoiceConnState::None;
        fetchToken();
    }
    if ((talk_ == TalkState::AwaitingPermission || talk_ == TalkState::Publishing) && reached(deadline_)) {
        const bool permission = talk_ == TalkState::AwaitingPermission;
        host_.log(permission ? "talk: permission timeout" : "talk: publish timeout");
        release(true);
        host_.reportError(permission ? kPermissionTimeout : kPublishFailed);
    }
    if (talk_ != TalkState::Idle) {
        const std::string error = host_.microphoneError();
        if (!error.empty()) {
            host_.log("talk: microphone error " + error);
            release(talk_ != TalkState::Requesting);
            host_.reportError(error);
        }
    }
    autoTalkTick();
}

void TalkMachine::autoTalkTick() {
    if (auto_.startSec < 0 || conn_ != VoiceConnState::Joined) return;
    if (autoActive_) {
        if (auto_.talkSec >= 1 && talk_ == TalkState::Live && since(liveSince_) >= seconds(auto_.talkSec)) {
            host_.log("auto-talk stop");
            release(true);
            if (--auto_.count >= 1) {
                autoActive_ = false;
                auto_.startSec = static_cast<int>(since(joinedAt_) / 1000) + auto_.gapSec;
            } else {
                auto_.startSec = -1;
            }
        }
    } else if (talk_ == TalkState::Idle && since(joinedAt_) >= seconds(auto_.startSec)) {
        autoActive_ = true;
        host_.log("auto-talk start");
        request();
    }
}

void TalkMachine::shutdown() {
    if (closing_) return;
    closing_ = true;
    ++connGeneration_;
    if (talk_ != TalkState::Idle) host_.postRelease(ReleaseKind::Shutdown);
    talk_ = TalkState::Idle;
    host_.closeMicrophone();
}

void TalkMachine::fetchToken() {
    if (conn_ != VoiceConnState::None || closing_) return;
    conn_ = VoiceConnState::FetchingToken;
    ++connGeneration_;
    host_.postToken(connGeneration_);
}

void TalkMachine::onTokenReply(std::uint64_t generation, bool ok, const std::string& url,
                               const std::string& token, const std::string& code) {
    if (generation != connGeneration_ || closing_) return;
    if (!ok) {
        host_.log("token failed: " + code);
        onConnectFailed(code);
        return;
    }
    if (url.empty() || token.empty()) {
        onConnectFailed(kTokenUnavailable);
        return;
    }
    conn_ = VoiceConnState::Connecting;
    host_.log("connecting to " + url);
    host_.connect(generation, url, token);
}

void TalkMachine::onJoined() {
    host_.log("joined");
    conn_ = VoiceConnState::Joined;
    backoffMs_ = kFirstBackoffMs;
    joinedAt_ = host_.now();
}

void TalkMachine::onClosed(const std::string& reason) {
    host_.log("closed: " + reason);
    host_.dropClient();
    canPublish_ = false;
    if (talk_ != TalkState::Idle) release(true);
    onConnectFailed("closed");
}

void TalkMachine::onConnectFailed(const std::string& code) {
    int delay = backoffMs_;
    if (code == kNotConfigured) {
        delay = kNotConfiguredRetryMs;
    } else if (code == kRecoveryPending) {
        delay = kRecoveryRetryMs;
    } else {
        backoffMs_ = std::min(backoffMs_ * 2, kMaxBackoffMs);
    }
    retryAfter(delay);
}

void TalkMachine::retryAfter(int delayMs) {
    conn_ = VoiceConnState::WaitingRetry;
    retryAt_ = host_.now() + static_cast<std::uint32_t>(delayMs);
}

}  // namespace app
