// A scripted camera for the capture's sample loop: native types, the types
// it refuses, and the samples it plays in order; it records what the loop
// asked of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/video/sample_reader.h"

namespace camtest {

// One step of the script: what read() returns, and the bytes that lockSample() hands out after it.
struct ScriptedSample {
    cam::ReadResult result;
    std::vector<std::uint8_t> bytes;
};

// Shared by the test and the reader. The lock covers calls and drained alone; the other fields are
// read without it, so a test must fill them in before the loop starts and leave them alone while
// it runs.
struct CameraScript {
    std::string openError;
    std::string deviceName = "Scripted camera";
    // Native types; one of size 0 cannot be read.
    std::vector<cam::MediaTypeInfo> types;
    // setType(index, format) calls that fail, as "index/format".
    std::vector<std::string> refused;
    // The reader keeps a pointer to the current element, so growing this vector during a run would
    // leave that pointer dangling.
    std::vector<ScriptedSample> samples;
    // MJPG decoding; none by default.
    std::function<bool(const std::uint8_t*, std::size_t, std::vector<std::uint8_t>&, int&, int&)> decode;

    // What the loop did: "open", "set 1/1", "closed", read past the script.
    std::mutex lock;
    std::vector<std::string> calls;
    bool drained = false;

    void record(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
    // Returns a copy, so the test can compare it while the loop goes on recording.
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    // True once the loop closed the reader.
    bool closed() {
        std::lock_guard<std::mutex> guard(lock);
        // Looks at the last call alone, so a later "open" makes this false again.
        return !calls.empty() && calls.back() == "closed";
    }
    // True once a read found no step left: the loop has then taken the whole script and come back
    // for more. It stays true if the camera is opened again.
    bool done() {
        std::lock_guard<std::mutex> guard(lock);
        return drained;
    }
};

class ScriptedReader : public cam::SampleReader {
public:
    explicit ScriptedReader(std::shared_ptr<CameraScript> script) : script_(std::move(script)) {}

    std::string open(const std::wstring& id, std::string& deviceName) override {
        script_->record("open");
        // The name is written on success alone; a nonempty openError is returned as the failure.
        if (script_->openError.empty()) deviceName = script_->deviceName;
        return script_->openError;
    }
    TypeRead nativeType(int index, cam::MediaTypeInfo& type) override {
        if (index < 0 || index >= static_cast<int>(script_->types.size())) return TypeRead::End;
        type = script_->types[index];
        // A type of size 0 is still copied out but reported as Unusable, which lets a caller tell
        // it from the end of the list and go on to the next index.
        return type.width > 0 && type.height > 0 ? TypeRead::Read : TypeRead::Unusable;
    }
    // Records the call even when it is then refused. Index 1 with a format of value 1 is logged as
    // "set 1/1" but matched against refused as "1/1". Unknown keeps the native format; another
    // value replaces it in current.
    bool setType(int index, cam::NativeFormat format, cam::MediaTypeInfo& current) override {
        const std::string call = std::to_string(index) + "/" + std::to_string(static_cast<int>(format));
        script_->record("set " + call);
        for (const std::string& r : script_->refused)
            if (r == call) return false;
        if (nativeType(index, current) != TypeRead::Read) return false;
        if (format != cam::NativeFormat::Unknown) current.format = format;
        return true;
    }
    cam::ReadResult read() override {
        // Paces the loop, which would otherwise spin without a pause once the script has run out.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (next_ >= script_->samples.size()) {
            std::lock_guard<std::mutex> guard(script_->lock);
            script_->drained = true;
            return {};
        }
        // Also set for steps that carry just a status; locking such a step succeeds with length 0
        // if it has no bytes.
        current_ = &script_->samples[next_++];
        return current_->result;
    }
    bool lockSample(const std::uint8_t*& data, std::size_t& length) override {
        // Fails before the first step is read. Later the pointer leads straight into the script's
        // bytes, with no copy made.
        if (!current_) return false;
        data = current_->bytes.data();
        length = current_->bytes.size();
        return true;
    }
    bool decodeJpeg(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& pixels,
                    int& width, int& height) override {
        // Without a decode function this reports failure, like a reader that has no JPEG decoder.
        return script_->decode && script_->decode(data, length, pixels, width, height);
    }
    void close() override { script_->record("closed"); }

private:
    std::shared_ptr<CameraScript> script_;
    // The position belongs to the reader, not to the script, so a newly made reader plays the
    // samples from the start.
    std::size_t next_ = 0;
    const ScriptedSample* current_ = nullptr;
};

// The factory holds a share of the script, so it can be called more than once: each reader is new,
// but they all record into the same script.
inline cam::ReaderFactory scriptedCamera(const std::shared_ptr<CameraScript>& script) {
    return [script] { return std::unique_ptr<cam::SampleReader>(new ScriptedReader(script)); };
}

inline ScriptedSample sampleOf(std::vector<std::uint8_t> bytes) {
    ScriptedSample s;
    s.result.status = cam::ReadResult::Status::Sample;
    s.bytes = std::move(bytes);
    return s;
}

// Makes a step without bytes, for results other than a sample; the code defaults to 0.
inline ScriptedSample statusOf(cam::ReadResult::Status status, std::uint32_t result = 0) {
    ScriptedSample s;
    s.result.status = status;
    s.result.result = result;
    return s;
}

// Waits up to 5 s for `done`; true when it came.
inline bool waitFor(const std::function<bool()>& done) {
    // 500 waits of 10 ms make the 5 s, not counting the time spent in done itself. The check after
    // the loop catches a change during the last wait.
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace camtest
