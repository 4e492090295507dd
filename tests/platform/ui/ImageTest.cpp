#include <gtest/gtest.h>
#include <cairo.h>
#include <jpeglib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <zlib.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string_view>
#include <thread>
#include "UiTestSupport.h"
#include "platform/Bundle.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIImage.h"
#include "support/JpegBytes.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string dataPath(const std::string& name) {
    return std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/platform/ui/data/" + name;
}

Bitmap solid(int w, int h, uint32_t argb) {
    Bitmap b;
    b.width = w;
    b.height = h;
    b.pixels.assign(static_cast<size_t>(w) * h, argb);
    return b;
}

// JPEG bytes of a solid colour.
std::vector<uint8_t> jpegOf(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    return testsupport::jpegOf(w, h, [=](int, int, unsigned char* out) {
        out[0] = r;
        out[1] = g;
        out[2] = b;
    });
}

class ImageTest : public uitest::UiTest {};

TEST_F(ImageTest, DecodesPngWithStraightColoursAndAlpha) {
    auto image = UIImage::imageWithData(readAll(dataPath("rgba-3x2.png")));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(3, 2));
    auto at = [&](int x, int y) {
        auto p = image->bitmap().rgbaAt(x, y);
        return std::vector<int>{p.r, p.g, p.b, p.a};
    };
    EXPECT_EQ(at(0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(1, 0), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(at(2, 0), (std::vector<int>{0, 0, 255, 128}));
    EXPECT_EQ(at(0, 1), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(at(2, 1)[3], 0);

    // What it writes reads back the same.
    auto again = UIImage::imageWithData(image->pngData());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bitmap().pixels, image->bitmap().pixels);
}

TEST_F(ImageTest, DecodesJpegAndRefusesBrokenData) {
    auto image = UIImage::imageWithData(jpegOf(16, 8, 200, 100, 50), 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(8, 4));
    EXPECT_EQ(image->scale(), 2);
    auto p = image->bitmap().rgbaAt(5, 5);
    EXPECT_NEAR(p.r, 200, 3);
    EXPECT_NEAR(p.g, 100, 3);
    EXPECT_NEAR(p.b, 50, 3);
    EXPECT_EQ(p.a, 255);

    auto png = readAll(dataPath("rgba-3x2.png"));
    std::vector<std::vector<uint8_t>> broken = {
        {},
        {'G', 'I', 'F', '8', '9', 'a'},
        std::vector<uint8_t>(png.begin(), png.begin() + 30),          // cut off inside the header
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x13, 0x37, 0x00, 0x00},  // a JPEG start and nothing sound after it
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(UIImage::imageWithData(broken[i]), nullptr);
    }
    // Every cut of a JPEG either decodes (libjpeg pads a short scan) or is refused; none crashes.
    auto jpeg = jpegOf(16, 8, 1, 2, 3);
    for (size_t cut = 0; cut < jpeg.size(); cut += 7) UIImage::imageWithData({jpeg.begin(), jpeg.begin() + cut});
}

// The bytes of a PNG or JPEG whose header says it is width × height pixels (the data stays that of a tiny
// image). PNG: the IHDR fields and their CRC; JPEG: the SOF0 frame's fields.
std::vector<uint8_t> lyingAbout(std::vector<uint8_t> bytes, uint32_t width, uint32_t height) {
    auto put16 = [&](size_t at, uint32_t v) {
        bytes[at] = uint8_t(v >> 8);
        bytes[at + 1] = uint8_t(v);
    };
    if (bytes[0] == 0x89) {
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = uint8_t(width >> (24 - 8 * i));
            bytes[20 + i] = uint8_t(height >> (24 - 8 * i));
        }
        uint32_t crc = 0xFFFFFFFFu;  // over the chunk type and data, as every PNG chunk
        for (size_t i = 12; i < 29; ++i) {
            crc ^= bytes[i];
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        for (int i = 0; i < 4; ++i) bytes[29 + i] = uint8_t(crc >> (24 - 8 * i));
        return bytes;
    }
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            put16(i + 5, height);
            put16(i + 7, width);
            break;
        }
    }
    return bytes;
}

long maxResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(ImageTest, ImagesThatLieAboutTheirSizeAreRefusedBeforeDecoding) {
    // Mended faults: a 977-byte JPEG saying 20000 x 20000 decoded to a 1.5 GB bitmap, one saying 65500 x 65500
    // ended the process with bad_alloc, and a PNG was decoded by cairo and then copied, twice its size.
    auto png = readAll(dataPath("rgba-3x2.png"));
    auto jpeg = jpegOf(16, 8, 10, 20, 30);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"PNG of 16000 x 16000", lyingAbout(png, 16000, 16000)},
        {"PNG of 65500 x 65500", lyingAbout(png, 65500, 65500)},
        {"PNG of 2^31-1 x 2^31-1", lyingAbout(png, 0x7FFFFFFF, 0x7FFFFFFF)},
        {"JPEG of 20000 x 20000", lyingAbout(jpeg, 20000, 20000)},
        {"JPEG of 65500 x 65500", lyingAbout(jpeg, 65500, 65500)},
        {"JPEG of 65500 x 1000", lyingAbout(jpeg, 65500, 1000)},
    };
    const long before = maxResidentKilobytes();
    const auto started = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UIImage::imageWithData(c.bytes), nullptr);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_LT(maxResidentKilobytes() - before, 64 * 1024);  // nothing of the sizes the headers claim

    // The limit is a setting: at it an image decodes, above it it is refused.
    struct Limit {
        uint64_t pixels;
        bool pngDecodes, jpegDecodes;  // the PNG has 6 pixels, the JPEG 128
    };
    for (const Limit& limit : {Limit{6, true, false}, Limit{5, false, false}, Limit{128, true, true}}) {
        SCOPED_TRACE(limit.pixels);
        UIImage::setMaxDecodedPixels(limit.pixels);
        EXPECT_EQ(UIImage::imageWithData(png) != nullptr, limit.pngDecodes);
        EXPECT_EQ(UIImage::imageWithData(jpeg) != nullptr, limit.jpegDecodes);
    }
    UIImage::setMaxDecodedPixels(UIImage::kDefaultMaxDecodedPixels);
}

// PNG bytes of a solid picture, written by cairo (not the code under test).
std::vector<uint8_t> pngOf(int w, int h, uint32_t premultipliedArgb) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(s);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) data[y * stride + x] = premultipliedArgb;
    cairo_surface_mark_dirty(s);
    std::vector<uint8_t> out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            auto* v = static_cast<std::vector<uint8_t>*>(closure);
            v->insert(v->end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

// A PNG chunk of the type with its length and checksum (below).
std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data);

// The same PNG with a text chunk after the header: other bytes, the same picture.
std::vector<uint8_t> withTextChunk(std::vector<uint8_t> png, const std::string& text) {
    auto chunk = pngChunk("tEXt", std::vector<uint8_t>(text.begin(), text.end()));
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // after the signature and IHDR
    return png;
}

TEST_F(ImageTest, PicturesAreDecodedAtTheSizeTheyAreShown) {
    // Mended fault: every picture was decoded at its full size, a 4096 x 4096 icon 64 MB however small it showed.
    UIImage::clearDecodedCache();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CGSize bounds;
        int width, height;
        int r, g, b, a;
    };
    const Case cases[] = {
        {"PNG, shrunk a row at a time", pngOf(1000, 500, 0x80402010u), {100, 100}, 100, 50, 128, 64, 32, 128},
        {"PNG within its bounds", pngOf(40, 20, 0xFF102030u), {100, 100}, 40, 20, 16, 32, 48, 255},
        {"PNG bounded in height only", pngOf(300, 600, 0xFF0000FFu), {0, 60}, 30, 60, 0, 0, 255, 255},
        {"interlaced PNG, read whole then shrunk", readAll(dataPath("kinds-rgba8-interlaced.png")), {4, 4}, 0, 0, -1, 0, 0, 0},
        {"JPEG, scaled by libjpeg then shrunk", jpegOf(1600, 800, 200, 100, 50), {100, 100}, 100, 50, 200, 100, 50, 255},
        {"JPEG at exactly an eighth", jpegOf(800, 400, 10, 200, 10), {100, 50}, 100, 50, 10, 200, 10, 255},
        {"JPEG unbounded", jpegOf(64, 32, 10, 20, 30), {0, 0}, 64, 32, 10, 20, 30, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = UIImage::imageWithData(c.bytes, 2, c.bounds);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale(), 2);
        const Bitmap& bitmap = image->bitmap();
        if (c.r < 0) {  // only the bounds are known
            EXPECT_LE(bitmap.width, 4);
            EXPECT_LE(bitmap.height, 4);
            continue;
        }
        EXPECT_EQ(bitmap.width, c.width);
        EXPECT_EQ(bitmap.height, c.height);
        auto p = bitmap.rgbaAt(c.width / 2, c.height / 2);
        EXPECT_NEAR(p.r, c.r, 4);
        EXPECT_NEAR(p.g, c.g, 4);
        EXPECT_NEAR(p.b, c.b, 4);
        EXPECT_EQ(p.a, c.a);
    }
    // A shrunk picture keeps its detail as the mean of what falls on each pixel: a 2 x 2 checker of black and
    // white quarters halves to its four quarters.
    Bitmap checker = solid(64, 64, 0xFF000000u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x < 32) != (y < 32)) checker.pixels[size_t(y) * 64 + size_t(x)] = 0xFFFFFFFFu;
    auto quarters = UIImage::imageWithData(UIImage::imageWithBitmap(checker)->pngData(), 1, {2, 2});
    ASSERT_TRUE(quarters);
    EXPECT_EQ(quarters->bitmap().rgbaAt(0, 0).r, 0);
    EXPECT_EQ(quarters->bitmap().rgbaAt(1, 0).r, 255);
    EXPECT_EQ(quarters->bitmap().rgbaAt(0, 1).r, 255);
    EXPECT_EQ(quarters->bitmap().rgbaAt(1, 1).r, 0);

    // Every channel of every pixel is the rounded mean of the premultiplied pixels that fall on it, also when
    // the sides do not divide (37 x 23 to 10 x 6) and alpha varies.
    Bitmap varied = solid(37, 23, 0);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            varied.pixels[size_t(y) * 37 + size_t(x)] = uint32_t(40 + x * 5) << 24 | uint32_t(x * 7) << 16 | uint32_t(y * 11) << 8 |
                                                        uint32_t((x * y) & 0xFF);
    auto bytes = UIImage::imageWithBitmap(varied)->pngData();
    auto whole = UIImage::imageWithData(bytes, 1, {0, 0});
    auto shrunk = UIImage::imageWithData(bytes, 1, {10, 10});
    ASSERT_TRUE(whole && shrunk);
    ASSERT_EQ(shrunk->bitmap().width, 10);
    ASSERT_EQ(shrunk->bitmap().height, 6);
    for (int oy = 0; oy < 6; ++oy)
        for (int ox = 0; ox < 10; ++ox) {
            uint64_t sums[4] = {0, 0, 0, 0}, n = 0;
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x) {
                    if (x * 10 / 37 != ox || y * 6 / 23 != oy) continue;
                    uint32_t p = whole->bitmap().pixels[size_t(y) * 37 + size_t(x)];
                    for (int k = 0; k < 4; ++k) sums[k] += (p >> (24 - 8 * k)) & 0xFF;
                    ++n;
                }
            uint32_t expected = 0;
            for (int k = 0; k < 4; ++k) expected |= uint32_t((sums[k] + n / 2) / n) << (24 - 8 * k);
            EXPECT_EQ(shrunk->bitmap().pixels[size_t(oy) * 10 + size_t(ox)], expected) << ox << "," << oy;
        }
}

TEST_F(ImageTest, DecodedPicturesAreSharedAndTheCacheKeepsToItsBytes) {
    UIImage::clearDecodedCache();
    const size_t inUse = UIImage::decodedBytesInUse();
    auto png = pngOf(256, 256, 0xFF336699u);  // 256 KB decoded
    auto first = UIImage::imageWithData(png, 2);
    EXPECT_EQ(UIImage::imageWithData(png, 2), first) << "the same bytes: the one image";
    EXPECT_NE(UIImage::imageWithData(png, 1), first) << "another scale: another image";
    EXPECT_NE(UIImage::imageWithData(png, 2, {64, 64}), first) << "other bounds: another image";
    first.reset();

    UIImage::setDecodedCacheLimit(1 << 20);
    for (int i = 0; i < 12; ++i) {
        auto image = UIImage::imageWithData(withTextChunk(png, "n" + std::to_string(i)), 2);
        ASSERT_TRUE(image) << i;
        EXPECT_LE(UIImage::decodedCacheBytes(), size_t(1) << 20) << i;
    }
    // Nothing else holds them: what is alive is what the cache keeps.
    EXPECT_LE(UIImage::decodedBytesInUse() - inUse, size_t(1) << 20);
    EXPECT_GE(UIImage::decodedCacheBytes(), size_t(3) * 256 * 256 * 4);
    UIImage::setDecodedCacheLimit(UIImage::kDefaultDecodedCacheLimit);
    UIImage::clearDecodedCache();
    EXPECT_EQ(UIImage::decodedBytesInUse(), inUse);
}

TEST_F(ImageTest, AFailedDecodeIsRememberedAndNotRepeated) {
    // Mended fault: a 74-byte PNG claiming 4096 x 4096 was decoded again for every cell that showed it (some 41
    // times in one journey), each time allocating its 64 MB bitmap before failing.
    UIImage::clearDecodedCache();
    auto failing = lyingAbout(readAll(dataPath("rgba-3x2.png")), 4096, 4096);
    testsupport::LogCapture log;
    for (int i = 0; i < 41; ++i) EXPECT_EQ(UIImage::imageWithData(failing, 2), nullptr);
    size_t reported = 0;
    for (const auto& line : log.lines()) reported += line.find("damaged PNG") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reported, 1u) << "decoded, failed and reported once";
    // Shown smaller, it fails the same way without the full-size bitmap.
    EXPECT_EQ(UIImage::imageWithData(failing, 2, {128, 128}), nullptr);
}

TEST_F(ImageTest, EveryKindOfPngDecodesAsCairoReadsIt) {
    // Colour types, bit depths, palettes with transparency and interlacing (fixtures written by
    // data/make_png_kinds.py) and the demo bundle's pictures; cairo's own reader is the reference.
    std::vector<std::string> paths;
    for (const char* name : {"kinds-rgb8.png", "kinds-rgb16.png", "kinds-rgba16.png", "kinds-gray8.png",
                             "kinds-gray1.png", "kinds-grayalpha8.png", "kinds-palette-trns.png",
                             "kinds-rgba8-interlaced.png", "rgba-3x2.png"})
        paths.push_back(dataPath(name));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo"))
        if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        auto image = UIImage::imageWithData(readAll(path));
        ASSERT_TRUE(image);
        cairo_surface_t* reference = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(reference), CAIRO_STATUS_SUCCESS);
        const int width = cairo_image_surface_get_width(reference), height = cairo_image_surface_get_height(reference);
        ASSERT_EQ(image->bitmap().width, width);
        ASSERT_EQ(image->bitmap().height, height);
        const bool opaque = cairo_image_surface_get_format(reference) == CAIRO_FORMAT_RGB24;
        const auto* data = cairo_image_surface_get_data(reference);
        const int stride = cairo_image_surface_get_stride(reference);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t expected = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
                if (opaque) expected |= 0xFF000000u;
                ASSERT_EQ(image->bitmap().pixels[size_t(y) * width + x], expected) << x << "," << y;
            }
        }
        cairo_surface_destroy(reference);
    }
}

TEST_F(ImageTest, EveryKindOfPngShrinksToTheMeanOfItsWholePicture) {
    // A picture shown smaller is read in its own channels (palette indexes, grey, RGB, with or without alpha, 1
    // to 16 bits) and made ARGB pixel by pixel as it is shrunk: each shrunk pixel must be the rounded mean of the
    // premultiplied pixels of the whole decode that fall on it, for every kind.
    std::vector<std::string> paths;
    for (const char* name : {"kinds-rgb8.png", "kinds-rgb16.png", "kinds-rgba16.png", "kinds-gray8.png",
                             "kinds-gray1.png", "kinds-grayalpha8.png", "kinds-palette-trns.png", "rgba-3x2.png"})
        paths.push_back(dataPath(name));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo"))
        if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto bytes = readAll(path);
        auto whole = UIImage::imageWithData(bytes, 1);
        ASSERT_TRUE(whole);
        const int w = whole->bitmap().width, h = whole->bitmap().height;
        const CGSize bounds{double(std::max(1, w * 3 / 5)), double(std::max(1, h * 3 / 5))};
        auto shrunk = UIImage::imageWithData(bytes, 1, bounds);
        ASSERT_TRUE(shrunk);
        const int sw = shrunk->bitmap().width, sh = shrunk->bitmap().height;
        ASSERT_LT(sw * sh, w * h);
        for (int oy = 0; oy < sh; ++oy)
            for (int ox = 0; ox < sw; ++ox) {
                uint64_t sums[4] = {0, 0, 0, 0}, n = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        if (int64_t(x) * sw / w != ox || int64_t(y) * sh / h != oy) continue;
                        uint32_t p = whole->bitmap().pixels[size_t(y) * size_t(w) + size_t(x)];
                        for (int k = 0; k < 4; ++k) sums[k] += (p >> (24 - 8 * k)) & 0xFF;
                        ++n;
                    }
                uint32_t expected = 0;
                for (int k = 0; k < 4; ++k) expected |= uint32_t((sums[k] + n / 2) / n) << (24 - 8 * k);
                ASSERT_EQ(shrunk->bitmap().pixels[size_t(oy) * size_t(sw) + size_t(ox)], expected) << ox << "," << oy;
            }
    }
}

// A PNG of 8-bit rows written here, not by libpng: each row filtered as `filterOf(y)` names (0 to 4, or any byte
// to write a damaged file), the compressed stream cut into image data chunks of `piece` bytes. `rows` rows are
// written (the picture's height unless a test wants too few or too many).
struct HandMadePng {
    int colorType = 2, channels = 3;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> samples;  // width × height × channels
    std::vector<uint8_t> palette, transparency;

    std::vector<uint8_t> bytes(const std::function<uint8_t(uint32_t)>& filterOf, size_t piece, uint32_t rows) const {
        const size_t length = size_t(width) * channels;
        std::vector<uint8_t> raw;
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t filter = filterOf(y);
            raw.push_back(filter);
            const uint8_t* row = &samples[size_t(y % height) * length];
            const uint8_t* above = y > 0 ? &samples[size_t((y - 1) % height) * length] : nullptr;
            for (size_t i = 0; i < length; ++i) {
                const int a = i >= size_t(channels) ? row[i - channels] : 0, b = above ? above[i] : 0,
                          c = above && i >= size_t(channels) ? above[i - channels] : 0;
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int predicted = filter == 1 ? a
                                      : filter == 2 ? b
                                      : filter == 3 ? (a + b) / 2
                                      : filter == 4 ? (pa <= pb && pa <= pc ? a : pb <= pc ? b : c)
                                                    : 0;
                raw.push_back(uint8_t(row[i] - predicted));
            }
        }
        uLongf packedLength = compressBound(uLong(raw.size()));
        std::vector<uint8_t> packed(packedLength);
        compress2(packed.data(), &packedLength, raw.data(), uLong(raw.size()), 9);
        packed.resize(packedLength);
        std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        auto append = [&out](const std::vector<uint8_t>& chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); };
        std::vector<uint8_t> header;
        for (uint32_t v : {width, height})
            for (int i = 0; i < 4; ++i) header.push_back(uint8_t(v >> (24 - 8 * i)));
        header.insert(header.end(), {8, uint8_t(colorType), 0, 0, 0});
        append(pngChunk("IHDR", header));
        if (!palette.empty()) append(pngChunk("PLTE", palette));
        if (!transparency.empty()) append(pngChunk("tRNS", transparency));
        for (size_t at = 0; at < packed.size(); at += piece)
            append(pngChunk("IDAT", std::vector<uint8_t>(packed.begin() + std::ptrdiff_t(at),
                                                         packed.begin() + std::ptrdiff_t(std::min(packed.size(), at + piece)))));
        append(pngChunk("IEND", {}));
        return out;
    }
};

// Samples that take every branch of every filter: noise, runs of one value and both ends of the range.
HandMadePng handMade(int colorType, uint32_t width, uint32_t height) {
    HandMadePng png;
    png.colorType = colorType;
    png.channels = colorType == 0 || colorType == 3 ? 1 : colorType == 4 ? 2 : colorType == 2 ? 3 : 4;
    png.width = width;
    png.height = height;
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < png.channels; ++k) {
                seed = seed * 1103515245u + 12345u;
                const uint8_t noise = uint8_t(seed >> 16);
                png.samples.push_back(y % 4 == 1 ? uint8_t(x < width / 2 ? 0 : 255) : x % 7 < 2 ? uint8_t(y * 3) : noise);
            }
    if (colorType == 3) {
        for (int i = 0; i < 200 * 3; ++i) png.palette.push_back(uint8_t(i * 37));
        for (int i = 0; i < 60; ++i) png.transparency.push_back(uint8_t(i * 41));  // indexes 200 and up: past it
    }
    return png;
}

// Every shrunk pixel is the rounded mean of the whole decode's pixels that fall on it.
void expectMeanOfWhole(const Bitmap& whole, const Bitmap& shrunk) {
    const int w = whole.width, h = whole.height, sw = shrunk.width, sh = shrunk.height;
    for (int oy = 0; oy < sh; ++oy)
        for (int ox = 0; ox < sw; ++ox) {
            uint64_t sums[4] = {0, 0, 0, 0}, n = 0;
            for (int y = int(int64_t(oy) * h / sh); y < h && int64_t(y) * sh / h <= oy; ++y)
                for (int x = 0; x < w; ++x) {
                    if (int64_t(x) * sw / w != ox || int64_t(y) * sh / h != oy) continue;
                    const uint32_t p = whole.pixels[size_t(y) * size_t(w) + size_t(x)];
                    for (int k = 0; k < 4; ++k) sums[k] += (p >> (24 - 8 * k)) & 0xFF;
                    ++n;
                }
            uint32_t expected = 0;
            for (int k = 0; k < 4; ++k) expected |= uint32_t((sums[k] + n / 2) / n) << (24 - 8 * k);
            ASSERT_EQ(shrunk.pixels[size_t(oy) * size_t(sw) + size_t(ox)], expected) << ox << "," << oy;
        }
}

TEST_F(ImageTest, AShrunkPngIsUnfilteredAsAWholeDecodeUnfiltersIt) {
    // A picture shown smaller is inflated and unfiltered without libpng's row reader: for every 8-bit layout,
    // each filter (a different one on every row, so each meets each above it, or one throughout), sides that
    // do not divide and the compressed data cut into chunks of a few bytes or left in one, the shrunk picture
    // must be the mean of the whole decode, and the whole decode the written samples.
    UIImage::clearDecodedCache();
    struct Size {
        uint32_t width, height;
        CGSize bounds;
    };
    for (int colorType : {0, 2, 3, 4, 6}) {
        for (const Size& size : {Size{37, 23, {10, 10}}, Size{301, 9, {64, 64}}, Size{2, 40, {1, 7}}}) {
            const HandMadePng png = handMade(colorType, size.width, size.height);
            for (int filters : {-1, 0, 1, 2, 3, 4}) {
                for (size_t piece : {size_t(7), size_t(1) << 20}) {
                    SCOPED_TRACE("colour type " + std::to_string(colorType) + ", " + std::to_string(size.width) + " x " +
                                 std::to_string(size.height) + ", filter " + std::to_string(filters) + ", chunks of " +
                                 std::to_string(piece));
                    const auto bytes = png.bytes([filters](uint32_t y) { return uint8_t(filters < 0 ? y % 5 : filters); },
                                                 piece, png.height);
                    auto whole = UIImage::imageWithData(bytes, 1);
                    auto shrunk = UIImage::imageWithData(bytes, 1, size.bounds);
                    ASSERT_TRUE(whole && shrunk);
                    ASSERT_LT(shrunk->bitmap().width * shrunk->bitmap().height, whole->bitmap().width * whole->bitmap().height);
                    for (uint32_t i = 0; i < png.width * png.height; ++i) {
                        const uint8_t* s = &png.samples[size_t(i) * png.channels];
                        uint32_t argb = 0;
                        switch (colorType) {
                            case 0: argb = 0xFF000000u | uint32_t(s[0]) * 0x010101u; break;
                            case 2: argb = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]; break;
                            case 3: {
                                const uint8_t* c = s[0] < 200 ? &png.palette[size_t(s[0]) * 3] : nullptr;
                                const uint32_t a = s[0] < png.transparency.size() ? png.transparency[s[0]] : 0xFF;
                                argb = c ? a << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2] : 0xFF000000u;
                                break;
                            }
                            case 4: argb = uint32_t(s[1]) << 24 | uint32_t(s[0]) * 0x010101u; break;
                            default: argb = uint32_t(s[3]) << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]; break;
                        }
                        const uint32_t a = argb >> 24;
                        auto mul = [a](uint32_t v) {
                            const uint32_t t = v * a + 0x80;
                            return ((t >> 8) + t) >> 8;
                        };
                        const uint32_t expected = a == 0 ? 0
                                                  : a << 24 | mul((argb >> 16) & 0xFF) << 16 | mul((argb >> 8) & 0xFF) << 8 |
                                                        mul(argb & 0xFF);
                        ASSERT_EQ(whole->bitmap().pixels[i], expected) << "pixel " << i;
                    }
                    expectMeanOfWhole(whole->bitmap(), shrunk->bitmap());
                }
            }
        }
    }
}

TEST_F(ImageTest, AShrunkPngRefusesWhatAWholeDecodeRefuses) {
    UIImage::clearDecodedCache();
    testsupport::LogCapture log;
    const HandMadePng png = handMade(2, 37, 23);
    auto allFilters = [](uint32_t y) { return uint8_t(y % 5); };
    const auto sound = png.bytes(allFilters, 7, png.height);
    auto brokenCrc = sound;  // a byte of the second image data chunk changed, its CRC left
    const std::string_view text(reinterpret_cast<const char*>(sound.data()), sound.size());
    brokenCrc[text.find("IDAT", text.find("IDAT") + 1) + 4] ^= 1;
    auto cut = sound;
    cut.erase(cut.begin() + std::ptrdiff_t(sound.size() / 2), cut.end() - 12);  // half the data gone, the end kept
    auto withoutEnd = sound;
    withoutEnd.resize(sound.size() - 12);
    auto textAfter = [&sound](bool breakIt) {
        auto bytes = sound;
        auto text = pngChunk("tEXt", {'N', 0, 'x'});
        if (breakIt) text.back() ^= 1;
        bytes.insert(bytes.end() - 12, text.begin(), text.end());
        return bytes;
    };
    auto unknownCriticalAfter = sound;
    auto unknown = pngChunk("ZZZZ", {1, 2, 3});
    unknownCriticalAfter.insert(unknownCriticalAfter.end() - 12, unknown.begin(), unknown.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"sound", sound, true},
        {"a data chunk's CRC broken", brokenCrc, false},
        {"a filter that does not exist", png.bytes([](uint32_t y) { return uint8_t(y == 3 ? 5 : 1); }, 7, png.height), false},
        {"a row too few", png.bytes(allFilters, 7, png.height - 1), false},
        {"half the data gone", cut, false},
        {"no end chunk", withoutEnd, false},
        {"two rows too many", png.bytes(allFilters, 7, png.height + 2), true},
        {"a text after the data", textAfter(false), true},
        {"a text with a broken CRC after the data", textAfter(true), true},
        {"an unknown critical chunk after the data (read as libpng reads it)", unknownCriticalAfter, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto whole = UIImage::imageWithData(c.bytes, 1);
        auto shrunk = UIImage::imageWithData(c.bytes, 1, {10, 10});
        EXPECT_EQ(bool(whole), c.decodes);
        EXPECT_EQ(bool(shrunk), c.decodes);
        if (whole && shrunk) expectMeanOfWhole(whole->bitmap(), shrunk->bitmap());
    }
}

TEST_F(ImageTest, AShrunkPngOfChangedBytesIsRefusedOrReadAsAWholeDecodeReadsIt) {
    // The shrunk decode reads the chunks itself: any byte of a small PNG changed, or the file cut anywhere, must
    // give what the whole decode gives (nothing, or the same picture shrunk), never a crash or a read past the end.
    UIImage::clearDecodedCache();
    testsupport::LogCapture log;
    const HandMadePng png = handMade(6, 9, 7);
    const auto sound = png.bytes([](uint32_t y) { return uint8_t(y % 5); }, 11, png.height);
    uint32_t seed = 7;
    for (int round = 0; round < 6000; ++round) {
        auto bytes = sound;
        seed = seed * 1103515245u + 12345u;
        const size_t at = 8 + (seed >> 8) % (sound.size() - 8);
        if (round % 3 == 2) bytes.resize(at);
        else bytes[at] = uint8_t(bytes[at] + 1 + (seed >> 24) % 255);
        SCOPED_TRACE("round " + std::to_string(round) + ", byte " + std::to_string(at));
        auto whole = UIImage::imageWithData(bytes, 1);
        auto shrunk = UIImage::imageWithData(bytes, 1, {4, 4});
        ASSERT_EQ(bool(whole), bool(shrunk));
        if (whole && whole->bitmap().width == 9 && whole->bitmap().height == 7) expectMeanOfWhole(whole->bitmap(), shrunk->bitmap());
    }
}

TEST_F(ImageTest, WritingAPngReportsFailureWhenNothingWasWritten) {
    // Mended fault: a bitmap wider than cairo draws gave 0 bytes, reported as success.
    testsupport::TempDir dir;
    auto wide = UIImage::imageWithBitmap(solid(40000, 1, 0xFF102030u));
    EXPECT_TRUE(wide->pngData().empty());
    EXPECT_FALSE(wide->writePNG(dir.path() + "/wide.png"));
    auto small = UIImage::imageWithBitmap(solid(4, 4, 0xFF102030u));
    EXPECT_FALSE(small->writePNG(dir.path() + "/no-such-dir/small.png"));
    ASSERT_TRUE(small->writePNG(dir.path() + "/small.png"));
    EXPECT_EQ(UIImage::imageWithContentsOfFile(dir.path() + "/small.png")->bitmap().pixels,
              small->bitmap().pixels);
}

// A PNG chunk of any length: its length, type, data and CRC.
std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    for (int i = 0; i < 4; ++i) chunk.push_back(uint8_t(data.size() >> (24 - 8 * i)));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 4; i < chunk.size(); ++i) {
        crc ^= chunk[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) chunk.push_back(uint8_t(crc >> (24 - 8 * i)));
    return chunk;
}

// Solid pictures of one size in files of one length that differ only in their pixels, far from both ends: 5,000
// bytes of text after the header and before the end, and a text in between that makes up the difference.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> samePicturesButTheMiddle(uint32_t oneArgb, uint32_t otherArgb) {
    std::vector<uint8_t> one = pngOf(40, 40, oneArgb), other = pngOf(40, 40, otherArgb);
    const size_t longer = std::max(one.size(), other.size());
    auto padded = [longer](std::vector<uint8_t> png) {
        std::vector<uint8_t> text = {'P', 'a', 'd', 0};
        text.resize(text.size() + (longer - png.size()), 'x');
        std::vector<uint8_t> head = pngChunk("tEXt", std::vector<uint8_t>(5000, 'h'));
        std::vector<uint8_t> tail = pngChunk("tEXt", std::vector<uint8_t>(5000, 't'));
        std::vector<uint8_t> middle = pngChunk("tEXt", text);
        tail.insert(tail.begin(), middle.begin(), middle.end());
        png.insert(png.end() - 12, tail.begin(), tail.end());  // before IEND
        png.insert(png.begin() + 33, head.begin(), head.end());  // after the signature and IHDR
        return png;
    };
    return {padded(std::move(one)), padded(std::move(other))};
}

// Waits (a clock tick at most) until the coarse clock, which stamps files, is past the file's change time.
bool settled(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (timespec now{}; std::chrono::steady_clock::now() < deadline; std::this_thread::yield()) {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return true;
    }
    return false;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes, bool inPlace) {
    std::fstream out(path, inPlace ? std::ios::binary | std::ios::in | std::ios::out : std::ios::binary | std::ios::out);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(ImageTest, APictureFileChangedToTheSameLengthIsReadAgain) {
    // A file asked for again is known by its state, not read: each change below keeps the file's length, its
    // first and last kilobytes, and (in place) its inode and modification time, and must still show the new
    // picture, never the one decoded before.
    UIImage::clearDecodedCache();
    const auto [red, green] = samePicturesButTheMiddle(0xFFFF0000u, 0xFF00FF00u);
    ASSERT_EQ(red.size(), green.size());
    ASSERT_GT(red.size(), size_t(10000));
    struct Case {
        const char* name;
        bool inPlace;  // else a new file renamed over it
    };
    for (const Case& c : {Case{"written over in place, its modification time put back", true},
                          Case{"replaced by another file", false}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir / "picture.png";
        writeFile(path, red, false);
        ASSERT_TRUE(settled(path));
        auto first = UIImage::imageWithContentsOfFile(path);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->bitmap().rgbaAt(20, 20).r, 255);
        EXPECT_EQ(UIImage::imageWithContentsOfFile(path), first) << "unchanged: the picture decoded before";

        struct stat before{};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        if (c.inPlace) {
            writeFile(path, green, true);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        } else {
            writeFile(dir / "new.png", green, false);
            ASSERT_EQ(::rename((dir / "new.png").c_str(), path.c_str()), 0);
        }
        struct stat after{};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        ASSERT_EQ(after.st_size, before.st_size);
        if (c.inPlace) {
            ASSERT_EQ(after.st_ino, before.st_ino);
            ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
        auto second = UIImage::imageWithContentsOfFile(path);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->bitmap().rgbaAt(20, 20).g, 255) << "the new picture";
        EXPECT_EQ(second->bitmap().rgbaAt(20, 20).r, 0);
    }
}

// A picture file of the bundle or the caches that cannot be shown (damaged, no file, a link to itself) is named
// in the log, once however often a screen asks for it.
TEST_F(ImageTest, APictureFileThatCannotBeShownIsNamedInTheLogOnce) {
    UIImage::clearDecodedCache();
    testsupport::TempDir dir;
    std::vector<uint8_t> damaged = readAll(dataPath("rgba-3x2.png"));
    damaged.resize(40);
    writeFile(dir / "damaged.png", damaged, false);
    ASSERT_TRUE(settled(dir / "damaged.png"));
    std::filesystem::create_directories(dir / "folder.png");
    std::filesystem::create_symlink(dir / "loop.png", dir / "loop.png");
    for (const char* name : {"damaged.png", "folder.png", "loop.png"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        testsupport::LogCapture log;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(UIImage::imageWithContentsOfFile(path), nullptr);
        size_t naming = 0;
        for (const auto& line : log.lines()) naming += line.find(path) != std::string::npos ? 1 : 0;
        EXPECT_EQ(naming, 1u) << ::testing::PrintToString(log.lines());
    }
    testsupport::LogCapture log;
    EXPECT_EQ(UIImage::imageWithContentsOfFile(dir / "missing.png"), nullptr);
    EXPECT_TRUE(log.lines().empty()) << "a name tried that is not there is no fault";
}

TEST_F(ImageTest, BundleImagesPreferTheScaleOfTheScreen) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "sub.bundle");
    UIImage::imageWithBitmap(solid(1, 1, 0xFFFF0000))->writePNG(dir / "icon.png");
    UIImage::imageWithBitmap(solid(2, 2, 0xFF0000FF))->writePNG(dir / "icon@2x.png");
    UIImage::imageWithBitmap(solid(640, 1136, 0xFF00FF00))->writePNG(dir / "Default-568h@2x.png");
    UIImage::imageWithBitmap(solid(3, 3, 0xFF000000))->writePNG(dir / "sub.bundle/arrow.png");
    Bundle::setMainBundlePath(dir.path());

    for (const char* name : {"icon", "icon.png"}) {
        SCOPED_TRACE(name);
        auto image = UIImage::imageNamed(name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale(), 2);
        EXPECT_EQ(image->size(), CGSizeMake(1, 1));
        EXPECT_EQ(image->bitmap().rgbaAt(0, 0).b, 255);
    }
    auto tall = UIImage::imageNamed("Default-568h");
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->size(), CGSizeMake(320, 568));
    ASSERT_TRUE(UIImage::imageNamed("sub.bundle/arrow.png"));
    EXPECT_EQ(UIImage::imageNamed("missing"), nullptr);
    EXPECT_EQ(UIImage::imageNamed("../icon"), nullptr);

    DeviceProfile profile = phoneProfile(false);
    profile.scale = 1;
    DeviceProfile::setCurrent(profile);
    EXPECT_EQ(UIImage::imageNamed("icon")->scale(), 1);
    EXPECT_EQ(UIImage::imageNamed("Default-568h")->scale(), 2);  // only the @2x file exists
    Bundle::setMainBundlePath("");
}

// A 5 × 5 image: a 2-point red frame around a blue middle.
UIImagePtr framedImage() {
    Bitmap b = solid(5, 5, 0xFFFF0000);
    b.pixels[2 * 5 + 2] = 0xFF0000FF;
    return UIImage::imageWithBitmap(std::move(b));
}

TEST_F(ImageTest, StretchableCapsKeepTheirSizeAndTheMiddleStretches) {
    auto image = framedImage()->stretchableImageWithLeftCapWidth(2, 2);
    EXPECT_EQ(image->capInsets(), UIEdgeInsetsMake(2, 2, 2, 2));
    EXPECT_EQ(image->leftCapWidth(), 2);

    RecordingContext recording;
    image->drawInRect(recording, CGRectMake(0, 0, 20, 10));
    auto ops = recording.descriptions();
    ASSERT_EQ(ops.size(), 9u);
    EXPECT_EQ(ops[0], "drawImage(0,0,2,2,0,0,2,2,5x5)");    // top left corner as it is
    EXPECT_EQ(ops[4], "drawImage(2,2,16,6,2,2,1,1,5x5)");   // the middle pixel stretched
    EXPECT_EQ(ops[8], "drawImage(18,8,2,2,3,3,2,2,5x5)");   // bottom right corner

    CairoContext context({20, 10}, 1, false);
    image->drawInRect(context, CGRectMake(0, 0, 20, 10));
    auto picture = context.makeImage();
    EXPECT_EQ(picture->bitmap().rgbaAt(0, 0).r, 255);
    EXPECT_EQ(picture->bitmap().rgbaAt(1, 9).r, 255);
    EXPECT_EQ(picture->bitmap().rgbaAt(19, 5).r, 255);
    EXPECT_EQ(picture->bitmap().rgbaAt(10, 5).b, 255);
    EXPECT_EQ(picture->bitmap().rgbaAt(3, 3).b, 255);

    // A cap of 0 stretches that direction whole; no caps draws once.
    EXPECT_EQ(framedImage()->stretchableImageWithLeftCapWidth(2, 0)->capInsets(), UIEdgeInsetsMake(0, 2, 0, 2));
    RecordingContext plain;
    framedImage()->drawInRect(plain, CGRectMake(0, 0, 20, 10));
    EXPECT_EQ(plain.descriptions(), (std::vector<std::string>{"drawImage(0,0,20,10,5x5)"}));
}

TEST_F(ImageTest, ResizingKeepsScaleAndProportions) {
    Bitmap b = solid(4, 2, 0xFFFF0000);
    for (int y = 0; y < 2; ++y) b.pixels[y * 4 + 3] = b.pixels[y * 4 + 2] = 0xFF0000FF;
    auto image = UIImage::imageWithBitmap(b, 2);  // 2 × 1 points
    auto half = image->resizedImage({1, 0.5}, CGInterpolationQuality::None);
    EXPECT_EQ(half->bitmap().width, 2);
    EXPECT_EQ(half->bitmap().height, 1);
    EXPECT_EQ(half->scale(), 2);
    EXPECT_EQ(half->bitmap().rgbaAt(0, 0).r, 255);
    EXPECT_EQ(half->bitmap().rgbaAt(1, 0).b, 255);

    auto fit = image->resizedImageWithContentMode(UIViewContentMode::ScaleAspectFit, {10, 10}, CGInterpolationQuality::High);
    EXPECT_EQ(fit->size(), CGSizeMake(10, 5));
    auto fill = image->resizedImageWithContentMode(UIViewContentMode::ScaleAspectFill, {10, 10}, CGInterpolationQuality::High);
    EXPECT_EQ(fill->size(), CGSizeMake(20, 10));
    auto big = fill->bitmap();
    EXPECT_EQ(big.rgbaAt(2, 10).r, 255);
    EXPECT_EQ(big.rgbaAt(37, 10).b, 255);
}

}  // namespace

// A configured button's size reaches the resize unchecked: one beyond a long, one that is no number or below a
// pixel is bounded before it is rounded, and a copy beyond the pixel limit is refused, never allocated.
TEST_F(ImageTest, SizesFromConfigurationAreBoundedOrRefusedWhenResized) {
    auto image = UIImage::imageWithBitmap(solid(4, 2, 0xFFFF0000), 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        CGSize size;
        int width, height;  // 0: refused
    } cases[] = {
        {"below a pixel", {0.2, -3}, 1, 1},
        {"no number", {nan, 5}, 1, 5},
        {"beyond a long, one pixel high", {1e30, 1}, 16384, 1},
        {"beyond a long both ways", {1e30, 1e30}, 0, 0},
        {"beyond the pixel limit", {5000, 5000}, 0, 0},
    };
    testsupport::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto resized = image->resizedImage(c.size, CGInterpolationQuality::High);
        if (c.width == 0) {
            EXPECT_EQ(resized, nullptr);
            continue;
        }
        ASSERT_NE(resized, nullptr);
        EXPECT_EQ(resized->bitmap().width, c.width);
        EXPECT_EQ(resized->bitmap().height, c.height);
        EXPECT_EQ(resized->bitmap().rgbaAt(c.width / 2, c.height / 2).r, 255);
    }
    EXPECT_TRUE(log.contains("refused to resize a picture to 16384 x 16384 pixels"));
}

// Caps fixed for a larger picture (a configured frame's) on a smaller one shrink until a point is left between
// them: every part is taken from inside the picture, and the picture is drawn whole, its middle stretched.
TEST_F(ImageTest, CapsLargerThanThePictureTakeNoPartFromBeyondIt) {
    auto image = framedImage()->resizableImageWithCapInsets(UIEdgeInsetsMake(46, 49, 45, 49));  // 5 × 5 points
    RecordingContext recording;
    image->drawInRect(recording, CGRectMake(0, 0, 100, 100));
    ASSERT_FALSE(recording.descriptions().empty());
    for (const auto& op : recording.descriptions()) {
        double dx, dy, dw, dh, sx, sy, sw, sh;
        ASSERT_EQ(std::sscanf(op.c_str(), "drawImage(%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &dx, &dy, &dw, &dh, &sx, &sy,
                              &sw, &sh),
                  8)
            << op;
        EXPECT_TRUE(sx >= 0 && sy >= 0 && sx + sw <= 5 && sy + sh <= 5) << op;
    }

    CairoContext context({100, 100}, 1, false);
    image->drawInRect(context, CGRectMake(0, 0, 100, 100));
    auto picture = context.makeImage();
    EXPECT_EQ(picture->bitmap().rgbaAt(0, 0).r, 255);    // the frame's corner
    EXPECT_EQ(picture->bitmap().rgbaAt(99, 99).r, 255);  // and its opposite one
    EXPECT_EQ(picture->bitmap().rgbaAt(50, 50).a, 255);  // the middle stretched, not left empty
}

// The caps a picture holds are the ones it draws with, whoever stores them (a configured frame keeps them): caps
// that fit stay, a negative one is none, a pair too large shrinks to whole points leaving one to stretch, and a lone
// cap too large takes all the room (its share rounded down once, not a point short).
TEST_F(ImageTest, CapsArePutWithinThePictureAsTheyAreDrawn) {
    auto image = UIImage::imageWithBitmap(solid(28, 30, 0xFFFF0000), 2);  // 14 × 15 points
    struct Case {
        const char* what;
        UIEdgeInsets caps, within;  // top, left, bottom, right
    } cases[] = {
        {"caps that fit", UIEdgeInsetsMake(7, 6, 7, 7), UIEdgeInsetsMake(7, 6, 7, 7)},
        {"a negative cap", UIEdgeInsetsMake(-3, -1, 2, 2), UIEdgeInsetsMake(0, 0, 2, 2)},
        {"a pair too large", UIEdgeInsetsMake(46, 49, 45, 49), UIEdgeInsetsMake(7, 6, 6, 6)},
        {"a lone cap too large", UIEdgeInsetsMake(0, 23, 2000000000, 0), UIEdgeInsetsMake(0, 13, 14, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(image->capInsetsWithin(c.caps), c.within);
        // Drawn with either, the parts are the same.
        RecordingContext given, stored;
        image->resizableImageWithCapInsets(c.caps)->drawInRect(given, CGRectMake(0, 0, 100, 100));
        image->resizableImageWithCapInsets(c.within)->drawInRect(stored, CGRectMake(0, 0, 100, 100));
        EXPECT_EQ(given.descriptions(), stored.descriptions());
    }
}

// A part asked for beyond the picture is drawn only where the picture has pixels.
TEST_F(ImageTest, APartReachingBeyondThePictureDrawsOnlyWhatLiesInside) {
    CairoContext context({20, 20}, 1, false);
    const CGRect beyond = CGRectMake(-5, -5, 10, 10);  // its lower right quarter is the picture's top left
    context.drawImage(CGRectMake(0, 0, 20, 20), framedImage(), &beyond);
    auto picture = context.makeImage();
    EXPECT_EQ(picture->bitmap().rgbaAt(5, 5).a, 0);     // nothing where the part had no picture
    EXPECT_EQ(picture->bitmap().rgbaAt(11, 11).r, 255);  // the picture's frame where it lies
}
