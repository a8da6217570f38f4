/*
 * Encodes pictures as PNG or JPEG through GDI+, straight to a file or by way of a memory stream
 * into a string. The longest path, encodeJpegFile, loads a file, turns it upright by its EXIF
 * orientation, flattens it onto white at the target size and hands the result to
 * encodeGdiplusJpeg. Functions that need a stream create and release their own, so no state is
 * shared between calls. GDI+ must already be started.
 */
#include <vector>

#include "forms/draw/image_gdiplus_win.h"
#include "forms/draw/image_rules.h"

namespace vcl {
namespace {

const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const CLSID kJpegEncoder = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr PROPID kExifOrientation = 274;
constexpr std::size_t kShortestJpeg = 4;

// The EXIF orientation value of the picture, 0 when it has none.
int orientationOf(Gdiplus::Image& picture) {
    UINT size = picture.GetPropertyItemSize(kExifOrientation);
    // A missing property reports size 0. For a present one the size covers the PropertyItem header
    // and the value it points to, so the buffer takes all of it.
    if (size < sizeof(Gdiplus::PropertyItem)) return 0;
    std::vector<std::uint8_t> buffer(size);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    if (picture.GetPropertyItem(kExifOrientation, size, item) != Gdiplus::Ok) return 0;
    if (item->type != PropertyTagTypeShort || item->length < 2 || !item->value) return 0;
    const auto* v = static_cast<const std::uint8_t*>(item->value);
    // Low byte first: the bytes 06 00 give 6.
    return v[0] | (v[1] << 8);
}

// The whole content of a memory stream.
std::string streamBytes(IStream* stream) {
    STATSTG info = {};
    if (FAILED(stream->Stat(&info, STATFLAG_NONAME)) || info.cbSize.QuadPart == 0) return {};
    std::string bytes(static_cast<std::size_t>(info.cbSize.QuadPart), '\0');
    LARGE_INTEGER start = {};
    ULONG read = 0;
    // Saving moves the stream position, so go back to the start or the read would miss the data.
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)))
        return {};
    bytes.resize(read);
    return bytes;
}

}  // namespace

std::string encodeGdiplusJpeg(Gdiplus::Image& picture, ULONG level) {
    Gdiplus::EncoderParameters params;
    params.Count = 1;
    params.Parameter[0].Guid = Gdiplus::EncoderQuality;
    params.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    params.Parameter[0].NumberOfValues = 1;
    // GDI+ gets the quality through a pointer, so level has to stay alive until Save returns.
    params.Parameter[0].Value = &level;
    IStream* stream = nullptr;
    // TRUE ties the memory to the stream and Release frees both, so the bytes must be copied out
    // first.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
    std::string bytes;
    if (picture.Save(stream, &kJpegEncoder, &params) == Gdiplus::Ok) bytes = streamBytes(stream);
    stream->Release();
    return bytes;
}

void saveBitmapPng(HBITMAP bitmap, const wchar_t* path) {
    if (!bitmap || !path) return;
    Gdiplus::Bitmap picture(bitmap, nullptr);
    if (picture.GetLastStatus() != Gdiplus::Ok) return;
    picture.Save(path, &kPngEncoder, nullptr);
}

bool encodeBitmapPng(const Bitmap& bitmap, std::string& png) {
    png.clear();
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return false;
    // GDI+ works on the caller's pixels in place: rows of width * 4 bytes, colors premultiplied by
    // alpha.
    Gdiplus::Bitmap picture(bitmap.width, bitmap.height, bitmap.width * 4, PixelFormat32bppPARGB,
                            static_cast<BYTE*>(bitmap.bits));
    if (picture.GetLastStatus() == Gdiplus::Ok && picture.Save(stream, &kPngEncoder, nullptr) == Gdiplus::Ok)
        png = streamBytes(stream);
    stream->Release();
    return true;
}

}  // namespace vcl

namespace app {

// Clears jpegBytes at once but sets width and height only on success, so a caller must not read
// them after false.
bool encodeJpegFile(const wchar_t* path, int maxSide, int quality, std::string& jpegBytes, int& width,
                    int& height) {
    jpegBytes.clear();
    if (!path) return false;
    Gdiplus::Bitmap picture(path, FALSE);
    if (picture.GetLastStatus() != Gdiplus::Ok || picture.GetWidth() == 0 || picture.GetHeight() == 0)
        return false;
    // Rotate before reading the size: a quarter turn swaps the sides, so a 400 x 300 picture
    // counts as 300 x 400 from here on.
    switch (vcl::exifRotation(vcl::orientationOf(picture))) {
        case 90:
            picture.RotateFlip(Gdiplus::Rotate90FlipNone);
            break;
        case 180:
            picture.RotateFlip(Gdiplus::Rotate180FlipNone);
            break;
        case 270:
            picture.RotateFlip(Gdiplus::Rotate270FlipNone);
            break;
        default:
            break;
    }
    int sourceWidth = static_cast<int>(picture.GetWidth());
    int sourceHeight = static_cast<int>(picture.GetHeight());
    int newWidth = 0, newHeight = 0;
    vcl::jpegTargetSize(sourceWidth, sourceHeight, maxSide, &newWidth, &newHeight);

    Gdiplus::Bitmap flat(newWidth, newHeight, PixelFormat24bppRGB);
    if (flat.GetLastStatus() != Gdiplus::Ok) return false;
    {
        // The inner block ends the Graphics before the encoder reads flat.
        Gdiplus::Graphics g(&flat);
        // The 24-bit target has no alpha, so transparent parts of the source come out white.
        g.Clear(Gdiplus::Color(255, 255, 255, 255));
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        if (!vcl::drawResampled(g, picture, Gdiplus::Rect(0, 0, newWidth, newHeight), sourceWidth,
                                sourceHeight))
            return false;
    }

    std::string bytes = vcl::encodeGdiplusJpeg(flat, static_cast<ULONG>(vcl::clampJpegQuality(quality)));
    // A failed encoding comes back as an empty string and is rejected here too.
    if (bytes.size() < vcl::kShortestJpeg) return false;
    jpegBytes = std::move(bytes);
    width = newWidth;
    height = newHeight;
    return true;
}

}  // namespace app
