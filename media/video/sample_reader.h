// The few platform calls of a device capture run, behind one interface so
// that the sample loop of cam::Capture can be driven by a scripted reader.
// A reader is made, used and destroyed on the capture thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/video/media_type.h"

namespace cam {

// What one read of the first video stream gave.
struct ReadResult {
    enum class Status {
        Sample,    // a sample arrived: lockSample gives its bytes
        NoSample,  // nothing this time (a gap in the stream)
        Failed,    // the read failed with `result`
        Ended,     // the stream reported an error or its end
    };
    Status status = Status::NoSample;
    std::uint32_t result = 0;
    // The current media type changed; `changed` holds the new one, its format
    // Unknown when it could not be read.
    bool typeChanged = false;
    MediaTypeInfo changed;
};

class SampleReader {
public:
    virtual ~SampleReader() = default;
    // Starts the platform and opens camera `id` (empty: the first one) with a
    // reader of its first video stream. Empty on success, with the device's
    // name when it was chosen by enumeration; else the error code, the
    // reason already logged.
    virtual std::string open(const std::wstring& id, std::string& deviceName) = 0;
    // What reading one native media type gave.
    enum class TypeRead { Read, Unusable, End };
    // Native media type number `index`: Read with its information, Unusable
    // when its subtype or size cannot be read, End after the last one.
    virtual TypeRead nativeType(int index, MediaTypeInfo& type) = 0;
    // Makes native type `index` the current one, its subtype replaced by
    // `format` unless that is Unknown; true with the current type read back
    // when it was taken and reads with a known format.
    virtual bool setType(int index, NativeFormat format, MediaTypeInfo& current) = 0;
    // Waits for the next sample; the sample of the previous read is released.
    virtual ReadResult read() = 0;
    // The bytes of the last sample read, as one buffer valid until the next
    // read; false when they cannot be had.
    virtual bool lockSample(const std::uint8_t*& data, std::size_t& length) = 0;
    // Decodes MJPG bytes into top-down 32-bit pixels (width x 4 bytes a row).
    virtual bool decodeJpeg(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& pixels,
                            int& width, int& height) = 0;
    // Ends the run: the reader and the source go, the platform stops.
    virtual void close() = 0;
};

using ReaderFactory = std::function<std::unique_ptr<SampleReader>()>;

// The reader of this platform's cameras (Media Foundation on Windows; a
// reader that never opens elsewhere).
std::unique_ptr<SampleReader> makePlatformReader();

}  // namespace cam
