// What the media client's cases share: the control API of the media double,
// a recorder of one client's callbacks, and failed expectations.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "media/lk/client.h"

namespace mediacases {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The variable's value, empty when unset.
std::string env(const char* name);

// One HTTP/1.1 request to the IPv4 address of the base URL (the control
// API); the reply body, or empty on any failure.
std::string http(const std::string& base, const std::string& method, const std::string& path,
                 const std::string& body = {});

// A route of the double's control API: POSTed with a body, GET without one;
// the parsed reply (empty on failure).
app::JsonValue control(const std::string& base, const std::string& name, const std::string& body = "{}");

struct Token {
    std::string url;
    std::string token;
};

Token token(const std::string& base, const std::string& identity, bool canPublish = true);

// Everything one client reported, as lines ("joined u1", "closed ws-closed", ...).
class Recorder {
public:
    // Sees every packet of onMedia first, on the library's thread; set before callbacks().
    lk::MediaHandler tap;

    lk::Client::Callbacks callbacks(bool withMedia = true) {
        lk::Client::Callbacks cb;
        cb.onJoined = [this](const std::string& id, bool primary) {
            add("joined " + id + (primary ? " primary" : ""));
        };
        cb.onClosed = [this](const std::string& reason) { add("closed " + reason); };
        cb.onPermission = [this](bool can) { add(std::string("permission ") + (can ? "1" : "0")); };
        cb.onPublished = [this](lk::Kind k) { add("published " + std::to_string(static_cast<int>(k))); };
        cb.onPublishFailed = [this](lk::Kind k) {
            add("publish-failed " + std::to_string(static_cast<int>(k)));
        };
        cb.onTrack = [this](const std::string& mid, const std::string& id, const std::string& sid,
                            lk::Kind k) {
            add("track " + mid + " " + id + " " + (sid.empty() ? "-" : "sid") + " " +
                std::to_string(static_cast<int>(k)));
        };
        if (withMedia) {
            cb.onMedia = [this](const std::string& mid, lk::Kind k, const uint8_t* data, unsigned length) {
                if (tap) tap(mid, k, data, length);
                std::lock_guard<std::mutex> lock(mutex_);
                ++packets_[static_cast<int>(k)];
                // RTP (not RTCP: payload types 72 to 76) of the audio: sequence and timestamp.
                if (k == lk::Kind::Audio && length >= 12 &&
                    ((data[1] & 0x7F) < 72 || (data[1] & 0x7F) > 76)) {
                    audioRtp_.push_back(
                        {static_cast<uint16_t>(data[2] << 8 | data[3]),
                         static_cast<uint32_t>(data[4]) << 24 | data[5] << 16 | data[6] << 8 | data[7]});
                }
                cv_.notify_all();
            };
        }
        cb.onKeyFrameRequest = [this] { add("keyframe-request"); };
        cb.onLog = [this](const std::string& line) {
            // MEDIA_VERBOSE=1 shows every client's log on standard error.
            if (!env("MEDIA_VERBOSE").empty())
                std::fprintf(stderr, "%p %s\n", static_cast<void*>(this), line.c_str());
            std::lock_guard<std::mutex> lock(mutex_);
            logs_.push_back(line);
        };
        return cb;
    }

    void add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(line);
        cv_.notify_all();
    }

    // True once an event starting with `prefix` is there (within `limit`).
    bool waitFor(const std::string& prefix, std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return findLocked(prefix) >= 0; });
    }
    bool waitPackets(int kind, int count, std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return packets_[kind] >= count; });
    }
    int count(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const std::string& e : events_) n += e.rfind(prefix, 0) == 0;
        return n;
    }
    std::string events() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        for (const std::string& e : events_) out += "[" + e + "]";
        return out;
    }
    std::vector<std::string> logs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return logs_;
    }
    // True when every two audio packets in sequence are `step` apart in time.
    bool audioStep(uint32_t step) {
        std::lock_guard<std::mutex> lock(mutex_);
        int pairs = 0;
        for (size_t i = 1; i < audioRtp_.size(); ++i) {
            if (static_cast<uint16_t>(audioRtp_[i - 1].first + 1) != audioRtp_[i].first) continue;
            if (audioRtp_[i].second - audioRtp_[i - 1].second != step) return false;
            ++pairs;
        }
        return pairs > 0;
    }
    std::string event(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(mutex_);
        int i = findLocked(prefix);
        return i < 0 ? std::string() : events_[static_cast<size_t>(i)];
    }

private:
    int findLocked(const std::string& prefix) {
        for (size_t i = 0; i < events_.size(); ++i) {
            if (events_[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        }
        return -1;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
    std::vector<std::string> logs_;
    std::map<int, int> packets_;
    std::vector<std::pair<uint16_t, uint32_t>> audioRtp_;
};

struct Fixture {
    std::string base = env("MEDIA_URL");
    std::string tlsBase = env("MEDIA_TLS_URL");
    // Left by the media case for the next one.
    std::shared_ptr<Recorder> rx;
    std::shared_ptr<Recorder> tx;
    std::shared_ptr<lk::Client> receiver;
    std::shared_ptr<lk::Client> sender;
    std::string videoMid;
};

// A failed expectation ends the case with its text.
struct Failure {
    std::string why;
};
void expect(bool ok, const std::string& why);

lk::Client::Config config(const Token& t, const std::string& caFile = {});
void checkNoToken(Recorder& r, const std::string& token);
// Waits for the client's join; the recorder has seen it when this returns.
void joinOrFail(lk::Client& c, Recorder& r, const Token& t, const std::string& ca = {});

}  // namespace mediacases
