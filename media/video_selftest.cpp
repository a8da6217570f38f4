/*
 * Runs generated pictures through the camera video path and logs pass or fail lines with the
 * measured figures. Stored layouts are converted to 320x240 and compared by PSNR with the result
 * for plain I420. testVp8 encodes and decodes a numbered sequence and keeps the encoded frames in
 * frames_; testRtp must come after it, as it replays them through a simulated network whose clock
 * is a loop counter. Loss and reordering come from seeded draws, so a scenario treats the same
 * packets the same way again.
 */
#include "media/video_selftest.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "media/lk/vp8_packetizer.h"
#include "media/video/convert.h"
#include "media/video/picture.h"
#include "media/video/test_pattern.h"
#include "media/video/vp8.h"

namespace cam {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kOutWidth = 320;
constexpr int kOutHeight = 240;
// 76800 bytes of luma; the two chroma planes behind it add half as much, 38400.
constexpr std::size_t kOutLuma = static_cast<std::size_t>(kOutWidth) * kOutHeight;
constexpr int kRefWidth = 640;
constexpr int kRefHeight = 480;
constexpr int kPadBytes = 32;
constexpr int kPadRows = 8;
constexpr std::uint8_t kPadByte = 0x55;

constexpr int kVp8Frames = 90;
constexpr int kFps = 15;
constexpr int kKbps = 250;
constexpr int kKeyFrameEvery = 30;
// 1000 / 15 cut to whole milliseconds, while the RTP step below is exact: 90000 / 15 = 6000.
constexpr std::int64_t kFrameMs = 66;

constexpr std::uint32_t kFirstTimestamp = 4000000000u;
constexpr std::uint32_t kTimestampStep = 6000;
// Starts 46 short of the 16-bit wrap, so 90 frames of at least one packet each cross from 65535 to
// 0.
constexpr std::uint16_t kFirstSequence = 65490;
constexpr std::uint16_t kFirstPictureId = 100;
constexpr std::uint32_t kSsrc = 0x11223344;
constexpr std::uint8_t kPayloadType = 96;
constexpr std::uint32_t kVideoClock = 90000;
constexpr std::int64_t kDrainMs = 3000;
constexpr std::int64_t kTickEveryMs = 10;
// Packets of a frame are due 1 ms apart, so one held back from 4 ms to 7 arrives behind those of 5
// and 6. It still precedes the one due at 7, as a multimap keeps equal keys in insertion order.
constexpr std::int64_t kReorderDelayMs = 3;
constexpr std::int64_t kRetransmitMs = 40;
constexpr double kReorderPercent = 20.0;

// A steady clock, so that setting the system time cannot distort a measured span.
double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string vformat(const char* format, va_list args) {
    char text[400];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

// The frame borrows the bytes, so the buffer must outlive it. The stride equals the width, and
// rows stays 0 as in the unpadded layouts of storeLayout.
RawFrame i420Frame(const Bytes& i420, int width, int height) {
    return {PixelFormat::I420, i420.data(), width, width, height, false, 0};
}

// The output gets its full size first, so callers can measure it even after a refused conversion
// without reading past its end.
bool convert(const RawFrame& source, Bytes& out, bool mirror) {
    out.assign(i420Bytes(kOutWidth, kOutHeight), 0);
    return convertToI420(source, out.data(), kOutWidth, kOutHeight, mirror);
}

double lumaPsnr(const Bytes& a, const Bytes& b) {
    return psnr(a.data(), b.data(), kOutLuma);
}

double chromaPsnr(const Bytes& a, const Bytes& b) {
    return psnr(a.data() + kOutLuma, b.data() + kOutLuma, kOutLuma / 2);
}

// Uniform draws in [0, 100) from a seeded Mersenne Twister.
class Draws {
public:
    // One seed repeats its draws with the same standard library; the distribution's algorithm is
    // left to the implementation, so another library may drop other packets.
    explicit Draws(unsigned seed) : engine_(seed) {}
    // A loss of 0 percent drops nothing, since no draw is below 0, but it still uses up a draw.
    double next() { return unit_(engine_) * 100.0; }

private:
    std::mt19937 engine_;
    std::uniform_real_distribution<double> unit_{0.0, 1.0};
};

}  // namespace

std::vector<std::uint8_t> testPatternI420(int width, int height, std::uint32_t frame) {
    Bytes i420(i420Bytes(width, height));
    makeTestPattern(i420.data(), width, height, frame);
    return i420;
}

std::vector<std::uint8_t> i420BufferToBgra(const std::vector<std::uint8_t>& i420, int width, int height) {
    Bytes bgra(static_cast<std::size_t>(width) * height * 4);
    // At 320x240, U starts at byte 76800 and V at 96000.
    const std::uint8_t* u = i420.data() + static_cast<std::size_t>(width) * height;
    const std::uint8_t* v = u + static_cast<std::size_t>(width / 2) * (height / 2);
    i420ToBgra(i420.data(), width, u, width / 2, v, width / 2, width, height, bgra.data(), width * 4);
    return bgra;
}

// Fills bytes, then points the frame at them. Moving the result keeps the vector's buffer and so
// the pointer; the frame of a copy would still point into the original.
StoredLayout storeLayout(const Bytes& ref, int w, int h, const LayoutCase& layout) {
    const std::uint8_t* refY = ref.data();
    const std::uint8_t* refU = refY + static_cast<std::size_t>(w) * h;
    const std::uint8_t* refV = refU + static_cast<std::size_t>(w / 2) * (h / 2);
    const int pad = layout.padded ? kPadBytes : 0;
    StoredLayout out;
    RawFrame& f = out.frame;
    f = {layout.format, nullptr, 0, w, h, layout.bottomUp, 0};
    switch (layout.format) {
        case PixelFormat::NV12:
        case PixelFormat::I420:
        case PixelFormat::YV12: {
            const int rows = h + (layout.padded ? kPadRows : 0);
            // rows counts the padding rows too: padded 640x480 has a stride of 672 and 488 rows,
            // so its chroma starts at byte 327936.
            if (layout.padded) f.rows = rows;
            f.stride = w + pad;
            out.bytes.assign(static_cast<std::size_t>(f.stride) * rows * 3 / 2, kPadByte);
            for (int r = 0; r < h; ++r) std::copy_n(refY + r * w, w, &out.bytes[r * f.stride]);
            std::uint8_t* chroma = out.bytes.data() + static_cast<std::size_t>(f.stride) * rows;
            const int half = f.stride / 2;
            const bool yv12 = layout.format == PixelFormat::YV12;
            for (int r = 0; r < h / 2; ++r)
                for (int x = 0; x < w / 2; ++x) {
                    const std::uint8_t u = refU[r * (w / 2) + x], v = refV[r * (w / 2) + x];
                    if (layout.format == PixelFormat::NV12) {
                        chroma[r * f.stride + 2 * x] = u;
                        chroma[r * f.stride + 2 * x + 1] = v;
                    } else {
                        chroma[r * half + x] = yv12 ? v : u;
                        // The second plane follows rows / 2 chroma rows, padding included: 244 *
                        // 336 = 81984 bytes after the first in the padded case. YV12 stores V
                        // first, I420 U first.
                        chroma[(rows / 2) * half + r * half + x] = yv12 ? u : v;
                    }
                }
            break;
        }
        case PixelFormat::YUY2:
        case PixelFormat::UYVY: {
            f.stride = 2 * w + pad;
            out.bytes.assign(static_cast<std::size_t>(f.stride) * h, kPadByte);
            const bool yuy2 = layout.format == PixelFormat::YUY2;
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < w; x += 2) {
                    const std::uint8_t y0 = refY[r * w + x], y1 = refY[r * w + x + 1];
                    const std::uint8_t u = refU[(r / 2) * (w / 2) + x / 2], v = refV[(r / 2) * (w / 2) + x / 2];
                    // Four bytes hold two pixels, Y0 U Y1 V for YUY2 and U Y0 V Y1 for UYVY, so
                    // the width must be even.
                    const std::uint8_t pair[4] = {yuy2 ? y0 : u, yuy2 ? u : y0, yuy2 ? y1 : v, yuy2 ? v : y1};
                    std::copy_n(pair, 4, &out.bytes[r * f.stride + 2 * x]);
                }
            break;
        }
        case PixelFormat::BGRA:
        case PixelFormat::BGR24: {
            const int bpp = layout.format == PixelFormat::BGRA ? 4 : 3;
            // Five 24-bit pixels take 15 bytes and get a stride of 16; 640 take 1920 and need no
            // rounding.
            f.stride = (w * bpp + 3) / 4 * 4 + pad;
            out.bytes.assign(static_cast<std::size_t>(f.stride) * h, kPadByte);
            const Bytes bgra = i420BufferToBgra(ref, w, h);
            for (int r = 0; r < h; ++r) {
                // Bottom-up puts picture row 0 in the last stored row, while data still points at
                // the lowest address and the stride stays positive.
                const int stored = layout.bottomUp ? h - 1 - r : r;
                for (int x = 0; x < w; ++x)
                    std::copy_n(&bgra[(static_cast<std::size_t>(r) * w + x) * 4], bpp,
                                &out.bytes[static_cast<std::size_t>(stored) * f.stride + x * bpp]);
            }
            break;
        }
    }
    // Set last, because the assign in each case allocates the buffer.
    f.data = out.bytes.data();
    return out;
}

double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    // Equal runs would divide by zero; 99.0 lies above every threshold used in the checks.
    if (n == 0 || sum == 0) return 99.0;
    // 65025 is 255 squared. A difference of 8 in every byte gives a mean square of 64 and about
    // 30.1 dB.
    return 10.0 * std::log10(65025.0 * static_cast<double>(n) / sum);
}

std::vector<std::uint8_t> stripHuffmanTables(const std::vector<std::uint8_t>& jpeg, int& removed) {
    removed = 0;
    if (jpeg.size() < 2) return jpeg;
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    std::size_t at = 2;
    // The clamped length keeps the position within the buffer, so this unsigned subtraction cannot
    // wrap.
    while (jpeg.size() - at >= 4) {
        // The walk ends at the start of scan, because the entropy-coded data behind it is not
        // divided into segments with lengths. Whatever is left is copied unchanged.
        if (jpeg[at] != 0xFF || jpeg[at + 1] == 0xDA) break;
        // The big-endian length counts its own two bytes but not the marker: FF C4 00 1F covers 31
        // + 2 = 33 bytes. One that reaches past the end is cut to what is left.
        const std::size_t length = std::min<std::size_t>(((jpeg[at + 2] << 8) | jpeg[at + 3]) + 2, jpeg.size() - at);
        if (jpeg[at + 1] == 0xC4)
            ++removed;
        else
            out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + length);
        at += length;
    }
    out.insert(out.end(), jpeg.begin() + at, jpeg.end());
    return out;
}

// The text is a printf format, so a literal percent sign in it is doubled; one inside a label
// passed through %s is not.
void VideoSelfTest::check(bool passed, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    log_.check(passed, text);
}

void VideoSelfTest::line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    log_.line(text);
}

void VideoSelfTest::testConversions() {
    line("== pixel format conversions ==");
    Bytes ref = testPatternI420(kRefWidth, kRefHeight, 7);
    // Chroma pulled towards grey, so that the colours survive a trip through RGB.
    for (std::size_t i = static_cast<std::size_t>(kRefWidth) * kRefHeight; i < ref.size(); ++i)
        ref[i] = static_cast<std::uint8_t>(128 + (ref[i] - 128) / 3);
    // The yardstick is the converter's own result for gapless I420, so the layout checks measure
    // agreement with that path.
    Bytes expected;
    check(convert(i420Frame(ref, kRefWidth, kRefHeight), expected, false), "reference I420 640x480 -> 320x240");

    static const LayoutCase kLayouts[] = {
        {"NV12", PixelFormat::NV12, false, false},
        {"NV12 padded (stride+32,rows+8)", PixelFormat::NV12, true, false},
        {"I420", PixelFormat::I420, false, false},
        {"I420 padded", PixelFormat::I420, true, false},
        {"YV12", PixelFormat::YV12, false, false},
        {"YV12 padded", PixelFormat::YV12, true, false},
        {"YUY2", PixelFormat::YUY2, false, false},
        {"YUY2 padded", PixelFormat::YUY2, true, false},
        {"UYVY", PixelFormat::UYVY, false, false},
        {"BGRA", PixelFormat::BGRA, false, false},
        {"BGRA bottom-up", PixelFormat::BGRA, false, true},
        {"BGR24", PixelFormat::BGR24, false, false},
        {"BGR24 bottom-up padded", PixelFormat::BGR24, true, true},
    };
    for (const LayoutCase& layout : kLayouts) {
        const StoredLayout stored = storeLayout(ref, kRefWidth, kRefHeight, layout);
        Bytes got;
        const bool converted = convert(stored.frame, got, false);
        const double y = lumaPsnr(got, expected), uv = chromaPsnr(got, expected);
        // 30 dB allows a root mean square error of about 8 levels, 28 dB about 10, which leaves
        // room for rounding on the way through RGB.
        check(converted && y > 30.0 && uv > 28.0, "convert %-22s %dx%d -> %dx%d  Y %.1f dB  UV %.1f dB",
              layout.label, kRefWidth, kRefHeight, kOutWidth, kOutHeight, y, uv);
    }

    const Bytes wide = testPatternI420(1280, 720, 3);
    Bytes cropped;
    const bool croppedOk = convert(i420Frame(wide, 1280, 720), cropped, false);
    double lumaSum = 0;
    for (std::size_t i = 0; i < kOutLuma; ++i) lumaSum += cropped[i];
    // A 4:3 cut of 720 rows is 960 wide, dropping 160 columns on each side. The mean rejects a
    // picture left at zero or one almost white.
    const double meanLuma = lumaSum / kOutLuma;
    check(croppedOk && meanLuma > 20 && meanLuma < 240, "16:9 1280x720 center-crop to 4:3 (mean luma %.0f)",
          meanLuma);

    const Bytes small = testPatternI420(160, 120, 1);
    Bytes upscaled;
    check(convert(i420Frame(small, 160, 120), upscaled, false), "upscale 160x120 -> 320x240");

    // Two flips must restore the picture and one must change it; without the second condition a
    // mirror flag that did nothing would pass with 99 dB.
    Bytes once, twice;
    convert(i420Frame(upscaled, kOutWidth, kOutHeight), once, true);
    convert(i420Frame(once, kOutWidth, kOutHeight), twice, true);
    const double back = lumaPsnr(twice, upscaled), flipped = lumaPsnr(once, upscaled);
    check(back > 40.0 && flipped < 40.0, "mirror is an involution (%.1f dB) and differs from original (%.1f dB)",
          back, flipped);
}

void VideoSelfTest::testVp8() {
    line("== VP8 encoder / decoder ==");
    // A repeated run must leave only its own frames for testRtp.
    frames_.clear();
    Vp8Encoder encoder;
    check(encoder.open(kOutWidth, kOutHeight, kFps, kKbps), "encoder open 320x240 15fps 250kbps");
    Vp8Decoder decoder;
    check(decoder.open(), "decoder open");

    int decoded = 0, keyFrames = 0;
    double totalBytes = 0, keyBytes = 0, encodeMs = 0, decodeMs = 0, psnrSum = 0, psnrMin = 99.0;
    for (int i = 0; i < kVp8Frames; ++i) {
        const Bytes i420 = testPatternI420(kOutWidth, kOutHeight, static_cast<std::uint32_t>(i));
        const Bytes reference = i420BufferToBgra(i420, kOutWidth, kOutHeight);
        EncodedFrame frame;
        double started = nowMs();
        // Key frames are forced at pictures 0, 30 and 60.
        const bool encoded = encoder.encode(i420.data(), i420.size(), i % kKeyFrameEvery == 0, kFrameMs * i,
                                            frame.data, frame.keyFrame);
        encodeMs += nowMs() - started;
        // A failed encode shows up after the loop as a kept count below 90.
        if (!encoded) continue;
        totalBytes += static_cast<double>(frame.data.size());
        if (frame.keyFrame) {
            ++keyFrames;
            keyBytes += static_cast<double>(frame.data.size());
        }
        Picture picture;
        started = nowMs();
        const bool ok = decoder.decode(frame.data.data(), frame.data.size(), picture);
        decodeMs += nowMs() - started;
        // The size is checked before psnr reads reference.size() bytes of the decoded pixels.
        if (ok && picture.width == kOutWidth && picture.height == kOutHeight) {
            ++decoded;
            const double p = psnr(picture.pixels.data(), reference.data(), reference.size());
            psnrSum += p;
            psnrMin = std::min(psnrMin, p);
        }
        // Moved last, since decoding reads the data above. A frame that failed to decode is kept
        // too, so the two counts can differ.
        frames_.push_back(std::move(frame));
    }

    const int kept = static_cast<int>(frames_.size());
    check(kept == kVp8Frames && decoded == kVp8Frames, "encoded %d / decoded %d of %d frames", kept, decoded,
          kVp8Frames);
    check(keyFrames > 0 && !frames_.empty() && frames_.front().keyFrame, "first frame is a key frame (%d key frames)",
          keyFrames);
    // psnrMin is still 99.0 when nothing was decoded, so the count is needed to make that case
    // fail.
    check(decoded > 0 && psnrMin > 24.0, "round-trip PSNR avg %.1f dB, min %.1f dB",
          decoded > 0 ? psnrSum / decoded : 0.0, psnrMin);
    const double averageBytes = totalBytes / std::max(kept, 1);
    const double perEncode = encodeMs / kVp8Frames;
    // The rate follows from the mean size: 2000 bytes a frame make 2000 * 15 * 8 / 1000 = 240
    // kbps.
    line("     avg frame %.0f bytes (%.0f kbps @15fps), key frame %.0f bytes, encode %.2f ms/frame, decode %.2f "
         "ms/frame",
         averageBytes, averageBytes * kFps * 8 / 1000, keyFrames > 0 ? keyBytes / keyFrames : 0.0, perEncode,
         decodeMs / kVp8Frames);
    // This is elapsed time, so other load on the machine counts; the limit lies well under the 66
    // ms between pictures.
    check(perEncode < 25.0, "encode fast enough for realtime (%.2f ms/frame)", perEncode);
}

// Works in two passes: it packetizes the kept frames and schedules the surviving packets by
// arrival time, then steps a simulated clock by 1 ms, without sleeping, and feeds the depacketizer
// what is due.
VideoSelfTest::ScenarioResult VideoSelfTest::runScenario(const Scenario& scenario) {
    ScenarioResult result;
    Draws draws(scenario.seed);
    const auto config = std::make_shared<rtc::RtpPacketizationConfig>(kSsrc, "", kPayloadType, kVideoClock);
    config->sequenceNumber = kFirstSequence;
    lk::Vp8Packetizer packetizer(config, kFirstPictureId);

    std::multimap<std::int64_t, Bytes> due;  // packets by arrival time, in sending order
    std::map<std::uint16_t, Bytes> sent;     // by sequence number, for retransmission
    std::map<std::uint32_t, std::size_t> byTimestamp;
    const int n = static_cast<int>(frames_.size());
    for (int i = 0; i < n; ++i) {
        // Set before outgoing runs, as the packetizer shares this config.
        config->timestamp = kFirstTimestamp + kTimestampStep * static_cast<std::uint32_t>(i);
        byTimestamp[config->timestamp] = static_cast<std::size_t>(i);
        const std::uint8_t* data = frames_[i].data.data();
        rtc::binary frame(reinterpret_cast<const std::byte*>(data),
                          reinterpret_cast<const std::byte*>(data) + frames_[i].data.size());
        rtc::message_vector packets{rtc::make_message(std::move(frame))};
        packetizer.outgoing(packets, nullptr);
        for (std::size_t j = 0; j < packets.size(); ++j) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(packets[j]->data());
            Bytes packet(bytes, bytes + packets[j]->size());
            // Bytes 2 and 3 of the RTP header hold the sequence number, high byte first. Storing
            // comes before the loss draw, so that a lost packet can be resent.
            sent[static_cast<std::uint16_t>((packet[2] << 8) | packet[3])] = packet;
            if (draws.next() < scenario.lossPercent) continue;
            std::int64_t at = kFrameMs * i + static_cast<std::int64_t>(j);
            // A frame's last packet is not held back. The draw happens only when the conditions
            // before it hold, so changing them shifts all later draws.
            if (scenario.reorder && j + 1 < packets.size() && draws.next() < kReorderPercent) at += kReorderDelayMs;
            due.emplace(at, std::move(packet));
        }
    }

    Vp8Depacketizer depacketizer;
    Vp8Decoder decoder;
    decoder.open();
    // 90 frames take 5940 ms; the 3000 ms after them leave time for resends and ticks.
    const std::int64_t end = kFrameMs * n + kDrainMs;
    for (std::int64_t now = 0; now < end; ++now) {
        // New for each millisecond, so no request or frame is counted twice.
        Vp8Depacketizer::Output out;
        while (!due.empty() && due.begin()->first <= now) {
            depacketizer.push(due.begin()->second.data(), due.begin()->second.size(), now, out);
            due.erase(due.begin());
        }
        if (now % kTickEveryMs == 0) depacketizer.tick(now, out);
        if (!out.nacks.empty()) {
            ++result.nackBursts;
            for (std::uint16_t seq : out.nacks) {
                const auto kept = scenario.retransmit ? sent.find(seq) : sent.end();
                // With retransmission off the lookup yields end and the request goes unanswered. A
                // resend takes its own loss draw and may be lost again.
                if (kept == sent.end() || draws.next() < scenario.lossPercent) continue;
                due.emplace(now + kRetransmitMs, kept->second);
            }
        }
        if (out.keyFrameRequested) ++result.keyFrameRequests;
        for (const EncodedFrame& frame : out.frames) {
            ++result.delivered;
            const auto original = byTimestamp.find(frame.rtpTimestamp);
            // Matched by timestamp, since an index would shift after the first missing frame.
            if (original != byTimestamp.end() && frames_[original->second].data == frame.data) ++result.byteExact;
            Picture picture;
            if (!decoder.decode(frame.data.data(), frame.data.size(), picture)) ++result.decodeFailures;
        }
    }
    return result;
}

void VideoSelfTest::testRtp() {
    line("== RTP depacketizer (VP8 payload descriptor, seq/timestamp wrap) ==");
    const int n = static_cast<int>(frames_.size());
    // With no frames the clean scenario would compare 0 with 0 and pass, so this case fails
    // explicitly.
    if (n == 0) {
        check(false, "no encoded frames available");
        return;
    }
    const auto run = [this, n](const Scenario& scenario) {
        const ScenarioResult r = runScenario(scenario);
        line("     [%s] frames %d/%d, byte-exact %d, nack bursts %d, keyframe requests %d, decode failures %d",
             scenario.label, r.delivered, n, r.byteExact, r.nackBursts, r.keyFrameRequests, r.decodeFailures);
        return r;
    };
    // Also true when nothing was delivered, which is why the checks below set their own demand on
    // the delivered count.
    const auto intact = [](const ScenarioResult& r) { return r.decodeFailures == 0 && r.byteExact == r.delivered; };

    const ScenarioResult clean = run({"clean", 0, false, true, 1});
    check(clean.delivered == n && intact(clean), "clean network: all %d frames byte-exact", n);
    const ScenarioResult reordered = run({"reordering", 0, true, true, 2});
    check(reordered.delivered == n && intact(reordered), "reordered packets: all frames byte-exact");
    const ScenarioResult recovered = run({"3% loss + NACK", 3, true, true, 3});
    // In integers 9 * 90 / 10 = 81, so up to nine frames may be missing.
    check(recovered.delivered >= 9 * n / 10 && intact(recovered),
          "3%% loss with NACK recovery: %d/%d frames, all intact, all decodable", recovered.delivered, n);
    // Key frame requests are counted but not answered, because the stream was encoded beforehand.
    const ScenarioResult lossy = run({"8% loss, no retransmit", 8, true, false, 4});
    check(lossy.delivered > 0 && lossy.keyFrameRequests > 0 && intact(lossy),
          "8%% loss without retransmit: requests key frames, delivers only intact decodable frames (%d)",
          lossy.delivered);
}

}  // namespace cam
