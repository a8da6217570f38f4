// One connection to the media server: a signalling WebSocket and two peer
// connections, one publishing local media and one receiving remote media.
// Signalling and negotiation run on the client's own worker thread; the
// outcome comes back through the callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/task.h"
#include "media/lk/signal.h"

namespace app {

using StringHandler = std::function<void(const std::string&)>;
using BoolHandler = std::function<void(bool)>;

}  // namespace app

namespace lk {

using KindHandler = std::function<void(Kind)>;
// mid, identity, track sid, kind; identity and sid are empty when the track went away.
using TrackHandler = std::function<void(const std::string&, const std::string&, const std::string&, Kind)>;
// mid, kind, packet bytes, length.
using MediaHandler = std::function<void(const std::string&, Kind, const uint8_t*, unsigned)>;

class Client {
public:
    struct Config {
        std::string url;
        std::string token;
        // PEM roots for a wss URL. Empty: no root is trusted, so wss fails.
        std::string caFile;
        bool autoSubscribe = true;
    };

    // Any member may be empty. "worker" callbacks run on the client's worker
    // thread, "library" ones on the media layer's threads.
    struct Callbacks {
        std::function<void(const std::string& identity, bool subscriberPrimary)> onJoined;  // worker
        app::StringHandler onClosed;           // worker: once per connect, never after close()
        app::BoolHandler onPermission;         // worker: every grant, and a revoke of a grant
        KindHandler onPublished;               // worker
        KindHandler onPublishFailed;           // worker
        TrackHandler onTrack;                  // worker
        MediaHandler onMedia;                  // library
        app::Task onKeyFrameRequest;           // library
        app::StringHandler onParticipantLeft;  // worker
        app::StringHandler onLog;              // worker or library; never holds the token
    };

    struct Impl;

    Client() = default;
    // Runs close().
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Closes any earlier session, starts the worker and queues the join.
    // When the worker cannot start, the client stays unconnected and
    // onClosed("ws-error: worker") is called here.
    void connect(const Config& config, const Callbacks& callbacks);
    // Ends the session without onClosed; the worker has ended on return.
    // Never from the client's own worker thread.
    void close();

    // Queue a publication; false when not connected.
    bool publishAudio();
    bool publishVideo(int32_t width, int32_t height);
    void unpublish(Kind kind);

    // On the caller's thread: one Opus packet of `samples` 48 kHz samples, or
    // one VP8 frame at its 90 kHz time. False unless the track is open and
    // took it.
    bool sendAudio(const uint8_t* data, size_t length, uint32_t samples);
    bool sendVideo(const uint8_t* data, size_t length, uint32_t rtpTimestamp);

    // Queued toward the sender of the remote track with that mid.
    void requestKeyFrame(const std::string& mid);
    void sendRtcp(const std::string& mid, std::vector<uint8_t> packet);

private:
    std::shared_ptr<Impl> current() const;

    mutable std::mutex mutex_;
    std::shared_ptr<Impl> impl_;
};

// `digits` lower-case hexadecimal digits from a process-wide generator.
std::string randomHex(size_t digits);
// A non-zero random SSRC.
uint32_t randomSsrc();

// Once per process: the media layer's log into the file that ZUNA_RTC_LOG
// names (appended, one line per message, tokens redacted); nothing when the
// variable is empty or the file cannot be opened.
void initRtcLogger();
// Stops the media layer, waiting at most `milliseconds` for it.
void cleanup(uint32_t milliseconds);

}  // namespace lk
