// Pictures: decoding every format from bytes, the pack pictures with their
// name rules and made glyphs, emoticon frames, scaled copies (including a
// freed and reallocated source), image lists and their registry, PNG and
// JPEG writing.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/avatar_lists.h"
#include "forms/draw/image.h"
#include "forms/pack/form_stream.h"
#include "forms/pack/pack.h"
#include "tests/win/program_path.h"
#include "tests/win/win_test_util.h"

namespace {

// The class ids under which GDI+ publishes its built-in BMP, JPEG and PNG encoders. They are
// fixed, so a fixture can hand one straight to Save without walking the list of installed
// encoders.
const CLSID kBmpEncoder = {0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const CLSID kJpegEncoder = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// Indexes the pack of the program under test (read as a data file).
bool indexProgramPack() {
    // A function-local static runs its initialiser on the first call only. SetUp calls this before
    // each test, so later tests get the remembered answer, a failure included, and the pack is
    // indexed once per process.
    static const bool indexed = [] {
        // Mapped as data, so none of the program's code runs. The module stays loaded after
        // success because the block given to indexPack lies inside its mapping.
        HMODULE exe =
            LoadLibraryExW(wintest::hostPath(wintest::kProgramPath).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!exe) return false;
        // Type 10 is RT_RCDATA, raw bytes. Each following step runs only if the one before it
        // found something, so a missing resource ends as a null block and a false result.
        HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(100), MAKEINTRESOURCEW(10));
        HGLOBAL loaded = found ? LoadResource(exe, found) : nullptr;
        const void* block = loaded ? LockResource(loaded) : nullptr;
        return block && app::indexPack(static_cast<const std::uint8_t*>(block), SizeofResource(exe, found));
    }();
    return indexed;
}

// Fixture for the tests below. A fatal failure in SetUp keeps the test body from running, so a
// test may take both the graphics and the pack index for granted.
class Images : public ::testing::Test {
protected:
    void SetUp() override {
        // This has to come first: the helpers create Gdiplus objects directly, which work only
        // once GDI+ has been started.
        ASSERT_TRUE(vcl::initGraphics());
        ASSERT_TRUE(indexProgramPack());
    }
};

// Reads one 32-bit pixel, counting rows from the top. At 4 bytes a pixel the rows need no padding,
// so the index is y * width + x: in a picture 4 wide, (3, 1) is element 7. Coordinates aren't
// checked and must lie inside the picture.
std::uint32_t pixelAt(const vcl::Bitmap* b, int x, int y) {
    return static_cast<const std::uint32_t*>(b->bits)[y * b->width + x];
}

// Premultiplied BGRA of a straight colour.
std::uint32_t premultiplied(int a, int r, int g, int b) {
    // Scales a channel by alpha, rounding to nearest. Full red at alpha 128 gives (255 * 128 +
    // 127) / 255 = 128, so the half-transparent red used below is 0x80800000.
    auto mul = [a](int c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
    // Alpha goes in the top byte and blue in the lowest, which in little-endian memory is the
    // order B, G, R, A.
    return (static_cast<std::uint32_t>(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// Compares the four channels one by one, alpha included. A difference equal to the tolerance still
// passes, and a tolerance of 0 asks for equal pixels.
bool nearPixel(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        // Both bytes become signed before the subtraction; unsigned, 3 - 5 would wrap to a huge
        // value and the lower limit could not be tested.
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

// Copies a whole stream into a vector: the size comes from Stat, then the stream is read from its
// start. The caller keeps its reference to the stream.
std::vector<std::uint8_t> streamContent(IStream* stream) {
    STATSTG info = {};
    // STATFLAG_NONAME leaves out the name string, which the caller would otherwise have to free.
    stream->Stat(&info, STATFLAG_NONAME);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.cbSize.QuadPart));
    LARGE_INTEGER start = {};
    // The encoder leaves the position behind its last written byte, so without this rewind the
    // read would find nothing.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    // Trims to what was really read; a read that delivers nothing gives an empty vector.
    bytes.resize(read);
    return bytes;
}

// A picture of 4 x 2 blocks of block x block pixels encoded by GDI+: red,
// green, blue, white on top, black and three greys below; the last block half
// transparent when `alpha` is set.
std::vector<std::uint8_t> encodedFixture(const CLSID& encoder, bool alpha, int block = 1) {
    Gdiplus::Bitmap picture(4 * block, 2 * block, PixelFormat32bppARGB);
    const Gdiplus::Color colours[] = {
        {255, 255, 0, 0},     {255, 0, 255, 0},
        {255, 0, 0, 255},     {255, 255, 255, 255},
        {255, 0, 0, 0},       {255, 64, 64, 64},
        {255, 128, 128, 128}, {static_cast<BYTE>(alpha ? 128 : 255), 255, 0, 0},
    };
    for (int y = 0; y < 2 * block; ++y) {
        // Integer division maps a pixel to its block, and blocks count left to right, then down.
        // With block 8, pixel (25, 9) gives 9 / 8 * 4 + 25 / 8 = 7, the last colour.
        for (int x = 0; x < 4 * block; ++x) picture.SetPixel(x, y, colours[y / block * 4 + x / block]);
    }
    IStream* stream = nullptr;
    // TRUE ties the memory to the stream, so the Release below frees both. The bytes must
    // therefore be copied out before it.
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    std::vector<std::uint8_t> bytes;
    // If encoding fails the vector stays empty, which the callers notice by its size.
    if (picture.Save(stream, &encoder, nullptr) == Gdiplus::Ok) bytes = streamContent(stream);
    stream->Release();
    return bytes;
}

// A 4 x 2 GIF of two frames: first red, black, blue, black over a black row,
// then all blue.
std::vector<std::uint8_t> twoFrameGif() {
    return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x02, 0x00, 0xF1, 0x00, 0x00, 0x00, 0x00,
            0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x21, 0xFF, 0x0B, 0x4E, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32,
            0x2E, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02,
            0x00, 0x00, 0x02, 0x04, 0x0C, 0x04, 0x99, 0x05, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00, 0xFF,
            0x00, 0x00, 0x00, 0x02, 0x03, 0x84, 0x6F, 0x05, 0x00, 0x3B};
}

// A 2 x 2 icon file of one 32-bit image: top row red and half-transparent
// blue, bottom row green and transparent.
std::vector<std::uint8_t> iconFixture() {
    std::vector<std::uint8_t> b;
    // Icon files are little-endian, so the low byte is pushed first; u32 builds on this by writing
    // its low half before its high half.
    auto u16 = [&b](unsigned v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(0), u16(1), u16(1);                            // reserved, icon, one image
    b.insert(b.end(), {2, 2, 0, 0}), u16(1), u16(32);  // 2 x 2, no palette, planes, bits
    // A 40-byte bitmap header, 2 * 2 pixels of 4 bytes, and the 8-byte mask: 64 bytes in all.
    const unsigned imageSize = 40 + 16 + 8;
    // The image starts at 22, right behind the 6-byte directory header and its single 16-byte
    // entry.
    u32(imageSize), u32(22);
    // The bitmap header gives the height as 4, twice that of the picture, because an icon counts
    // the colour rows and the mask rows together. The later 16 is the size of the colour rows
    // alone.
    u32(40), u32(2), u32(4), u16(1), u16(32), u32(0), u32(16), u32(0), u32(0), u32(0), u32(0);
    // Rows bottom-up, BGRA.
    b.insert(b.end(), {0, 255, 0, 255, 0, 0, 0, 0});
    // Written second, so this is the top row: opaque red, then blue at alpha 128. The colours are
    // straight, not premultiplied; the decoder has to do the multiplying.
    b.insert(b.end(), {0, 0, 255, 255, 255, 0, 0, 128});
    // Two pixels need only two mask bits, but mask rows are padded to 4 bytes. The bits are all
    // zero, so the mask hides nothing and transparency comes from the alpha bytes.
    for (int i = 0; i < 8; ++i) b.push_back(0);  // AND mask, two rows of 4 bytes
    return b;
}

TEST_F(Images, DecodesEveryFormatFromBytes) {
    struct Case {
        const char* format;
        std::vector<std::uint8_t> bytes;
        // Side of one colour block in pixels. JPEG gets 8 so that each colour has a flat area
        // whose middle can be sampled away from the blurred edges.
        int block;
        int tolerance;  // JPEG is lossy
        // Set for the PNG alone, whose last block is encoded half transparent.
        bool alpha;
    } cases[] = {
        {"png", encodedFixture(kPngEncoder, true), 1, 0, true},
        {"bmp", encodedFixture(kBmpEncoder, false), 1, 0, false},
        {"gif", twoFrameGif(), 1, 0, false},
        {"jpeg", encodedFixture(kJpegEncoder, false, 8), 8, 32, false},
    };
    for (const Case& c : cases) {
        // Stops here when a fixture could not be encoded, so that this isn't mistaken for a
        // decoder failure.
        ASSERT_GT(c.bytes.size(), 8u) << c.format;
        // With false as the last argument the caller owns the result, so it goes into a
        // unique_ptr.
        std::unique_ptr<vcl::Bitmap> b(
            vcl::decodeImage(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), false));
        ASSERT_TRUE(b) << c.format;
        ASSERT_EQ(b->width, 4 * c.block) << c.format;
        ASSERT_EQ(b->height, 2 * c.block) << c.format;
        ASSERT_TRUE(b->bits) << c.format;
        auto at = [&](int bx, int by) {
            // Samples the middle of a block: for block 8, bx 2 gives x = 2 * 8 + 4 = 20. For block
            // 1 the added half is 0 and the pixel itself is read.
            return pixelAt(b.get(), bx * c.block + c.block / 2, by * c.block + c.block / 2);
        };
        // Red, blue and black are checked at the three places where the hand-written GIF and the
        // encoded fixture agree. The GIF has black where the others have green, so that block
        // isn't compared.
        EXPECT_TRUE(nearPixel(at(0, 0), premultiplied(255, 255, 0, 0), c.tolerance)) << c.format;
        EXPECT_TRUE(nearPixel(at(2, 0), premultiplied(255, 0, 0, 255), c.tolerance)) << c.format;
        EXPECT_TRUE(nearPixel(at(0, 1), premultiplied(255, 0, 0, 0), c.tolerance)) << c.format;
        if (c.alpha) {
            // Allows one step of difference, since premultiplying half alpha can be rounded in
            // more than one way.
            EXPECT_TRUE(nearPixel(at(3, 1), premultiplied(128, 255, 0, 0), 1))
                << c.format << " " << std::hex << at(3, 1);
        }
    }

    // The icon is checked apart from the table because it is 2 x 2 and not 4 x 2 blocks.
    std::vector<std::uint8_t> icon = iconFixture();
    std::unique_ptr<vcl::Bitmap> b(
        vcl::decodeImage(icon.data(), static_cast<std::uint32_t>(icon.size()), false));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 2);
    EXPECT_EQ(b->height, 2);
    EXPECT_EQ(pixelAt(b.get(), 0, 0), premultiplied(255, 255, 0, 0));
    EXPECT_TRUE(nearPixel(pixelAt(b.get(), 1, 0), premultiplied(128, 0, 0, 255), 1))
        << std::hex << pixelAt(b.get(), 1, 0);
    EXPECT_EQ(pixelAt(b.get(), 0, 1), premultiplied(255, 0, 255, 0));
    // A fully transparent pixel must be zero in all four channels: premultiplied by alpha 0, no
    // colour may be left over.
    EXPECT_EQ(pixelAt(b.get(), 1, 1), 0u);
}

// A picture from outside is fitted into the box with its alpha kept; one
// beyond the bound and one of a format other than PNG, JPEG, GIF or BMP are
// refused, though the decoder reads them.
TEST_F(Images, OutsidePicturesAreBoundedAndFitted) {
    // Blocks of 100 pixels make a picture of 400 x 200.
    const std::vector<std::uint8_t> png = encodedFixture(kPngEncoder, true, 100);
    // The box allows a factor of 280 / 400 = 0.7 across and 240 / 200 = 1.2 down. The smaller one
    // counts for both directions, which keeps the proportions and gives 280 x 140.
    std::unique_ptr<vcl::Bitmap> fitted = vcl::decodeOutsideImage(png.data(), png.size(), 280, 240);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->width, 280);
    EXPECT_EQ(fitted->height, 140);
    // The middle of the last block, (350, 150), lands at (245, 105) after scaling by 0.7; the
    // middle of the red block, (50, 50), lands at (35, 35).
    EXPECT_TRUE(nearPixel(pixelAt(fitted.get(), 245, 105), premultiplied(128, 255, 0, 0), 2))
        << std::hex << pixelAt(fitted.get(), 245, 105);
    EXPECT_TRUE(nearPixel(pixelAt(fitted.get(), 35, 35), premultiplied(255, 255, 0, 0), 2));
    // A box larger than the picture leaves it at 400 x 200: fitting only shrinks.
    std::unique_ptr<vcl::Bitmap> whole = vcl::decodeOutsideImage(png.data(), png.size(), 1000, 1000);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, 400);
    EXPECT_EQ(whole->height, 200);

    std::vector<std::uint8_t> wide;
    {
        // One row of 8193 pixels. The picture has few pixels in total, so it is the width that
        // gets it refused.
        Gdiplus::Bitmap picture(8193, 1, PixelFormat32bppARGB);
        IStream* stream = nullptr;
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
        if (picture.Save(stream, &kPngEncoder, nullptr) == Gdiplus::Ok) wide = streamContent(stream);
        stream->Release();
    }
    std::vector<std::uint8_t> icon = iconFixture();
    for (std::vector<std::uint8_t>* refused : {&wide, &icon}) {
        // Empty input would be refused as well and would make the next check pass without proving
        // anything.
        ASSERT_FALSE(refused->empty());
        EXPECT_FALSE(vcl::decodeOutsideImage(refused->data(), refused->size(), 280, 240));
        // The plain decoder reads the same bytes, which shows that the refusal comes from the
        // stricter rules and not from a broken fixture.
        std::unique_ptr<vcl::Bitmap> read(
            vcl::decodeImage(refused->data(), static_cast<std::uint32_t>(refused->size()), false));
        EXPECT_TRUE(read);
    }
}

TEST_F(Images, RefusesWhatIsNoPictureAndCachesByAddress) {
    const std::uint8_t junk[] = "this is not a picture at all";
    EXPECT_EQ(vcl::decodeImage(junk, sizeof junk, false), nullptr);
    EXPECT_EQ(vcl::decodeImage(junk, 0, false), nullptr);
    EXPECT_EQ(vcl::decodeImage(nullptr, 10, false), nullptr);
    // Asked twice with caching on: a failed decode must give null the second time too.
    EXPECT_EQ(vcl::decodeImage(junk, sizeof junk, true), nullptr);
    EXPECT_EQ(vcl::decodeImage(junk, sizeof junk, true), nullptr);

    std::vector<std::uint8_t> png = encodedFixture(kPngEncoder, false);
    // A cached result is shared, as the next check shows, so it is held as a plain pointer and not
    // deleted here.
    vcl::Bitmap* cached = vcl::decodeImage(png.data(), static_cast<std::uint32_t>(png.size()), true);
    ASSERT_TRUE(cached);
    EXPECT_EQ(vcl::decodeImage(png.data(), static_cast<std::uint32_t>(png.size()), true), cached);
    std::unique_ptr<vcl::Bitmap> own(
        vcl::decodeImage(png.data(), static_cast<std::uint32_t>(png.size()), false));
    ASSERT_TRUE(own);
    // Asking without the cache makes a separate bitmap even though the same bytes are already
    // cached; otherwise the unique_ptr would delete the shared one.
    EXPECT_NE(own.get(), cached);
}

TEST_F(Images, PictureDataOfFormProperties) {
    std::vector<std::uint8_t> png = encodedFixture(kPngEncoder, false);
    auto binaryValue = [](const std::vector<std::uint8_t>& bytes) {
        vcl::FormValue v;
        v.kind = vcl::FormValueKind::Binary;
        v.binary = {bytes.data(), static_cast<std::uint32_t>(bytes.size())};
        return v;
    };
    // A picture stored behind its length-prefixed class name.
    std::vector<std::uint8_t> withClass = {9, 'T', 'P', 'n', 'g', 'I', 'm', 'a', 'g', 'e'};
    // The leading 9 is the number of letters in the class name, so the decoder has to step over 10
    // bytes before it meets the PNG signature.
    withClass.insert(withClass.end(), png.begin(), png.end());
    vcl::Bitmap* b = vcl::decodePictureData(binaryValue(withClass));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 4);

    std::vector<std::uint8_t> icon = {5, 'T', 'I', 'c', 'o', 'n'};
    // Behind the class name there are only zeros, no readable icon. The picture still comes out,
    // because data of this class is answered with the APPICON picture from the pack.
    icon.resize(40, 0);
    EXPECT_EQ(vcl::decodePictureData(binaryValue(icon)), vcl::getPackImage("APPICON"));
    // Without this the comparison above would also hold if both sides were null.
    ASSERT_NE(vcl::getPackImage("APPICON"), nullptr);

    std::vector<std::uint8_t> lateBitmap(30, ' ');
    std::vector<std::uint8_t> bmp = encodedFixture(kBmpEncoder, false);
    lateBitmap.insert(lateBitmap.end(), bmp.begin(), bmp.end());
    // The BMP is valid but starts 30 bytes in, and the result is null: a picture that far from the
    // start isn't searched out.
    EXPECT_EQ(vcl::decodePictureData(binaryValue(lateBitmap)), nullptr);

    vcl::FormValue text;
    text.kind = vcl::FormValueKind::String;
    // The kind is checked too: a value that isn't binary gives null.
    EXPECT_EQ(vcl::decodePictureData(text), nullptr);
}

// Decodes a pack entry through the cache, or gives null if there is no such entry. Since the cache
// returns the same bitmap for the same address, pointer equality with getPackImage proves that it
// chose exactly this entry.
vcl::Bitmap* packEntryPicture(const std::string& entry) {
    std::uint32_t size = 0;
    const std::uint8_t* data = app::findPackEntry(entry, &size);
    return data ? vcl::decodeImage(data, size, true) : nullptr;
}

TEST_F(Images, PackPictureNameRules) {
    // Avatars prefer the second style and come 28 x 28.
    vcl::Bitmap* u54 = vcl::getPackImage("U54");
    ASSERT_TRUE(u54);
    EXPECT_EQ(u54->width, 28);
    EXPECT_EQ(u54->height, 28);
    EXPECT_EQ(u54, packEntryPicture("P:ANDROID_U54"));
    EXPECT_EQ(vcl::getPackImage("U3"), packEntryPicture("P:ANDROID_U3"));
    // A repeated request returns the same bitmap, so callers can compare pack pictures by pointer.
    EXPECT_EQ(vcl::getPackImage("U54"), u54);
    // Other names take their own entry first and the second style after.
    EXPECT_EQ(vcl::getPackImage("CAM"), packEntryPicture("P:CAM"));
    EXPECT_NE(vcl::getPackImage("CAM"), packEntryPicture("P:ANDROID_CAM"));
    // Makes sure that the pack has no entry under the plain name, so the picture below can only
    // come from the fallback.
    ASSERT_EQ(app::findPackEntry("P:MUTE", nullptr), nullptr);
    ASSERT_NE(vcl::getPackImage("MUTE"), nullptr);
    EXPECT_EQ(vcl::getPackImage("MUTE"), packEntryPicture("P:ANDROID_MUTE"));
    // A wide picture keeps its size.
    vcl::Bitmap* wide = vcl::getPackImage("ZUNA_LOGO_WIDE");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide, packEntryPicture("P:ZUNA_LOGO_WIDE"));
    // An absent number, no number, a letter after the number, an unknown name and a lower-case
    // prefix.
    for (const char* missing : {"U55", "U", "U1a", "NOPE", "u1"}) {
        EXPECT_EQ(vcl::getPackImage(missing), nullptr) << missing;
        // Asked again on purpose: the answer after a first miss must still be null.
        EXPECT_EQ(vcl::getPackImage(missing), nullptr) << missing;
    }
}

TEST_F(Images, EmoticonsAreRegisteredForAnimation) {
    vcl::Bitmap* e5 = vcl::getPackImage("E5");
    ASSERT_TRUE(e5);
    // The id is the number in the name.
    EXPECT_EQ(e5->emoticonId, 5);
    vcl::Bitmap* e193 = vcl::getPackImage("E193");
    ASSERT_TRUE(e193);
    // This one has a picture, but its id stays 0: having a picture in the pack isn't enough to get
    // an emoticon id.
    EXPECT_EQ(e193->emoticonId, 0);
    EXPECT_EQ(vcl::getPackImage("Ex"), nullptr);
    // 324 is also the emoticon whose frames the next test counts.
    EXPECT_EQ(vcl::getPackImage("E324")->emoticonId, 324);
}

TEST_F(Images, AnimatedEmoticonFramesAndDelays) {
    EXPECT_EQ(vcl::animationFrameCount(324), 34);
    EXPECT_EQ(vcl::animationFrameCount(326), 14);
    // A still emoticon counts as one frame, while an unknown id has none.
    EXPECT_EQ(vcl::animationFrameCount(5), 1);
    EXPECT_EQ(vcl::animationFrameCount(999), 0);
    vcl::AnimatedImage* anim = vcl::getAnimatedImage(324);
    ASSERT_TRUE(anim);
    ASSERT_EQ(anim->delays.size(), 34u);
    for (std::uint32_t d : anim->delays) EXPECT_EQ(d, 60u);
    EXPECT_EQ(anim->totalMs, 34u * 60u);
    // Frame n covers the times from 60 * n up to, but not including, 60 * (n + 1), so 59 is still
    // frame 0 and 60 is already frame 1.
    EXPECT_EQ(vcl::animationFrameAt(324, 59), 0);
    EXPECT_EQ(vcl::animationFrameAt(324, 60), 1);
    // Time wraps at the total of 34 * 60 = 2040 ms. What remains is 125, and 125 / 60 = 2.
    EXPECT_EQ(vcl::animationFrameAt(324, 2040 + 125), 2);
    EXPECT_EQ(vcl::animationFrameAt(999, 500), 0);
    // The animation is kept, so asking again returns the same object.
    EXPECT_EQ(vcl::getAnimatedImage(324), anim);

    // The bounds are checked only after this explicit call. The box must have some width and end
    // within 192 on both axes.
    anim->computeBounds();
    EXPECT_GT(anim->boundsWidth, 0);
    EXPECT_LE(anim->boundsX + anim->boundsWidth, 192);
    EXPECT_LE(anim->boundsY + anim->boundsHeight, 192);
}

// A bitmap of w x h filled with one premultiplied pixel value.
std::unique_ptr<vcl::Bitmap> filled(int w, int h, std::uint32_t pixel) {
    std::unique_ptr<vcl::Bitmap> b = vcl::createBitmap(w, h);
    // Fills the pixels as one run, which is right because 32-bit rows follow each other without
    // gaps. If the bitmap could not be made, null is returned.
    if (b) std::fill_n(static_cast<std::uint32_t*>(b->bits), w * h, pixel);
    return b;
}

TEST_F(Images, StatusGlyphsAreMade) {
    // The pack has no such entry, so the picture that follows must have been made by code.
    EXPECT_EQ(app::findPackEntry("P:S7", nullptr), nullptr);
    vcl::Bitmap* s7 = vcl::getPackImage("S7");
    ASSERT_TRUE(s7);
    EXPECT_EQ(s7->width, 24);
    EXPECT_EQ(s7->height, 24);
    // Only the alpha byte is looked at, so the colour of the badge doesn't matter here.
    EXPECT_EQ(pixelAt(s7, 0, 0) >> 24, 0u) << "corners lie outside the circle";
    EXPECT_EQ(pixelAt(s7, 23, 23) >> 24, 0u);
    EXPECT_EQ(pixelAt(s7, 12, 2) >> 24, 255u) << "the badge fills the circle";

    vcl::Bitmap* s7x = vcl::getPackImage("S7X");
    vcl::Bitmap* s1 = vcl::getPackImage("S1");
    vcl::Bitmap* s1x = vcl::getPackImage("S1X");
    ASSERT_TRUE(s7x && s1 && s1x);
    ASSERT_NE(s7x, s7);
    int marked = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // The pixels in which S1 and S1X clearly differ are taken to be the mark. The
            // tolerance of 24 keeps small differences from counting.
            bool differs = !nearPixel(pixelAt(s1, x, y), pixelAt(s1x, x, y), 24);
            marked += differs;
            // S7X must be made the same way: on the mark it equals S1X exactly, and everywhere
            // else it equals plain S7.
            EXPECT_EQ(pixelAt(s7x, x, y), differs ? pixelAt(s1x, x, y) : pixelAt(s7, x, y)) << x << "," << y;
        }
    }
    // Had no pixel differed, the loop would have proved only that S7X equals S7, so a minimum size
    // of the mark is required.
    EXPECT_GT(marked, 10);
}

TEST_F(Images, ScaledCopiesAreCachedPerSize) {
    std::unique_ptr<vcl::Bitmap> source = filled(40, 20, premultiplied(255, 0, 0, 255));
    ASSERT_TRUE(source);
    // The copy belongs to its source, not to the caller, so it is never deleted here.
    vcl::Bitmap* small = vcl::scaleBitmap(source.get(), 10, 5);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 10);
    EXPECT_EQ(small->height, 5);
    EXPECT_TRUE(nearPixel(pixelAt(small, 5, 2), premultiplied(255, 0, 0, 255), 1));
    EXPECT_EQ(vcl::scaleBitmap(source.get(), 10, 5), small);
    // Width and height both belong to the key: one pixel more in height gives another copy.
    EXPECT_NE(vcl::scaleBitmap(source.get(), 10, 6), small);
    // An empty size or a missing source gives null and no copy.
    EXPECT_EQ(vcl::scaleBitmap(source.get(), 0, 5), nullptr);
    EXPECT_EQ(vcl::scaleBitmap(nullptr, 10, 5), nullptr);

    // One large copy per source: a second large size replaces the first.
    vcl::Bitmap* large = vcl::scaleBitmap(source.get(), 200, 100);
    ASSERT_TRUE(large);
    // The serial is read now because the next large size frees this copy. The pointer would prove
    // nothing later, since a new bitmap may be given the same address.
    std::uint64_t largeSerial = large->serial;
    ASSERT_TRUE(vcl::scaleBitmap(source.get(), 300, 150));
    vcl::Bitmap* again = vcl::scaleBitmap(source.get(), 200, 100);
    ASSERT_TRUE(again);
    EXPECT_NE(again->serial, largeSerial);
    EXPECT_EQ(vcl::scaleBitmap(source.get(), 10, 5), small) << "small copies stay";
}

// A 16 x 16 section of one pixel value, for a bitmap built in place.
HBITMAP filledSection(std::uint32_t pixel) {
    std::unique_ptr<vcl::Bitmap> made = filled(16, 16, pixel);
    HBITMAP section = made->handle;
    // Taking the handle away before `made` is destroyed keeps its destructor from deleting the
    // section. From here on the caller has to pass it to an owner.
    made->handle = nullptr;
    return section;
}

TEST_F(Images, AFreedSourceNeverMeetsItsCopiesAgain) {
    const std::uint32_t red = premultiplied(255, 255, 0, 0);
    const std::uint32_t blue = premultiplied(255, 0, 0, 255);
    // Two bitmaps, one after the other, at the same address.
    alignas(vcl::Bitmap) unsigned char place[sizeof(vcl::Bitmap)];
    // Placement new builds the bitmap in the local buffer, so the second one is certain to get the
    // same address; with the heap that would be left to chance. The bitmap takes over the section.
    auto* first = new (place) vcl::Bitmap(filledSection(red), 16, 16);
    vcl::Bitmap* copy = vcl::scaleBitmap(first, 8, 8);
    ASSERT_TRUE(copy);
    // Handle and serial are copied out first, because the copy itself may not be touched once its
    // source is destroyed.
    HBITMAP copyHandle = copy->handle;
    std::uint64_t copySerial = copy->serial;
    // An object made by placement new is destroyed by calling its destructor; the buffer remains
    // and can be used again.
    first->~Bitmap();
    // GetObjectType returns 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(copyHandle), 0u) << "the copy goes with its source";

    auto* second = new (place) vcl::Bitmap(filledSection(blue), 16, 16);
    vcl::Bitmap* fresh = vcl::scaleBitmap(second, 8, 8);
    ASSERT_TRUE(fresh);
    // A new serial at an old address: the lookup did not answer with the copy made for the first
    // bitmap.
    EXPECT_NE(fresh->serial, copySerial);
    // The first source was red, so blue shows that the pixels were taken from the second one.
    EXPECT_TRUE(nearPixel(pixelAt(fresh, 4, 4), blue, 1)) << std::hex << pixelAt(fresh, 4, 4);
    second->~Bitmap();
}

// The pixels drawn into a transparent w x h picture by `draw`.
std::unique_ptr<vcl::Bitmap> drawn(int w, int h, const std::function<void(HDC)>& draw) {
    std::unique_ptr<vcl::Bitmap> target = vcl::createBitmap(w, h);
    HDC dc = CreateCompatibleDC(nullptr);
    // The previous object is remembered because the picture has to be taken out of the DC before
    // the DC is deleted.
    HGDIOBJ old = SelectObject(dc, target->handle);
    draw(dc);
    // GDI may hold drawing calls back in a batch. The tests read the pixels directly from memory,
    // so the batch has to be carried out first.
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);
    return target;
}

// The rectangle of the pixels that are not fully transparent.
RECT paintedArea(const vcl::Bitmap* b) {
    // Starts inside out, so the first painted pixel sets all four sides. If nothing is painted it
    // stays that way, with right and bottom at -1.
    RECT r = {b->width, b->height, -1, -1};
    for (int y = 0; y < b->height; ++y) {
        for (int x = 0; x < b->width; ++x) {
            if ((pixelAt(b, x, y) >> 24) == 0) continue;
            r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
            // Right and bottom are one past the last painted pixel, as usual for a RECT, so right
            // - left is the width.
            r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    }
    return r;
}

TEST_F(Images, DrawingBlendsWithAlpha) {
    std::unique_ptr<vcl::Bitmap> half = filled(4, 4, premultiplied(128, 255, 0, 0));
    std::unique_ptr<vcl::Bitmap> out = drawn(8, 8, [&](HDC dc) {
        RECT all = {0, 0, 8, 8};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        vcl::drawImage(dc, half.get(), 2, 2, 255, false);
        // A null picture is allowed and draws nothing; the check of the untouched corner covers
        // this too.
        vcl::drawImage(dc, nullptr, 0, 0, 255, false);
    });
    // Half-transparent red over white: red is 128 + 127 = 255, while green and blue keep 127 =
    // 0x7F of the white. Alpha is masked off because FillRect doesn't set it to opaque.
    EXPECT_TRUE(nearPixel(pixelAt(out.get(), 3, 3) & 0xFFFFFF, 0xFF7F7F, 2))
        << std::hex << pixelAt(out.get(), 3, 3);
    EXPECT_EQ(pixelAt(out.get(), 0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Images, ImageListsCentreAndFitTheirPictures) {
    std::unique_ptr<vcl::Bitmap> wide = filled(32, 16, premultiplied(255, 0, 128, 0));
    vcl::ImageList list;
    list.add(wide.get());
    // A null picture still takes up an index, which is why the native list is expected to hold two
    // images.
    list.add(nullptr);
    std::unique_ptr<vcl::Bitmap> out = drawn(40, 40, [&](HDC dc) {
        list.draw(dc, 0, 10, 10, 255);
        // Index 1 is the empty entry and index 2 lies past the end. Neither may paint, or the
        // painted area measured below would grow.
        list.draw(dc, 1, 0, 0, 255);
        list.draw(dc, 2, 0, 0, 255);
    });
    // The 32 x 16 picture is halved to 16 x 8 to fit its 16 x 16 cell and centred with (16 - 8) /
    // 2 = 4 rows above. Drawn at (10, 10), it covers 10 to 26 across and 14 to 22 down.
    RECT r = paintedArea(out.get());
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 14);
    EXPECT_EQ(r.right, 26);
    EXPECT_EQ(r.bottom, 22);

    HIMAGELIST native = list.handle();
    ASSERT_TRUE(native);
    // The native list is made once and then handed out again.
    EXPECT_EQ(list.handle(), native);
    EXPECT_EQ(ImageList_GetImageCount(native), 2);
    std::unique_ptr<vcl::Bitmap> cell =
        drawn(16, 16, [&](HDC dc) { ImageList_Draw(native, 0, dc, 0, 0, ILD_NORMAL); });
    // The native list holds the picture already centred in its cell, so drawing it at the origin
    // gives the same area moved by (-10, -10).
    RECT n = paintedArea(cell.get());
    EXPECT_EQ(n.left, 0);
    EXPECT_EQ(n.top, 4);
    EXPECT_EQ(n.right, 16);
    EXPECT_EQ(n.bottom, 12);
}

TEST_F(Images, DeferredPicturesAreMadeOnceWhenFirstAskedFor) {
    std::unique_ptr<vcl::Bitmap> picture = filled(8, 8, premultiplied(255, 0, 0, 255));
    int made = 0;
    vcl::ImageList list;
    list.addDeferred([&] {
        // Counts how often the maker runs. The picture it returns stays owned by the test; the
        // list only refers to it.
        ++made;
        return picture.get();
    });
    list.addDeferred([&]() -> vcl::Bitmap* {
        ++made;
        return nullptr;
    });
    EXPECT_EQ(list.count(), 2);
    // Both entries are counted already, though neither maker has run yet.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(list.image(0), picture.get());
    EXPECT_EQ(list.image(0), picture.get());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(list.image(1), nullptr);
    // A null result is remembered as well: the second request leaves the counter at 2 instead of
    // running the maker again.
    EXPECT_EQ(list.image(1), nullptr);
    EXPECT_EQ(made, 2);
    // An index past either end gives null and is not an error.
    EXPECT_EQ(list.image(2), nullptr);
    EXPECT_EQ(list.image(-1), nullptr);
}

TEST_F(Images, RegistryForgetsADestroyedList) {
    auto list = std::make_unique<vcl::ImageList>();
    vcl::registerImageList("Probe.TestList", list.get());
    vcl::registerImageList("TestList", list.get());
    // This qualified name was never registered. The list is found by the part after the dot, which
    // was.
    EXPECT_EQ(vcl::findImageList("Other.TestList"), list.get());
    // Destroying the list must remove both of its names; otherwise a later lookup would return a
    // pointer to freed memory.
    list.reset();
    EXPECT_EQ(vcl::findImageList("TestList"), nullptr);
    EXPECT_EQ(vcl::findImageList("X.Probe.TestList"), nullptr);
}

TEST_F(Images, AvatarListsAreRegistered) {
    app::buildAvatarImageLists();
    vcl::ImageList* original = vcl::findImageList("OriginalAvatars");
    ASSERT_TRUE(original);
    // 45 pictures, in which the index matches the number in the picture's name, as entry 7 shows.
    ASSERT_EQ(original->count(), 45);
    EXPECT_EQ(original->image(7), vcl::getPackImage("U7"));
    EXPECT_EQ(original->cellWidth, 28);
    vcl::ImageList* users = vcl::findImageList("Avatars");
    ASSERT_TRUE(users);
    EXPECT_EQ(vcl::findImageList("FrmMain.Avatars"), users);
    ASSERT_EQ(users->count(), 67);
    EXPECT_EQ(users->image(5), vcl::getPackImage("U5"));
    EXPECT_EQ(users->image(54), vcl::getPackImage("U54"));
    // The last of the 67 entries is not a numbered avatar but the USERS picture.
    EXPECT_EQ(users->image(66), vcl::getPackImage("USERS"));
    // No index may be without a picture, so a pack entry that is missing shows up here with its
    // index.
    for (int i = 0; i < users->count(); ++i) EXPECT_NE(users->image(i), nullptr) << i;
    app::buildAvatarImageLists();
    // Building again must keep the same list object, so pointers taken before the second call
    // remain good.
    EXPECT_EQ(vcl::findImageList("Avatars"), users);
}

// Reads a whole file. One that can't be opened gives an empty vector, so callers check the size
// and no separate error is reported.
std::vector<std::uint8_t> fileBytes(const std::wstring& path) {
    std::vector<std::uint8_t> bytes;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    DWORD size = GetFileSize(f, nullptr), read = 0;
    bytes.resize(size);
    ReadFile(f, bytes.data(), size, &read, nullptr);
    CloseHandle(f);
    // Cut to the bytes really read, so a failed read also ends as an empty vector.
    bytes.resize(read);
    return bytes;
}

TEST_F(Images, PngRoundTrip) {
    wintest::ScratchDir dir(L"zuna-image-png");
    std::unique_ptr<vcl::Bitmap> picture = filled(5, 3, premultiplied(255, 10, 20, 30));
    // Element 7 of a picture 5 wide is the pixel (2, 1). It differs from the rest, and its three
    // channels differ from each other, so mixed-up channels would show.
    static_cast<std::uint32_t*>(picture->bits)[7] = premultiplied(255, 200, 100, 0);
    std::wstring path = dir.path() + L"round.png";
    vcl::saveBitmapPng(picture->handle, path.c_str());
    std::vector<std::uint8_t> bytes = fileBytes(path);
    ASSERT_GT(bytes.size(), 8u);
    // A PNG begins with the byte 0x89 followed by the letters PNG.
    EXPECT_EQ(bytes[1], 'P');
    std::unique_ptr<vcl::Bitmap> back(
        vcl::decodeImage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 5);
    EXPECT_EQ(back->height, 3);
    for (int i = 0; i < 15; ++i) {
        // Compared exactly: PNG loses nothing, and at full alpha premultiplying leaves the colours
        // as they are.
        EXPECT_EQ(static_cast<std::uint32_t*>(back->bits)[i], static_cast<std::uint32_t*>(picture->bits)[i])
            << i;
    }
}

// Writes a w x h picture file with the encoder: the left half blue, the
// right half transparent.
void writePicture(const std::wstring& path, int w, int h, const CLSID& encoder) {
    Gdiplus::Bitmap picture(w, h, PixelFormat32bppARGB);
    {
        // The inner scope ends the Graphics object before the picture is saved, so all drawing is
        // finished by then.
        Gdiplus::Graphics g(&picture);
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, 0, 0, 200));
        g.FillRectangle(&brush, 0, 0, w / 2, h);
    }
    picture.Save(path.c_str(), &encoder, nullptr);
}

// Puts an EXIF block holding only the orientation right after the JPEG's
// start marker.
bool addOrientation(const std::wstring& path, std::uint8_t orientation) {
    std::vector<std::uint8_t> jpeg = fileBytes(path);
    // The block is inserted after the first two bytes, so a file that is missing or too short is
    // turned away first.
    if (jpeg.size() < 4) return false;
    // The length of 34 covers itself and what follows, but not the two marker bytes: 2 + 6 for the
    // name, 8 for the TIFF header, 2 for the count, 12 for the entry and 4 for the end.
    const std::vector<std::uint8_t> exif = {
        0xFF, 0xE1, 0,  34, 'E', 'x', 'i', 'f', 0,           0,        // APP1, length, name
        'I',  'I',  42, 0,  8,   0,   0,   0,                          // little-endian TIFF, first IFD at 8
        1,    0,                                                       // one entry
        0x12, 0x01, 3,  0,  1,   0,   0,   0,   orientation, 0, 0, 0,  // orientation, SHORT, 1 value
        0,    0,    0,  0,                                             // no next IFD
    };
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    // CREATE_ALWAYS replaces the old content, so the file holds just the extended picture.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(f, jpeg.data(), static_cast<DWORD>(jpeg.size()), &written, nullptr);
    CloseHandle(f);
    return written == jpeg.size();
}

TEST_F(Images, JpegForUpload) {
    wintest::ScratchDir dir(L"zuna-image-jpeg");
    std::wstring big = dir.path() + L"big.png";
    std::wstring small = dir.path() + L"small.png";
    writePicture(big, 4000, 3000, kPngEncoder);
    writePicture(small, 100, 50, kPngEncoder);
    std::string jpeg;
    int w = -1, h = -1;
    // The longer side is brought down to 1280, a factor of 0.32, which makes the height 3000 *
    // 0.32 = 960.
    ASSERT_TRUE(app::encodeJpegFile(big.c_str(), 1280, 85, jpeg, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    // 0xFF 0xD8 is the marker with which a JPEG starts.
    EXPECT_EQ(static_cast<std::uint8_t>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(jpeg[1]), 0xD8);

    // The limit only shrinks: a 100 x 50 picture keeps its size.
    ASSERT_TRUE(app::encodeJpegFile(small.c_str(), 1280, 85, jpeg, w, h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    std::unique_ptr<vcl::Bitmap> back(vcl::decodeImage(reinterpret_cast<const std::uint8_t*>(jpeg.data()),
                                                       static_cast<std::uint32_t>(jpeg.size()), false));
    ASSERT_TRUE(back);
    // JPEG has no alpha. The point (80, 25) lies in the transparent right half, and (20, 25) in
    // the blue left half.
    EXPECT_TRUE(nearPixel(pixelAt(back.get(), 80, 25), premultiplied(255, 255, 255, 255), 8))
        << "transparent parts become white";
    EXPECT_TRUE(nearPixel(pixelAt(back.get(), 20, 25), premultiplied(255, 0, 0, 200), 12));

    // Quality is clamped to 10 .. 100.
    std::string q5, q10, q100, q150;
    ASSERT_TRUE(app::encodeJpegFile(small.c_str(), 1280, 5, q5, w, h));
    ASSERT_TRUE(app::encodeJpegFile(small.c_str(), 1280, 10, q10, w, h));
    ASSERT_TRUE(app::encodeJpegFile(small.c_str(), 1280, 100, q100, w, h));
    ASSERT_TRUE(app::encodeJpegFile(small.c_str(), 1280, 150, q150, w, h));
    // The files are compared byte for byte: 5 is treated as 10 and 150 as 100.
    EXPECT_EQ(q5, q10);
    EXPECT_EQ(q150, q100);

    // Set to values that no picture could have, to show that a failed call leaves the sizes alone.
    w = h = -1;
    std::wstring missing = dir.path() + L"missing.png";
    EXPECT_FALSE(app::encodeJpegFile(missing.c_str(), 1280, 85, jpeg, w, h));
    // The string still held the previous JPEG, so being empty now proves that a failure clears it.
    EXPECT_TRUE(jpeg.empty());
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
}

TEST_F(Images, JpegFollowsTheExifOrientation) {
    wintest::ScratchDir dir(L"zuna-image-exif");
    std::wstring turned = dir.path() + L"turned.jpg";
    writePicture(turned, 100, 50, kJpegEncoder);
    // Orientation 6 means that the picture has to be turned a quarter to be shown upright, which
    // swaps width and height.
    ASSERT_TRUE(addOrientation(turned, 6));
    {
        // GDI+ keeps the file open as long as this object lives, so the inner scope closes it
        // before the encoder reads the same file.
        Gdiplus::Bitmap check(turned.c_str(), FALSE);
        // 274 is 0x0112, the orientation tag written above. A size of 0 means that GDI+ did not
        // find it, and then there is nothing to test.
        if (check.GetPropertyItemSize(274) == 0) GTEST_SKIP() << "this GDI+ reads no EXIF orientation";
    }
    std::string jpeg;
    int w = 0, h = 0;
    ASSERT_TRUE(app::encodeJpegFile(turned.c_str(), 1280, 85, jpeg, w, h));
    // The stored picture is 100 x 50; turned upright it is 50 x 100.
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 100);
}

}  // namespace
