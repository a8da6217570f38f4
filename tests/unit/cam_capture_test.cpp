/*
 * Checks how camera media types are ranked and their samples described, then whole capture runs
 * against a scripted camera instead of a real one. A run test fills a script with types and
 * samples, starts a capture on it, waits for the script or the state to reach a known point, and
 * stops the capture before comparing. Frames arrive through a callback that copies them under a
 * lock, and the script keeps a list of the calls the capture made on the reader. Environment
 * variables switch the test picture and the log on for the whole process, so tests must clear them
 * again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cam_scripted_reader.h"
#include "media/video/capture.h"
#include "media/video/media_type.h"

namespace {

using cam::MediaTypeInfo;
using cam::NativeFormat;
using camtest::CameraScript;
using camtest::sampleOf;
using camtest::scriptedCamera;
using camtest::statusOf;
using camtest::waitFor;
using Status = cam::ReadResult::Status;

// A stride of 0 leaves the row length open; the layout test below expects it to be worked out from
// format and width, such as 1280 for YUY2 at 640.
MediaTypeInfo typeOf(NativeFormat format, int width, int height, double fps = 30, int stride = 0) {
    MediaTypeInfo t;
    t.format = format;
    t.width = width;
    t.height = height;
    t.fps = fps;
    t.stride = stride;
    return t;
}

// Lower is better, and NV12 at 320x240 and 30 fps is the ideal with cost 0. The rows at 14.4 and
// 14.5 fps pin the edge of the rate penalty: the first costs 202999, the second nothing.
TEST(CamMediaType, CostsRankFormatSizeAspectAndRate) {
    struct Case {
        MediaTypeInfo type;
        std::int64_t cost;
    } cases[] = {
        {typeOf(NativeFormat::MJPG, 1280, 720), 420088},
        {typeOf(NativeFormat::YUY2, 640, 480), 97600},
        {typeOf(NativeFormat::NV12, 320, 240), 0},
        {typeOf(NativeFormat::NV12, 640, 360), 47288},
        {typeOf(NativeFormat::NV12, 320, 240, 10), 225000},
        {typeOf(NativeFormat::NV12, 320, 240, 14.4), 202999},
        {typeOf(NativeFormat::NV12, 320, 240, 14.5), 0},
        {typeOf(NativeFormat::NV12, 160, 120), 314400},
        {typeOf(NativeFormat::Unknown, 320, 240), 360000},
        {typeOf(NativeFormat::RGB24, 320, 240), 120000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cam::scoreMediaType(c.type), c.cost)
            << cam::formatName(c.type.format) << " " << c.type.width << "x" << c.type.height << " "
            << c.type.fps;
}

// The result lists indices into the camera's own list, cheapest first. In the second check NV12
// comes first, and the three others tie and so stay in the order 0, 1, 2.
TEST(CamMediaType, OrderIsByCostKeepingTheCamerasOrderAmongEquals) {
    using V = std::vector<std::size_t>;
    EXPECT_EQ(
        cam::mediaTypeOrder({typeOf(NativeFormat::MJPG, 1280, 720), typeOf(NativeFormat::YUY2, 640, 480)}),
        (V{1, 0}));
    EXPECT_EQ(
        cam::mediaTypeOrder({typeOf(NativeFormat::I420, 640, 480), typeOf(NativeFormat::YUY2, 640, 480),
                             typeOf(NativeFormat::YV12, 640, 480), typeOf(NativeFormat::NV12, 640, 480)}),
        (V{3, 0, 1, 2}));
    EXPECT_EQ(
        cam::mediaTypeOrder({typeOf(NativeFormat::NV12, 160, 120), typeOf(NativeFormat::RGB32, 640, 480)}),
        (V{1, 0}))
        << "a small type loses to a known format of at least 320x240";
}

// A result without a code of its own, 0 included, gives back the fallback that the caller passed.
TEST(CamMediaType, PlatformResultsBecomeErrorCodes) {
    struct Case {
        std::uint32_t result;
        const char* code;
    } cases[] = {
        {0x80070005, "camera-access-denied"}, {0xC00D3704, "camera-busy"}, {0x80070020, "camera-busy"},
        {0x800700AA, "camera-busy"},          {0x80004005, "fallback"},    {0, "fallback"}};
    for (const Case& c : cases)
        EXPECT_EQ(cam::hresultToError(c.result, "fallback"), c.code) << std::hex << c.result;
}

// A result of 0 is still an error when no source came with it. An unspecific failure gives
// camera-open-failed whether or not there was a source.
TEST(CamMediaType, ACameraThatDoesNotOpen) {
    struct Case {
        std::uint32_t result;
        bool gotSource;
        const char* code;
    } cases[] = {{0, false, "camera-not-found"},
                 {0xC00D36D5, false, "camera-not-found"},
                 {0x80070005, false, "camera-access-denied"},
                 {0x800700AA, false, "camera-busy"},
                 {0x80004005, false, "camera-open-failed"},
                 {0x80004005, true, "camera-open-failed"}};
    for (const Case& c : cases)
        EXPECT_EQ(cam::openSourceError(c.result, c.gotSource), c.code)
            << std::hex << c.result << " " << c.gotSource;
}

// The expected values fit 1000 / fps - 4 in whole milliseconds, with fps raised to at least 1 and
// the interval too: 15 gives 66 - 4 = 62, 0 gives 996, and 250 would give 0 but becomes 1.
TEST(CamMediaType, PacerIntervals) {
    struct Case {
        int fps;
        std::int64_t interval;
    } cases[] = {{18, 51}, {15, 62}, {30, 29}, {0, 996}, {-5, 996}, {250, 1}, {1000, 1}};
    for (const Case& c : cases) EXPECT_EQ(cam::FramePacer(c.fps).intervalMs(), c.interval) << c.fps;
    cam::FramePacer pacer(15);
    EXPECT_TRUE(pacer.due()) << "the first frame is always due";
    // Marking a frame starts the interval, so the check right after it falls well inside the 62 ms
    // and must say no.
    EXPECT_GE(pacer.mark(), 0);
    EXPECT_FALSE(pacer.due());
}

// The rows probe the edges of the length check and the layout rules. One byte less than the
// picture needs is refused; RGB rows are padded to four bytes, so 318 pixels of RGB24 take 956
// rather than 954; RGB without a stride is bottom-up, with a positive one top-down. For planar
// formats the rows tell where the chroma starts: a sample long enough for 496 rows of NV12 is read
// that way, while the I420 sample with room for 700 keeps 480.
TEST(CamMediaType, SamplesAreDescribedByTheirTypesLayout) {
    // One buffer serves all rows, so it must be at least as long as the longest length in the
    // table, 704 * 700 * 3 / 2.
    std::vector<std::uint8_t> bytes(704 * 700 * 2);
    struct Case {
        MediaTypeInfo type;
        std::size_t length;
        bool ok;
        cam::PixelFormat format;
        int stride;
        bool bottomUp;
        int rows;
    } cases[] = {
        {typeOf(NativeFormat::YUY2, 640, 480), 640 * 480 * 2, true, cam::PixelFormat::YUY2, 1280, false, 0},
        {typeOf(NativeFormat::YUY2, 640, 480), 640 * 480 * 2 - 1, false, cam::PixelFormat::YUY2, 1280, false,
         0},
        {typeOf(NativeFormat::UYVY, 320, 240, 30, 704), 704 * 240, true, cam::PixelFormat::UYVY, 704, false,
         0},
        {typeOf(NativeFormat::RGB32, 320, 240), 320 * 240 * 4, true, cam::PixelFormat::BGRA, 1280, true, 0},
        {typeOf(NativeFormat::RGB32, 320, 240, 30, 1280), 320 * 240 * 4, true, cam::PixelFormat::BGRA, 1280,
         false, 0},
        {typeOf(NativeFormat::RGB24, 318, 240), 956 * 240, true, cam::PixelFormat::BGR24, 956, true, 0},
        {typeOf(NativeFormat::NV12, 640, 480), 640 * 480 * 3 / 2, true, cam::PixelFormat::NV12, 640, false,
         480},
        {typeOf(NativeFormat::NV12, 640, 480), 640 * 496 * 3 / 2, true, cam::PixelFormat::NV12, 640, false,
         496},
        {typeOf(NativeFormat::I420, 640, 480, 30, 704), 704 * 700 * 3 / 2, true, cam::PixelFormat::I420, 704,
         false, 480},
        {typeOf(NativeFormat::YV12, 640, 480), 640 * 480 * 3 / 2 - 1, false, cam::PixelFormat::YV12, 640,
         false, 480},
        {typeOf(NativeFormat::MJPG, 640, 480), 1000, false, cam::PixelFormat::I420, 0, false, 0},
        {typeOf(NativeFormat::Unknown, 640, 480), 640 * 480 * 2, false, cam::PixelFormat::I420, 0, false, 0},
    };
    for (const Case& c : cases) {
        cam::RawFrame frame;
        const bool ok = cam::describeSample(c.type, bytes.data(), c.length, frame);
        const std::string what = std::string(cam::formatName(c.type.format)) + " " + std::to_string(c.length);
        ASSERT_EQ(ok, c.ok) << what;
        // For a refused sample just the refusal is compared, not the format, stride and rows
        // listed in its row.
        if (!ok || c.stride == 0) continue;
        EXPECT_EQ(frame.format, c.format) << what;
        EXPECT_EQ(frame.stride, c.stride) << what;
        EXPECT_EQ(frame.bottomUp, c.bottomUp) << what;
        EXPECT_EQ(frame.rows, c.rows) << what;
        EXPECT_EQ(frame.width, c.type.width);
        EXPECT_EQ(frame.height, c.type.height);
    }
}

// A capture of a scripted camera with ZUNA_CAM_TEST unset, keeping what its
// callback saw.
class CamCapture : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("ZUNA_CAM_TEST"); }
    // Runs even when an assertion ended the test early, so the switch cannot leak into the next
    // test.
    void TearDown() override { unsetenv("ZUNA_CAM_TEST"); }

    // The default of 1000 fps brings the pacer down to its shortest interval, 1 ms, so that pacing
    // hardly holds the scripted samples back.
    bool start(const std::shared_ptr<CameraScript>& script, cam::Capture& capture, int fps = 1000) {
        return capture.start(L"", fps, [this](const std::uint8_t* frame, std::int64_t ms) {
            std::lock_guard<std::mutex> lock(lock_);
            // The frame is copied so that it can be compared after the run. 115200 bytes are one
            // 320x240 I420 picture: 76800 of luma and twice 19200 of chroma.
            frames_.emplace_back(frame, frame + 115200);
            times_.push_back(ms);
        });
    }
    // Hands out a copy made under the lock, so a test may look at it without holding up or racing
    // with the callback.
    std::vector<std::vector<std::uint8_t>> frames() {
        std::lock_guard<std::mutex> lock(lock_);
        return frames_;
    }
    std::vector<std::int64_t> times() {
        std::lock_guard<std::mutex> lock(lock_);
        return times_;
    }

private:
    // Guards both lists below, which the callback fills together: entry i of one belongs to entry
    // i of the other.
    std::mutex lock_;
    std::vector<std::vector<std::uint8_t>> frames_;
    std::vector<std::int64_t> times_;
};

// A packed 4:2:2 picture of one colour.
std::vector<std::uint8_t> yuy2(int width, int height, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    std::vector<std::uint8_t> bytes;
    // Each group of four bytes covers two pixels, hence half as many groups as pixels: 640x480
    // gives 153600 groups, or 614400 bytes.
    for (int i = 0; i < width * height / 2; ++i) bytes.insert(bytes.end(), {y, u, y, v});
    return bytes;
}

// True when the I420 frame is all one colour.
bool isFlat(const std::vector<std::uint8_t>& f, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    for (std::size_t i = 0; i < f.size(); ++i) {
        // The planes follow one another: Y up to 76800, U up to 96000, V for the rest.
        const std::uint8_t want = i < 76800 ? y : i < 96000 ? u : v;
        if (f[i] != want) return false;
    }
    return true;
}

TEST_F(CamCapture, DeliversConvertedFramesOfTheCheapestType) {
    auto script = std::make_shared<CameraScript>();
    script->types = {typeOf(NativeFormat::MJPG, 1280, 720), typeOf(NativeFormat::YUY2, 640, 480)};
    // The luma differs by one from sample to sample, so a lost, repeated or swapped frame shows
    // up. A single colour survives the scaling to 320x240 unchanged, which allows an exact
    // comparison.
    for (int i = 0; i < 3; ++i) script->samples.push_back(sampleOf(yuy2(640, 480, 100 + i, 90, 160)));
    cam::Capture capture(scriptedCamera(script));
    ASSERT_TRUE(start(script, capture));
    EXPECT_FALSE(capture.start(L"", 15, nullptr)) << "a second start while capturing";
    // Stopping earlier could end the run before all three samples were delivered.
    ASSERT_TRUE(waitFor([&] { return script->done(); }));
    EXPECT_EQ(capture.state(), cam::Capture::Delivering);
    capture.stop();
    EXPECT_EQ(capture.state(), cam::Capture::Idle);
    const auto got = frames();
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(isFlat(got[i], 100 + i, 90, 160)) << i;
    // The count, the error and the format text must stay readable after stop.
    EXPECT_EQ(capture.frameCount(), 3u);
    EXPECT_EQ(capture.lastError(), "");
    EXPECT_EQ(capture.formatText(), "Scripted camera - YUY2 640x480 30fps stride 0");
    // An entry "set 1/0" is the type's index in the camera's list and the format it is asked for
    // as, where 0 leaves the type as it is. The YUY2 type wins although the camera lists it
    // second.
    EXPECT_EQ(script->seen(), (std::vector<std::string>{"open", "set 1/0", "closed"}));
    const auto t = times();
    EXPECT_TRUE(t[0] <= t[1] && t[1] <= t[2]);
}

TEST_F(CamCapture, UnusableTypesAreSkippedAndTheRestKeepTheirNumbers) {
    auto script = std::make_shared<CameraScript>();
    script->types = {typeOf(NativeFormat::NV12, 0, 0), typeOf(NativeFormat::RGB24, 320, 240),
                     typeOf(NativeFormat::I420, 320, 240)};
    cam::Capture capture(scriptedCamera(script));
    ASSERT_TRUE(start(script, capture));
    ASSERT_TRUE(waitFor([&] { return script->done(); }));
    capture.stop();
    // The index still counts the camera's full list: the I420 type is number 2 although neither
    // type before it was used.
    EXPECT_EQ(script->seen(), (std::vector<std::string>{"open", "set 2/0", "closed"}));
}

TEST_F(CamCapture, DropsASampleWhoseStrideIsBelowOneRow) {
    auto script = std::make_shared<CameraScript>();
    // A YUY2 row of 320 pixels needs 640 bytes, but this type claims 16. The sample has exactly 16
    // * 240 bytes, so its length agrees with the stride and the row width is what must rule it
    // out.
    script->types = {typeOf(NativeFormat::YUY2, 320, 240, 30, 16)};
    script->samples.push_back(sampleOf(std::vector<std::uint8_t>(16 * 240, 50)));
    MediaTypeInfo wide = typeOf(NativeFormat::YUY2, 320, 240, 30, 640);
    script->samples.push_back(statusOf(Status::NoSample));
    // The new type arrives with a result that carries no sample. It must be kept for the next
    // read, whose 640 * 240 bytes fit the new stride and not the old one.
    script->samples.back().result.typeChanged = true;
    script->samples.back().result.changed = wide;
    script->samples.push_back(sampleOf(yuy2(320, 240, 120, 128, 128)));
    cam::Capture capture(scriptedCamera(script));
    ASSERT_TRUE(start(script, capture));
    ASSERT_TRUE(waitFor([&] { return script->done(); }));
    capture.stop();
    const auto got = frames();
    ASSERT_EQ(got.size(), 1u) << "the narrow sample is dropped, the loop goes on";
    EXPECT_TRUE(isFlat(got[0], 120, 128, 128));
}

TEST_F(CamCapture, MjpgIsAskedAsNv12ThenYuy2ThenRgb32ThenAsItIs) {
    auto script = std::make_shared<CameraScript>();
    script->types = {typeOf(NativeFormat::MJPG, 640, 480)};
    // With all three conversions refused, the capture is left with the camera's own JPEG data and
    // has to use the decoder below.
    script->refused = {"0/1", "0/2", "0/6"};
    // Stands in for a JPEG decoder: it looks just for the FF D8 that starts a JPEG and then gives
    // a white 64x48 picture of four bytes per pixel. That size differs from the camera type's
    // 640x480, so the capture must go by the size the decoder reports.
    script->decode = [](const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& pixels,
                        int& w, int& h) {
        if (length < 2 || data[0] != 0xFF || data[1] != 0xD8) return false;
        w = 64;
        h = 48;
        pixels.assign(64 * 48 * 4, 255);
        return true;
    };
    script->samples.push_back(sampleOf({0x00, 0x01, 0x02}));
    script->samples.push_back(sampleOf({0xFF, 0xD8, 0xFF, 0xD9}));
    cam::Capture capture(scriptedCamera(script));
    ASSERT_TRUE(start(script, capture));
    ASSERT_TRUE(waitFor([&] { return script->done(); }));
    capture.stop();
    EXPECT_EQ(script->seen(),
              (std::vector<std::string>{"open", "set 0/1", "set 0/2", "set 0/6", "set 0/0", "closed"}));
    const auto got = frames();
    ASSERT_EQ(got.size(), 1u) << "a sample that is no JPEG is dropped";
    // Full white becomes luma 235, the top of the video range, with neutral chroma of 128.
    EXPECT_TRUE(isFlat(got[0], 235, 128, 128)) << "white";
    EXPECT_EQ(capture.formatText(), "Scripted camera - MJPG 640x480 30fps stride 0");
}

// A read failure with a code of its own keeps it, as in the denied row; other failures and the end
// of the stream become camera-disconnected, also after a good frame.
TEST_F(CamCapture, FailuresEndTheRunWithTheirCode) {
    struct Case {
        const char* name;
        std::string openError;
        std::vector<MediaTypeInfo> types;
        std::vector<camtest::ScriptedSample> samples;
        const char* error;
    } cases[] = {
        {"open", "camera-not-found", {typeOf(NativeFormat::NV12, 320, 240)}, {}, "camera-not-found"},
        {"no type", "", {}, {}, "camera-no-format"},
        {"unknown types", "", {typeOf(NativeFormat::Unknown, 320, 240)}, {}, "camera-no-format"},
        {"read denied",
         "",
         {typeOf(NativeFormat::NV12, 320, 240)},
         {statusOf(Status::Failed, 0x80070005)},
         "camera-access-denied"},
        {"read failed",
         "",
         {typeOf(NativeFormat::NV12, 320, 240)},
         {sampleOf(std::vector<std::uint8_t>(115200, 16)), statusOf(Status::Failed, 0x80004005)},
         "camera-disconnected"},
        {"stream ended",
         "",
         {typeOf(NativeFormat::NV12, 320, 240)},
         {statusOf(Status::Ended)},
         "camera-disconnected"},
    };
    for (const Case& c : cases) {
        auto script = std::make_shared<CameraScript>();
        script->openError = c.openError;
        script->types = c.types;
        script->samples = c.samples;
        cam::Capture capture(scriptedCamera(script));
        // Start is true even when the camera will not open, because the failure is reported later
        // through the state and the error. The run also has to work without a callback.
        ASSERT_TRUE(capture.start(L"", 1000, nullptr)) << c.name;
        EXPECT_TRUE(waitFor([&] { return capture.state() == cam::Capture::Failed; })) << c.name;
        EXPECT_EQ(capture.lastError(), c.error) << c.name;
        EXPECT_TRUE(waitFor([&] { return script->closed(); })) << c.name;
        capture.stop();
        // Stop must also clear up after a run that ended by itself: it turns Failed into Idle but
        // keeps the error for the caller to read.
        EXPECT_EQ(capture.state(), cam::Capture::Idle) << c.name << ": stop after the thread ended";
        EXPECT_EQ(capture.lastError(), c.error) << c.name;
    }
}

// A camera whose first open hangs (as a driver may) until the test lets it
// go: stop gives that run up, and the next start runs on its own.
TEST_F(CamCapture, ARunStuckInTheDriverIsLeftToEndByItselfAndTheNextStartRuns) {
    // Shared by the test and both readers through a shared_ptr, since the stuck reader outlives
    // the capture that made it. The lock guards every field, and changed announces both the
    // opening of the gate and the end of the first reader.
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        int readers = 0;
        bool firstGone = false;
    };
    class HangingReader : public camtest::ScriptedReader {
    public:
        HangingReader(std::shared_ptr<CameraScript> script, std::shared_ptr<Gate> gate, bool hangs)
            : ScriptedReader(std::move(script)), gate_(std::move(gate)), hangs_(hangs) {}
        // The end of the hanging reader is the test's proof that the abandoned run finished and
        // released what it held.
        ~HangingReader() override {
            if (!hangs_) return;
            std::lock_guard<std::mutex> lock(gate_->lock);
            gate_->firstGone = true;
            gate_->changed.notify_all();
        }
        std::string open(const std::wstring& id, std::string& deviceName) override {
            if (hangs_) {
                std::unique_lock<std::mutex> lock(gate_->lock);
                // The condition is checked before sleeping, so a gate opened before this point
                // lets the reader straight through.
                gate_->changed.wait(lock, [this] { return gate_->open; });
            }
            return ScriptedReader::open(id, deviceName);
        }

    private:
        std::shared_ptr<Gate> gate_;
        bool hangs_;
    };
    auto script = std::make_shared<CameraScript>();
    script->openError = "camera-not-found";
    auto gate = std::make_shared<Gate>();
    {
        cam::Capture capture([script, gate] {
            std::lock_guard<std::mutex> lock(gate->lock);
            // The first reader made hangs and later ones do not, so the second start meets a
            // camera that answers.
            const bool hangs = gate->readers++ == 0;
            return std::unique_ptr<cam::SampleReader>(new HangingReader(script, gate, hangs));
        });
        ASSERT_TRUE(capture.start(L"", 1000, nullptr));
        // This has to return while the reader still waits: the gate opens only further down, so a
        // stop that waited for the run to end would hang the test.
        capture.stop();
        EXPECT_EQ(capture.state(), cam::Capture::Starting) << "the stuck run is not over";
        ASSERT_TRUE(capture.start(L"", 1000, nullptr)) << "a new run after the stuck one";
        EXPECT_TRUE(waitFor([&] { return capture.state() == cam::Capture::Failed; }));
        EXPECT_EQ(capture.lastError(), "camera-not-found");
        capture.stop();
        EXPECT_EQ(capture.state(), cam::Capture::Idle);
    }
    // The capture is destroyed by now with its first run still stuck, so that run may no longer
    // depend on the capture object.
    std::unique_lock<std::mutex> lock(gate->lock);
    gate->open = true;
    gate->changed.notify_all();
    // Waiting releases the lock, which the reader needs both to leave open() and to report its end
    // from the destructor.
    EXPECT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(5), [&] { return gate->firstGone; }))
        << "the stuck run ends once its driver call returns";
}

TEST_F(CamCapture, TheRunIsWrittenToTheCameraLog) {
    const char* dir = std::getenv("TEST_TMPDIR");
    const std::string path = std::string(dir ? dir : "/tmp/") + "cam_capture_test.log";
    // Removes what an earlier run may have left, so its lines cannot be taken for this one's.
    std::remove(path.c_str());
    auto script = std::make_shared<CameraScript>();
    script->types = {typeOf(NativeFormat::Unknown, 640, 480), typeOf(NativeFormat::NV12, 320, 240, 15)};
    script->samples = {sampleOf(std::vector<std::uint8_t>(115200, 16)), statusOf(Status::Failed, 0x80004005)};
    setenv("ZUNA_CAM_LOG", path.c_str(), 1);
    cam::Capture capture(scriptedCamera(script));
    ASSERT_TRUE(capture.start(L"", 1000, nullptr));
    EXPECT_TRUE(waitFor([&] { return script->closed(); }));
    capture.stop();
    unsetenv("ZUNA_CAM_LOG");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    // Drops the first 13 characters and the last one of each line: a line of 30 characters leaves
    // the 16 from position 13 to 28. A line shorter than 13 would make substr throw.
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(13, line.size() - 14));
    // Both native types are listed on one line, the unusable one too with its format as a question
    // mark. The platform's result is logged before the error code made from it.
    EXPECT_EQ(lines, (std::vector<std::string>{"native ? 640x480 30.0fps; native NV12 320x240 15.0fps; ",
                                               "using Scripted camera - NV12 320x240 15fps stride 0",
                                               "first frame", "ReadSample failed 0x80004005",
                                               "capture failed: camera-disconnected"}));
    std::remove(path.c_str());
}

TEST_F(CamCapture, TheTestSwitchPutsTheTestPictureInPlaceOfAnyCamera) {
    setenv("ZUNA_CAM_TEST", "1", 1);
    const auto devices = cam::Capture::listDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, L"Test pattern (synthetic)");
    EXPECT_EQ(devices[0].id, L"zuna-test-pattern");
    auto script = std::make_shared<CameraScript>();
    cam::Capture capture(scriptedCamera(script));
    ASSERT_TRUE(start(script, capture, 100));
    EXPECT_NE(capture.state(), cam::Capture::Idle);
    ASSERT_TRUE(waitFor([&] { return capture.frameCount() >= 3; }));
    EXPECT_EQ(capture.state(), cam::Capture::Delivering);
    capture.stop();
    const std::uint32_t count = capture.frameCount();
    // Compared after stop, when both numbers must be final; a late callback would make the list
    // longer than the count.
    EXPECT_EQ(frames().size(), count) << "no callback after stop";
    EXPECT_EQ(capture.formatText(), "synthetic test pattern 320x240");
    EXPECT_TRUE(script->seen().empty()) << "no camera was opened";
    const auto t = times();
    // At 100 fps the interval is 10 - 4 = 6 ms. Just the lower bound is checked, as a busy machine
    // may deliver later.
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i] - t[i - 1], 6) << "paced at 6 ms for 100 fps";

    ASSERT_TRUE(start(script, capture, 100)) << "a stopped capture starts again";
    ASSERT_TRUE(waitFor([&] { return capture.frameCount() >= 1; }));
    capture.stop();

    // Neither value turns the test picture on, so listing goes to the platform's cameras and gives
    // an empty list with an error here.
    for (const char* off : {"0", "12345678"}) {
        setenv("ZUNA_CAM_TEST", off, 1);
        std::string error;
        EXPECT_TRUE(cam::Capture::listDevices(&error).empty()) << off;
        EXPECT_EQ(error, "camera-unsupported") << off;
    }
}

}  // namespace
