// The shared state of one media connection, behind lk::Client. Tasks on the
// worker hold it strongly, library callbacks weakly.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "media/lk/client.h"
#include "media/lk/sdp_text.h"
#include "media/rtc/rtc.h"

namespace lk {

class Vp8Packetizer;

struct PendingPublication {
    Kind kind = Kind::Audio;
    std::string cid;
    int32_t width = 0;
    int32_t height = 0;
};

struct PingTimes {
    uint32_t intervalMs;
    uint32_t timeoutMs;
};
// The ping times after a JoinResponse: its values where present, and any
// value under 1000 ms replaced by the default (10000 interval, 15000 timeout).
PingTimes pingTimesAfterJoin(const JoinResponse& join, PingTimes current);
// Silence longer than this ends a session: twice the larger of the ping
// timeout and 15000 ms, in 64 bits.
int64_t silenceLimitMs(uint32_t pingTimeoutMs);

// Monotonic milliseconds, for the ping schedule and the silence rule.
int64_t monotonicMs();
// Milliseconds since 1970 of the system clock, the value a ping carries.
int64_t systemMs();

struct Client::Impl : std::enable_shared_from_this<Client::Impl> {
    static constexpr int64_t kMaxWaitMs = 500;
    static constexpr uint32_t kMaxMids = 24;

    Config config;
    Callbacks callbacks;
    std::atomic<bool> closing{false};
    // Held while a callback runs; shutdown takes it once `closing` is set, so
    // that no callback from a media-layer thread still runs when close()
    // returns. Recursive: a callback may log, or close the client.
    std::recursive_mutex callbackGate;
    // Runs `call` under callbackGate unless the client is closing.
    template <typename F>
    void callOut(F&& call) {
        std::lock_guard<std::recursive_mutex> gate(callbackGate);
        if (!closing) call();
    }

    std::thread worker;
    std::mutex queueMutex;
    std::condition_variable queueCv;
    std::deque<app::Task> queue;
    bool stop = false;

    std::shared_ptr<rtc::WebSocket> socket;
    bool joined = false;
    bool subscriberPrimary = true;
    bool canPublish = false;
    std::string identity;
    std::string participantSid;
    PingTimes ping = pingTimesAfterJoin({}, {0, 0});
    int64_t lastReceivedMs = 0;  // monotonic; 0: none
    int64_t nextPingMs = 0;      // monotonic; 0: none
    std::vector<rtc::IceServer> iceServers;
    std::map<std::string, std::string> participantIdentities;  // sid -> identity
    std::map<std::string, std::string> trackOwners;            // track sid -> identity

    // Subscriber side.
    std::shared_ptr<rtc::PeerConnection> subscriber;
    uint32_t subscriberOfferId = 0;
    std::vector<std::string> subscriberCandidates;  // mid "\n" candidate
    bool subscriberRemoteSet = false;
    std::map<std::string, std::shared_ptr<rtc::Track>> remoteTracks;
    std::map<std::string, std::string> announced;  // mid -> track sid
    std::vector<SdpMedia> subscriberMedia;

    // Publisher side.
    std::shared_ptr<rtc::PeerConnection> publisher;
    std::vector<std::string> publisherCandidates;
    bool publisherRemoteSet = false;
    uint32_t offerCounter = 0;
    uint32_t midCounter = 0;
    std::vector<PendingPublication> pending;
    bool audioWanted = false;
    bool videoWanted = false;

    // Local media, under mediaMutex.
    std::mutex mediaMutex;
    std::shared_ptr<rtc::Track> audioTrack;
    std::shared_ptr<rtc::Track> videoTrack;
    std::shared_ptr<rtc::RtpPacketizationConfig> audioConfig;
    std::shared_ptr<rtc::RtpPacketizationConfig> videoConfig;
    std::shared_ptr<rtc::RtcpSrReporter> audioReporter;
    std::shared_ptr<Vp8Packetizer> videoPacketizer;
    uint64_t audioSamples = 0;
    uint32_t audioPackets = 0;
    std::atomic<bool> audioOpen{false};
    std::atomic<bool> videoOpen{false};

    bool closedReported = false;

    // Worker and queue (client.cpp).
    void run();
    void queueTask(app::Task task);
    void join();
    void dispatch(const std::string& message);
    void sendSignal(const std::string& request);
    void fail(const std::string& reason);
    // A task ended by the exception `error`: logged, and the client fails.
    void failByException(const std::string& error);
    // The text without the access token, raw or percent-encoded.
    std::string redact(const std::string& text) const;
    void log(const std::string& line);
    void checkPing();
    void onJoin(const JoinResponse& join);
    void handleParticipant(const ParticipantInfo& p);
    void publish(Kind kind, int32_t width, int32_t height);
    void onTrackPublished(const std::string& cid);
    void onRequestResponse(const RequestResponse& r);
    void reportPublisherLost();
    void shutdown();
    // A queued call of a member on this Impl, kept alive by the task.
    template <typename F>
    void post(F&& f) {
        queueTask([self = shared_from_this(), f = std::forward<F>(f)]() mutable { f(*self); });
    }

    // Peer connections and tracks (client_peers.cpp).
    rtc::Configuration makeRtcConfig(bool forSubscriber) const;
    // Local candidates out as trickle to target; the publisher's offers and
    // the subscriber's answers out to the server.
    void hookSignalling(rtc::PeerConnection& pc, Target target);
    void ensurePublisher();
    void ensureSubscriber();
    void resetPublisher(bool keepWanted);
    void publishTrack(const PendingPublication& publication);
    void sendOffer(const std::string& sdp);
    void sendAnswer(const std::string& sdp);
    void onAnswer(const std::string& sdp);
    void onOffer(const std::string& sdp, uint32_t id);
    void onTrickle(const std::string& candidateInit, Target target);
    void sendTrickle(const rtc::Candidate& candidate, Target target);
    void addRemoteCandidate(rtc::PeerConnection& pc, const std::string& entry);
    void flushCandidates(rtc::PeerConnection& pc, std::vector<std::string>& queued);
    void announceRemoteTracks();
    void onRemoteTrack(std::shared_ptr<rtc::Track> track);
    void unpublish(Kind kind);
    void requestKeyFrame(const std::string& mid);
    void sendRtcp(const std::string& mid, const std::vector<uint8_t>& packet);
    bool sendAudio(const uint8_t* data, size_t length, uint32_t samples);
    bool sendVideo(const uint8_t* data, size_t length, uint32_t rtpTimestamp);
    void dropLocalMedia();
};

}  // namespace lk
