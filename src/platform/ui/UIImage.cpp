#include "platform/ui/UIImage.h"
#include <cairo.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/FileStamp.h"
#include "platform/Fnv1a.h"
#include "platform/LruCache.h"
#include "platform/Log.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIScreen.h"
#include "platform/Mutex.h"

namespace platform {

namespace {

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;  // never an exception through cairo
    }
    return CAIRO_STATUS_SUCCESS;
}

Bitmap fromSurface(cairo_surface_t* s) {
    cairo_surface_flush(s);
    Bitmap b;
    b.width = cairo_image_surface_get_width(s);
    b.height = cairo_image_surface_get_height(s);
    b.pixels.resize(static_cast<size_t>(b.width) * b.height);
    bool opaque = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < b.height; ++y) {
        std::memcpy(&b.pixels[static_cast<size_t>(y) * b.width], data + y * stride, static_cast<size_t>(b.width) * 4);
        if (opaque)
            for (int x = 0; x < b.width; ++x) b.pixels[static_cast<size_t>(y) * b.width + x] |= 0xFF000000u;
    }
    return b;
}

// The largest image decoded, in pixels (width × height).
std::atomic<uint64_t> maxDecodedPixelsSetting{UIImage::kDefaultMaxDecodedPixels};

enum class Decoded { Ok, Damaged, TooLarge };

// Images come from the shop's server: the size in the header is checked before a single pixel is allocated.
bool withinPixelLimit(uint64_t width, uint64_t height, const char* kind, size_t byteCount) {
    uint64_t limit = maxDecodedPixelsSetting.load();
    if (width == 0 || height == 0 || width <= limit / height) return true;
    log::write(LogLevel::Warning, std::string("image: refused a ") + kind + " that says it is " +
                                      std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
                                      std::to_string(byteCount) + " bytes): more than the limit of " +
                                      std::to_string(limit) + " pixels");
    return false;
}

// cairo's premultiplication, so that decoded pixels are those cairo would give.
uint32_t premultiplied(uint32_t pixel) {
    uint32_t a = pixel >> 24;
    if (a == 0xFF) return pixel;
    if (a == 0) return 0;
    auto mul = [a](uint32_t c) {
        uint32_t t = c * a + 0x80;
        return ((t >> 8) + t) >> 8;
    };
    return (a << 24) | (mul((pixel >> 16) & 0xFF) << 16) | (mul((pixel >> 8) & 0xFF) << 8) | mul(pixel & 0xFF);
}

// The size a picture of width × height is decoded at to fit the bounds (a side of 0 is not bounded).
std::pair<uint32_t, uint32_t> fitted(uint32_t width, uint32_t height, CGSize bounds) {
    double ratio = 1;
    if (bounds.width > 0 && width > bounds.width) ratio = std::min(ratio, bounds.width / width);
    if (bounds.height > 0 && height > bounds.height) ratio = std::min(ratio, bounds.height / height);
    if (ratio >= 1) return {width, height};
    return {std::max<uint32_t>(1, uint32_t(std::floor(width * ratio))),
            std::max<uint32_t>(1, uint32_t(std::floor(height * ratio)))};
}

// Scales premultiplied ARGB rows down as they come (a box filter: every output pixel the mean of the source
// pixels that fall on it), so that only the output and one row of sums are ever held. Its storage is owned by
// the caller of the decoder, so that a decoder's jump leaves nothing behind.
struct Shrinker {
    uint32_t srcW = 0, srcH = 0, dstW = 0, dstH = 0;
    Bitmap* out = nullptr;
    std::vector<uint64_t> sums;    // dstW × (a, r, g, b)
    std::vector<uint32_t> counts;  // dstW
    std::vector<uint32_t> starts;  // dstW + 1: the first source column of each output column, then srcW
    uint32_t current = 0;          // the output row being summed
    // Opaque rows of 8-bit channels are summed source column by source column first (a plain add per byte,
    // which the compiler does many at a time), and folded into the output columns once per output row.
    std::vector<uint32_t> columns;  // srcW × channels, sized by the caller
    uint32_t bandRows = 0, channels = 0;

    void begin(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, Bitmap& target) {
        srcW = sw, srcH = sh, dstW = dw, dstH = dh;
        out = &target;
        target.pixels.assign(size_t(dw) * dh, 0);
        target.width = int(dw);
        target.height = int(dh);
        sums.assign(size_t(dw) * 4, 0);
        counts.assign(dw, 0);
        // Source column x falls on output column x * dw / sw (rounded down): a run of source columns each.
        starts.assign(size_t(dw) + 1, sw);
        for (uint32_t x = sw; x-- > 0;) starts[uint32_t(uint64_t(x) * dw / sw)] = x;
        current = 0;
        bandRows = 0;
    }
    void add(const uint32_t* row, uint32_t y) {
        add(y, [row](uint32_t x) { return row[x]; });
    }
    // A row whose premultiplied ARGB pixels `pixelAt(x)` makes as they are summed (from a decoder's own
    // channels), so that the row is never written out as ARGB first.
    template <class PixelAt>
    void add(uint32_t y, PixelAt&& pixelAt) {
        uint32_t oy = uint32_t(uint64_t(y) * dstH / srcH);
        if (oy != current) {
            flush();
            current = oy;
        }
        // Each output column's run is summed in two registers, two channels in each (32 bits apiece: a run
        // of up to 2^24 pixels cannot carry from one into the other), then added to its four sums.
        constexpr uint32_t kChunk = 1u << 24;
        for (uint32_t c = 0; c < dstW; ++c) {
            uint64_t* s = &sums[size_t(c) * 4];
            for (uint32_t x = starts[c], end = starts[c + 1]; x < end;) {
                uint64_t alphaGreen = 0, redBlue = 0;
                for (uint32_t stop = end - x > kChunk ? x + kChunk : end; x < stop; ++x) {
                    uint64_t p = pixelAt(x);
                    alphaGreen += ((p & 0xFF000000u) << 8) | ((p >> 8) & 0xFF);
                    redBlue += ((p & 0x00FF0000u) << 16) | (p & 0xFF);
                }
                s[0] += alphaGreen >> 32;
                s[1] += redBlue >> 32;
                s[2] += alphaGreen & 0xFFFFFFFFu;
                s[3] += redBlue & 0xFFFFFFFFu;
            }
            counts[c] += starts[c + 1] - starts[c];
        }
    }
    // A row of grey (one channel) or RGB (three), every pixel opaque.
    void addOpaque(const uint8_t* row, uint32_t y, uint32_t rowChannels) {
        uint32_t oy = uint32_t(uint64_t(y) * dstH / srcH);
        if (oy != current) {
            flush();
            current = oy;
        }
        channels = rowChannels;
        uint32_t* sum = columns.data();
        for (size_t i = 0, n = size_t(srcW) * rowChannels; i < n; ++i) sum[i] += row[i];
        ++bandRows;
    }
    void foldColumns() {
        if (bandRows == 0) return;
        for (uint32_t c = 0; c < dstW; ++c) {
            uint64_t* s = &sums[size_t(c) * 4];
            const uint32_t run = starts[c + 1] - starts[c];
            for (uint32_t x = starts[c]; x < starts[c + 1]; ++x) {
                const uint32_t* v = &columns[size_t(x) * channels];
                s[1] += v[0];
                s[2] += v[channels == 3 ? 1 : 0];
                s[3] += v[channels == 3 ? 2 : 0];
            }
            s[0] += uint64_t(0xFF) * run * bandRows;
            counts[c] += run * bandRows;
        }
        std::fill(columns.begin(), columns.begin() + std::ptrdiff_t(size_t(srcW) * channels), 0u);
        bandRows = 0;
    }
    void flush() {
        foldColumns();
        for (uint32_t c = 0; c < dstW; ++c) {
            uint32_t n = counts[c];
            if (n == 0) continue;
            uint64_t* s = &sums[size_t(c) * 4];
            auto mean = [n](uint64_t v) { return uint32_t((v + n / 2) / n); };
            out->pixels[size_t(current) * dstW + c] = (mean(s[0]) << 24) | (mean(s[1]) << 16) | (mean(s[2]) << 8) | mean(s[3]);
            s[0] = s[1] = s[2] = s[3] = 0;
            counts[c] = 0;
        }
    }
};

// What lives across libpng's jumps: only plain data and storage owned by the caller.
struct PngRead {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t at = 0;
    char error[200] = {};
    std::vector<png_bytep> rows;
    std::vector<uint32_t> row;  // one row, when the picture is shrunk as it is read
    Bitmap whole;               // an interlaced picture read whole before it is shrunk
    Shrinker shrink;
};

void pngReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (length > read->bytes->size() - read->at) png_error(png, "the data ends early");
    std::memcpy(out, read->bytes->data() + read->at, length);
    read->at += length;
}

void pngFail(png_structp png, png_const_charp message) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(read->error, sizeof read->error, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void pngQuiet(png_structp, png_const_charp) {}

// Premultiplied ARGB of each palette index, as libpng expands it: an index past the palette is opaque black.
void paletteTable(png_structp png, png_infop info, uint32_t (&table)[256]) {
    std::fill(std::begin(table), std::end(table), 0xFF000000u);
    png_colorp palette = nullptr;
    int colors = 0;
    if (!png_get_PLTE(png, info, &palette, &colors)) return;
    png_bytep alphas = nullptr;
    int transparent = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_get_tRNS(png, info, &alphas, &transparent, nullptr);
    for (int i = 0; i < std::min(colors, 256); ++i) {
        const uint32_t a = alphas && i < transparent ? alphas[i] : 0xFF;
        table[i] = premultiplied(a << 24 | uint32_t(palette[i].red) << 16 | uint32_t(palette[i].green) << 8 |
                                 palette[i].blue);
    }
}

// Hands one row in its own channels (8 bits each) to the shrinker, which makes each pixel ARGB as it sums it.
void shrinkPngRow(Shrinker& shrink, int colorType, const uint8_t* r, uint32_t y, const uint32_t (&palette)[256]) {
    switch (colorType) {
        case PNG_COLOR_TYPE_PALETTE: shrink.add(y, [r, &palette](uint32_t x) { return palette[r[x]]; }); break;
        case PNG_COLOR_TYPE_GRAY: shrink.addOpaque(r, y, 1); break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            shrink.add(y, [r](uint32_t x) {
                return premultiplied(uint32_t(r[2 * x + 1]) << 24 | uint32_t(r[2 * x]) * 0x010101u);
            });
            break;
        case PNG_COLOR_TYPE_RGB: shrink.addOpaque(r, y, 3); break;
        default:
            shrink.add(y, [r](uint32_t x) {
                const uint8_t* p = r + 4 * size_t(x);
                return premultiplied(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            });
            break;
    }
}

// Reads the rows of a picture that is not interlaced in its own channels (8 bits each: palette index, grey,
// grey and alpha, RGB or RGBA) into the shrinker, which makes each pixel ARGB as it sums it: libpng's passes
// that expand every row to ARGB (palette, grey to RGB, filler, byte order) are for a bitmap of the full size.
void shrinkRows(png_structp png, png_infop info, PngRead& read, uint32_t width, uint32_t height) {
    const int colorType = png_get_color_type(png, info), channels = png_get_channels(png, info);
    const int expected = colorType == PNG_COLOR_TYPE_PALETTE || colorType == PNG_COLOR_TYPE_GRAY ? 1
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA                                ? 2
                         : colorType == PNG_COLOR_TYPE_RGB                                       ? 3
                                                                                                 : 4;
    if (png_get_bit_depth(png, info) != 8 || channels != expected ||
        png_get_rowbytes(png, info) != size_t(width) * size_t(channels))
        png_error(png, "unexpected row layout");
    auto* row = reinterpret_cast<png_bytep>(read.row.data());  // width × 4 bytes: room for every layout
    uint32_t palette[256];
    if (colorType == PNG_COLOR_TYPE_PALETTE) paletteTable(png, info, palette);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        shrinkPngRow(read.shrink, colorType, row, y, palette);
    }
    read.shrink.flush();
}

uint32_t pngBigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// One byte through the Paeth predictor: `a` the byte to its left (undone, carried from the pixel before), `b`
// above, `c` above left. Chosen without a branch: the choice follows the picture, which no branch predictor can.
inline uint8_t unpaethByte(int& a, int b, int c, uint8_t raw) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int notLeft = -int((pa > pb) | (pa > pc)), aboveLeft = -int(pb > pc);
    const int aboveOrAboveLeft = (b & ~aboveLeft) | (c & aboveLeft);
    a = uint8_t(raw + ((a & ~notLeft) | (aboveOrAboveLeft & notLeft)));
    return uint8_t(a);
}

// The Paeth predictor for pixels of `Bpp` bytes: each byte's left neighbour stays in a register (no byte waits
// for the store of the one before it), and the bytes of a pixel are independent chains the processor overlaps.
template <unsigned Bpp>
void unpaethPixels(const uint8_t* raw, const uint8_t* prev, uint8_t* cur, size_t length) {
    int a[Bpp] = {};
#pragma GCC unroll 4
    for (unsigned k = 0; k < Bpp; ++k) cur[k] = unpaethByte(a[k], prev[k], 0, raw[k]);
    for (size_t i = Bpp; i + Bpp <= length; i += Bpp)
#pragma GCC unroll 4
        for (unsigned k = 0; k < Bpp; ++k) cur[i + k] = unpaethByte(a[k], prev[i + k], prev[i - Bpp + k], raw[i + k]);
}

// Two rows that both use the Paeth predictor, undone together: the second a pixel behind the first, whose pixel
// above it is then undone. Each byte of a row waits for the byte to its left; two rows at once give the
// processor twice as many such chains to overlap.
template <unsigned Bpp>
void unpaethTwoRows(const uint8_t* raw1, const uint8_t* raw2, const uint8_t* prev, uint8_t* cur1, uint8_t* cur2,
                    size_t length) {
    int a1[Bpp] = {}, a2[Bpp] = {};
#pragma GCC unroll 4
    for (unsigned k = 0; k < Bpp; ++k) cur1[k] = unpaethByte(a1[k], prev[k], 0, raw1[k]);
#pragma GCC unroll 4
    for (unsigned k = 0; k < Bpp; ++k) cur1[Bpp + k] = unpaethByte(a1[k], prev[Bpp + k], prev[k], raw1[Bpp + k]);
#pragma GCC unroll 4
    for (unsigned k = 0; k < Bpp; ++k) cur2[k] = unpaethByte(a2[k], cur1[k], 0, raw2[k]);
    for (size_t i = 2 * Bpp; i + Bpp <= length; i += Bpp) {
#pragma GCC unroll 4
        for (unsigned k = 0; k < Bpp; ++k) {
            cur1[i + k] = unpaethByte(a1[k], prev[i + k], prev[i - Bpp + k], raw1[i + k]);
            cur2[i - Bpp + k] = unpaethByte(a2[k], cur1[i - Bpp + k], cur1[i - 2 * Bpp + k], raw2[i - Bpp + k]);
        }
    }
#pragma GCC unroll 4
    for (unsigned k = 0; k < Bpp; ++k)
        cur2[length - Bpp + k] = unpaethByte(a2[k], cur1[length - Bpp + k], cur1[length - 2 * Bpp + k], raw2[length - Bpp + k]);
}

#if defined(__SSE2__)
// The same for a pixel of 3 or 4 bytes at once, in 16-bit lanes: the bytes of `a`, `b`, `c` and the filtered
// pixel `raw`; answers the undone pixel (its lanes below 256).
inline __m128i unpaethPixel(__m128i a, __m128i b, __m128i c, __m128i raw) {
    const __m128i zero = _mm_setzero_si128();
    auto absolute = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i pa = absolute(bc), pb = absolute(ac), pc = absolute(_mm_add_epi16(bc, ac));
    const __m128i aboveLeft = _mm_cmpgt_epi16(pb, pc);
    const __m128i aboveOrAboveLeft = _mm_or_si128(_mm_and_si128(aboveLeft, c), _mm_andnot_si128(aboveLeft, b));
    const __m128i notLeft = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i predicted = _mm_or_si128(_mm_and_si128(notLeft, aboveOrAboveLeft), _mm_andnot_si128(notLeft, a));
    return _mm_and_si128(_mm_add_epi16(raw, predicted), _mm_set1_epi16(0xFF));
}

inline __m128i loadPixel(const uint8_t* p) {
    uint32_t bytes;
    std::memcpy(&bytes, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes)), _mm_setzero_si128());
}

inline void storePixel(uint8_t* p, __m128i v) {
    const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, _mm_setzero_si128())));
    std::memcpy(p, &bytes, 4);
}

// Two Paeth rows of 3- or 4-byte pixels as above, a pixel at a time in vector lanes; the second row's pixel
// above and above left are the first row's last two pixels, still in registers. Reads and writes 4 bytes a
// pixel: the caller leaves room after each row.
void unpaethTwoRowsOfPixels(const uint8_t* raw1, const uint8_t* raw2, const uint8_t* prev, uint8_t* cur1,
                            uint8_t* cur2, size_t length, unsigned bpp) {
    const __m128i zero = _mm_setzero_si128();
    __m128i c1 = loadPixel(prev);
    __m128i a1 = unpaethPixel(zero, c1, zero, loadPixel(raw1)), a2 = zero, c2 = zero;
    storePixel(cur1, a1);
    for (size_t i = bpp; i + bpp <= length; i += bpp) {
        const __m128i b1 = loadPixel(prev + i);
        const __m128i next1 = unpaethPixel(a1, b1, c1, loadPixel(raw1 + i));
        c1 = b1;
        a2 = unpaethPixel(a2, a1, c2, loadPixel(raw2 + i - bpp));
        c2 = a1;
        storePixel(cur2 + i - bpp, a2);
        a1 = next1;
        storePixel(cur1 + i, a1);
    }
    storePixel(cur2 + length - bpp, unpaethPixel(a2, a1, c2, loadPixel(raw2 + length - bpp)));
}

// A "Sub" row of 3- or 4-byte pixels: each pixel its own bytes plus the pixel to its left, one vector add a
// pixel instead of one dependent add a byte. Reads and writes 4 bytes a pixel, as above.
void unsubRowOfPixels(const uint8_t* raw, uint8_t* cur, size_t length, unsigned bpp) {
    __m128i left = _mm_setzero_si128();
    for (size_t i = 0; i + bpp <= length; i += bpp) {
        uint32_t bytes;
        std::memcpy(&bytes, raw + i, 4);
        left = _mm_add_epi8(left, _mm_cvtsi32_si128(int(bytes)));
        bytes = uint32_t(_mm_cvtsi128_si32(left));
        std::memcpy(cur + i, &bytes, 4);
    }
}

// One Paeth row of 3- or 4-byte pixels in vector lanes (a row with no Paeth row below it to pair with).
void unpaethRowOfPixels(const uint8_t* raw, const uint8_t* prev, uint8_t* cur, size_t length, unsigned bpp) {
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (size_t i = 0; i + bpp <= length; i += bpp) {
        const __m128i b = loadPixel(prev + i);
        a = unpaethPixel(a, b, c, loadPixel(raw + i));
        c = b;
        storePixel(cur + i, a);
    }
}
#endif

// Undoes one row's filter (the byte before each row names it) against the row above, already undone (zeros above
// the first row). False for a filter that does not exist.
bool unfilterPngRow(uint8_t filter, const uint8_t* raw, const uint8_t* prev, uint8_t* cur, size_t length, unsigned bpp) {
    switch (filter) {
        case 0: std::memcpy(cur, raw, length); return true;
        case 1:
#if defined(__SSE2__)
            if (bpp >= 3) {
                unsubRowOfPixels(raw, cur, length, bpp);
                return true;
            }
#endif
            for (size_t i = 0; i < length; ++i) cur[i] = i < bpp ? raw[i] : uint8_t(raw[i] + cur[i - bpp]);
            return true;
        case 2:
            for (size_t i = 0; i < length; ++i) cur[i] = uint8_t(raw[i] + prev[i]);
            return true;
        case 3:
            for (size_t i = 0; i < length; ++i) cur[i] = uint8_t(raw[i] + (((i >= bpp ? cur[i - bpp] : 0) + prev[i]) >> 1));
            return true;
        case 4:
            switch (bpp) {
                case 1: unpaethPixels<1>(raw, prev, cur, length); return true;
                case 2: unpaethPixels<2>(raw, prev, cur, length); return true;
#if defined(__SSE2__)
                default: unpaethRowOfPixels(raw, prev, cur, length, bpp); return true;
#else
                case 3: unpaethPixels<3>(raw, prev, cur, length); return true;
                default: unpaethPixels<4>(raw, prev, cur, length); return true;
#endif
            }
        default: return false;
    }
}

// Reads the rows of an 8-bit picture that is not interlaced straight from its compressed data, once libpng has
// read everything before it (`at`: the first image data chunk's data): inflated many rows at a time and
// unfiltered here, each row handed to the shrinker as it is undone. Row by row through libpng, every row was a
// call into inflate of its own length and a filter pass a byte at a time; here only the rows in flight are held.
// The checks are libpng's: each data chunk's CRC, a known filter, enough data for every row; the chunks after
// the image up to its end are walked and their CRCs checked as a whole decode does (the zlib stream's own
// checksum is not, as a whole decode does not).
bool shrinkPngRowsDirectly(const std::vector<uint8_t>& bytes, size_t at, int colorType, unsigned bpp, uint32_t width,
                           uint32_t height, Shrinker& shrink, const uint32_t (&palette)[256], char (&error)[200]) {
    auto fail = [&error](const char* message) {
        std::snprintf(error, sizeof error, "%s", message);
        return false;
    };
    if (at < 8 || at > bytes.size() || std::memcmp(bytes.data() + at - 4, "IDAT", 4) != 0)
        return fail("no image data where it was expected");
    const size_t length = size_t(width) * bpp, stride = length + 1;
    const size_t rowsAtOnce = std::max<size_t>(1, (size_t(1) << 18) / stride), capacity = rowsAtOnce * stride;
    std::vector<uint8_t> inflated, rows;
    try {
        inflated.resize(capacity + 8);  // room for the pixel-wide reads of the last row
        rows.assign(3 * (length + 8), 0);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory for the image");
    }
    uint8_t *prev = rows.data(), *cur = rows.data() + length + 8, *spare = rows.data() + 2 * (length + 8);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return fail("cannot start inflating");
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    inflateValidate(&z, 0);
    size_t next = at - 8;  // the chunk to read next
    auto takeChunk = [&]() {
        const uint32_t chunkLength = pngBigEndian32(bytes.data() + next);
        const size_t dataAt = next + 8;
        if (chunkLength > bytes.size() - dataAt || bytes.size() - dataAt - chunkLength < 4)
            return fail("the data ends early");
        const uLong crc = crc32(crc32(0, bytes.data() + next + 4, 4), bytes.data() + dataAt, chunkLength);
        if (crc != pngBigEndian32(bytes.data() + dataAt + chunkLength)) return fail("IDAT: CRC error");
        z.next_in = const_cast<Bytef*>(bytes.data() + dataAt);
        z.avail_in = chunkLength;
        next = dataAt + chunkLength + 4;
        return true;
    };
    auto isImageData = [&](size_t chunk) {
        return bytes.size() - chunk >= 8 && std::memcmp(bytes.data() + chunk + 4, "IDAT", 4) == 0;
    };
    if (!takeChunk()) return false;
    bool streamEnded = false;
    size_t filled = 0;
    uint32_t y = 0;
    while (y < height) {
        while (z.avail_in == 0 && !streamEnded && isImageData(next))
            if (!takeChunk()) return false;
        size_t produced = 0;
        if (!streamEnded) {
            z.next_out = inflated.data() + filled;
            z.avail_out = uInt(capacity - filled);
            const int result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_STREAM_END) streamEnded = true;
            else if (result != Z_OK && result != Z_BUF_ERROR) return fail(z.msg ? z.msg : "damaged image data");
            produced = capacity - filled - z.avail_out;
            filled += produced;
        }
        size_t used = 0;
        while (used + stride <= filled && y < height) {
            const uint8_t* raw = inflated.data() + used;
            if (raw[0] == 4 && used + 2 * stride <= filled && y + 1 < height && raw[stride] == 4 && bpp <= 4 && width >= 2) {
                switch (bpp) {
                    case 1: unpaethTwoRows<1>(raw + 1, raw + stride + 1, prev, cur, spare, length); break;
                    case 2: unpaethTwoRows<2>(raw + 1, raw + stride + 1, prev, cur, spare, length); break;
#if defined(__SSE2__)
                    default: unpaethTwoRowsOfPixels(raw + 1, raw + stride + 1, prev, cur, spare, length, bpp); break;
#else
                    case 3: unpaethTwoRows<3>(raw + 1, raw + stride + 1, prev, cur, spare, length); break;
                    default: unpaethTwoRows<4>(raw + 1, raw + stride + 1, prev, cur, spare, length); break;
#endif
                }
                shrinkPngRow(shrink, colorType, cur, y, palette);
                shrinkPngRow(shrink, colorType, spare, y + 1, palette);
                std::swap(prev, spare);  // the second row is above the next
                used += 2 * stride;
                y += 2;
                continue;
            }
            if (!unfilterPngRow(raw[0], raw + 1, prev, cur, length, bpp)) return fail("bad adaptive filter value");
            shrinkPngRow(shrink, colorType, cur, y, palette);
            std::swap(prev, cur);
            used += stride;
            ++y;
        }
        if (used > 0) {
            std::memmove(inflated.data(), inflated.data() + used, filled - used);
            filled -= used;
        } else if (produced == 0 && (streamEnded || (z.avail_in == 0 && !isImageData(next)))) {
            return fail("not enough image data");
        }
    }
    shrink.flush();
    // The compressed stream must come to its end within the image data, as libpng asks; what it holds past the
    // last row, or damage there, is let be, as libpng lets it be.
    while (!streamEnded) {
        while (z.avail_in == 0 && isImageData(next))
            if (!takeChunk()) return false;
        if (z.avail_in == 0) return fail("not enough image data");
        z.next_out = inflated.data();
        z.avail_out = uInt(capacity);
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK) break;
    }
    // The rest of the file up to its end.
    for (size_t chunk = next;;) {
        if (bytes.size() - chunk < 12) return fail("the data ends early");
        const uint32_t chunkLength = pngBigEndian32(bytes.data() + chunk);
        if (chunkLength > bytes.size() - chunk - 12) return fail("the data ends early");
        const uint8_t* type = bytes.data() + chunk + 4;
        const bool critical = (type[0] & 0x20) == 0;
        const bool imageEnd = std::memcmp(type, "IEND", 4) == 0;  // an unknown chunk is let be, as libpng does
        if (critical && crc32(0, type, 4 + chunkLength) != pngBigEndian32(type + 4 + chunkLength)) return fail("CRC error");
        if (imageEnd) return true;
        chunk += 12 + size_t(chunkLength);
    }
}

// Decodes straight into the bitmap's pixels: one allocation of the image's size, no copy.
Decoded decodePngInto(const std::vector<uint8_t>& bytes, Bitmap& out, PngRead& read, CGSize bounds) {
    read.bytes = &bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, pngFail, pngQuiet);
    if (!png) return Decoded::Damaged;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Decoded::Damaged;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Decoded::Damaged;
    }
    png_set_read_fn(png, &read, pngReadData);
    // The bytes are in memory: the compressed rows are handed to inflate in large pieces, and the zlib stream's
    // own checksum is not worked out again over every decoded byte (each chunk's CRC already guards the bytes).
    png_set_compression_buffer_size(png, 1 << 18);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!withinPixelLimit(width, height, "PNG", bytes.size())) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Decoded::TooLarge;
    }
    const int colorType = png_get_color_type(png, info), bitDepth = png_get_bit_depth(png, info);
    const bool transparentColor = png_get_valid(png, info, PNG_INFO_tRNS);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || transparentColor;
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const auto [outWidth, outHeight] = fitted(width, height, bounds);
    const bool shrinking = outWidth != width || outHeight != height;
    if (shrinking && interlaced && uint64_t(width) * height > UIImage::kMaxInterlacedPixels) {
        log::write(LogLevel::Warning, "image: refused an interlaced PNG of " + std::to_string(width) + " x " +
                                          std::to_string(height) + " pixels (" + std::to_string(bytes.size()) +
                                          " bytes) to be shown at " + std::to_string(outWidth) + " x " +
                                          std::to_string(outHeight) + ": it cannot be read a row at a time");
        png_destroy_read_struct(&png, &info, nullptr);
        return Decoded::TooLarge;
    }
    const bool byRows = shrinking && !interlaced;
    if (bitDepth == 16) png_set_strip_16(png);
    if (byRows) {
        // Own channels, 8 bits each: palette indexes one a byte (the shrinker looks them up), grey of fewer
        // bits scaled to 8, a transparent colour made an alpha channel.
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            if (bitDepth < 8) png_set_packing(png);
        } else {
            if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
            if (transparentColor) png_set_tRNS_to_alpha(png);
        }
    } else {
        if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (transparentColor) png_set_tRNS_to_alpha(png);
        if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        // 32-bit native-endian ARGB: B, G, R, A in memory on a little-endian machine.
        if constexpr (std::endian::native == std::endian::little) png_set_bgr(png);
        else png_set_swap_alpha(png);
        png_set_interlace_handling(png);
    }
    png_read_update_info(png, info);
    if (!byRows && png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
    // Read whole: into the output, or (an interlaced picture to shrink) into a bitmap of its own first.
    Bitmap& whole = shrinking ? read.whole : out;
    bool allocated = true;
    try {
        if (shrinking) read.shrink.begin(width, height, outWidth, outHeight, out);
        if (!byRows) {
            whole.pixels.resize(size_t(width) * height);
            read.rows.resize(height);
        } else {
            read.row.resize(width);
            read.shrink.columns.assign(size_t(width) * 3, 0);
        }
    } catch (const std::bad_alloc&) {
        allocated = false;  // the jump goes after the handler: never out of it
    }
    if (!allocated) png_error(png, "not enough memory for the image");
    if (byRows && bitDepth == 8 && (colorType == PNG_COLOR_TYPE_PALETTE || !transparentColor)) {
        uint32_t palette[256];
        if (colorType == PNG_COLOR_TYPE_PALETTE) paletteTable(png, info, palette);
        const unsigned bpp = png_get_channels(png, info);
        png_destroy_read_struct(&png, &info, nullptr);
        return shrinkPngRowsDirectly(bytes, read.at, colorType, bpp, width, height, read.shrink, palette, read.error)
                   ? Decoded::Ok
                   : Decoded::Damaged;
    }
    if (byRows) {
        shrinkRows(png, info, read, width, height);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        return Decoded::Ok;
    }
    whole.width = int(width);
    whole.height = int(height);
    for (png_uint_32 y = 0; y < height; ++y)
        read.rows[y] = reinterpret_cast<png_bytep>(whole.pixels.data() + size_t(y) * width);
    png_read_image(png, read.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (alpha)
        for (uint32_t& pixel : whole.pixels) pixel = premultiplied(pixel);
    if (shrinking) {
        for (uint32_t y = 0; y < height; ++y) read.shrink.add(whole.pixels.data() + size_t(y) * width, y);
        read.shrink.flush();
        whole = Bitmap{};
    }
    return Decoded::Ok;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// Only plain data lives across the jump: the output and the row buffer are handed in by the caller.
Decoded decodeJpegInto(const std::vector<uint8_t>& bytes, Bitmap& out, std::vector<unsigned char>& row,
                       Shrinker& shrink, CGSize bounds, std::string& error) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_decompress(&info);
        return Decoded::Damaged;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (!withinPixelLimit(info.image_width, info.image_height, "JPEG", bytes.size())) {
        jpeg_destroy_decompress(&info);
        return Decoded::TooLarge;
    }
    info.out_color_space = JCS_RGB;
    // libjpeg scales by 1/2, 1/4 or 1/8 while decoding: the smallest of these still at least the size shown,
    // the rest by the box filter.
    const auto [outWidth, outHeight] = fitted(info.image_width, info.image_height, bounds);
    for (unsigned denom : {8u, 4u, 2u}) {
        info.scale_num = 1;
        info.scale_denom = denom;
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= outWidth && info.output_height >= outHeight) break;
        info.scale_denom = 1;
    }
    jpeg_start_decompress(&info);
    const bool shrinking = info.output_width != outWidth || info.output_height != outHeight;
    bool allocated = true;
    try {
        if (shrinking) {
            shrink.begin(info.output_width, info.output_height, outWidth, outHeight, out);
            shrink.columns.assign(size_t(info.output_width) * 3, 0);
        } else {
            out.pixels.assign(static_cast<size_t>(info.output_width) * info.output_height, 0);
        }
        row.resize(static_cast<size_t>(info.output_width) * 3);
    } catch (const std::bad_alloc&) {
        allocated = false;  // the jump goes after the handler: never out of it
    }
    if (!allocated) {
        std::snprintf(err.message, sizeof err.message, "not enough memory for the image");
        std::longjmp(err.jump, 1);
    }
    if (!shrinking) {
        out.width = static_cast<int>(info.output_width);
        out.height = static_cast<int>(info.output_height);
    }
    const size_t width = info.output_width;
    while (info.output_scanline < info.output_height) {
        unsigned char* rows[1] = {row.data()};
        size_t y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        const unsigned char* rgb = row.data();
        auto pixelAt = [rgb](size_t x) {
            return 0xFF000000u | (uint32_t(rgb[x * 3]) << 16) | (uint32_t(rgb[x * 3 + 1]) << 8) | uint32_t(rgb[x * 3 + 2]);
        };
        if (shrinking) {
            shrink.addOpaque(rgb, uint32_t(y), 3);  // summed as it comes: the row is never written out as ARGB
            continue;
        }
        uint32_t* target = out.pixels.data() + y * width;
        for (size_t x = 0; x < width; ++x) target[x] = pixelAt(x);
    }
    if (shrinking) shrink.flush();
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Decoded::Ok;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Bitmap::RGBA Bitmap::rgbaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    int a = int(p >> 24), r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    if (a == 0) return {0, 0, 0, 0};
    if (a < 255) {
        r = std::min(255, (r * 255 + a / 2) / a);
        g = std::min(255, (g * 255 + a / 2) / a);
        b = std::min(255, (b * 255 + a / 2) / a);
    }
    return {r, g, b, a};
}

UIImagePtr UIImage::imageWithBitmap(Bitmap bitmap, double scale) {
    return imageWithBitmap(std::make_shared<const Bitmap>(std::move(bitmap)), scale);
}

UIImagePtr UIImage::imageWithBitmap(std::shared_ptr<const Bitmap> bitmap, double scale) {
    std::shared_ptr<UIImage> image(new UIImage);
    image->bitmap_ = std::move(bitmap);
    image->scale_ = scale > 0 ? scale : 1;
    return image;
}

void UIImage::setMaxDecodedPixels(uint64_t pixels) { maxDecodedPixelsSetting = pixels; }
uint64_t UIImage::maxDecodedPixels() { return maxDecodedPixelsSetting.load(); }

namespace {

// Bytes of every bitmap decoded from data that is still alive.
std::atomic<size_t> bytesInUse{0};

std::shared_ptr<const Bitmap> counted(Bitmap bitmap) {
    const size_t bytes = bitmap.pixels.size() * sizeof(uint32_t);
    auto* held = new Bitmap(std::move(bitmap));
    bytesInUse += bytes;
    return std::shared_ptr<const Bitmap>(held, [bytes](const Bitmap* b) {
        bytesInUse -= bytes;
        delete b;
    });
}

// The decoded pictures by their bytes and how they were asked for, bounded by bytes of bitmap, and the most
// recent failures. Decoders run on any thread; the lock is never held while decoding.
class DecodedCache {
public:
    UIImagePtr find(const std::string& key) {
        platform::MutexLock lock(mutex_);
        auto* entry = images_.find(key);
        return entry ? *entry : nullptr;
    }
    bool failedBefore(const std::string& key) {
        platform::MutexLock lock(mutex_);
        return failures_.find(key) != nullptr;
    }
    void rememberFailure(const std::string& key) {
        platform::MutexLock lock(mutex_);
        failures_.insert(key, true);
    }
    void insert(const std::string& key, const UIImagePtr& image) {
        const size_t cost = image->bitmap().pixels.size() * sizeof(uint32_t);
        platform::MutexLock lock(mutex_);
        if (cost > limit_) return;  // larger than the whole cache: used, never kept
        if (auto* old = images_.find(key)) bytes_ -= (*old)->bitmap().pixels.size() * sizeof(uint32_t);
        images_.insert(key, image);
        bytes_ += cost;
        trim();
    }
    void setLimit(size_t bytes) {
        platform::MutexLock lock(mutex_);
        limit_ = bytes;
        trim();
    }
    size_t limit() {
        platform::MutexLock lock(mutex_);
        return limit_;
    }
    size_t bytes() {
        platform::MutexLock lock(mutex_);
        return bytes_;
    }
    void clear() {
        platform::MutexLock lock(mutex_);
        images_.clear();
        failures_.clear();
        bytes_ = 0;
    }

private:
    void trim() SC_REQUIRES(mutex_) {
        while (bytes_ > limit_) {
            auto oldest = images_.popOldest();
            if (!oldest) break;
            bytes_ -= (*oldest)->bitmap().pixels.size() * sizeof(uint32_t);
        }
    }
    platform::Mutex mutex_;
    size_t limit_ SC_GUARDED_BY(mutex_) = UIImage::kDefaultDecodedCacheLimit;
    size_t bytes_ SC_GUARDED_BY(mutex_) = 0;
    // The count bound is only a backstop: bytes bound the images.
    LruCache<UIImagePtr> images_ SC_GUARDED_BY(mutex_){1 << 16};
    LruCache<bool> failures_ SC_GUARDED_BY(mutex_){UIImage::kRememberedFailures};
};

DecodedCache& decodedCache() {
    static DecodedCache* cache = new DecodedCache;  // outlives every image released at exit
    return *cache;
}

// FNV-1a over eight bytes a step (the tail byte by byte): independent of std::hash, and eight times quicker than
// the byte-wise form over a megabyte picture, which every lookup of a cached picture hashes whole.
uint64_t wordwiseFnv1a(std::span<const uint8_t> bytes) {
    uint64_t hash = kFnv1aSeed;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        hash = fnv1aStep(hash, word);
        hash ^= hash >> 29;  // carries the high bits of the product down into the next step's
    }
    for (; i < bytes.size(); ++i) hash = fnv1aStep(hash, bytes[i]);
    return hash;
}

// Identifies the bytes by their fingerprint, with what shapes the result.
std::string cacheKey(const UIImage::Fingerprint& content, double scale, CGSize bounds) {
    char key[160];
    std::snprintf(key, sizeof key, "%016llx%016llx:%llu:%g:%g:%g:%llu", static_cast<unsigned long long>(content.first),
                  static_cast<unsigned long long>(content.second), static_cast<unsigned long long>(content.length),
                  scale, std::max(0.0, bounds.width), std::max(0.0, bounds.height),
                  static_cast<unsigned long long>(maxDecodedPixelsSetting.load()));
    return key;
}

// What a file looked like when it was read, and what it held then.
struct FileState {
    FileStamp stamp;
    uint64_t headAndTail = 0;  // hash of the first and last kFileEdgeBytes
    bool operator==(const FileState&) const = default;
};
constexpr size_t kFileEdgeBytes = 4096;

bool readAt(int fd, uint8_t* out, size_t count, off_t at) {
    while (count > 0) {
        ssize_t n = ::pread(fd, out, count, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n, count -= size_t(n), at += n;
    }
    return true;
}

// The open file's state; none when it cannot be read.
std::optional<FileState> fileState(int fd) {
    auto stamp = FileStamp::ofOpenFile(fd);
    if (!stamp) return std::nullopt;
    FileState state;
    state.stamp = *stamp;
    const size_t size = size_t(stamp->size), head = std::min(size, kFileEdgeBytes);
    const size_t tail = std::min(size - head, kFileEdgeBytes);
    uint8_t edges[2 * kFileEdgeBytes];
    if (!readAt(fd, edges, head, 0) || !readAt(fd, edges + head, tail, off_t(size - tail))) return std::nullopt;
    state.headAndTail = wordwiseFnv1a({edges, head + tail});
    return state;
}

// Files read by path: their state when read and the fingerprint of what they held. Only states whose change
// time was already past when the read began are kept: a write after that moment gives the file a change time
// at or after it, so the state cannot come back with other bytes (the change time cannot be set by hand).
class FilesRead {
public:
    std::optional<UIImage::Fingerprint> unchanged(const std::string& path, const FileState& now) {
        platform::MutexLock lock(mutex_);
        auto* seen = seen_.find(path);
        if (!seen || !(seen->state == now)) return std::nullopt;
        return seen->content;
    }
    void remember(const std::string& path, const FileState& state, const UIImage::Fingerprint& content) {
        platform::MutexLock lock(mutex_);
        seen_.insert(path, Seen{state, content});
    }
    void clear() {
        platform::MutexLock lock(mutex_);
        seen_.clear();
    }

private:
    struct Seen {
        FileState state;
        UIImage::Fingerprint content;
    };
    platform::Mutex mutex_;
    LruCache<Seen> seen_ SC_GUARDED_BY(mutex_){4096};
};

FilesRead& filesRead() {
    static FilesRead* files = new FilesRead;  // outlives every image released at exit
    return *files;
}

// A file's picture: known from an earlier read while the file is unchanged, else read whole (and remembered when
// its state was settled and stayed the same while it was read).
// A picture file that is there but cannot be read (its permissions) is named in the log once: a screen asks for
// its icons again at every redraw. A file that is not there is no fault: names are tried with and without "@2x".
void reportUnreadablePictureFile(const std::string& path, const std::string& why) {
    static platform::Mutex mutex;
    static std::set<std::string> reported;
    {
        platform::MutexLock lock(mutex);
        if (reported.size() >= 1024 || !reported.insert(path).second) return;
    }
    log::write(LogLevel::Warning, "image: cannot read " + path + ": " + why);
}

UIImagePtr imageOfFile(const std::string& path, double scale) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) reportUnreadablePictureFile(path, std::strerror(errno));
        return nullptr;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    auto state = fileState(fd);
    if (!state) {
        reportUnreadablePictureFile(path, "not a file that can be read");
        return nullptr;
    }
    if (auto content = filesRead().unchanged(path, *state))
        if (auto known = UIImage::lookUpDecoded(cacheKey(*content, scale, {}))) return *known;  // or failed before
    // The kernel stamps files from the coarse clock (or finer, never earlier): a write from now on stamps at or
    // after this moment.
    timespec startedAt{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &startedAt);
    std::vector<uint8_t> bytes(size_t(state->stamp.size));
    if (!readAt(fd, bytes.data(), bytes.size(), 0)) {
        reportUnreadablePictureFile(path, "cut short or unreadable while read");
        return nullptr;
    }
    const auto content = UIImage::Fingerprint::of(bytes);
    auto after = fileState(fd);
    if (after && *after == *state && state->stamp.settledBefore(startedAt.tv_sec, startedAt.tv_nsec))
        filesRead().remember(path, *state, content);
    auto image = UIImage::imageWithData(cacheKey(content, scale, {}), bytes, scale, {});
    // Why the bytes were refused is logged with them; which file held them is said here (once while the file
    // stays as it is: an unchanged file is answered from what was read before).
    if (!image) log::write(LogLevel::Warning, "image: " + path + " holds no picture that can be shown");
    return image;
}

std::optional<Bitmap> decodeBitmap(const std::vector<uint8_t>& bytes, CGSize bounds) {
    try {
        if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0) {
            Bitmap b;
            PngRead read;
            switch (decodePngInto(bytes, b, read, bounds)) {
                case Decoded::Ok: return b;
                case Decoded::TooLarge: return std::nullopt;
                case Decoded::Damaged: break;
            }
            log::write(LogLevel::Warning, "image: damaged PNG data (" + std::to_string(bytes.size()) +
                                              " bytes): " + read.error);
            return std::nullopt;
        }
        if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
            Bitmap b;
            std::vector<unsigned char> row;
            Shrinker shrink;
            std::string error;
            switch (decodeJpegInto(bytes, b, row, shrink, bounds, error)) {
                case Decoded::Ok: return b;
                case Decoded::TooLarge: return std::nullopt;
                case Decoded::Damaged: break;
            }
            log::write(LogLevel::Warning, "image: damaged JPEG data: " + error);
            return std::nullopt;
        }
    } catch (const std::bad_alloc&) {
        // A picture the memory cannot hold is a picture missing, never the end of the application.
        log::write(LogLevel::Warning, "image: not enough memory to decode " + std::to_string(bytes.size()) + " bytes");
        return std::nullopt;
    }
    log::write(LogLevel::Warning, "image: data is neither PNG nor JPEG (" + std::to_string(bytes.size()) + " bytes)");
    return std::nullopt;
}

}  // namespace

UIImagePtr UIImage::imageWithData(const std::vector<uint8_t>& bytes, double scale) {
    return imageWithData(bytes, scale, CGSize{});
}

UIImagePtr UIImage::imageWithData(const std::vector<uint8_t>& bytes, double scale, CGSize maxPixels) {
    return imageWithData(decodedCacheKey(bytes, scale, maxPixels), bytes, scale, maxPixels);
}

UIImage::Fingerprint UIImage::Fingerprint::of(std::span<const uint8_t> bytes) {
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {wordwiseFnv1a(bytes), uint64_t(std::hash<std::string_view>{}(view)), uint64_t(bytes.size())};
}

std::string UIImage::decodedCacheKey(std::span<const uint8_t> bytes, double scale, CGSize maxPixels) {
    return decodedCacheKey(Fingerprint::of(bytes), scale, maxPixels);
}

std::string UIImage::decodedCacheKey(const Fingerprint& fingerprint, double scale, CGSize maxPixels) {
    return cacheKey(fingerprint, scale > 0 ? scale : 1, maxPixels);
}

std::optional<UIImagePtr> UIImage::lookUpDecoded(const std::string& key) {
    DecodedCache& cache = decodedCache();
    if (auto image = cache.find(key)) return image;
    if (cache.failedBefore(key)) return UIImagePtr{};
    return std::nullopt;
}

UIImagePtr UIImage::imageWithData(const std::string& key, const std::vector<uint8_t>& bytes, double scale,
                                  CGSize maxPixels) {
    if (!(scale > 0)) scale = 1;
    DecodedCache& cache = decodedCache();
    if (auto image = cache.find(key)) return image;
    if (cache.failedBefore(key)) return nullptr;  // logged when it first failed
    auto decoded = decodeBitmap(bytes, maxPixels);
    if (!decoded) {
        cache.rememberFailure(key);
        return nullptr;
    }
    auto image = imageWithBitmap(counted(std::move(*decoded)), scale);
    cache.insert(key, image);
    return image;
}

CGSize UIImage::screenDecodeBounds(double zoom) {
    const DeviceProfile p = DeviceProfile::current();  // any thread
    double side = std::ceil(std::max(p.screenWidth, p.screenHeight) * (p.scale > 0 ? p.scale : 1) * std::max(1.0, zoom));
    return {side, side};
}

void UIImage::setDecodedCacheLimit(size_t bytes) { decodedCache().setLimit(bytes); }
size_t UIImage::decodedCacheLimit() { return decodedCache().limit(); }
size_t UIImage::decodedCacheBytes() { return decodedCache().bytes(); }
size_t UIImage::decodedBytesInUse() { return bytesInUse.load(); }
void UIImage::clearDecodedCache() {
    decodedCache().clear();
    filesRead().clear();
}

UIImagePtr UIImage::imageWithContentsOfFile(const std::string& path) {
    std::string stem = path.substr(0, path.rfind('.') == std::string::npos || path.rfind('.') < path.rfind('/')
                                          ? path.size()
                                          : path.rfind('.'));
    return imageOfFile(path, endsWith(stem, "@2x") ? 2 : 1);
}

UIImagePtr UIImage::imageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    auto bundle = Bundle::main();
    if (!bundle) return nullptr;
    std::string stem = name, ext = "png";
    auto dot = name.rfind('.');
    auto slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        stem = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    std::vector<std::string> candidates = {stem + "@2x", stem};
    if (UIScreen::mainScreen()->scale() < 2) std::swap(candidates[0], candidates[1]);
    for (const auto& candidate : candidates)
        if (auto path = bundle->pathForResource(candidate, ext))
            if (auto image = imageWithContentsOfFile(*path)) return image;
    return nullptr;
}

CGSize UIImage::size() const { return {bitmap_->width / scale_, bitmap_->height / scale_}; }

UIImagePtr UIImage::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
    CGSize s = size();
    UIEdgeInsets caps;
    caps.left = std::max(0, leftCapWidth);
    caps.top = std::max(0, topCapHeight);
    caps.right = caps.left > 0 ? std::max(0.0, s.width - caps.left - 1) : 0;
    caps.bottom = caps.top > 0 ? std::max(0.0, s.height - caps.top - 1) : 0;
    return resizableImageWithCapInsets(caps);
}

UIImagePtr UIImage::resizableImageWithCapInsets(const UIEdgeInsets& insets) const {
    std::shared_ptr<UIImage> copy(new UIImage(*this));
    copy->caps_ = insets;
    return copy;
}

UIEdgeInsets UIImage::capInsetsWithin(const UIEdgeInsets& caps) const {
    // Caps that read beyond the picture would take parts from beyond its edges; with no point left between them
    // the middle of the drawing would stay empty. The share is taken before the division so that a lone cap
    // shrinks to exactly the room (a cap of 23 on a 14-point picture is 13, not 12 by a rounding error).
    const CGSize s = size();
    auto within = [](double& first, double& second, double side) {
        first = std::max(0.0, first), second = std::max(0.0, second);
        const double room = std::max(0.0, side - 1);
        if (first + second <= room) return;
        const double sum = first + second;
        first = std::floor(first * room / sum), second = std::floor(second * room / sum);  // whole points
    };
    UIEdgeInsets fitted = caps;
    within(fitted.left, fitted.right, s.width);
    within(fitted.top, fitted.bottom, s.height);
    return fitted;
}

namespace {
// A side of a resized picture in pixels: the size comes from configuration, so it is bounded before it is
// rounded (a number beyond a long has no rounding), from one pixel to a side cairo still fills (at 32767
// pixels its fixed-point coordinates run out and the copy stays blank).
int resizedImageSide(double pixels) {
    constexpr double kWidestSide = 16384;
    if (!(pixels >= 1)) return 1;  // also not a number
    return static_cast<int>(std::lround(std::min(pixels, kWidestSide)));
}
}  // namespace

UIImagePtr UIImage::resizedImage(CGSize newSize, CGInterpolationQuality quality) const {
    int w = resizedImageSide(newSize.width * scale_);
    int h = resizedImageSide(newSize.height * scale_);
    if (uint64_t(w) * uint64_t(h) > maxDecodedPixelsSetting.load()) {
        log::write(LogLevel::Warning, "image: refused to resize a picture to " + std::to_string(w) + " x " +
                                          std::to_string(h) + " pixels: more than the limit of " +
                                          std::to_string(maxDecodedPixelsSetting.load()) + " pixels");
        return nullptr;
    }
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(target);
        log::write(LogLevel::Warning, "image: no memory to resize a picture to " + std::to_string(w) + " x " +
                                          std::to_string(h) + " pixels");
        return nullptr;
    }
    cairo_t* cr = cairo_create(target);
    cairo_surface_t* src = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap_->pixels.data())), CAIRO_FORMAT_ARGB32,
        bitmap_->width, bitmap_->height, bitmap_->width * 4);
    cairo_scale(cr, double(w) / bitmap_->width, double(h) / bitmap_->height);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_filter_t filter = quality == CGInterpolationQuality::None  ? CAIRO_FILTER_NEAREST
                            : quality == CGInterpolationQuality::Low ? CAIRO_FILTER_FAST
                            : quality == CGInterpolationQuality::High ? CAIRO_FILTER_BEST
                                                                     : CAIRO_FILTER_GOOD;
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_paint(cr);
    cairo_destroy(cr);
    Bitmap b = fromSurface(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(src);
    return imageWithBitmap(std::move(b), scale_);
}

UIImagePtr UIImage::resizedImageWithContentMode(UIViewContentMode mode, CGSize bounds,
                                                CGInterpolationQuality quality) const {
    CGSize s = size();
    if (s.width <= 0 || s.height <= 0) return resizedImage(bounds, quality);
    double sx = bounds.width / s.width, sy = bounds.height / s.height;
    double ratio = mode == UIViewContentMode::ScaleAspectFit    ? std::min(sx, sy)
                   : mode == UIViewContentMode::ScaleAspectFill ? std::max(sx, sy)
                                                                : 0;
    if (ratio == 0) return resizedImage(bounds, quality);
    return resizedImage({std::round(s.width * ratio), std::round(s.height * ratio)}, quality);
}

void UIImage::drawInRect(const CGRect& rect) const {
    if (CGContext* context = UIGraphicsGetCurrentContext()) drawInRect(*context, rect);
}

void UIImage::drawAtPoint(const CGPoint& point) const {
    CGSize s = size();
    drawInRect(CGRectMake(point.x, point.y, s.width, s.height));
}

void UIImage::drawInRect(CGContext& context, const CGRect& rect) const {
    // The image must outlive a recording of the call: keep a copy that shares the pixels.
    auto keep = std::shared_ptr<const UIImage>(new UIImage(*this));
    if (caps_ == UIEdgeInsets{}) {
        context.drawImage(rect, keep);
        return;
    }
    // Nine parts: the corners keep their size, the edges stretch one way, the middle both ways.
    double s = scale_;
    CGSize size = this->size();
    const UIEdgeInsets caps = capInsetsWithin(caps_);
    const double capLeft = caps.left, capRight = caps.right, capTop = caps.top, capBottom = caps.bottom;
    double left = std::min(capLeft, rect.size.width), right = std::min(capRight, rect.size.width - left);
    double top = std::min(capTop, rect.size.height), bottom = std::min(capBottom, rect.size.height - top);
    double srcX[4] = {0, capLeft, size.width - capRight, size.width};
    double srcY[4] = {0, capTop, size.height - capBottom, size.height};
    double dstX[4] = {rect.origin.x, rect.origin.x + left, rect.origin.x + rect.size.width - right,
                      rect.origin.x + rect.size.width};
    double dstY[4] = {rect.origin.y, rect.origin.y + top, rect.origin.y + rect.size.height - bottom,
                      rect.origin.y + rect.size.height};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            CGRect src = CGRectMake(srcX[col] * s, srcY[row] * s, (srcX[col + 1] - srcX[col]) * s,
                                    (srcY[row + 1] - srcY[row]) * s);
            CGRect dst = CGRectMake(dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]);
            if (src.size.width <= 0 || src.size.height <= 0 || dst.size.width <= 0 || dst.size.height <= 0) continue;
            context.drawImage(dst, keep, &src);
        }
    }
}

std::vector<uint8_t> UIImage::pngData() const {
    std::vector<uint8_t> out;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap_->pixels.data())), CAIRO_FORMAT_ARGB32,
        bitmap_->width, bitmap_->height, bitmap_->width * 4);
    cairo_status_t status = cairo_surface_status(s);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(s, writeChunk, &out);
    cairo_surface_destroy(s);
    if (status != CAIRO_STATUS_SUCCESS) {
        log::write(LogLevel::Warning, "image: cannot write a PNG of " + std::to_string(bitmap_->width) + " x " +
                                          std::to_string(bitmap_->height) + " pixels: " +
                                          cairo_status_to_string(status));
        return {};
    }
    return out;
}

bool UIImage::writePNG(const std::string& path) const {
    auto bytes = pngData();
    if (bytes.empty()) return false;  // logged: nothing to write is a failure, not an empty file
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out.fail()) log::write(LogLevel::Warning, "image: cannot write " + path);
    return !out.fail();
}

}  // namespace platform
