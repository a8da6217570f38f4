/*
 * Runs one call between lk::Client and the test page and checks the media in both directions. It
 * polls the control endpoint until the page has two live tracks, then joins, publishes and sends a
 * tone and a picture from its own thread, while the recorder's tap hands incoming packets to a
 * mutex-guarded counter on the library's threads. Every 25 ticks the send loop samples those
 * counts and the page's report to decide when to request a key frame and when to stop. The verdict
 * comes after the loop, from the last sample taken.
 */
#include "tests/media/page_case.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "media/voice/rtp.h"
#include "tests/rtc/media_codec.h"

namespace mediacases {
namespace {

// This one name must match the participant's identity, the key of its report and the text of the
// track events.
constexpr const char* kPage = "page";
constexpr const char* kZuna = "zuna-interop";
constexpr auto kTick = 20ms;
// A video frame every third tick, stamped as if at 20 frames a second.
constexpr int kVideoEvery = 3;
// 4500 ticks of the 90 kHz video clock, or 50 ms, although frames leave 3 * 20 = 60 ms apart.
constexpr uint32_t kVideoStep = 90000 / 20;

// True once the page's participant has both tracks published and carrying RTP.
bool pagePublished(const std::string& base) {
    app::JsonValue state = control(base, "state", "");
    const app::JsonValue* participants = state.find("participants");
    if (!participants) return false;
    for (const app::JsonValue& p : participants->items) {
        const app::JsonValue* tracks = p.find("tracks");
        if (p.getString("identity") != kPage || !tracks) continue;
        int live = 0;
        // Each comparison adds 0 or 1, so a track that is announced but has carried no RTP does
        // not count.
        for (const app::JsonValue& t : tracks->items) live += t.getInt("rtp") > 0;
        // The first entry with the page's identity and a track list decides; one live track is not
        // enough, and neither is three.
        return live == 2;
    }
    return false;
}

// What the page's last report says it receives from Zuna.
struct PageView {
    // Packets, energy and frames are summed over the matching stats, while the size is that of the
    // last video entry.
    int audioPackets = 0;
    double energy = 0;
    int frames = 0;
    int width = 0;
    int height = 0;
};

// If the report or a part of it is missing, the view stays at zeros, which pageDecoded rejects, so
// the caller can simply poll again.
PageView pageView(const std::string& base) {
    PageView view;
    app::JsonValue all = control(base, "page-reports", "");
    const app::JsonValue* reports = all.find("reports");
    const app::JsonValue* report = reports ? reports->find(kPage) : nullptr;
    const app::JsonValue* remote = report ? report->find("remote") : nullptr;
    if (!remote) return view;
    for (const app::JsonValue& track : remote->items) {
        const app::JsonValue* stats = track.find("stats");
        if (track.getString("identity") != kZuna || !stats) continue;
        for (const app::JsonValue& s : stats->items) {
            if (s.getString("kind") == "audio") {
                view.audioPackets += s.getInt("packets");
                view.energy += s.getNumber("energy");
            } else {
                view.frames += s.getInt("framesDecoded");
                view.width = s.getInt("width");
                view.height = s.getInt("height");
            }
        }
    }
    return view;
}

bool pageDecoded(const PageView& v) {
    // The size must match the one casePage passes to publishVideo.
    return v.energy > 0 && v.frames > 0 && v.width == 320 && v.height == 240;
}

// The remote media by mid, counted on the library's threads.
class Received {
public:
    // Packets that do not parse as RTP are dropped before the lock is taken; the first good packet
    // of a mid creates its section.
    void add(const std::string& mid, lk::Kind kind, const uint8_t* data, unsigned length) {
        uint16_t seq = 0;
        uint32_t ssrc = 0;
        const uint8_t* payload = nullptr;
        size_t size = 0;
        if (!voice::readVoicePacket(data, length, seq, ssrc, payload, size)) return;
        auto* bytes = reinterpret_cast<const std::byte*>(payload);
        std::lock_guard<std::mutex> lock(mutex_);
        Section& s = sections_[mid];
        if (kind == lk::Kind::Audio) {
            s.opus.add(bytes, size);
        } else {
            ++s.video;
            s.keyFrames += interop::startsVp8KeyFrame(bytes, size);
        }
    }
    // Audio packets, loud decoded frames, video packets and key frames of the mids.
    std::vector<int> counts(const std::vector<std::string>& mids) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<int> out(4, 0);
        for (const std::string& mid : mids) {
            // A mid without packets, including the empty one pageMids returns for an unknown
            // track, gets a fresh section and adds zeros.
            Section& s = sections_[mid];
            out[0] += s.opus.packets();
            out[1] += s.opus.loudFrames();
            out[2] += s.video;
            out[3] += s.keyFrames;
        }
        return out;
    }

private:
    struct Section {
        interop::OpusMeter opus;
        int video = 0;
        int keyFrames = 0;
    };
    std::mutex mutex_;
    std::map<std::string, Section> sections_;
};

// The mids of the page's tracks from "track MID page sid KIND" events: audio first.
std::vector<std::string> pageMids(Recorder& r) {
    std::vector<std::string> mids(2);
    std::string all = r.events();
    for (int kind = 0; kind < 2; ++kind) {
        // For "[track 3 page sid 0]" the tail is found right after the 3; searching back for
        // "[track " and skipping its 7 characters leaves "3". A kind with no event yet keeps an
        // empty mid.
        std::string tail = std::string(" ") + kPage + " sid " + std::to_string(kind) + "]";
        size_t at = all.find(tail);
        if (at == std::string::npos) continue;
        size_t start = all.rfind("[track ", at) + 7;
        mids[static_cast<size_t>(kind)] = all.substr(start, at - start);
    }
    return mids;
}

}  // namespace

void casePage(Fixture& f) {
    auto until = Clock::now() + 90s;
    while (!pagePublished(f.base) && Clock::now() < until) std::this_thread::sleep_for(250ms);
    expect(pagePublished(f.base), "the page did not publish");

    // Declared before the recorder and the client, so it is destroyed after them: the tap holds a
    // reference to it.
    Received received;
    Recorder r;
    // Set before joining, so that the first packets are counted too.
    r.tap = [&received](const std::string& mid, lk::Kind kind, const uint8_t* data, unsigned length) {
        received.add(mid, kind, data, length);
    };
    lk::Client c;
    Token t = token(f.base, kZuna);
    joinOrFail(c, r, t);
    expect(c.publishAudio() && c.publishVideo(320, 240), "publish");
    expect(r.waitFor("published 0") && r.waitFor("published 1"), "not published: " + r.events());
    expect(r.waitFor("track ", 20s), "no track of the page: " + r.events());

    interop::ToneEncoder tone;
    interop::Vp8Encoder camera;
    expect(camera.ok(), "no VP8 encoder");
    int keyRequestsSeen = 0;
    // Key frames seen when the last request went out; -1 before the first,
    // which goes out once the video comes, as a decoder's would.
    int keyFramesAtRequest = -1;
    int requests = 0;
    uint32_t videoTime = 0;
    PageView view;
    std::vector<int> got(4, 0);
    until = Clock::now() + 60s;
    for (int tick = 0; Clock::now() < until; ++tick) {
        rtc::binary packet = tone.next();
        c.sendAudio(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(),
                    interop::ToneEncoder::kFrameSamples);
        if (tick % kVideoEvery == 0) {
            int asked = r.count("keyframe-request");
            // Compares totals, so several requests between two frames are answered by one key
            // frame.
            rtc::binary frame = camera.next(asked != keyRequestsSeen);
            keyRequestsSeen = asked;
            c.sendVideo(reinterpret_cast<const uint8_t*>(frame.data()), frame.size(), videoTime);
            videoTime += kVideoStep;
        }
        std::this_thread::sleep_for(kTick);
        // Samples at tick 0 and then about every half second (25 * 20 ms), as each sample costs a
        // control request that holds up sending.
        if (tick % 25 != 0) continue;
        std::vector<std::string> mids = pageMids(r);
        got = received.counts(mids);
        view = pageView(f.base);
        // Example: with 1 key frame seen at the first request, the second goes out once 2 are
        // seen, and the loop can end only at 3.
        bool keyFrameAnswered = got[3] > keyFramesAtRequest;
        if (requests == 2 && keyFrameAnswered && got[1] > 0 && pageDecoded(view)) break;
        // A request needs the sender's SSRC, known once its video came.
        if (got[2] == 0 || requests == 2 || !keyFrameAnswered) continue;
        keyFramesAtRequest = got[3];
        c.requestKeyFrame(mids[1]);
        ++requests;
    }
    // The figures are printed and the page is asked to leave before the checks, so both happen
    // even when one fails.
    std::printf("media: page got audio=%d energy=%g video=%d size=%dx%d\n", view.audioPackets, view.energy,
                view.frames, view.width, view.height);
    std::printf("media: zuna got audio=%d opus=%d video=%d keyframes=%d\n", got[0], got[1], got[2], got[3]);
    control(f.base, "leave", std::string("{\"identity\":\"") + kPage + "\"}");
    expect(pageDecoded(view), "the page did not decode Zuna's media");
    expect(got[1] > 0, "no loud Opus frame from the page");
    expect(requests == 2 && got[3] > keyFramesAtRequest, "no key frame after the second request");
    checkNoToken(r, t.token);
}

}  // namespace mediacases
