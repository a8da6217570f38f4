// The real-time layer's media path, in packets per second: libsrtp's
// protect alone (the floor), the send path (track, packetizer, SRTP, UDP to
// loopback) and the whole way into the far track, for 20 ms Opus packets
// and 1100-byte VP8 fragments. Two peer connections talk over loopback in a
// network namespace of the benchmark's own.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/bench_util.h"
#include "media/rtc/dtls/srtp_session.h"
#include "media/rtc/rtc.h"
#include "tests/unit/rtc_private_network.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kOpusBytes = 80;  // a 20 ms Opus packet at 32 kbit/s
constexpr size_t kVp8Bytes = 1100;

std::vector<uint8_t> rtpPacket(size_t payload, uint16_t sequence) {
    std::vector<uint8_t> p(12 + payload, 0x5A);
    p[0] = 0x80;
    p[1] = 96;
    p[2] = uint8_t(sequence >> 8);
    p[3] = uint8_t(sequence);
    p[8] = 0x12;
    return p;
}

void protect(benchmark::State& state, size_t payload) {
    rtc::impl::SrtpKeys keys;
    keys.profile = rtc::impl::SrtpProfile::Aes128CmSha1_80;
    keys.local.assign(30, 0x11);
    keys.remote.assign(30, 0x22);
    std::string error;
    auto session = rtc::impl::SrtpSession::create(keys, &error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    uint16_t sequence = 0;
    for (auto _ : state) {
        auto packet = rtpPacket(payload, sequence++);
        packet.reserve(packet.size() + rtc::impl::SrtpSession::kMaxTrailer);
        benchmark::DoNotOptimize(session->protectRtp(packet));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SrtpProtectOpus(benchmark::State& state) {
    protect(state, kOpusBytes);
}
void BM_SrtpProtectVp8(benchmark::State& state) {
    protect(state, kVp8Bytes);
}

// A connected pair: the sender's audio and video tracks, and the count of
// packets the receiver's tracks got.
struct Call {
    std::unique_ptr<rtc::PeerConnection> sender, receiver;
    std::shared_ptr<rtc::Track> audio, video;
    std::atomic<uint64_t> received{0};
    std::vector<std::shared_ptr<rtc::Track>> remoteTracks;
    std::mutex mutex;

    bool connect() {
        sender = std::make_unique<rtc::PeerConnection>();
        receiver = std::make_unique<rtc::PeerConnection>();
        sender->onLocalDescription([this](rtc::Description d) { receiver->setRemoteDescription(d); });
        receiver->onLocalDescription([this](rtc::Description d) { sender->setRemoteDescription(d); });
        sender->onLocalCandidate([this](rtc::Candidate c) { receiver->addRemoteCandidate(c); });
        receiver->onLocalCandidate([this](rtc::Candidate c) { sender->addRemoteCandidate(c); });
        receiver->onTrack([this](std::shared_ptr<rtc::Track> t) {
            t->onMessage([this](rtc::binary) { ++received; });
            std::lock_guard<std::mutex> lock(mutex);
            remoteTracks.push_back(t);
        });
        rtc::Description::Audio a("a", rtc::Description::Direction::SendOnly);
        a.addOpusCodec(111);
        a.addSSRC(1, std::string("bench"));
        rtc::Description::Video v("v", rtc::Description::Direction::SendOnly);
        v.addVP8Codec(96);
        v.addSSRC(2, std::string("bench"));
        audio = sender->addTrack(a);
        video = sender->addTrack(v);
        audio->setMediaHandler(std::make_shared<rtc::AudioRtpPacketizer<48000>>(
            std::make_shared<rtc::RtpPacketizationConfig>(1, "bench", 111, 48000)));
        video->setMediaHandler(std::make_shared<rtc::RtpPacketizer>(
            std::make_shared<rtc::RtpPacketizationConfig>(2, "bench", 96, 90000)));
        sender->setLocalDescription(rtc::Description::Type::Offer);
        for (int i = 0; i < 200 && !(audio->isOpen() && video->isOpen()); ++i)
            std::this_thread::sleep_for(25ms);
        return audio->isOpen() && video->isOpen();
    }
};

Call* call() {
    static Call* c = [] {
        auto* made = new Call;
        if (!made->connect()) {
            std::fprintf(stderr, "rtc bench: the two peer connections did not connect\n");
            return static_cast<Call*>(nullptr);
        }
        return made;
    }();
    return c;
}

// Sends bursts on the sender's track of that kind. With untilReceived, each
// burst is waited for until the far track has counted all of it: the send
// path, loopback, the receiving thread and the far track's delivery.
void measure(benchmark::State& state, bool video, bool untilReceived) {
    constexpr int kBurst = 32;
    Call* c = call();
    if (!c) {
        state.SkipWithError("no call");
        return;
    }
    auto& track = video ? c->video : c->audio;
    rtc::binary frame(video ? kVp8Bytes : kOpusBytes, std::byte{0x33});
    uint64_t lost = 0;
    for (auto _ : state) {
        uint64_t target = c->received + kBurst;
        for (int i = 0; i < kBurst; ++i) benchmark::DoNotOptimize(track->send(frame));
        if (!untilReceived) continue;
        auto until = std::chrono::steady_clock::now() + 200ms;
        while (c->received < target && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        if (c->received < target) {
            lost += target - c->received;
            c->received = target;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
    if (untilReceived) state.counters["lost"] = double(lost);
    std::this_thread::sleep_for(50ms);  // lets the receiver drain before the next benchmark
}

void BM_SendOpus(benchmark::State& state) {
    measure(state, false, false);
}
void BM_SendVp8Fragment(benchmark::State& state) {
    measure(state, true, false);
}
void BM_EndToEndOpus(benchmark::State& state) {
    measure(state, false, true);
}
void BM_EndToEndVp8Fragment(benchmark::State& state) {
    measure(state, true, true);
}
BENCHMARK(BM_SrtpProtectOpus);
BENCHMARK(BM_SrtpProtectVp8);
BENCHMARK(BM_SendOpus);
BENCHMARK(BM_SendVp8Fragment);
BENCHMARK(BM_EndToEndOpus)->UseRealTime();
BENCHMARK(BM_EndToEndVp8Fragment)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!rtc_test::enterPrivateNetwork()) {
        std::fprintf(stderr,
                     "rtc bench: no private network (needs the right to unshare); nothing measured\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchutil::TimeKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
