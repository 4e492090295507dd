// Decoding pictures at the size they are shown: a 2048 x 2048 JPEG and PNG decoded whole (the anchor, as
// every picture was decoded before) and at a 256-pixel icon's size (libjpeg's scaling; the PNG shrunk a row at
// a time), and the same bytes asked for again (the decoded-picture cache). Each is timed over several rounds;
// the medians and their ratios to the whole decode of the same picture are printed, with the bitmap bytes made,
// and the time of the cache's key alone (the last column then gives the picture's encoded bytes).
//
//     ui_image_decode
#include <cairo.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>
#include "platform/ui/UIImage.h"
#include "../tests/support/JpegBytes.h"

using namespace platform;

namespace {

std::vector<uint8_t> jpegPicture(int w, int h) {
    return testsupport::jpegOf(w, h, [](int x, int y, unsigned char* out) {
        out[0] = uint8_t(x + y);
        out[1] = uint8_t(x * 3);
        out[2] = uint8_t(y * 5);
    });
}

std::vector<uint8_t> pngPicture(int w, int h) {
    Bitmap b;
    b.width = w;
    b.height = h;
    b.pixels.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.pixels[size_t(y) * w + x] = 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t(y & 0xFF);
    return UIImage::imageWithBitmap(std::move(b))->pngData();
}

double medianMilliseconds(int rounds, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        UIImage::clearDecodedCache();
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    const int kRounds = 15;
    const CGSize icon{256, 256};
    struct Picture {
        const char* name;
        std::vector<uint8_t> bytes;
    } pictures[] = {{"JPEG 2048x2048", jpegPicture(2048, 2048)}, {"PNG 2048x2048", pngPicture(2048, 2048)}};
    std::printf("%-16s %-22s %10s %8s %12s\n", "picture", "decode", "median ms", "ratio", "bitmap bytes");
    for (const auto& p : pictures) {
        size_t wholeBytes = 0, iconBytes = 0;
        const double whole = medianMilliseconds(kRounds, [&] {
            wholeBytes = UIImage::imageWithData(p.bytes, 1)->bitmap().pixels.size() * 4;
        });
        const double small = medianMilliseconds(kRounds, [&] {
            iconBytes = UIImage::imageWithData(p.bytes, 1, icon)->bitmap().pixels.size() * 4;
        });
        // Asked again: the first ask decodes, the second is the cache's.
        std::vector<double> again;
        for (int i = 0; i < kRounds; ++i) {
            UIImage::clearDecodedCache();
            auto kept = UIImage::imageWithData(p.bytes, 1, icon);
            auto start = std::chrono::steady_clock::now();
            auto hit = UIImage::imageWithData(p.bytes, 1, icon);
            again.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(again.begin(), again.end());
        const double cached = again[again.size() / 2];
        // What of a cache hit is the key: the bytes are hashed whole at every ask.
        std::vector<double> keys;
        for (int i = 0; i < kRounds; ++i) {
            auto start = std::chrono::steady_clock::now();
            auto key = UIImage::decodedCacheKey(p.bytes, 1, icon);
            keys.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (key.empty()) std::abort();
        }
        std::sort(keys.begin(), keys.end());
        const double keyed = keys[keys.size() / 2];
        std::printf("%-16s %-22s %10.3f %8.3f %12zu\n", p.name, "whole (anchor)", whole, 1.0, wholeBytes);
        std::printf("%-16s %-22s %10.3f %8.3f %12zu\n", p.name, "at 256 x 256", small, small / whole, iconBytes);
        std::printf("%-16s %-22s %10.3f %8.3f %12s\n", p.name, "again (cached)", cached, cached / whole, "-");
        std::printf("%-16s %-22s %10.3f %8.3f %12zu\n", p.name, "its key alone", keyed, keyed / whole, p.bytes.size());
    }
    return 0;
}
