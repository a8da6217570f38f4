// The cameras of Windows through Media Foundation, loaded on first use: the
// device list and the reader of one device's first video stream.
#include <windows.h>

#include <initguid.h>

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstdio>

#include "core/text.h"
#include "media/video/capture.h"
#include "media/video/mjpeg.h"
#include "media/voice/log.h"

namespace cam {

namespace {

constexpr DWORD kFirstVideo = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);

// The Media Foundation functions, found once in their libraries.
struct MfApi {
    HRESULT(WINAPI* startup)(ULONG, DWORD) = nullptr;
    HRESULT(WINAPI* shutdown)() = nullptr;
    HRESULT(WINAPI* createAttributes)(IMFAttributes**, UINT32) = nullptr;
    HRESULT(WINAPI* createMediaType)(IMFMediaType**) = nullptr;
    HRESULT(WINAPI* strideForBitmap)(DWORD, DWORD, LONG*) = nullptr;
    HRESULT(WINAPI* enumDeviceSources)(IMFAttributes*, IMFActivate***, UINT32*) = nullptr;
    HRESULT(WINAPI* createDeviceSource)(IMFAttributes*, IMFMediaSource**) = nullptr;
    HRESULT(WINAPI* createSourceReader)(IMFMediaSource*, IMFAttributes*, IMFSourceReader**) = nullptr;
    // True only when all the functions were found. Check it before calling through any pointer, as
    // some may be null.
    bool loaded = false;
};

// The target pointer's declared type decides the signature, and nothing checks it against the
// library: a wrong declaration in MfApi would compile and go wrong at the call.
template <class Function>
bool findFunction(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

// The libraries are not freed, because the pointers are kept for the life of the process. A
// missing library or function leaves `loaded` false.
MfApi loadApi() {
    MfApi api;
    HMODULE plat = LoadLibraryW(L"mfplat.dll");
    HMODULE mf = LoadLibraryW(L"mf.dll");
    HMODULE readwrite = LoadLibraryW(L"mfreadwrite.dll");
    if (!plat || !mf || !readwrite) return api;
    api.loaded = findFunction(plat, "MFStartup", api.startup) &&
                 findFunction(plat, "MFShutdown", api.shutdown) &&
                 findFunction(plat, "MFCreateAttributes", api.createAttributes) &&
                 findFunction(plat, "MFCreateMediaType", api.createMediaType) &&
                 findFunction(plat, "MFGetStrideForBitmapInfoHeader", api.strideForBitmap) &&
                 findFunction(mf, "MFEnumDeviceSources", api.enumDeviceSources) &&
                 findFunction(mf, "MFCreateDeviceSource", api.createDeviceSource) &&
                 findFunction(readwrite, "MFCreateSourceReaderFromMediaSource", api.createSourceReader);
    return api;
}

const MfApi& mfApi() {
    // Initialised once even when the capture thread and a listing arrive together. A failed load
    // is remembered too and not tried again.
    static const MfApi api = loadApi();
    return api;
}

// Nulls the pointer as well, so releasing twice does nothing; close depends on this, as it runs
// again from the destructor.
template <class T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// A string attribute of a device, empty when it has none.
std::wstring stringOf(IMFActivate* device, const GUID& key) {
    WCHAR* value = nullptr;
    UINT32 length = 0;
    if (FAILED(device->GetAllocatedString(key, &value, &length)) || !value) return {};
    std::wstring text(value, length);
    // GetAllocatedString hands over memory that the caller must free with the COM allocator; the
    // text is copied first.
    CoTaskMemFree(value);
    return text;
}

struct SubtypeFormat {
    const GUID* subtype;
    NativeFormat format;
};

// Order matters where a format has two rows, since subtypeOf takes the first: I420 asks for
// MFVideoFormat_I420 rather than IYUV, and RGB32 for MFVideoFormat_RGB32 rather than ARGB32. Read
// the other way, both rows give the same format.
const SubtypeFormat kSubtypes[] = {
    {&MFVideoFormat_NV12, NativeFormat::NV12},   {&MFVideoFormat_YUY2, NativeFormat::YUY2},
    {&MFVideoFormat_UYVY, NativeFormat::UYVY},   {&MFVideoFormat_I420, NativeFormat::I420},
    {&MFVideoFormat_IYUV, NativeFormat::I420},   {&MFVideoFormat_YV12, NativeFormat::YV12},
    {&MFVideoFormat_RGB32, NativeFormat::RGB32}, {&MFVideoFormat_ARGB32, NativeFormat::RGB32},
    {&MFVideoFormat_RGB24, NativeFormat::RGB24}, {&MFVideoFormat_MJPG, NativeFormat::MJPG},
};

NativeFormat formatOf(const GUID& subtype) {
    for (const SubtypeFormat& s : kSubtypes)
        if (IsEqualGUID(*s.subtype, subtype)) return s.format;
    return NativeFormat::Unknown;
}

// Unknown has no row and gives null, which setType takes as "leave the native subtype".
const GUID* subtypeOf(NativeFormat format) {
    for (const SubtypeFormat& s : kSubtypes)
        if (s.format == format) return s.subtype;
    return nullptr;
}

// The subtype, frame size, rate and stride of a media type; false when the
// subtype or a non-zero size cannot be read.
bool readType(IMFMediaType* type, MediaTypeInfo& info) {
    GUID subtype = {};
    UINT64 size = 0;
    if (FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) || FAILED(type->GetUINT64(MF_MT_FRAME_SIZE, &size)))
        return false;
    // Media Foundation packs the width into the high half and the height into the low one:
    // 0x00000280000001E0 is 640x480.
    info.width = static_cast<std::int32_t>(size >> 32);
    info.height = static_cast<std::int32_t>(size & 0xFFFFFFFF);
    if (info.width == 0 || info.height == 0) return false;
    info.format = formatOf(subtype);
    UINT64 rate = 0;
    // Stands when the rate is missing or its denominator is zero. The rate is packed like the
    // size: 30000 over 1001 gives about 29.97.
    info.fps = 30.0;
    if (SUCCEEDED(type->GetUINT64(MF_MT_FRAME_RATE, &rate))) {
        const auto numerator = static_cast<UINT32>(rate >> 32);
        const auto denominator = static_cast<UINT32>(rate & 0xFFFFFFFF);
        if (denominator != 0) info.fps = static_cast<double>(numerator) / denominator;
    }
    UINT32 stride = 0;
    LONG computed = 0;
    // The attribute is unsigned but holds a signed value: 0xFFFFF600 becomes -2560, a bottom-up
    // picture with 2560-byte rows. Without it the stride is computed from the subtype and width;
    // MJPG has no pixel rows, so it gets 0, as does a failed computation.
    if (SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)))
        info.stride = static_cast<std::int32_t>(stride);
    else if (info.format != NativeFormat::MJPG && info.format != NativeFormat::Unknown &&
             SUCCEEDED(mfApi().strideForBitmap(subtype.Data1, static_cast<DWORD>(info.width), &computed)))
        info.stride = computed;
    else
        info.stride = 0;
    return true;
}

// Needs a successful open before types are asked for or samples read, since reader_ is not checked
// there. Open and close belong on the same thread, because COM is started per thread. At most one
// sample is held, with at most one locked buffer.
class MfReader : public SampleReader {
public:
    ~MfReader() override { close(); }

    std::string open(const std::wstring& id, std::string& deviceName) override {
        // Fails when the thread already has another apartment model; COM is then usable but must
        // not be uninitialised by close, hence the flag.
        comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        const MfApi& api = mfApi();
        if (!api.loaded || FAILED(api.startup(MF_VERSION, MFSTARTUP_LITE))) return "camera-unsupported";
        mfStarted_ = true;
        const HRESULT opened = openSource(id, deviceName);
        // Success without a source means that no camera was found, so both the result and the
        // missing source are passed on to pick the error code.
        if (FAILED(opened) || !source_) {
            log("open source failed " + resultText(static_cast<std::uint32_t>(opened)));
            return openSourceError(static_cast<std::uint32_t>(opened), source_ != nullptr);
        }
        IMFAttributes* attributes = nullptr;
        HRESULT hr = api.createAttributes(&attributes, 1);
        // Lets the reader convert YUV pictures to RGB32 itself, which the RGB32 attempt for an
        // MJPG camera may need.
        if (SUCCEEDED(hr)) hr = attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, TRUE);
        if (SUCCEEDED(hr)) hr = api.createSourceReader(source_, attributes, &reader_);
        release(attributes);
        if (FAILED(hr)) {
            log("create reader failed " + resultText(static_cast<std::uint32_t>(hr)));
            return hresultToError(static_cast<std::uint32_t>(hr), "camera-open-failed");
        }
        // Everything is deselected first, so that a device with further streams, such as sound,
        // delivers only its video.
        reader_->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE);
        reader_->SetStreamSelection(kFirstVideo, TRUE);
        return {};
    }

    TypeRead nativeType(int index, MediaTypeInfo& info) override {
        IMFMediaType* type = nullptr;
        // Running past the last type is reported as a failure, so any failure ends the
        // enumeration.
        if (FAILED(reader_->GetNativeMediaType(kFirstVideo, static_cast<DWORD>(index), &type)))
            return TypeRead::End;
        const bool read = readType(type, info);
        release(type);
        return read ? TypeRead::Read : TypeRead::Unusable;
    }

    bool setType(int index, NativeFormat format, MediaTypeInfo& current) override {
        IMFMediaType* native = nullptr;
        if (FAILED(reader_->GetNativeMediaType(kFirstVideo, static_cast<DWORD>(index), &native)))
            return false;
        // Only borrows the pointer: the references are held by `native` and `converted`, and just
        // those two are released.
        IMFMediaType* chosen = native;
        IMFMediaType* converted = nullptr;
        const GUID* subtype = subtypeOf(format);
        if (subtype) {
            if (FAILED(mfApi().createMediaType(&converted)) || FAILED(native->CopyAllItems(converted)) ||
                FAILED(converted->SetGUID(MF_MT_SUBTYPE, *subtype))) {
                release(converted);
                release(native);
                return false;
            }
            // The copy keeps size and rate, but the stride describes the native rows: at a width
            // of 640, YUY2 rows take 1280 bytes while NV12 luma rows take 640.
            converted->DeleteItem(MF_MT_DEFAULT_STRIDE);
            chosen = converted;
        }
        const HRESULT set = reader_->SetCurrentMediaType(kFirstVideo, nullptr, chosen);
        release(converted);
        release(native);
        if (FAILED(set)) return false;
        IMFMediaType* type = nullptr;
        // Reads back what the reader settled on, so size and stride describe the samples that will
        // arrive rather than the request.
        if (FAILED(reader_->GetCurrentMediaType(kFirstVideo, &type))) return false;
        const bool read = readType(type, current);
        release(type);
        return read && current.format != NativeFormat::Unknown;
    }

    ReadResult read() override {
        // Ends the life of the previous sample, and with it the pointer that lockSample gave out.
        releaseSample();
        ReadResult result;
        DWORD stream = 0, flags = 0;
        LONGLONG time = 0;
        IMFSample* sample = nullptr;
        const HRESULT hr = reader_->ReadSample(kFirstVideo, 0, &stream, &flags, &time, &sample);
        if (FAILED(hr)) {
            result.status = ReadResult::Status::Failed;
            result.result = static_cast<std::uint32_t>(hr);
            return result;
        }
        // Checked apart from the result, because ReadSample reports these conditions in its flags
        // while the call itself succeeds.
        if (flags & (MF_SOURCE_READERF_ERROR | MF_SOURCE_READERF_ENDOFSTREAM)) {
            release(sample);
            result.status = ReadResult::Status::Ended;
            return result;
        }
        if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) {
            result.typeChanged = true;
            IMFMediaType* type = nullptr;
            if (SUCCEEDED(reader_->GetCurrentMediaType(kFirstVideo, &type)) &&
                !readType(type, result.changed))
                result.changed = MediaTypeInfo();
            release(type);
        }
        sample_ = sample;
        // A successful read may bring no sample, for instance at a gap in the stream; the caller
        // then simply reads again.
        result.status = sample ? ReadResult::Status::Sample : ReadResult::Status::NoSample;
        return result;
    }

    bool lockSample(const std::uint8_t*& data, std::size_t& length) override {
        // One lock per sample: a second one would overwrite buffer_ and lose the reference and the
        // lock it stands for.
        if (!sample_ || buffer_) return false;
        if (FAILED(sample_->ConvertToContiguousBuffer(&buffer_))) return false;
        BYTE* bytes = nullptr;
        DWORD most = 0, current = 0;
        if (FAILED(buffer_->Lock(&bytes, &most, &current))) {
            release(buffer_);
            return false;
        }
        data = bytes;
        // The bytes actually filled, not `most`, which is the buffer's capacity.
        length = current;
        return true;
    }

    bool decodeJpeg(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& pixels,
                    int& width, int& height) override {
        return decodeMjpeg(data, length, pixels, width, height);
    }

    // Undoes open in reverse: sample, reader and source go before Media Foundation is shut down,
    // and COM goes last. It copes with an open that stopped halfway, and a second call finds
    // nothing left to do.
    void close() override {
        releaseSample();
        release(reader_);
        // Also reached when the source opened but no reader could be made for it.
        if (source_) source_->Shutdown();
        release(source_);
        if (mfStarted_) mfApi().shutdown();
        mfStarted_ = false;
        if (comStarted_) CoUninitialize();
        comStarted_ = false;
    }

private:
    // The device `id`, or the first one for an empty id (its name kept); a
    // success without a source when there is no camera.
    HRESULT openSource(const std::wstring& id, std::string& deviceName) {
        const MfApi& api = mfApi();
        IMFAttributes* attributes = nullptr;
        HRESULT hr = api.createAttributes(&attributes, 2);
        if (SUCCEEDED(hr))
            hr = attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE,
                                     MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
        if (SUCCEEDED(hr) && !id.empty()) {
            hr = attributes->SetString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK, id.c_str());
            // With an id the device is opened directly, without a listing, and deviceName is left
            // as it was.
            if (SUCCEEDED(hr)) hr = api.createDeviceSource(attributes, &source_);
        } else if (SUCCEEDED(hr)) {
            IMFActivate** devices = nullptr;
            UINT32 count = 0;
            hr = api.enumDeviceSources(attributes, &devices, &count);
            // With no camera, hr stays a success and source_ null, the case that open tests for.
            if (SUCCEEDED(hr) && count > 0) {
                hr = devices[0]->ActivateObject(IID_IMFMediaSource, reinterpret_cast<void**>(&source_));
                deviceName = app::wideToUtf8(stringOf(devices[0], MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME));
            }
            // Each entry holds a reference of its own and the array is a separate allocation, so
            // both are let go, even though only the first device was used.
            for (UINT32 i = 0; i < count; ++i) devices[i]->Release();
            CoTaskMemFree(devices);
        }
        release(attributes);
        return hr;
    }

    void releaseSample() {
        // Unlocked before its release. buffer_ is set only while locked, as lockSample drops it
        // when Lock fails.
        if (buffer_) buffer_->Unlock();
        release(buffer_);
        release(sample_);
    }

    bool comStarted_ = false;
    bool mfStarted_ = false;
    IMFMediaSource* source_ = nullptr;
    IMFSourceReader* reader_ = nullptr;
    IMFSample* sample_ = nullptr;
    IMFMediaBuffer* buffer_ = nullptr;
};

}  // namespace

bool loadMediaFoundation() {
    return mfApi().loaded;
}

std::unique_ptr<SampleReader> makePlatformReader() {
    return std::make_unique<MfReader>();
}

// Starts and ends COM and Media Foundation for itself, so it needs no open reader. `error` is
// written only on failure: an empty list without a code means that no camera is present.
std::vector<Device> listPlatformDevices(std::string* error) {
    std::vector<Device> list;
    auto failed = [&](const std::string& code) {
        if (error) *error = code;
    };
    const MfApi& api = mfApi();
    if (!api.loaded) {
        failed("camera-unsupported");
        return list;
    }
    // A caller's thread already in a single-threaded apartment makes this fail; the listing goes
    // on, and only the matching CoUninitialize is left out.
    const bool comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    if (FAILED(api.startup(MF_VERSION, MFSTARTUP_LITE))) {
        failed("camera-unsupported");
    } else {
        IMFAttributes* attributes = nullptr;
        IMFActivate** devices = nullptr;
        UINT32 count = 0;
        HRESULT hr = api.createAttributes(&attributes, 1);
        if (SUCCEEDED(hr))
            hr = attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE,
                                     MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
        if (SUCCEEDED(hr)) hr = api.enumDeviceSources(attributes, &devices, &count);
        if (FAILED(hr)) failed(hresultToError(static_cast<std::uint32_t>(hr), "camera-open-failed"));
        for (UINT32 i = 0; SUCCEEDED(hr) && i < count; ++i) {
            Device device{stringOf(devices[i], MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME),
                          stringOf(devices[i], MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK)};
            // Numbered from one by position in the listing: a nameless second camera becomes
            // "Camera 2".
            if (device.name.empty()) device.name = L"Camera " + std::to_wstring(i + 1);
            list.push_back(device);
        }
        for (UINT32 i = 0; i < count; ++i) devices[i]->Release();
        if (devices) CoTaskMemFree(devices);
        // The last Media Foundation object goes before the shutdown that follows.
        release(attributes);
        api.shutdown();
    }
    if (comStarted) CoUninitialize();
    return list;
}

}  // namespace cam
