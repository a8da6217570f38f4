/*
 * Runs the own camera as a state machine on the UI thread, while captured frames take a separate
 * path through a shared core. A start opens the capture and requests a token; the reply opens a
 * connection, and once it's joined and permitted the video track is published. Only when that is
 * confirmed does the core get the client and begin sending. Each connection attempt has a
 * generation number, so results of an abandoned one are dropped. Losses lead to delayed retries
 * driven by the periodic watchdog, which must therefore be called regularly.
 */
#include "room/cam_publisher.h"

#include <utility>

#include "core/json.h"
#include "core/net.h"
#include "media/lk/client.h"
#include "media/media_services.h"
#include "media/video/convert.h"
#include "media/voice/clock.h"
#include "media/voice/log.h"
#include "room/room_session.h"

namespace app {

namespace {
constexpr const char* kSecureScheme = "wss:";
constexpr int kMaxFps = 15;
constexpr int kKbps = 350;
constexpr int kWidth = cam::kFrameWidth;
constexpr int kHeight = cam::kFrameHeight;
// At 320x240 an I420 frame has 76800 luma bytes and two chroma planes of 19200, 115200 bytes in
// all.
constexpr std::size_t kFrameBytes = cam::i420Bytes(kWidth, kHeight);
constexpr std::int64_t kKeyFrameEveryMs = 4000;
// Video RTP timestamps run at 90 kHz, which is 90 ticks per millisecond.
constexpr std::uint32_t kRtpClockPerMs = 90;
constexpr std::uint32_t kLogEveryFrames = 150;
constexpr std::uint32_t kRetryDelayMs = 1500;
constexpr std::uint32_t kLossWindowMs = 60000;
constexpr std::size_t kMaxLossesInWindow = 3;
constexpr std::uint32_t kStallMs = 6000;
constexpr std::uint32_t kLiveDeadlineMs = 20000;

std::int64_t steadyMs() {
    return static_cast<std::int64_t>(voice::monotonicMs());
}

// True when `now` is at or past `when` on the wrapping 32-bit tick count.
bool reached(std::uint32_t now, std::uint32_t when) {
    // The signed difference survives the wrap: with when at 0xFFFFFF00 and now at 0x10 it is 272,
    // so the moment counts as reached. This holds while the two are less than 2^31 ms apart, about
    // 24 days.
    return static_cast<std::int32_t>(now - when) >= 0;
}
}  // namespace

// Keeps the frame for the preview, then encodes and sends it if publishing. The two locks are
// taken one after the other, never nested, so a slow encode doesn't hold up the preview. The input
// must hold a full frame of kFrameBytes.
void PubCore::publishFrame(const std::uint8_t* i420, std::int64_t captureMs, std::int64_t nowMs) {
    std::shared_ptr<lk::Client> sendOn;
    {
        std::lock_guard<std::mutex> lock(frameLock);
        latestFrame.assign(i420, i420 + kFrameBytes);
        ++frameSerial;
        // This copy keeps the client alive through the send even if the UI thread drops the
        // connection meanwhile.
        sendOn = client;
    }
    if (!publishing || !sendOn) return;
    std::lock_guard<std::mutex> lock(encoderLock);
    // The encoder is opened by the first frame to be sent; if that fails, the next frame tries
    // again.
    if (!encoder.isOpen() && !encoder.open(kWidth, kHeight, kMaxFps, kKbps)) return;
    if (firstTimestamp < 0) firstTimestamp = captureMs;
    // Reading and clearing in one step means a request arriving during the encode stays set for
    // the next frame.
    const bool requested = keyFrameRequested.exchange(false);
    const bool forceKey = requested || lastKeyFrameMs == 0 || nowMs - lastKeyFrameMs > kKeyFrameEveryMs;
    std::vector<std::uint8_t> frame;
    bool key = false;
    if (!encoder.encode(i420, kFrameBytes, forceKey, captureMs, frame, key) || frame.empty()) return;
    if (key) lastKeyFrameMs = nowMs;
    // Time counts from the first encoded frame: one captured 200 ms later gets 18000. The base
    // survives reconnections, and unsigned arithmetic lets the value wrap as RTP expects.
    const std::uint32_t rtpTimestamp = static_cast<std::uint32_t>(captureMs - firstTimestamp) * kRtpClockPerMs;
    if (sendOn->sendVideo(frame.data(), frame.size(), rtpTimestamp)) {
        ++sentFrames;
        if (sentFrames == 1 || sentFrames % kLogEveryFrames == 0) {
            camLog("sent video frame #" + std::to_string(sentFrames) + " (" + std::to_string(frame.size()) +
                   " bytes" + (key ? ", key)" : ")"));
        }
    } else {
        // Later delta frames would refer to a frame that never went out, so the next one is forced
        // to be a key frame.
        keyFrameRequested = true;
        lastKeyFrameMs = 0;
    }
}

void closeClientInBackground(std::shared_ptr<lk::Client> client) {
    if (!client) return;
    // The reference moves into the task, and is released there right after the close rather than
    // whenever the task object is destroyed.
    cameraCloser().post([client = std::move(client)]() mutable {
        client->close();
        client.reset();
    });
}

struct CamPublisher::Impl {
    RoomSession& room;
    // Shared with pending replies and callbacks, which test it before touching this object; the
    // destructor sets it to false.
    net::AliveToken alive = std::make_shared<bool>(true);
    std::shared_ptr<PubCore> core = std::make_shared<PubCore>();
    cam::Capture capture;
    std::shared_ptr<lk::Client> client;
    PubState state = PubState::Idle;
    bool reconnecting = false;
    // True once a token has been requested, which means the service must be told when the camera
    // stops.
    bool announced = false;
    bool retryPending = false;
    bool joined = false;
    bool mayPublish = false;
    bool publishRequested = false;
    std::wstring deviceId;
    // Raised by each token request and each dropped connection; a callback carrying an older
    // number is ignored.
    std::uint64_t generation = 0;
    std::string lastError;
    std::uint32_t tokenRequestTick = 0;
    std::uint32_t retryTick = 0;
    std::uint32_t frameCountTick = 0;
    std::uint32_t lastFrameCount = 0;
    std::vector<std::uint32_t> recentLosses;

    explicit Impl(RoomSession& owner) : room(owner) {}

    // Without a tick source the time stays 0, so no timeout or stall is ever detected.
    std::uint32_t now() const {
        return room.services().tickCount ? static_cast<std::uint32_t>(room.services().tickCount()) : 0;
    }
    bool running() const { return state == PubState::Starting || state == PubState::Live; }

    void start(const std::wstring& id);
    void fetchToken();
    void onTokenReply(std::uint64_t forGeneration, const net::Reply& reply);
    void connect(std::uint64_t forGeneration, const std::string& url, const std::string& token);
    lk::Client::Callbacks callbacks(std::uint64_t forGeneration);
    void tryPublish();
    void postReady();
    void onConnectionLost(const std::string& reason);
    void dropConnection();
    void fail(const std::string& code);
    void stopAndNotify(bool pause);
    void watchdog();
};

// Clears everything left from an earlier run before opening the device. The capture starts before
// the token request, so the preview can show frames while the connection is still being made.
void CamPublisher::Impl::start(const std::wstring& id) {
    dropConnection();
    capture.stop();
    state = PubState::Starting;
    reconnecting = announced = retryPending = joined = false;
    lastError.clear();
    recentLosses.clear();
    deviceId = id;
    core->publishing = false;
    core->keyFrameRequested = true;
    {
        // The encoding path reads these two fields under the same lock.
        std::lock_guard<std::mutex> lock(core->encoderLock);
        core->firstTimestamp = -1;
        core->lastKeyFrameMs = 0;
    }
    lastFrameCount = 0;
    frameCountTick = now();
    camLog("camera: start");
    std::shared_ptr<PubCore> shared = core;
    // The capture callback holds the shared core and not this object, so a late frame can't reach
    // a destroyed publisher.
    const bool started = capture.start(deviceId, kMaxFps, [shared](const std::uint8_t* i420, std::int64_t ms) {
        shared->publishFrame(i420, ms, steadyMs());
    });
    if (!started) {
        const std::string error = capture.lastError();
        // Nothing has been announced yet, so this failure sends no stop to the service.
        fail(error.empty() ? "camera-open-failed" : error);
        return;
    }
    fetchToken();
}

void CamPublisher::Impl::fetchToken() {
    // A new number makes any reply to an earlier token request stale.
    ++generation;
    tokenRequestTick = now();
    joined = mayPublish = publishRequested = false;
    camLog(reconnecting ? "camera: token (reconnect)" : "camera: token");
    announced = true;
    const std::uint64_t forGeneration = generation;
    room.api().videoToken([this, forGeneration](const net::Reply& reply) { onTokenReply(forGeneration, reply); },
                        alive);
}

void CamPublisher::Impl::onTokenReply(std::uint64_t forGeneration, const net::Reply& reply) {
    // A reply counts only for the latest request and while still starting, so one that arrives
    // after a stop opens no connection.
    if (forGeneration != generation || state != PubState::Starting) return;
    if (!reply.ok()) {
        fail(reply.errorCode());
        return;
    }
    const std::string url = reply.json.getString("url");
    const std::string token = reply.json.getString("token");
    if (url.empty() || token.empty()) {
        fail("livekit-camera-token-unavailable");
        return;
    }
    connect(forGeneration, url, token);
}

void CamPublisher::Impl::connect(std::uint64_t forGeneration, const std::string& url, const std::string& token) {
    client = std::make_shared<lk::Client>();
    lk::Client::Config config;
    config.url = url;
    config.token = token;
    // This connection only publishes, so it doesn't take the other participants' tracks.
    config.autoSubscribe = false;
    // The certificate bundle is set only when the address begins with the secure scheme and the
    // services supply one.
    if (url.compare(0, std::char_traits<char>::length(kSecureScheme), kSecureScheme) == 0 &&
        room.services().talk.caBundle) {
        config.caFile = room.services().talk.caBundle();
    }
    camLog("camera: connecting to " + url);
    client->connect(config, callbacks(forGeneration));
}

lk::Client::Callbacks CamPublisher::Impl::callbacks(std::uint64_t forGeneration) {
    // Runs the task on the UI thread while the publisher lives and the
    // connection is still this one.
    auto toUi = [this, forGeneration, alive = alive, postToUi = room.services().postToUi](Task task) {
        if (!postToUi) return;
        postToUi([this, forGeneration, alive, task = std::move(task)] {
            // The alive flag must be tested first, because generation is read through this object,
            // which may already be gone. Both tests run inside the posted task, since things can
            // change while it waits.
            if (alive && *alive && generation == forGeneration) task();
        });
    };
    lk::Client::Callbacks c;
    // Joining and permission may arrive in either order; each records its part and tries to
    // publish.
    c.onJoined = [this, toUi](const std::string&, bool) {
        toUi([this] {
            joined = true;
            tryPublish();
        });
    };
    c.onPermission = [this, toUi](bool granted) {
        toUi([this, granted] {
            if (granted) {
                mayPublish = true;
                tryPublish();
            } else if (running()) {
                // A refusal ends the camera at once, without the retries a lost connection gets.
                fail("camera-start-not-allowed");
            }
        });
    };
    c.onPublished = [this, toUi](lk::Kind kind) {
        if (kind == lk::Kind::Video) toUi([this] { postReady(); });
    };
    c.onPublishFailed = [this, toUi](lk::Kind kind) {
        if (kind == lk::Kind::Video) toUi([this] { onConnectionLost("publish lost"); });
    };
    c.onClosed = [this, toUi](const std::string& reason) {
        toUi([this, reason] { onConnectionLost("closed: " + reason); });
    };
    // The core holds the client while live, so a strong reference to the core in the client's own
    // callbacks could keep both alive in a circle.
    std::weak_ptr<PubCore> weakCore = core;
    c.onKeyFrameRequest = [weakCore] {
        // The flag is atomic, so it's set directly without going through the UI thread.
        if (const std::shared_ptr<PubCore> strong = weakCore.lock()) strong->keyFrameRequested = true;
    };
    c.onLog = [ownId = room.api().ownId()](const std::string& line) { camLog(mediaLogLine(line, ownId)); };
    return c;
}

void CamPublisher::Impl::tryPublish() {
    // Publishes once per connection, and only after both the join and the permission.
    if (!client || !joined || !mayPublish || publishRequested) return;
    publishRequested = true;
    camLog("camera: publishing video");
    client->publishVideo(kWidth, kHeight);
}

void CamPublisher::Impl::postReady() {
    // Only the first confirmation moves Starting to Live; a repeated one is ignored.
    if (state != PubState::Starting || !client) return;
    camLog("camera: publish ready");
    state = PubState::Live;
    reconnecting = false;
    {
        std::lock_guard<std::mutex> lock(core->frameLock);
        core->client = client;
    }
    // The client is in place and a key frame is requested before publishing is switched on, so the
    // capture thread finds both ready and viewers can decode from the first frame.
    core->keyFrameRequested = true;
    core->publishing = true;
    room.api().videoReady(
        [this](const net::Reply& reply) {
            // Going live on the media side isn't enough: if the service rejects the announcement,
            // the whole camera is stopped.
            if (!reply.ok() && running()) fail(reply.errorCode());
        },
        alive);
}

// Schedules a retry unless three losses already lie within the last minute. After losses at 0, 20
// and 40 s, one at 50 s fails for good, while one at 61 s has outlived the first and is retried.
// The capture keeps running during the wait.
void CamPublisher::Impl::onConnectionLost(const std::string& reason) {
    if (!running()) return;
    camLog("camera: connection lost (" + reason + ")");
    // This raises the generation, so a failed publish followed by a close of the same connection
    // counts as one loss. It also clears retryPending, which is why the retry is set up
    // afterwards.
    dropConnection();
    const std::uint32_t t = now();
    std::vector<std::uint32_t> kept;
    for (std::uint32_t loss : recentLosses)
        if (t - loss <= kLossWindowMs) kept.push_back(loss);
    recentLosses = std::move(kept);
    if (recentLosses.size() < kMaxLossesInWindow) {
        recentLosses.push_back(t);
        retryTick = t + kRetryDelayMs;
        state = PubState::Starting;
        reconnecting = true;
        retryPending = true;
    } else {
        fail("camera-publish-failed");
    }
}

void CamPublisher::Impl::dropConnection() {
    ++generation;
    // Sending is switched off first, then the core's reference is released, and only then is the
    // client handed over for closing.
    core->publishing = false;
    {
        std::lock_guard<std::mutex> lock(core->frameLock);
        core->client.reset();
    }
    closeClientInBackground(std::move(client));
    client.reset();
    retryPending = joined = mayPublish = publishRequested = false;
}

void CamPublisher::Impl::fail(const std::string& code) {
    // A second failure changes nothing, so the first error code is the one that stays.
    if (state == PubState::Failed) return;
    camLog("camera failed: " + code);
    lastError = code;
    stopAndNotify(false);
    state = PubState::Failed;
}

void CamPublisher::Impl::stopAndNotify(bool pause) {
    dropConnection();
    capture.stop();
    // The flag is cleared below, so the service hears of a stop once even when stop follows a
    // failure.
    if (announced) room.api().videoStop(pause);
    reconnecting = announced = retryPending = joined = false;
}

// Checks the device first, then a waiting retry, then the start deadline. Nothing is done when
// idle or failed.
void CamPublisher::Impl::watchdog() {
    if (!running()) return;
    const std::uint32_t t = now();
    if (capture.state() == cam::Capture::Failed) {
        const std::string error = capture.lastError();
        fail(error.empty() ? "camera-open-failed" : error);
        return;
    }
    const std::uint32_t frames = capture.frameCount();
    // The stall clock restarts with each new frame and while the device isn't delivering yet, so a
    // slow opening isn't taken for a stall.
    if (frames != lastFrameCount || capture.state() != cam::Capture::Delivering) {
        lastFrameCount = frames;
        frameCountTick = t;
    } else if (t - frameCountTick > kStallMs) {
        camLog("camera: no frames for 6 s");
        fail("camera-disconnected");
        return;
    }
    if (retryPending) {
        // Returning here also keeps the deadline below from being measured against the previous
        // attempt's token request.
        if (!reached(t, retryTick)) return;
        retryPending = false;
        fetchToken();
        return;
    }
    // The 20 seconds cover token, join, permission and publishing together. A timeout is handled
    // as a lost connection, so it uses up one of the retries.
    if (state == PubState::Starting && static_cast<std::int32_t>(t - tokenRequestTick) > static_cast<std::int32_t>(kLiveDeadlineMs))
        onConnectionLost("timeout");
}

CamPublisher::CamPublisher(RoomSession& room) : impl_(std::make_unique<Impl>(room)) {}

CamPublisher::~CamPublisher() {
    *impl_->alive = false;
    // The alive flag is already false here, so replies still on their way are ignored.
    if (impl_->state != PubState::Idle) impl_->stopAndNotify(false);
}

void CamPublisher::start(const std::wstring& deviceId) {
    // A failed camera isn't running, so it can be started again directly.
    if (impl_->running()) return;
    impl_->start(deviceId);
}

void CamPublisher::stop(bool pause) {
    Impl& p = *impl_;
    if (p.state == PubState::Idle) return;
    camLog(pause ? "camera: pause" : "camera: stop");
    p.stopAndNotify(pause);
    // This also takes a failed camera back to idle.
    p.state = PubState::Idle;
}

void CamPublisher::watchdog() {
    impl_->watchdog();
}

PubState CamPublisher::state() const {
    return impl_->state;
}

const std::string& CamPublisher::lastError() const {
    return impl_->lastError;
}

bool CamPublisher::isReconnecting() const {
    return impl_->reconnecting;
}

bool CamPublisher::takePreview(cam::Picture& picture, std::uint32_t& serial) {
    PubCore& core = *impl_->core;
    std::lock_guard<std::mutex> lock(core.frameLock);
    // The size test covers the time before the first frame, when the buffer is empty.
    if (core.frameSerial == serial || core.latestFrame.size() != kFrameBytes) return false;
    serial = core.frameSerial;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    const std::uint8_t* y = core.latestFrame.data();
    // The planes lie one after another: U begins at byte 76800 and V at 96000, each with rows of
    // 160 bytes.
    const std::uint8_t* u = y + kWidth * kHeight;
    const std::uint8_t* v = u + (kWidth / 2) * (kHeight / 2);
    cam::i420ToBgra(y, kWidth, u, kWidth / 2, v, kWidth / 2, kWidth, kHeight, picture.pixels.data(), kWidth * 4);
    return true;
}

}  // namespace app
