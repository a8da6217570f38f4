/*
 * Keeps the entries of an image list, draws them centred in cells and turns them into a native
 * list for Windows controls. Deferred pictures are made through image(), which both draw() and
 * handle() use, so each maker runs at most once. The native list is a snapshot: handle() builds it
 * from the entries present at that moment, and only append() replaces it later.
 */
#include "forms/draw/image.h"
#include "forms/draw/image_rules.h"

namespace vcl {
namespace {

constexpr int kImageListGrowth = 4;

}  // namespace

ImageList::~ImageList() {
    // Leaving the registry first means that no lookup by name can return a list being torn down.
    unregisterImageList(this);
    if (native_) ImageList_Destroy(native_);
}

void ImageList::add(Bitmap* picture) {
    entries_.push_back(Entry{picture, {}});
}

void ImageList::addDeferred(std::function<Bitmap*()> make) {
    entries_.push_back(Entry{nullptr, std::move(make)});
}

int ImageList::count() const {
    return static_cast<int>(entries_.size());
}

Bitmap* ImageList::image(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    if (entry.make) {
        // The maker is taken out of the entry before it runs, so asking for the same index from
        // inside it yields null instead of endless recursion. It must not add entries to this
        // list, because `entry` refers into the vector.
        const std::function<Bitmap*()> make = std::move(entry.make);
        entry.make = nullptr;
        entry.image = make();
    }
    return entry.image;
}

void ImageList::draw(HDC dc, int index, int x, int y, std::uint8_t alpha) const {
    const Bitmap* image = this->image(index);
    if (!image) return;
    PixelRect at = fitInCell(image->width, image->height, cellWidth, cellHeight);
    if (at.width == image->width && at.height == image->height) {
        drawImage(dc, image, x + at.x, y + at.y, alpha, true);
    } else {
        drawImageScaled(dc, image, x + at.x, y + at.y, at.width, at.height, alpha, true);
    }
}

void ImageList::append(Bitmap* picture) {
    add(picture);
    HIMAGELIST old = native_;
    native_ = nullptr;
    if (old) {
        // The new list is built while the old one still exists. When no native list was made yet,
        // nothing is built here and the next handle() includes the picture.
        handle();
        ImageList_Destroy(old);
    }
}

HIMAGELIST ImageList::handle() {
    if (!native_) {
        std::vector<Bitmap*> pictures;
        // This makes the deferred pictures of the whole list, so the first call can be slow.
        for (int i = 0; i < count(); ++i) pictures.push_back(image(i));
        native_ = buildImageList(pictures, cellWidth, cellHeight);
    }
    return native_;
}

HIMAGELIST buildImageList(const std::vector<Bitmap*>& images, int cellWidth, int cellHeight) {
    HIMAGELIST list = ImageList_Create(cellWidth, cellHeight, ILC_COLOR32,
                                       static_cast<int>(images.size()) + 1, kImageListGrowth);
    if (!list) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC cellDc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    for (const Bitmap* image : images) {
        std::unique_ptr<Bitmap> cell = createBitmap(cellWidth, cellHeight);
        if (!cell) continue;
        if (image && cellDc) {
            HGDIOBJ old = SelectObject(cellDc, cell->handle);
            PixelRect at = fitInNativeCell(image->width, image->height, cellWidth, cellHeight);
            if (at.width == image->width && at.height == image->height) {
                drawImage(cellDc, image, at.x, at.y, 255, true);
            } else {
                drawImageScaled(cellDc, image, at.x, at.y, at.width, at.height, 255, true);
            }
            GdiFlush();
            // A bitmap should not stay selected in a device context while the image list reads it;
            // the flush before this completes the drawing into it.
            SelectObject(cellDc, old);
        }
        // The image list copies the pixels, so the cell may be freed at the end of the pass. A
        // null entry adds its transparent cell too, which keeps native indices equal to entry
        // indices.
        ImageList_Add(list, cell->handle, nullptr);
    }
    if (cellDc) DeleteDC(cellDc);
    return list;
}

}  // namespace vcl
