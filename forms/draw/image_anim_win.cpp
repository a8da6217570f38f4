/*
 * Draws pack emoticons frame by frame, choosing the frame from the tick count. loadAnimatedImage
 * reads an entry and its frame delays, getAnimatedImage keeps the result by id, and
 * drawAnimatedFrame measures the opaque bounds once and fits them into the caller's box. Emoticons
 * that are bobbing go straight to the device context; other drawing goes through a cache of frames
 * already fitted to a box size. The active frame is state of the shared GDI+ image, so it is
 * selected just before drawing. GDI+ must run until freeAnimatedImages has emptied both caches.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "forms/draw/image_gdiplus_win.h"
#include "forms/draw/image_rules.h"
#include "forms/pack/pack.h"

namespace vcl {
namespace {

// The comparison is strict: a pixel of alpha 16 still counts as background, one of alpha 17 widens
// the bounds.
constexpr std::uint8_t kOpaqueAlpha = 16;

bool bobs(int emoticonId) {
    return emoticonId == 321 || emoticonId == 323;
}

// Never destroyed; emptied by shutdownGraphics.
std::map<int, std::unique_ptr<AnimatedImage>>& animations() {
    static auto* map = new std::map<int, std::unique_ptr<AnimatedImage>>;
    return *map;
}

// Frames already fitted into a box: emoticon id, box width and height, frame.
using FrameKey = std::tuple<int, int, int, int>;
// A count of entries, not of bytes; reaching it drops the whole cache, and frames still in use are
// rendered again when next drawn.
constexpr std::size_t kMaxCachedFrames = 4096;

// Never destroyed; emptied by shutdownGraphics and when it grows too large.
std::map<FrameKey, std::unique_ptr<Bitmap>>& fittedFrames() {
    static auto* map = new std::map<FrameKey, std::unique_ptr<Bitmap>>;
    return *map;
}

// Stretches the bounds of the active frame onto the target rectangle. The caller selects the frame
// first and makes sure the bounds are computed, since they are the source rectangle here.
void drawFitted(Gdiplus::Graphics& g, AnimatedImage& anim, const PlacedRect& to) {
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.DrawImage(anim.image,
                Gdiplus::RectF(static_cast<Gdiplus::REAL>(to.x), static_cast<Gdiplus::REAL>(to.y),
                               static_cast<Gdiplus::REAL>(to.width), static_cast<Gdiplus::REAL>(to.height)),
                static_cast<Gdiplus::REAL>(anim.boundsX), static_cast<Gdiplus::REAL>(anim.boundsY),
                static_cast<Gdiplus::REAL>(anim.boundsWidth), static_cast<Gdiplus::REAL>(anim.boundsHeight),
                Gdiplus::UnitPixel);
}

// The selected frame fitted into a transparent width x height
// bitmap; null when it cannot be made.
std::unique_ptr<Bitmap> renderFrame(AnimatedImage& anim, int width, int height) {
    std::unique_ptr<Bitmap> out = createBitmap(width, height);
    if (!out) return nullptr;
    // The GDI+ bitmap wraps the section's own memory, so drawing lands in `out` without a copy;
    // `out` is declared first and therefore outlives both GDI+ objects.
    Gdiplus::Bitmap target(width, height, width * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(out->bits));
    Gdiplus::Graphics g(&target);
    drawFitted(g, anim, fitAnimated(anim.boundsWidth, anim.boundsHeight, 0, 0, width, height, false, 0.0));
    // Pending drawing has to reach the section's memory before anyone reads or blends it.
    g.Flush(Gdiplus::FlushIntentionSync);
    GdiFlush();
    return out;
}

}  // namespace

AnimatedImage::~AnimatedImage() {
    // GDI+ may read from the stream as long as the image exists, so the image goes first.
    delete image;
    if (stream) stream->Release();
}

// The bounds are the union over the frames, so the scale and position stay the same from frame to
// frame. It leaves the first frame active, so a frame selected before the call has to be selected
// again.
void AnimatedImage::computeBounds() {
    boundsComputed = true;
    int width = static_cast<int>(image->GetWidth());
    int height = static_cast<int>(image->GetHeight());
    // The whole picture is the answer until a visible pixel is found, which also covers the case
    // where no frame can be locked.
    boundsX = boundsY = 0;
    boundsWidth = width;
    boundsHeight = height;
    PixelRect box;
    for (int i = 0; i < frameCount; ++i) {
        if (frameCount > 1) image->SelectActiveFrame(&Gdiplus::FrameDimensionTime, i);
        Gdiplus::Rect all(0, 0, width, height);
        Gdiplus::BitmapData data;
        if (image->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
            continue;
        extendOpaqueBox(box, static_cast<const std::uint8_t*>(data.Scan0), data.Width, data.Height,
                        data.Stride, kOpaqueAlpha);
        image->UnlockBits(&data);
    }
    if (frameCount > 1) image->SelectActiveFrame(&Gdiplus::FrameDimensionTime, 0);
    if (box.empty()) return;
    boundsX = box.x;
    boundsY = box.y;
    boundsWidth = box.width;
    boundsHeight = box.height;
}

void freeAnimatedImages() {
    fittedFrames().clear();
    animations().clear();
}

std::unique_ptr<AnimatedImage> loadAnimatedImage(int emoticonId) {
    std::uint32_t size = 0;
    const std::uint8_t* data = app::findPackEntry("P:E" + std::to_string(emoticonId), &size);
    IStream* stream = data ? streamOfBytes(data, size) : nullptr;
    if (!stream) return nullptr;
    auto anim = std::make_unique<AnimatedImage>();
    // The stream is handed over before the image is checked, so that the early return below
    // releases both.
    anim->stream = stream;
    anim->image = new Gdiplus::Bitmap(stream, FALSE);
    if (anim->image->GetLastStatus() != Gdiplus::Ok || anim->image->GetWidth() == 0 ||
        anim->image->GetHeight() == 0)
        return nullptr;
    UINT frames = anim->image->GetFrameCount(&Gdiplus::FrameDimensionTime);
    anim->frameCount = frames > 0 ? static_cast<int>(frames) : 1;
    std::vector<std::uint8_t> property;
    UINT propertySize = anim->image->GetPropertyItemSize(PropertyTagFrameDelay);
    const std::uint8_t* values = nullptr;
    std::size_t valuesSize = 0;
    // GDI+ writes the item header and its values into one buffer, so the buffer takes the size
    // GDI+ reports, not that of the structure.
    if (propertySize >= sizeof(Gdiplus::PropertyItem)) {
        property.resize(propertySize);
        auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(property.data());
        if (anim->image->GetPropertyItem(PropertyTagFrameDelay, propertySize, item) == Gdiplus::Ok &&
            item->value) {
            // This points into `property`, which must stay alive and unresized until frameDelays
            // has read it.
            values = static_cast<const std::uint8_t*>(item->value);
            valuesSize = item->length;
        }
    }
    anim->delays = frameDelays(anim->frameCount, values, valuesSize);
    anim->totalMs = 0;
    for (std::uint32_t d : anim->delays) anim->totalMs += d;
    return anim;
}

AnimatedImage* getAnimatedImage(int emoticonId) {
    auto& map = animations();
    auto it = map.find(emoticonId);
    if (it != map.end()) return it->second.get();
    // A failed load is stored as null, so the pack entry is not read and decoded again at each
    // drawing.
    return (map[emoticonId] = loadAnimatedImage(emoticonId)).get();
}

int animationFrameCount(int emoticonId) {
    AnimatedImage* anim = getAnimatedImage(emoticonId);
    return anim ? anim->frameCount : 0;
}

int animationFrameAt(int emoticonId, std::uint32_t tick) {
    AnimatedImage* anim = getAnimatedImage(emoticonId);
    return anim ? frameAt(anim->delays, tick) : 0;
}

void drawAnimatedFrame(HDC dc, int emoticonId, int x, int y, int width, int height, bool animate) {
    if (!dc || width < 1 || height < 1) return;
    AnimatedImage* anim = getAnimatedImage(emoticonId);
    if (!anim) return;
    if (!anim->boundsComputed) anim->computeBounds();
    // Tick 0 falls into the first frame, because frameDelays gives each frame at least 20 ms; a
    // still emoticon thus shows frame 0.
    std::uint32_t tick = animate ? GetTickCount() : 0;
    const int frame = anim->frameCount > 1 ? frameAt(anim->delays, tick) : 0;
    auto selectFrame = [&] {
        if (anim->frameCount > 1) anim->image->SelectActiveFrame(&Gdiplus::FrameDimensionTime, frame);
    };
    // The offset changes with nearly each tick and is not part of the cache key, so a bobbing
    // frame is drawn afresh.
    if (animate && bobs(emoticonId)) {
        selectFrame();
        Gdiplus::Graphics g(dc);
        drawFitted(
            g, *anim,
            fitAnimated(anim->boundsWidth, anim->boundsHeight, x, y, width, height, true, bobOffset(tick)));
        return;
    }
    // Still placements are drawn once into a picture of their own and then
    // blended: resampling a frame is far slower than a blend.
    auto& frames = fittedFrames();
    const FrameKey key{emoticonId, width, height, frame};
    auto it = frames.find(key);
    if (it == frames.end()) {
        // Clearing comes before the insertion, so the iterator taken below stays valid.
        if (frames.size() >= kMaxCachedFrames) frames.clear();
        selectFrame();
        // A frame that could not be rendered is kept as null and draws nothing until the cache is
        // cleared.
        it = frames.emplace(key, renderFrame(*anim, width, height)).first;
    }
    // The cached picture already has the box's size with transparent margins, so it is blended at
    // the box's corner without scaling.
    if (it->second) drawImage(dc, it->second.get(), x, y, 255, false);
}

}  // namespace vcl
