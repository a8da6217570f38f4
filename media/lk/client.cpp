/*
 * Runs the signalling half of a media connection. Client's calls fetch the current Impl under
 * mutex_ and queue work for its worker thread, while the two media sends run straight on the
 * caller's thread. The socket callbacks set up by join() queue their events the same way, and
 * dispatch() hands each decoded response to its handler. A publication takes two steps: publish()
 * asks the server for a track, and onTrackPublished() has it negotiated once the server agrees.
 * Between tasks the worker checks pings and silence. shutdown() shuts out callbacks first, then
 * ends the worker, then releases connections and tracks.
 */
#include "media/lk/client.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <random>

#include "core/text.h"
#include "media/lk/client_impl.h"

namespace lk {

namespace {

constexpr auto kConnectTimeout = std::chrono::milliseconds(12000);
constexpr uint32_t kDefaultPingIntervalMs = 10000;
constexpr uint32_t kDefaultPingTimeoutMs = 15000;
constexpr uint32_t kMinPingMs = 1000;
constexpr int64_t kMinSilenceMs = 15000;

uint64_t tickSeed() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Replaces every occurrence of `secret` (when long enough to tell apart).
void hide(std::string& text, const std::string& secret) {
    // An empty secret would match at every position, and a very short one could blot out ordinary
    // text.
    if (secret.size() < 8) return;
    // The search resumes after the three asterisks just written, so the replacement is not scanned
    // again. For a secret found at offset 5, the next search starts at 8.
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
}

}  // namespace

// The lower bound is checked on the merged result, not only on the server's values. So {0, 0} with
// an empty join gives 10000 and 15000, which is how an Impl gets its starting times. A server
// interval of 500 also gives 10000, even when the current interval was something else.
PingTimes pingTimesAfterJoin(const JoinResponse& join, PingTimes current) {
    if (join.hasPingInterval) current.intervalMs = join.pingIntervalMs;
    if (join.hasPingTimeout) current.timeoutMs = join.pingTimeoutMs;
    if (current.intervalMs < kMinPingMs) current.intervalMs = kDefaultPingIntervalMs;
    if (current.timeoutMs < kMinPingMs) current.timeoutMs = kDefaultPingTimeoutMs;
    return current;
}

// std::max<int64_t> widens the timeout before it is doubled, so the largest uint32_t cannot
// overflow. A timeout of 5000 gives 30000, one of 20000 gives 40000.
int64_t silenceLimitMs(uint32_t pingTimeoutMs) {
    return 2 * std::max<int64_t>(pingTimeoutMs, kMinSilenceMs);
}

// The steady clock does not jump when the system time is set, which would otherwise fire a ping or
// the silence rule at the wrong moment.
int64_t monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t systemMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string randomHex(size_t digits) {
    // The generator is shared by the whole process and is not thread-safe by itself; the workers
    // of several clients may draw from it at once. Each digit takes one draw.
    static std::mutex mutex;
    static std::mt19937_64 generator{static_cast<uint64_t>(std::random_device{}()) ^ tickSeed()};
    std::lock_guard<std::mutex> lock(mutex);
    std::string out;
    for (size_t i = 0; i < digits; ++i) out.push_back(app::hexDigit(static_cast<unsigned>(generator())));
    return out;
}

uint32_t randomSsrc() {
    static std::mutex mutex;
    static std::mt19937 generator{static_cast<uint32_t>(std::random_device{}()) ^
                                  static_cast<uint32_t>(tickSeed())};
    std::lock_guard<std::mutex> lock(mutex);
    uint32_t ssrc = generator();
    return ssrc == 0 ? 1 : ssrc;
}

// --- lk::Client ---

Client::~Client() {
    close();
}

// Copies the pointer under the lock, so that the caller's Impl stays alive through its call even
// when close() empties impl_ on another thread meanwhile.
std::shared_ptr<Client::Impl> Client::current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return impl_;
}

// impl_ is set only once the worker has started. If the thread cannot be created, impl_ is still
// empty from the close() at the top, and later calls see an unconnected client.
void Client::connect(const Config& config, const Callbacks& callbacks) {
    close();
    initRtcLogger();
    auto impl = std::make_shared<Impl>();
    impl->config = config;
    impl->callbacks = callbacks;
    try {
        // Not owning: shutdown joins the worker before the Impl can go.
        impl->worker = std::thread([raw = impl.get()] { raw->run(); });
    } catch (const std::exception&) {
        if (callbacks.onClosed) callbacks.onClosed("ws-error: worker");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        impl_ = impl;
    }
    // Queued after impl_ is set, so that callbacks set off by the join already find this client
    // connected.
    impl->post([](Impl& self) { self.join(); });
}

void Client::close() {
    std::shared_ptr<Impl> impl;
    {
        // Swapping under the lock lets just one of several callers get the Impl and shut it down.
        // The shutdown itself runs without mutex_: it waits for the worker, whose callbacks may be
        // calling into this client and need that mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        impl.swap(impl_);
    }
    if (impl) impl->shutdown();
}

// True means only that the request is queued. Whether the track goes live is told later through
// onPublished or onPublishFailed.
bool Client::publishAudio() {
    std::shared_ptr<Impl> impl = current();
    if (!impl) return false;
    impl->post([](Impl& self) { self.publish(Kind::Audio, 0, 0); });
    return true;
}

bool Client::publishVideo(int32_t width, int32_t height) {
    std::shared_ptr<Impl> impl = current();
    if (!impl) return false;
    impl->post([width, height](Impl& self) { self.publish(Kind::Video, width, height); });
    return true;
}

void Client::unpublish(Kind kind) {
    if (std::shared_ptr<Impl> impl = current()) impl->post([kind](Impl& self) { self.unpublish(kind); });
}

bool Client::sendAudio(const uint8_t* data, size_t length, uint32_t samples) {
    std::shared_ptr<Impl> impl = current();
    return impl && impl->sendAudio(data, length, samples);
}

bool Client::sendVideo(const uint8_t* data, size_t length, uint32_t rtpTimestamp) {
    std::shared_ptr<Impl> impl = current();
    return impl && impl->sendVideo(data, length, rtpTimestamp);
}

void Client::requestKeyFrame(const std::string& mid) {
    if (std::shared_ptr<Impl> impl = current()) impl->post([mid](Impl& self) { self.requestKeyFrame(mid); });
}

void Client::sendRtcp(const std::string& mid, std::vector<uint8_t> packet) {
    if (packet.empty()) return;
    if (std::shared_ptr<Impl> impl = current()) {
        impl->post([mid, packet = std::move(packet)](Impl& self) { self.sendRtcp(mid, packet); });
    }
}

// --- worker and queue ---

void Client::Impl::run() {
    // Each pass runs at most one task and then checks the ping times, so a long queue cannot hold
    // back pings.
    for (;;) {
        app::Task task;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            // A ping due in 200 ms gives a wait of 200, one due in 10 s gives 500, and an overdue
            // one gives 1. The cap also makes an idle worker look at the silence rule about twice
            // a second.
            int64_t wait = kMaxWaitMs;
            if (joined && nextPingMs != 0)
                wait = std::clamp<int64_t>(nextPingMs - monotonicMs(), 1, kMaxWaitMs);
            queueCv.wait_for(lock, std::chrono::milliseconds(wait),
                             [this] { return stop || !queue.empty(); });
            if (stop) return;
            if (!queue.empty()) {
                // The task is moved out and run after the lock is released, since it may queue
                // further tasks itself.
                task = std::move(queue.front());
                queue.pop_front();
            }
        }
        // A task that throws ends the connection it serves, and the worker goes on.
        if (task) {
            try {
                task();
            } catch (const std::exception& e) {
                failByException(e.what());
            } catch (...) {
                failByException("an exception of an unknown type");
            }
        }
        checkPing();
    }
}

void Client::Impl::queueTask(app::Task task) {
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // Once the worker is told to stop, nothing would run the task, so it is dropped without a
        // word to the caller.
        if (stop) return;
        queue.push_back(std::move(task));
    }
    queueCv.notify_one();
}

void Client::Impl::join() {
    // The silence rule holds from here: a server that never answers, or a
    // join that fails, still ends in "ping-timeout".
    lastReceivedMs = monotonicMs();
    std::string url = joinUrl(config.url, config.token, config.autoSubscribe);
    rtc::WebSocket::Configuration wsConfig;
    wsConfig.connectionTimeout = kConnectTimeout;
    if (!config.caFile.empty()) wsConfig.caCertificatePemFile = config.caFile;
    socket = std::make_shared<rtc::WebSocket>(wsConfig);
    // The Impl owns the socket and the socket owns these handlers. A strong pointer in them would
    // be a cycle that keeps both alive.
    std::weak_ptr<Impl> weak = weak_from_this();
    auto alive = [weak]() -> std::shared_ptr<Impl> {
        std::shared_ptr<Impl> self = weak.lock();
        return self && !self->closing ? self : nullptr;
    };
    socket->onOpen([alive] {
        if (auto self = alive()) self->log("signalling open");
    });
    socket->onError([alive](std::string error) {
        if (auto self = alive()) self->post([error](Impl& s) { s.fail("ws-error: " + error); });
    });
    socket->onClosed([alive] {
        if (auto self = alive()) self->post([](Impl& s) { s.fail("ws-closed"); });
    });
    socket->onMessage(
        [alive](rtc::binary data) {
            auto self = alive();
            if (!self) return;
            // The bytes are copied into a string that the task owns, because the worker reads them
            // after this handler has returned.
            std::string bytes(reinterpret_cast<const char*>(data.data()), data.size());
            self->post([bytes = std::move(bytes)](Impl& s) { s.dispatch(bytes); });
        },
        [](std::string) {});
    // Opened last, with the handlers in place, so that no early event is missed.
    socket->open(url);
}

void Client::Impl::sendSignal(const std::string& request) {
    if (!socket || closing) return;
    socket->send(reinterpret_cast<const std::byte*>(request.data()), request.size());
}

std::string Client::Impl::redact(const std::string& text) const {
    std::string safe = redactToken(text);
    // The join URL is built from the token, so an error text may quote it in either form. The
    // encoded form differs from the raw one when the token holds characters that need escaping.
    hide(safe, config.token);
    hide(safe, urlEncode(config.token));
    return safe;
}

// Only the first reason is reported: a socket error followed by the socket closing gives one
// onClosed with the error. The worker and the socket are left as they are; ending them is up to
// close().
void Client::Impl::fail(const std::string& reason) {
    if (closing || closedReported) return;
    closedReported = true;
    if (callbacks.onClosed) callbacks.onClosed(redact(reason));
}

void Client::Impl::failByException(const std::string& error) {
    log("error: a task ended by an exception: " + error);
    fail("exception: " + error);
}

void Client::Impl::log(const std::string& line) {
    // Goes through callOut because log lines come from library threads too, and none may still be
    // running when close() returns.
    if (callbacks.onLog) callOut([&] { callbacks.onLog(redact(line)); });
}

void Client::Impl::checkPing() {
    if (closing) return;
    int64_t now = monotonicMs();
    if (joined && nextPingMs != 0 && now >= nextPingMs) {
        // Counted from now rather than from the missed due time, so a delayed worker sends one
        // ping and not a burst. It must stay above the next line, where the local name `ping`
        // hides the member.
        nextPingMs = now + ping.intervalMs;
        auto [ping, pingReq] = writePingRequests(systemMs());
        sendSignal(ping);
        sendSignal(pingReq);
    }
    if (lastReceivedMs != 0 && now - lastReceivedMs > silenceLimitMs(ping.timeoutMs)) {
        // Zero switches the rule off until another message arrives, so the timeout is not raised
        // again on each pass.
        lastReceivedMs = 0;
        fail("ping-timeout");
    }
}

void Client::Impl::dispatch(const std::string& message) {
    if (closing) return;
    // Whatever the message holds, its arrival proves that the server is alive.
    lastReceivedMs = monotonicMs();
    for (const Response& r : readSignalResponse(message)) {
        switch (r.kind) {
            case ResponseKind::Join:
                onJoin(r.join);
                break;
            case ResponseKind::Update:
                for (const ParticipantInfo& p : r.participants) handleParticipant(p);
                break;
            case ResponseKind::Leave:
                log("server requested leave");
                fail("server-leave");
                break;
            case ResponseKind::TrackPublished:
                onTrackPublished(r.cid);
                break;
            case ResponseKind::RequestResponse:
                onRequestResponse(r.request);
                break;
            case ResponseKind::Answer:
                onAnswer(r.sdp);
                break;
            case ResponseKind::Offer:
                onOffer(r.sdp, r.offerId);
                break;
            case ResponseKind::Trickle:
                onTrickle(r.candidateInit, r.target);
                break;
        }
    }
}

void Client::Impl::onJoin(const JoinResponse& j) {
    // Participants come first: the local one among them sets `identity`, which onJoined passes on
    // below.
    for (const ParticipantInfo& p : j.participants) handleParticipant(p);
    // Emptied first, so that a repeated join replaces the list instead of adding to it. A server
    // entry that throws is skipped and the others stay usable.
    iceServers.clear();
    for (const IceServerUrl& u : usableIceServers(j.iceServers)) {
        try {
            rtc::IceServer server(u.url);
            if (!u.username.empty()) server.username = u.username;
            if (!u.credential.empty()) server.password = u.credential;
            iceServers.push_back(std::move(server));
        } catch (const std::exception&) {
        }
    }
    if (j.hasSubscriberPrimary) subscriberPrimary = j.subscriberPrimary;
    ping = pingTimesAfterJoin(j, ping);
    joined = true;
    // Starts the ping schedule. With the default interval the first ping goes out 10 seconds from
    // here.
    int64_t now = monotonicMs();
    lastReceivedMs = now;
    nextPingMs = now + ping.intervalMs;
    log("joined as " + identity + (subscriberPrimary ? " (subscriber primary)" : ""));
    if (callbacks.onJoined) callbacks.onJoined(identity, subscriberPrimary);
}

void Client::Impl::handleParticipant(const ParticipantInfo& p) {
    if (p.local) {
        identity = p.identity;
        participantSid = p.sid;
    }
    if (!p.sid.empty() && !p.identity.empty()) participantIdentities[p.sid] = p.identity;
    for (const std::string& track : p.trackSids) trackOwners[track] = p.identity;
    // An entry that carries our own identity but is not marked local goes on to the permission
    // check. Of the others, only state 3 with a known identity is reported as having left.
    if (!p.local && p.identity != identity) {
        if (p.state == 3 && !p.identity.empty() && callbacks.onParticipantLeft)
            callbacks.onParticipantLeft(p.identity);
        return;
    }
    // Every grant is told, also one that repeats the stored value: a
    // publication lost meanwhile is tried again on it.
    if (p.hasPermission && (p.canPublish || canPublish)) {
        canPublish = p.canPublish;
        if (callbacks.onPermission) callbacks.onPermission(canPublish);
    }
}

// --- publications ---

void Client::Impl::publish(Kind kind, int32_t width, int32_t height) {
    if (closing) return;
    bool video = kind == Kind::Video;
    PendingPublication p{kind, (video ? "zuna-v-" : "zuna-a-") + randomHex(10), width, height};
    (video ? videoWanted : audioWanted) = true;
    // Stored before the request goes out, so that the server's reply finds the entry by its cid.
    pending.push_back(p);
    sendSignal(writeAddTrackRequest(p.cid, kind, width, height));
}

void Client::Impl::onTrackPublished(const std::string& cid) {
    auto it = std::find_if(pending.begin(), pending.end(),
                           [&](const PendingPublication& p) { return p.cid == cid; });
    // The cid may be gone because unpublish() removed it while the request was under way; the late
    // reply then starts nothing.
    if (it == pending.end()) return;
    PendingPublication publication = *it;
    pending.erase(it);
    log("track published (" + cid + ")");
    publishTrack(publication);
}

void Client::Impl::onRequestResponse(const RequestResponse& r) {
    // Reason 0 is not a rejection.
    if (r.reason == 0) return;
    log("request rejected: reason " + std::to_string(r.reason) + " request-field " +
        std::to_string(r.requestField) + " " + r.message);
    if (!r.addTrack) return;
    Kind kind = Kind::Audio;
    if (!pending.empty()) {
        // The rejection is matched by order, not by cid: with audio and then video pending, it
        // counts against the audio.
        kind = pending.front().kind;
        pending.erase(pending.begin());
    }
    if (callbacks.onPublishFailed) callbacks.onPublishFailed(kind);
}

// Goes by what is wanted, so a kind that was unpublished before the connection broke is not
// reported.
void Client::Impl::reportPublisherLost() {
    if (!callbacks.onPublishFailed) return;
    if (audioWanted) callbacks.onPublishFailed(Kind::Audio);
    if (videoWanted) callbacks.onPublishFailed(Kind::Video);
}

// --- shutdown ---

void Client::Impl::shutdown() {
    // Set before the gate is taken: callOut tests it under the gate, so a callback either finishes
    // before shutdown goes on or does not start.
    closing = true;
    // Waits for a callback in progress on a media-layer thread.
    { std::lock_guard<std::recursive_mutex> gate(callbackGate); }
    {
        // Set under the mutex, so that the worker cannot test the old value and then fall asleep
        // past the notification.
        std::lock_guard<std::mutex> lock(queueMutex);
        stop = true;
    }
    queueCv.notify_all();
    // The worker's tasks (the join among them) set the socket: it is read
    // only once the worker has ended.
    if (worker.joinable()) worker.join();
    if (socket) {
        try {
            // Handlers are removed before the close, so that closing the socket ourselves does not
            // come back as an event.
            socket->resetCallbacks();
            socket->close();
        } catch (const std::exception&) {
        }
    }
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // Queued tasks hold this Impl strongly while it holds the queue. Left in place they would
        // keep it alive for good.
        queue.clear();
    }
    // From here sendAudio and sendVideo on other threads return false, before the connections
    // below are closed.
    dropLocalMedia();
    for (auto& [mid, track] : remoteTracks) {
        try {
            track->resetCallbacks();
        } catch (const std::exception&) {
        }
    }
    remoteTracks.clear();
    for (std::shared_ptr<rtc::PeerConnection>* pc : {&subscriber, &publisher}) {
        if (!*pc) continue;
        try {
            (*pc)->resetCallbacks();
            (*pc)->close();
        } catch (const std::exception&) {
        }
        pc->reset();
    }
    socket.reset();
}

}  // namespace lk
