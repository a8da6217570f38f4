// Browser cases: calls between a peer connection of the layer and headless
// Chromium (its fake microphone and camera) through the signalling relay,
// in both offer directions and through coturn. Each call checks Opus with
// sound and VP8 frames both ways, and a key frame after a request.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "media/rtc/rtc.h"
#include "media/rtc/rtp/rtp.h"
#include "tests/rtc/interop.h"
#include "tests/rtc/media_codec.h"

namespace interop {
namespace {

using namespace std::chrono_literals;

// browserCases fills these by position, so the order of the fields matters.
struct CallOptions {
    bool layerOffers = true;
    bool browserRelayOnly = false;
    bool layerRelayOnly = false;
};

// The driver's end of the relay: the page's messages as verb and body.
class Signal {
public:
    // The handlers are set before the socket opens, so that no early event is missed. Opening and
    // errors go through the same queue as the page's messages, which lets wait serve them all. The
    // "hello" exchange then shows that the page itself is there, not just the relay.
    bool open(std::string* error) {
        ws_.onOpen([this] { put("open", ""); });
        // An error does not cut a wait short: it stays in the queue until errors() puts it into
        // the failure text.
        ws_.onError([this](std::string e) { put("error", e); });
        ws_.onMessage([](rtc::binary) {},
                      [this](std::string text) {
                          // Only the first newline separates verb from body, so an SDP keeps its
                          // own line breaks.
                          size_t cut = text.find('\n');
                          std::string verb = text.substr(0, cut);
                          std::string body = cut == std::string::npos ? "" : text.substr(cut + 1);
                          // Candidates skip the queue and are handled on the socket's callback
                          // thread, since they may come at any moment of the call. The body is the
                          // mid, a newline and the candidate text. Before a handler is set they
                          // are queued like other messages.
                          if (verb == "candidate" && onCandidate) {
                              size_t at = body.find('\n');
                              onCandidate(body.substr(0, at),
                                          at == std::string::npos ? "" : body.substr(at + 1));
                              return;
                          }
                          put(verb, body);
                      });
        ws_.open(env("RTC_RELAY_URL") + "?role=native");
        if (!wait("open", 10s)) {
            *error = "the relay did not answer " + errors();
            return false;
        }
        send("hello", "");
        if (!wait("hello", 30s)) {
            *error = "the page did not answer";
            return false;
        }
        return true;
    }
    void send(const std::string& verb, const std::string& body) { ws_.send(std::string(verb + "\n" + body)); }
    // Takes the first message with this verb; nothing after timeout.
    std::optional<std::string> wait(const std::string& verb, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::optional<std::string> body;
        // The predicate itself removes the message under the lock, so each message is delivered
        // once. Messages with other verbs stay queued in order for later waits.
        cv_.wait_for(lock, timeout, [&] {
            for (auto it = messages_.begin(); it != messages_.end(); ++it) {
                if (it->first != verb) continue;
                body = it->second;
                // The erase invalidates the iterator, hence the copy before it and the return
                // right after.
                messages_.erase(it);
                return true;
            }
            return false;
        });
        return body;
    }
    // The errors the page or the socket reported.
    std::string errors() {
        // Reads without removing, so repeated calls report the same errors again.
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        for (auto& m : messages_) {
            if (m.first == "error") out += "(" + m.second + ")";
        }
        return out;
    }

    // Read without the mutex, so it must be in place before the page is told to start; runCall
    // assigns it before sending "start".
    std::function<void(std::string mid, std::string candidate)> onCandidate;

private:
    void put(std::string verb, std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.emplace_back(std::move(verb), std::move(body));
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::pair<std::string, std::string>> messages_;
    // Declared last so that it is destroyed first, while the queue and the mutex its callbacks use
    // still exist.
    rtc::WebSocket ws_;
};

// What the layer received from the browser.
struct Received {
    // Guards the meter and the two counters; the flag below is atomic and needs no lock.
    std::mutex mutex;
    OpusMeter opus;
    int videoPackets = 0;
    int keyFrames = 0;
    // A picture-loss report came: the next VP8 frame sent is a key frame.
    std::atomic<bool> keyFrameWanted{false};
};

std::map<std::string, std::string> parseStats(const std::string& body) {
    std::map<std::string, std::string> out;
    std::istringstream in(body);
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        // Cuts at the first '=', so a value may contain more of them. Lines without one are
        // ignored and a repeated key keeps its last value.
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// A missing key or a value that is no number gives 0, so the threshold checks treat an absent
// figure as nothing received.
double number(const std::map<std::string, std::string>& stats, const std::string& key) {
    auto it = stats.find(key);
    return it == stats.end() ? 0 : std::atof(it->second.c_str());
}

// The payload type of the first codec of that name in the section; -1 when none.
int payloadTypeOf(const rtc::Description::Media& m, const std::string& codec) {
    for (int pt : m.payloadTypes()) {
        auto map = m.rtpMap(pt);
        // The sizes are compared first because std::equal reads as many characters from the second
        // string as the first one has. Case is ignored, so "opus" matches "OPUS".
        if (map && map->format.size() == codec.size() &&
            std::equal(codec.begin(), codec.end(), map->format.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return pt;
    }
    return -1;
}

struct Sender {
    std::shared_ptr<rtc::Track> track;
    std::shared_ptr<rtc::RtpPacketizationConfig> config;
    std::shared_ptr<rtc::RtcpSrReporter> reporter;
};

// Runs one whole call and returns an empty string on success, otherwise the first problem. The
// order is signalling, peer connection, tracks, negotiation, media and checks. Until the sender
// thread starts, failures return at once; after that they are kept in problem so that the thread
// is always joined.
std::string runCall(const CallOptions& options) {
    Signal signal;
    std::string error;
    if (!signal.open(&error)) return error;

    std::string turn = env("RTC_TURN_URL");
    rtc::Configuration config;
    config.forceMediaTransport = true;
    if (options.layerRelayOnly || options.browserRelayOnly) {
        rtc::IceServer server(turn);
        server.username = env("RTC_TURN_USER");
        server.password = env("RTC_TURN_PASSWORD");
        config.iceServers.push_back(server);
    }
    // Only this policy confines the layer to relayed candidates. In the browser-relay case the
    // layer knows the TURN server too but may still use its other candidates.
    if (options.layerRelayOnly) config.iceTransportPolicy = rtc::Configuration::TransportPolicy::Relay;
    auto pc = std::make_shared<rtc::PeerConnection>(config);

    Events events;
    std::mutex candidateMutex;
    // Candidates that arrive before the remote description wait here, as they can be added only
    // once it is set. The list and remoteSet are shared with the socket's thread under
    // candidateMutex.
    std::vector<rtc::Candidate> early;
    bool remoteSet = false;
    signal.onCandidate = [&](std::string mid, std::string text) {
        std::lock_guard<std::mutex> lock(candidateMutex);
        try {
            rtc::Candidate c(text, mid);
            if (remoteSet) {
                pc->addRemoteCandidate(c);
            } else {
                early.push_back(c);
            }
        } catch (const std::exception& e) {
            // A candidate that cannot be parsed or added does not end the call; it is noted and
            // shows up in the text if the connection fails.
            events.add(std::string("candidate error:") + e.what());
        }
    };
    auto remoteIsSet = [&] {
        // Raising the flag and emptying the list under one lock means that a candidate arriving
        // meanwhile is either in the list or added directly afterwards, never lost in between.
        std::lock_guard<std::mutex> lock(candidateMutex);
        remoteSet = true;
        for (auto& c : early) pc->addRemoteCandidate(c);
        early.clear();
    };
    // The description's type serves as the verb, so this one callback sends the offer or the
    // answer, whichever side began.
    pc->onLocalDescription([&](rtc::Description d) { signal.send(d.typeString(), d.generateSdp()); });
    pc->onLocalCandidate([&](rtc::Candidate c) { signal.send("candidate", c.mid() + "\n" + c.candidate()); });
    pc->onStateChange([&](rtc::PeerConnection::State s) { events.add("state:" + std::to_string(int(s))); });

    std::ostringstream start;
    // The flag tells the page whether it has to offer, hence the reverse of layerOffers.
    start << "{\"offer\":" << (options.layerOffers ? "false" : "true")
          << ",\"relay\":" << (options.browserRelayOnly ? "true" : "false") << ",\"iceServers\":[";
    if (options.browserRelayOnly)
        start << "{\"urls\":\"" << turn << "\",\"username\":\"" << env("RTC_TURN_USER")
              << "\",\"credential\":\"" << env("RTC_TURN_PASSWORD") << "\"}";
    start << "]}";
    signal.send("start", start.str());

    // Shared with the tracks' callbacks: the transport's thread may still be in
    // one when the connection's close returns.
    auto received = std::make_shared<Received>();
    // These values hold when the layer offers. When the page offers, its own mids and payload
    // types replace them, so that the tracks added below land in the offered sections and use its
    // numbering.
    std::string audioMid = "a1", videoMid = "v2";
    int audioPt = 111, videoPt = 96;
    std::optional<rtc::Description> offer;
    if (!options.layerOffers) {
        auto sdp = signal.wait("offer", 20s);
        if (!sdp) return "no offer from the page " + signal.errors();
        offer.emplace(*sdp, rtc::Description::Type::Offer);
        for (size_t i = 0; i < offer->mediaCount(); ++i) {
            const auto& m = offer->media(i);
            if (m.type() == "audio") audioMid = m.mid(), audioPt = payloadTypeOf(m, "opus");
            if (m.type() == "video") videoMid = m.mid(), videoPt = payloadTypeOf(m, "VP8");
        }
        // payloadTypeOf gave -1 for a section that lacks the codec; going on would put a bad
        // number into the track.
        if (audioPt < 0 || videoPt < 0) return "the page offered no Opus or no VP8";
    }

    // Adds one track that both sends and receives, with its handler chain and its message
    // callback. It relies on the mids and payload types settled above, so it must run after the
    // page's offer was read and before negotiation.
    auto addSender = [&](bool video) {
        Sender s;
        uint32_t ssrc = video ? 0x5EED0002u : 0x5EED0001u;
        if (video) {
            rtc::Description::Video media(videoMid, rtc::Description::Direction::SendRecv);
            media.addVP8Codec(videoPt);
            media.addSSRC(ssrc, std::string("zuna-interop"), std::string("zuna"), std::string("zuna-video"));
            s.track = pc->addTrack(media);
            s.config =
                std::make_shared<rtc::RtpPacketizationConfig>(ssrc, "zuna-interop", uint8_t(videoPt), 90000);
            auto session = std::make_shared<rtc::RtcpReceivingSession>();
            // The packetizer comes first because the sender thread hands over whole VP8 frames,
            // while the reporter and the NACK responder deal in RTP packets.
            session->addToChain(std::make_shared<Vp8Packetizer>(s.config));
            s.reporter = std::make_shared<rtc::RtcpSrReporter>(s.config);
            session->addToChain(s.reporter);
            session->addToChain(std::make_shared<rtc::RtcpNackResponder>());
            // Only sets a flag; the sender thread acts on it at its next video frame, so the
            // encoder is touched by a single thread.
            session->addToChain(
                std::make_shared<rtc::PliHandler>([received] { received->keyFrameWanted = true; }));
            s.track->setMediaHandler(session);
        } else {
            rtc::Description::Audio media(audioMid, rtc::Description::Direction::SendRecv);
            media.addOpusCodec(audioPt, std::string("minptime=10;useinbandfec=1"));
            media.addSSRC(ssrc, std::string("zuna-interop"), std::string("zuna"), std::string("zuna-audio"));
            s.track = pc->addTrack(media);
            s.config =
                std::make_shared<rtc::RtpPacketizationConfig>(ssrc, "zuna-interop", uint8_t(audioPt), 48000);
            auto session = std::make_shared<rtc::RtcpReceivingSession>();
            session->addToChain(std::make_shared<rtc::AudioRtpPacketizer<48000>>(s.config));
            s.reporter = std::make_shared<rtc::RtcpSrReporter>(s.config);
            session->addToChain(s.reporter);
            s.track->setMediaHandler(session);
        }
        // Holds the shared counters by value, which keeps them alive if a packet arrives while
        // runCall is returning.
        s.track->onMessage([received, video, videoPt, audioPt](rtc::binary packet) {
            rtc::impl::RtpHeader h;
            if (!rtc::impl::parseRtpHeader(packet.data(), packet.size(), h)) return;
            std::lock_guard<std::mutex> lock(received->mutex);
            const std::byte* payload = packet.data() + h.payloadOffset;
            // Packets with another payload type than the negotiated one are left out of the
            // counts, so they cannot pass for media.
            if (video && h.payloadType == videoPt) {
                ++received->videoPackets;
                if (startsVp8KeyFrame(payload, h.payloadSize)) ++received->keyFrames;
            } else if (!video && h.payloadType == audioPt) {
                received->opus.add(payload, h.payloadSize);
            }
        });
        return s;
    };
    Sender audio = addSender(false);
    Sender video = addSender(true);

    try {
        if (options.layerOffers) {
            pc->setLocalDescription(rtc::Description::Type::Offer);
            auto sdp = signal.wait("answer", 20s);
            if (!sdp) return "no answer from the page " + signal.errors();
            pc->setRemoteDescription(rtc::Description(*sdp, rtc::Description::Type::Answer));
        } else {
            pc->setRemoteDescription(*offer);
        }
        // Must follow setRemoteDescription on both paths, as it hands over the candidates
        // collected so far.
        remoteIsSet();
    } catch (const std::exception& e) {
        return std::string("negotiation: ") + e.what();
    }
    // The text is what onStateChange records; state 2 is connected.
    if (events.waitFor("state:2", 15s).empty())
        return "not connected: " + events.all() + " " + signal.errors();

    // Media both ways for a while: 20 ms Opus, a VP8 frame every 50 ms.
    std::atomic<bool> sending{true};
    // Written by the sender thread after each audio packet and read here once that thread has
    // ended.
    std::atomic<double> lastAudioSentMs{0};
    // The thread uses locals of runCall by reference, so it has to be joined before they go out of
    // scope.
    std::thread sender([&] {
        ToneEncoder tone;
        Vp8Encoder vp8;
        uint64_t samples = 0;
        auto begin = std::chrono::steady_clock::now();
        for (int tick = 0; sending; ++tick) {
            // The packetizer takes the RTP time from the config, so it is set before each send. It
            // advances by the samples of one Opus frame per tick.
            audio.config->timestamp = audio.config->startTimestamp + uint32_t(samples);
            samples += ToneEncoder::kFrameSamples;
            audio.track->send(tone.next());
            lastAudioSentMs = double(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count()) /
                              1000;
            if (tick % 5 == 0 && vp8.ok()) {
                // 20 ms per tick times 90 clock ticks per ms: tick 5 gives 9000, or 100 ms, which
                // is also the spacing of the frames sent here.
                video.config->timestamp = video.config->startTimestamp + uint32_t(tick * 20 * 90);
                // Reads and clears the flag in one step, so a request that arrives after it is
                // kept for the next frame.
                video.track->send(vp8.next(received->keyFrameWanted.exchange(false)));
            }
            // Sleeps to a fixed point on the time line rather than for 20 ms, so encoding time and
            // late wake-ups do not add up over the call.
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(20 * (tick + 1)));
        }
    });
    auto stop = [&] {
        sending = false;
        sender.join();
    };

    // Calls done with received->mutex held, so done may read the counters but must not lock again.
    // The lock is released while sleeping, or the track callbacks could not count anything.
    auto waitReceived = [&](const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard<std::mutex> lock(received->mutex);
                if (done()) return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    // Holds the first failure; the later checks run only while it is empty, so the report names
    // the cause and not what followed from it.
    std::string problem;
    // The browser's fake microphone is loud only in its short beeps: on a
    // loaded machine 8 s once brought 21 loud frames in 401 packets.
    if (!waitReceived([&] { return received->opus.loudFrames() >= 25 && received->keyFrames >= 1; }, 20s)) {
        // waitReceived has let go of the lock, so it is taken again to read a consistent set of
        // counters.
        std::lock_guard<std::mutex> lock(received->mutex);
        problem = "from the browser: " + std::to_string(received->opus.packets()) + " Opus packets, " +
                  std::to_string(received->opus.loudFrames()) + " loud, " +
                  std::to_string(received->videoPackets) + " VP8 packets, " +
                  std::to_string(received->keyFrames) + " key frames";
    }
    int keyFrames = 0;
    {
        std::lock_guard<std::mutex> lock(received->mutex);
        // The baseline is taken before the request, and the wait below needs a strictly higher
        // count, so key frames that came earlier cannot satisfy it.
        keyFrames = received->keyFrames;
    }
    if (problem.empty() && !video.track->requestKeyframe()) problem = "requestKeyframe sent nothing";
    if (problem.empty() && !waitReceived([&] { return received->keyFrames > keyFrames; }, 6s))
        problem = "no key frame after requestKeyframe";

    std::map<std::string, std::string> stats;
    if (problem.empty()) {
        // Polls because the browser's figures grow with time. A round without an answer keeps the
        // previous stats, and the loop leaves early once sound energy and five frames are there.
        auto until = std::chrono::steady_clock::now() + 8s;
        do {
            signal.send("stats", "");
            auto body = signal.wait("stats", 5s);
            if (body) stats = parseStats(*body);
            if (number(stats, "in.audio.energy") > 0 && number(stats, "in.video.frames") >= 5) break;
            std::this_thread::sleep_for(300ms);
        } while (std::chrono::steady_clock::now() < until);
        // Judges the last stats seen, whether the loop broke off early or ran out of time.
        if (number(stats, "in.audio.packets") < 25 || number(stats, "in.audio.energy") <= 0 ||
            number(stats, "in.video.frames") < 5) {
            problem = "the browser got audio packets=" + stats["in.audio.packets"] +
                      " energy=" + stats["in.audio.energy"] + ", video frames=" + stats["in.video.frames"];
        }
    }
    // The pair is described from the browser's side: "pair.local" is its own candidate and
    // "pair.remote" the layer's, which is why the two relay cases look at different keys.
    if (problem.empty() && options.browserRelayOnly && stats["pair.local"] != "relay")
        problem = "the browser's pair is not relayed: " + stats["pair.local"];
    if (problem.empty() && options.layerRelayOnly && stats["pair.remote"] != "relay")
        problem = "the layer's candidate is not relayed: " + stats["pair.remote"];
    // Reached with or without a problem. Stopping before the measurement also freezes
    // lastAudioSentMs, so it belongs to the last packet sent.
    stop();
    // The one-way delay of the last Opus packet: the layer's send call to the
    // browser's arrival time, both on this machine's clock; printed, not judged.
    if (problem.empty()) {
        // Gives the last packet time to arrive and be counted before the stats are asked for
        // again.
        std::this_thread::sleep_for(300ms);
        signal.send("stats", "");
        auto body = signal.wait("stats", 5s);
        // Without an answer or without the figure this is 0 and no delay is printed; the call
        // still passes.
        double arrived = body ? number(parseStats(*body), "in.audio.last") : 0;
        if (arrived > 0)
            std::printf(
                "rtc: measured Opus one-way delay %.2f ms (coarse: the browser rounds its arrival time)\n",
                arrived - lastAudioSentMs.load());
    }
    signal.send("stop", "");
    pc->close();
    return problem;
}

}  // namespace

// The three flags are layerOffers, browserRelayOnly and layerRelayOnly. When the browser is
// confined to the relay it also makes the offer, and when the layer is, the layer does, so the
// relay is tried in both offer directions.
std::vector<Case> browserCases() {
    return {
        {"offer from layer",
         [] {
             return runCall({true, false, false});
         }},
        {"offer from browser",
         [] {
             return runCall({false, false, false});
         }},
        {"relay by browser policy",
         [] {
             return runCall({false, true, false});
         }},
        {"relay forced in layer",
         [] {
             return runCall({true, false, true});
         }},
    };
}

}  // namespace interop
