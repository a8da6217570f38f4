// The camera video's two paths in frames per second of one core, each beside
// libvpx's own share of it:
//  - send: a synthetic 320x240 YUY2 frame converted to I420, VP8-encoded,
//    cut by the media client's VP8 packetizer into RTP packets and protected
//    by SRTP, against the encoding of the same I420 frames alone;
//  - receive: those SRTP packets unprotected, reassembled by the
//    depacketizer, decoded and converted to BGRA, against libvpx decoding the
//    same VP8 frames alone.
// A run is 900 frames (a minute at 15 frames a second) from a new encoder or
// decoder, so that every run codes the same sequence.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include "bench/bench_util.h"
#include "media/lk/vp8_packetizer.h"
#include "media/rtc/dtls/srtp_session.h"
#include "media/video/convert.h"
#include "media/video/depacketizer.h"
#include "media/video/vp8.h"

namespace {

// Times the camera path in both directions, and libvpx's encoding and decoding by themselves for
// comparison. fixture() prepares the data once: raw pictures, their I420 form, the encoded frames
// and the SRTP packets of each frame, with the last two sharing one index. The benchmarks read
// that data without changing it and make their own codec, packetizer and SRTP session before the
// timed loop, because these carry state from frame to frame. Frames therefore have to be taken in
// order from index 0. summary finally turns the CPU times into frame rates.
constexpr int kW = 320, kH = 240, kFps = 15, kKbps = 250;
constexpr int kFrames = 900;
constexpr int kDistinctPictures = 60;
constexpr std::uint32_t kSsrc = 0x5A554E41;

using Bytes = std::vector<std::uint8_t>;

// A camera's YUY2 picture: a scrolling ramp, a moving bright square, and
// chroma ramps.
Bytes yuy2Picture(int frame) {
    // YUY2 takes two bytes per pixel: one luma byte for each pixel, and one U and one V byte
    // shared by each pair.
    Bytes p(static_cast<std::size_t>(kW) * kH * 2);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // A negative remainder in C++ fails the >= 0 test, so the square does not wrap round.
            // It starts at column 5 * frame and is cut off at the right edge: picture 59 shows
            // only columns 295 to 319.
            const bool square = (x - 5 * frame) % kW >= 0 && (x - 5 * frame) % kW < 40 && y >= 100 && y < 140;
            std::uint8_t* q = &p[(static_cast<std::size_t>(y) * kW + x) * 2];
            // The ramp stays between 40 and 219, below the square's 235. At x = 319 in picture 0
            // it is 40 + 319 * 170 / 320 = 209; in picture 59, 496 * 170 / 320 = 263 wraps to 83
            // and gives 123.
            q[0] = static_cast<std::uint8_t>(square ? 235 : 40 + (x + 3 * frame) * 170 / kW % 180);
            // Even columns hold U, rising from left to right, and odd columns hold V, falling from
            // top to bottom. Both stay within 64 to 192.
            q[1] = static_cast<std::uint8_t>(x % 2 == 0 ? 64 + x * 128 / kW : 192 - y * 128 / kH);
        }
    return p;
}

struct Fixture {
    std::vector<Bytes> yuy2;                  // kDistinctPictures camera frames
    std::vector<Bytes> i420;                  // the same, converted
    std::vector<Bytes> vp8;                   // kFrames encoded frames
    std::vector<std::vector<Bytes>> packets;  // each frame's SRTP packets
    rtc::impl::SrtpKeys keys;

    // The result only points into the given bytes, so they have to outlive it. The stride is 640
    // bytes, two for each of the 320 pixels.
    static cam::RawFrame frame(const Bytes& yuy2) {
        return {cam::PixelFormat::YUY2, yuy2.data(), kW * 2, kW, kH, false, 0};
    }
};

rtc::impl::SrtpKeys senderKeys() {
    rtc::impl::SrtpKeys keys;
    keys.profile = rtc::impl::SrtpProfile::Aes128CmSha1_80;
    // This profile takes a 16-byte master key and a 14-byte salt, hence 30 bytes. The two
    // directions differ so that a mix-up of local and remote would not go unnoticed.
    keys.local.assign(30, 0x11);
    keys.remote.assign(30, 0x22);
    return keys;
}

rtc::impl::SrtpKeys receiverKeys() {
    rtc::impl::SrtpKeys keys = senderKeys();
    // What one side sends with, the other must receive with. Without the swap the packets would
    // fail authentication.
    std::swap(keys.local, keys.remote);
    return keys;
}

// The send path after the conversion: packetizer, then SRTP on each packet.
// Returns the protected packets.
std::vector<Bytes> packetizeAndProtect(lk::Vp8Packetizer& packetizer, rtc::impl::SrtpSession& srtp,
                                       const Bytes& frame, std::uint32_t timestamp) {
    // Set before packetizing, so that all packets of this frame carry the same RTP time.
    packetizer.rtpConfig->timestamp = timestamp;
    auto* begin = reinterpret_cast<const std::byte*>(frame.data());
    rtc::message_vector messages{rtc::make_message(rtc::binary(begin, begin + frame.size()))};
    // Replaces the single message holding the whole frame with the RTP packets cut from it, so
    // messages must be read only after this call.
    packetizer.outgoing(messages, nullptr);
    std::vector<Bytes> out;
    out.reserve(messages.size());
    for (const rtc::message_ptr& m : messages) {
        auto* bytes = reinterpret_cast<const std::uint8_t*>(m->data());
        Bytes datagram(bytes, bytes + m->size());
        // Leaves room for the SRTP trailer, so that adding it does not force the vector to
        // reallocate.
        datagram.reserve(datagram.size() + rtc::impl::SrtpSession::kMaxTrailer);
        // A packet that cannot be protected is left out, so the result can be shorter than the
        // packetizer's output.
        if (srtp.protectRtp(datagram)) out.push_back(std::move(datagram));
    }
    return out;
}

const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture made;
        for (int i = 0; i < kDistinctPictures; ++i) {
            made.yuy2.push_back(yuy2Picture(i));
            Bytes i420(cam::i420Bytes(kW, kH));
            cam::convertToI420(Fixture::frame(made.yuy2.back()), i420.data(), kW, kH, false);
            made.i420.push_back(std::move(i420));
        }
        cam::Vp8Encoder encoder;
        encoder.open(kW, kH, kFps, kKbps);
        auto srtp = rtc::impl::SrtpSession::create(senderKeys(), nullptr);
        lk::Vp8Packetizer packetizer(
            std::make_shared<rtc::RtpPacketizationConfig>(kSsrc, "bench", 96, 90000));
        // The 60 pictures are cycled to fill 900 frames: frame 61 encodes picture 1 again, but
        // with its own time.
        for (int i = 0; i < kFrames; ++i) {
            Bytes vp8;
            bool key = false;
            // The time advances 66 ms per frame, about 1/15 s. The benchmarks use the same step,
            // so they encode the same sequence as the fixture.
            encoder.encode(made.i420[i % kDistinctPictures].data(), made.i420[0].size(), false, 66 * i, vp8,
                           key);
            // Has to come before vp8 is moved away on the next line. 6000 is one frame's step on
            // the 90000 Hz RTP clock at 15 frames a second.
            made.packets.push_back(packetizeAndProtect(packetizer, *srtp, vp8, 6000u * i));
            made.vp8.push_back(std::move(vp8));
        }
        return made;
    }();
    return f;
}

void BM_Vp8EncodeAlone(benchmark::State& state) {
    const Fixture& f = fixture();
    cam::Vp8Encoder encoder;
    encoder.open(kW, kH, kFps, kKbps);
    Bytes vp8;
    bool key = false;
    int i = 0;
    for (auto _ : state) {
        // Starts from pictures already converted, so the loop holds nothing but the encoder's
        // work.
        encoder.encode(f.i420[i % kDistinctPictures].data(), f.i420[0].size(), false, 66 * i, vp8, key);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SendPath(benchmark::State& state) {
    const Fixture& f = fixture();
    cam::Vp8Encoder encoder;
    encoder.open(kW, kH, kFps, kKbps);
    auto srtp = rtc::impl::SrtpSession::create(senderKeys(), nullptr);
    lk::Vp8Packetizer packetizer(std::make_shared<rtc::RtpPacketizationConfig>(kSsrc, "bench", 96, 90000));
    Bytes i420(cam::i420Bytes(kW, kH));
    Bytes vp8;
    bool key = false;
    std::size_t packets = 0;
    int i = 0;
    for (auto _ : state) {
        cam::convertToI420(Fixture::frame(f.yuy2[i % kDistinctPictures]), i420.data(), kW, kH, false);
        // Only frames for which the encoder reports success are packetized and counted; the frame
        // number advances either way.
        if (encoder.encode(i420.data(), i420.size(), false, 66 * i, vp8, key))
            packets += packetizeAndProtect(packetizer, *srtp, vp8, 6000u * i).size();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["packets"] = static_cast<double>(packets);
}

void BM_Vp8DecodeAlone(benchmark::State& state) {
    const Fixture& f = fixture();
    vpx_codec_ctx_t codec;
    vpx_codec_dec_cfg_t cfg{};
    // A single decoding thread keeps the result a figure for one core.
    cfg.threads = 1;
    vpx_codec_dec_init(&codec, vpx_codec_vp8_dx(), &cfg, 0);
    int i = 0;
    for (auto _ : state) {
        const Bytes& frame = f.vp8[i++ % kFrames];
        vpx_codec_decode(&codec, frame.data(), static_cast<unsigned>(frame.size()), nullptr, 0);
        // A null iterator asks for the first picture of the frame just decoded, so it has to be
        // reset on each pass.
        vpx_codec_iter_t iter = nullptr;
        benchmark::DoNotOptimize(vpx_codec_get_frame(&codec, &iter));
    }
    vpx_codec_destroy(&codec);
    state.SetItemsProcessed(state.iterations());
}

void BM_ReceivePath(benchmark::State& state) {
    const Fixture& f = fixture();
    // A new session for each run matters: SRTP's replay protection would reject the same packets
    // if an earlier run's session saw them again.
    auto srtp = rtc::impl::SrtpSession::create(receiverKeys(), nullptr);
    cam::Vp8Depacketizer depacketizer;
    cam::Vp8Decoder decoder;
    decoder.open();
    cam::Picture picture;
    std::size_t decoded = 0;
    int i = 0;
    for (auto _ : state) {
        for (const Bytes& packet : f.packets[i % kFrames]) {
            // unprotectRtp works on the buffer it is given, so a copy keeps the fixture's packet
            // intact for the next repetition. The copy is part of the measured time.
            Bytes datagram = packet;
            if (!srtp->unprotectRtp(datagram)) continue;
            cam::Vp8Depacketizer::Output out;
            depacketizer.push(datagram.data(), datagram.size(), 66 * i, out);
            // One packet can complete no frame or several, so the output is a list and is often
            // empty until a frame's last packet arrives.
            for (const cam::EncodedFrame& frame : out.frames)
                decoded += decoder.decode(frame.data.data(), frame.data.size(), picture);
        }
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["decoded"] = static_cast<double>(decoded);
}

// The two conversions on their own, the rest of each path beside libvpx.
void BM_Yuy2ToI420(benchmark::State& state) {
    const Fixture& f = fixture();
    Bytes i420(cam::i420Bytes(kW, kH));
    int i = 0;
    for (auto _ : state)
        cam::convertToI420(Fixture::frame(f.yuy2[i++ % kDistinctPictures]), i420.data(), kW, kH, false);
    state.SetItemsProcessed(state.iterations());
}

void BM_I420ToBgra(benchmark::State& state) {
    const Fixture& f = fixture();
    Bytes bgra(static_cast<std::size_t>(kW) * kH * 4);
    int i = 0;
    for (auto _ : state) {
        const std::uint8_t* y = f.i420[i++ % kDistinctPictures].data();
        // The planes lie back to back: 320 * 240 = 76800 bytes of Y, then U at 76800 and V at
        // 76800 * 5 / 4 = 96000. Both chroma planes are half as wide, hence the stride of 160.
        cam::i420ToBgra(y, kW, y + kW * kH, kW / 2, y + kW * kH * 5 / 4, kW / 2, kW, kH, bgra.data(), kW * 4);
    }
    state.SetItemsProcessed(state.iterations());
}

// The fixed count matches the fixture's 900 frames. In the receive path a longer run would wrap
// round and offer packets its SRTP session has already accepted.
BENCHMARK(BM_Vp8EncodeAlone)->Iterations(kFrames)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_SendPath)->Iterations(kFrames)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Vp8DecodeAlone)->Iterations(kFrames)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReceivePath)->Iterations(kFrames)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Yuy2ToI420)->Iterations(kFrames)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_I420ToBgra)->Iterations(kFrames)->Repetitions(3)->ReportAggregatesOnly(true);

// One summary line: the frames per second of a path and of libvpx alone on
// one core, and their ratio.
void summary(const benchutil::TimeKeeper& times, const char* label, const char* path, const char* floor) {
    const double ns = times.cpuNanoseconds(path), floorNs = times.cpuNanoseconds(floor);
    // Guards the divisions below, for example when a filter has left one of the two benchmarks
    // out.
    if (ns <= 0 || floorNs <= 0) {
        std::printf("%s: not measured\n", label);
        return;
    }
    // One iteration is one frame, so 1e9 / ns is frames per second. With 1,000,000 ns for the path
    // and 800,000 ns for libvpx this prints 1000, 1250 and a ratio of 0.80; the nearer to 1, the
    // less the path adds.
    std::printf("%s: %.0f frames/s per core, libvpx alone %.0f frames/s, ratio %.2f\n", label, 1e9 / ns,
                1e9 / floorNs, floorNs / ns);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the shared data up front, so that the first benchmark does not have to do it during
    // its setup.
    fixture();
    benchutil::TimeKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    summary(reporter, "send (YUY2 -> I420 -> VP8 -> packetizer -> SRTP)", "BM_SendPath", "BM_Vp8EncodeAlone");
    summary(reporter, "receive (SRTP -> depacketizer -> VP8 -> BGRA)", "BM_ReceivePath", "BM_Vp8DecodeAlone");
    return 0;
}
