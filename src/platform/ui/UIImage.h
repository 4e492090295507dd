#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include "platform/ui/Geometry.h"

namespace platform {

class UIImage;
using UIImagePtr = std::shared_ptr<const UIImage>;
class CGContext;

// Interpolation qualities of image scaling, numbered as the platform numbers them.
enum class CGInterpolationQuality : int { Default = 0, None = 1, Low = 2, High = 3, Medium = 4 };

// Pixels as cairo and the screen keep them: 32-bit native-endian ARGB with premultiplied alpha, rows top first.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Straight (not premultiplied) red, green, blue, alpha of one pixel, 0..255.
    struct RGBA {
        int r = 0, g = 0, b = 0, a = 0;
    };
    RGBA rgbaAt(int x, int y) const;
};

// An image that never changes once made: a bitmap, the scale of its pixels (2 for "@2x" images: its size in
// points is the pixel size divided by the scale) and the cap insets of a stretchable image (the parts that keep
// their size when the image is drawn larger; the middle stretches).
class UIImage {
public:
    // PNG or JPEG bytes, decoded once straight into the bitmap; none (logged, never thrown) when the bytes are
    // neither or are damaged, when the header's size is above maxDecodedPixels() (refused before anything is
    // allocated), or when memory runs out.
    //
    // Decoded pictures are kept in a process-wide cache, keyed by the bytes' content, that forgets the picture used
    // longest ago once its pictures' bitmaps pass decodedCacheLimit() bytes; the same bytes asked for again (many
    // cells showing one icon) get the one image, decoded once. A decode that failed is remembered the same way
    // (the most recent kRememberedFailures of them) and fails again at once, without decoding or logging again.
    static UIImagePtr imageWithData(const std::vector<uint8_t>& bytes, double scale = 1);
    // The same, decoded at most maxPixels large (width and height in pixels; zero or less leaves that side
    // unbounded): a larger picture is scaled down while it is decoded, keeping its proportions, so that its
    // full-size bitmap is never made (JPEG by libjpeg's own scaling, then a box filter; PNG a row at a time
    // through a box filter; an interlaced PNG, which cannot be read by rows, is decoded whole only while it has
    // at most kMaxInterlacedPixels, else refused). The scale stays as given: the image is the picture at the size
    // it is shown, maxPixels divided by the scale in points at most.
    static UIImagePtr imageWithData(const std::vector<uint8_t>& bytes, double scale, CGSize maxPixels);
    static constexpr uint64_t kMaxInterlacedPixels = 2048ull * 2048ull;
    // What identifies a picture's bytes in the cache: two independent 64-bit hashes of every byte and their
    // count. Whoever keeps bytes that never change (an image record) makes it once and asks with it from then
    // on, so that a picture decoded before costs a lookup, not a pass over a megabyte of JPEG.
    struct Fingerprint {
        uint64_t first = 0, second = 0, length = 0;
        static Fingerprint of(std::span<const uint8_t> bytes);
        bool operator==(const Fingerprint&) const = default;
    };
    // The cache's key for the bytes decoded so (their fingerprint, scale and bounds). Takes the bytes where they
    // lie: asking the cache needs no copy of them.
    static std::string decodedCacheKey(std::span<const uint8_t> bytes, double scale, CGSize maxPixels);
    static std::string decodedCacheKey(const Fingerprint& fingerprint, double scale, CGSize maxPixels);
    // What the cache knows of the key, without decoding: the picture; an empty pointer for a decode that failed
    // before; nothing when the key was never decoded or has been forgotten.
    static std::optional<UIImagePtr> lookUpDecoded(const std::string& key);
    // imageWithData under a key made by decodedCacheKey for the same arguments (the caller hashed them once).
    static UIImagePtr imageWithData(const std::string& key, const std::vector<uint8_t>& bytes, double scale,
                                    CGSize maxPixels);
    // Bounds for decoding a picture shown on the main screen: its longer side in pixels, times the zoom a
    // viewer allows, both ways (any orientation). From any thread.
    static CGSize screenDecodeBounds(double zoom = 1);
    // The cache's bound in bytes of bitmap; sized for a phone. From any thread.
    static constexpr size_t kDefaultDecodedCacheLimit = size_t(64) << 20;
    static constexpr size_t kRememberedFailures = 1024;
    static void setDecodedCacheLimit(size_t bytes);
    static size_t decodedCacheLimit();
    // Bytes of bitmap the cache holds now, and bytes of every bitmap decoded from data still alive anywhere.
    static size_t decodedCacheBytes();
    static size_t decodedBytesInUse();
    // Empties the cache and the remembered failures (tests).
    static void clearDecodedCache();
    // The largest image decoded, width × height in pixels. The default holds the largest picture the screens
    // draw (the tablet's 1536 × 2048 pixels, zoomed twice in the image viewer) with margin: 4096 × 4096, a
    // 64 MiB bitmap. From any thread.
    static constexpr uint64_t kDefaultMaxDecodedPixels = 4096ull * 4096ull;
    static void setMaxDecodedPixels(uint64_t pixels);
    static uint64_t maxDecodedPixels();
    // A file; the scale is 2 when the name (without extension) ends in "@2x". A file asked for again is not
    // read again while it is plainly unchanged: the same device, inode, size, modification and change times,
    // and the same first and last 4 KiB as when it was read, and its change time already past when it was read
    // (a file rewritten within the clock's tick of that read is read again every time until it settles).
    // Anything else, such as the same number of other bytes written in place with the old modification time
    // put back, changes the change time: the file is read and its content decides.
    static UIImagePtr imageWithContentsOfFile(const std::string& path);
    // An image of the main bundle by name. A name without extension means ".png"; at screen scale 2 the "@2x"
    // file is preferred, then the plain one (at scale 1 the other way round). The name may carry a
    // subdirectory ("ZDRTabBarController.bundle/tab-arrow.png"). Device and orientation variants ("-568h",
    // "-Portrait", "-Landscape") are names of their own: the caller chooses among them.
    static UIImagePtr imageNamed(const std::string& name);
    static UIImagePtr imageWithBitmap(Bitmap bitmap, double scale = 1);
    // An image over a bitmap that is never changed again (its owner decides what releasing it does).
    static UIImagePtr imageWithBitmap(std::shared_ptr<const Bitmap> bitmap, double scale = 1);

    CGSize size() const;
    double scale() const { return scale_; }
    const Bitmap& bitmap() const { return *bitmap_; }

    // Cap insets (points); all zero for an image that stretches as a whole.
    const UIEdgeInsets& capInsets() const { return caps_; }
    int leftCapWidth() const { return static_cast<int>(caps_.left); }
    int topCapHeight() const { return static_cast<int>(caps_.top); }
    // A stretchable copy: left and top caps as given, the single point after each cap stretches, the rest is
    // the right and bottom cap. A cap of 0 stretches that direction as a whole.
    UIImagePtr stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
    UIImagePtr resizableImageWithCapInsets(const UIEdgeInsets& insets) const;
    // The caps as this picture holds them, which is how they are drawn: a negative cap is 0, and a pair wider or
    // taller than the picture (fixed caps on a smaller picture) shrinks in proportion to whole points until a
    // point is left between them to stretch. Caps that fit come back as they are.
    UIEdgeInsets capInsetsWithin(const UIEdgeInsets& caps) const;

    // A copy scaled to the size (points, same scale); None interpolation takes the nearest pixel. Each side is
    // bounded to 1 to 16384 pixels (a size that is no number is 1); a copy of more than maxDecodedPixels() pixels,
    // or one there is no memory for, is refused (nullptr, logged).
    UIImagePtr resizedImage(CGSize newSize, CGInterpolationQuality quality) const;
    // A copy scaled to fit (ScaleAspectFit) or fill (ScaleAspectFill) the bounds while keeping the proportions;
    // the result has the scaled size, not the bounds'. Other modes scale to the bounds.
    UIImagePtr resizedImageWithContentMode(UIViewContentMode mode, CGSize bounds, CGInterpolationQuality quality) const;

    // Draws the image into the rectangle of the current graphics context (nothing without one), caps kept.
    void drawInRect(const CGRect& rect) const;
    void drawAtPoint(const CGPoint& point) const;
    // The same into a given context.
    void drawInRect(CGContext& context, const CGRect& rect) const;

    // The PNG bytes; empty (logged) when cairo cannot write the bitmap (wider or higher than it draws, memory).
    std::vector<uint8_t> pngData() const;
    // False (logged) when nothing or not everything was written.
    bool writePNG(const std::string& path) const;

private:
    UIImage() = default;
    std::shared_ptr<const Bitmap> bitmap_;
    double scale_ = 1;
    UIEdgeInsets caps_;
};

inline std::vector<uint8_t> UIImagePNGRepresentation(const UIImagePtr& image) {
    return image ? image->pngData() : std::vector<uint8_t>{};
}

}  // namespace platform
