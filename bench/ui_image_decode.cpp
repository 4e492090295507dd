// Decoding pictures at the size they are shown: a 2048 x 2048 JPEG and PNG decoded whole (the anchor, as
// every picture was decoded before) and at a 256-pixel icon's size (libjpeg's scaling; the PNG shrunk a row at
// a time; a second PNG with grain, as photographs have), and the same picture asked for again (the
// decoded-picture cache): by its bytes, which are hashed at every ask; by the fingerprint an image record works
// out once and keeps; and by its file, known unchanged from its state. Each is timed over several rounds; the
// medians and their ratios to the whole decode of the same picture are printed, with the bitmap bytes made, and
// the time of the fingerprint alone (the last column then gives the picture's encoded bytes; a record pays it
// once in its life).
//
//     ui_image_decode
#include <cairo.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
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

// A picture closer to a photograph's: smooth shades with grain, which PNG compresses about 2 to 1 (the other
// picture's rows repeat and compress about 1,000 to 1, so inflating it is mostly copying).
std::vector<uint8_t> grainyPngPicture(int w, int h) {
    Bitmap b;
    b.width = w;
    b.height = h;
    b.pixels.resize(size_t(w) * h);
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t grain = (seed >> 16) & 0x0F;
            b.pixels[size_t(y) * w + x] = 0xFF000000u | uint32_t(((x + y) / 16 + grain) & 0xFF) << 16 |
                                          uint32_t((x / 8 + grain) & 0xFF) << 8 | uint32_t((y / 8 + grain) & 0xFF);
        }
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

// The median of asking again for a picture asked for once before each round.
double medianOfSecondAsk(int rounds, const std::function<UIImagePtr()>& ask) {
    std::vector<double> again;
    for (int i = 0; i < rounds; ++i) {
        UIImage::clearDecodedCache();
        auto kept = ask();
        auto start = std::chrono::steady_clock::now();
        auto hit = ask();
        again.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!hit || hit != kept) std::abort();  // the cache's picture, not a second decode
    }
    std::sort(again.begin(), again.end());
    return again[again.size() / 2];
}

// Writes the bytes to a file whose change time is already past (a file read in the clock tick it was written in
// is read again at every ask until it settles).
std::string settledFile(const std::vector<uint8_t>& bytes, const char* name) {
    std::string path = std::string(P_tmpdir) + "/ui_image_decode-" + std::to_string(::getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) std::abort();
    for (timespec now{};;) {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec)) break;
        ::usleep(1000);
    }
    return path;
}

}  // namespace

int main() {
    const int kRounds = 15;
    const CGSize icon{256, 256};
    struct Picture {
        const char* name;
        const char* file;
        std::vector<uint8_t> bytes;
    } pictures[] = {{"JPEG 2048x2048", "picture.jpg", jpegPicture(2048, 2048)},
                    {"PNG 2048x2048", "picture.png", pngPicture(2048, 2048)},
                    {"PNG grainy", "grainy.png", grainyPngPicture(2048, 2048)}};
    std::printf("%-16s %-26s %10s %8s %12s\n", "picture", "decode", "median ms", "ratio", "bitmap bytes");
    for (const auto& p : pictures) {
        size_t wholeBytes = 0, iconBytes = 0;
        const double whole = medianMilliseconds(kRounds, [&] {
            wholeBytes = UIImage::imageWithData(p.bytes, 1)->bitmap().pixels.size() * 4;
        });
        const double small = medianMilliseconds(kRounds, [&] {
            iconBytes = UIImage::imageWithData(p.bytes, 1, icon)->bitmap().pixels.size() * 4;
        });
        const double byBytes = medianOfSecondAsk(kRounds, [&] { return UIImage::imageWithData(p.bytes, 1, icon); });
        // As an image record asks: its bytes' fingerprint was worked out once, when it was first shown.
        const UIImage::Fingerprint kept = UIImage::Fingerprint::of(p.bytes);
        const double byRecord = medianOfSecondAsk(kRounds, [&] {
            return UIImage::imageWithData(UIImage::decodedCacheKey(kept, 1, icon), p.bytes, 1, icon);
        });
        const std::string path = settledFile(p.bytes, p.file);
        const double byFile = medianOfSecondAsk(kRounds, [&] { return UIImage::imageWithContentsOfFile(path); });
        ::unlink(path.c_str());
        std::vector<double> hashes;
        for (int i = 0; i < kRounds; ++i) {
            auto start = std::chrono::steady_clock::now();
            auto fingerprint = UIImage::Fingerprint::of(p.bytes);
            hashes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (fingerprint.length != p.bytes.size()) std::abort();
        }
        std::sort(hashes.begin(), hashes.end());
        const double hashed = hashes[hashes.size() / 2];
        std::printf("%-16s %-26s %10.3f %8.3f %12zu\n", p.name, "whole (anchor)", whole, 1.0, wholeBytes);
        std::printf("%-16s %-26s %10.3f %8.3f %12zu\n", p.name, "at 256 x 256", small, small / whole, iconBytes);
        std::printf("%-16s %-26s %10.3f %8.3f %12s\n", p.name, "again, by its bytes", byBytes, byBytes / whole, "-");
        std::printf("%-16s %-26s %10.4f %8.4f %12s\n", p.name, "again, by its record", byRecord, byRecord / whole, "-");
        std::printf("%-16s %-26s %10.4f %8.4f %12s\n", p.name, "again, by its file (whole)", byFile, byFile / whole, "-");
        std::printf("%-16s %-26s %10.3f %8.3f %12zu\n", p.name, "its fingerprint alone", hashed, hashed / whole,
                    p.bytes.size());
    }
    return 0;
}
