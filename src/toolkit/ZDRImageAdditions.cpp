#include "toolkit/ZDRImageAdditions.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
#include "foundation/ZDRDevice.h"
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/Directories.h"
#include "platform/FileStamp.h"
#include "platform/Fnv1a.h"
#include "platform/Mutex.h"
#include "platform/SetAside.h"
#include "platform/Thread.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/CGPDFDocument.h"
#include "platform/ThreadChecker.h"

using platform::UIGraphicsGetCurrentContext;
using platform::Bundle;
using platform::CGContext;
using platform::CGPDFBox;
using platform::CGPDFDocument;
using platform::CGRectMake;
using platform::CGSize;
using platform::UIGraphicsBeginImageContextWithOptions;
using platform::UIGraphicsEndImageContext;
using platform::UIGraphicsGetImageFromCurrentImageContext;
using platform::UIImage;
using platform::UIImagePtr;
using platform::UIInterfaceOrientation;
using platform::UIInterfaceOrientationIsLandscape;
using platform::UIInterfaceOrientationIsPortrait;
using platform::UIScreen;

namespace ZDRAdditions {

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 0); }

namespace {

// Rendered pages kept on disk: a file per page, size and scale, named by a hash of its key and holding the whole
// key, so that a collision or a file of another version is only a miss. A file that is short, of another key or
// whose pixels do not match their checksum is ignored and written anew.
constexpr char kRenderedMagic[8] = {'S', 'C', 'P', 'D', 'F', 'P', 'X', '1'};
constexpr size_t kRenderedHeaderBytes = sizeof kRenderedMagic + 4 + 4 + 4 + 8;
std::uintmax_t gRenderedCacheLimit = kDefaultRenderedPDFCacheBytes;
// What a start reads ahead at most: a phone's backgrounds and icons are under 2 MB, a tablet's twice that.
constexpr size_t kRenderedReadAheadBytes = size_t(8) << 20;
std::string gRenderedCacheDirectory;

// The pixels' checksum: FNV-1a over 64-bit words (the bitmap is a whole number of 32-bit pixels; an odd one is
// folded in alone), fast enough for a background of half a megabyte at every start.
uint64_t pixelChecksum(const std::vector<uint32_t>& pixels) {
    uint64_t hash = platform::kFnv1aSeed;
    size_t pairs = pixels.size() / 2;
    for (size_t i = 0; i < pairs; ++i)
        hash = platform::fnv1aStep(hash, uint64_t(pixels[2 * i]) | (uint64_t(pixels[2 * i + 1]) << 32));
    if (pixels.size() % 2) hash = platform::fnv1aStep(hash, pixels.back());
    return hash ^ pixels.size();
}

// Everything the picture depends on: the file (path, length, modification time), the size and the scale.
std::string renderedKey(const std::string& path, const platform::FileStamp& stamp, CGSize size, double scale) {
    std::string key = path;
    key += '\0';
    const int64_t file[] = {stamp.size, stamp.modifiedSeconds, stamp.modifiedNanoseconds};
    key.append(reinterpret_cast<const char*>(file), sizeof file);
    const double shape[] = {size.width, size.height, scale};
    key.append(reinterpret_cast<const char*>(shape), sizeof shape);
    return key;
}

std::string renderedPath(const std::string& key) {
    static const char* const kHex = "0123456789abcdef";
    uint64_t hash = platform::fnv1a(key.data(), key.size());
    std::string name = "pdf-";
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 15];
    return renderedPDFCacheDirectory() + "/" + name + ".px";
}

template <typename T>
void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T take(const char*& at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// A kept page as read from its file: the key it holds and its checked pixels; none when the file is missing,
// short, longer than written, of another format or its pixels do not match their checksum.
struct RenderedFile {
    std::string key;
    platform::Bitmap bitmap;
};

std::optional<RenderedFile> readRenderedFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff fileBytes = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || fileBytes < 0) return std::nullopt;
    char head[kRenderedHeaderBytes];
    if (!in.read(head, sizeof head) || std::memcmp(head, kRenderedMagic, sizeof kRenderedMagic) != 0) return std::nullopt;
    const char* at = head + sizeof kRenderedMagic;
    auto keyBytes = take<uint32_t>(at);
    auto width = take<int32_t>(at);
    auto height = take<int32_t>(at);
    auto checksum = take<uint64_t>(at);
    // A page never renders larger than the pictures the screens show; anything else is not ours.
    if (keyBytes > (1u << 16) || width <= 0 || height <= 0 || width > 8192 || height > 8192) return std::nullopt;
    // A cut or damaged file may claim a large picture: its size must be what the header says before the pixels
    // get their memory.
    const auto claimedBytes = std::streamoff(kRenderedHeaderBytes) + std::streamoff(keyBytes) +
                              std::streamoff(width) * std::streamoff(height) * std::streamoff(sizeof(uint32_t));
    if (claimedBytes != fileBytes) return std::nullopt;
    RenderedFile read;
    read.key.assign(keyBytes, '\0');
    if (!in.read(read.key.data(), keyBytes)) return std::nullopt;
    read.bitmap.width = width;
    read.bitmap.height = height;
    read.bitmap.pixels.resize(size_t(width) * size_t(height));
    auto pixelBytes = std::streamsize(read.bitmap.pixels.size() * sizeof(uint32_t));
    if (!in.read(reinterpret_cast<char*>(read.bitmap.pixels.data()), pixelBytes)) return std::nullopt;
    if (pixelChecksum(read.bitmap.pixels) != checksum) return std::nullopt;
    return read;
}

// Kept pages read ahead at a start (readRenderedPDFsAhead), by file, until a picture takes them or the start is
// over (released: what is left goes, and the reader holds nothing more). While the start reads ahead, a file a
// picture reads itself before the reader came to it is left out by the reader.
struct RenderedAhead {
    platform::Mutex mutex;
    std::map<std::string, RenderedFile> read SC_GUARDED_BY(mutex);
    std::set<std::string> readElsewhere SC_GUARDED_BY(mutex);
    bool readingAhead SC_GUARDED_BY(mutex) = false;
    std::thread reader;
    ~RenderedAhead() {
        if (reader.joinable()) reader.join();
    }
};

RenderedAhead& renderedAhead() {
    static RenderedAhead ahead;
    return ahead;
}

// Bundle files that held no readable page, by path and stamp: a damaged icon is read, and its fault logged, once,
// not again at every redraw of the bar or cell that shows it; the same path changed on disk (a theme written
// anew) has a new stamp and is read again.
struct UnreadablePdfFiles {
    static constexpr size_t kMostKept = 256;  // a bundle's icons; past it the list starts anew
    platform::Mutex mutex;
    std::set<std::pair<std::string, platform::FileStamp>> states SC_GUARDED_BY(mutex);
};

UnreadablePdfFiles& unreadablePdfFiles() {
    static UnreadablePdfFiles files;
    return files;
}

UIImagePtr readRendered(const std::string& file, const std::string& key, double scale) {
    std::optional<RenderedFile> read;
    {
        RenderedAhead& ahead = renderedAhead();
        platform::MutexLock lock(ahead.mutex);
        if (auto found = ahead.read.find(file); found != ahead.read.end()) {
            read = std::move(found->second);
            ahead.read.erase(found);
        } else if (ahead.readingAhead) {
            ahead.readElsewhere.insert(file);
        }
    }
    if (!read) read = readRenderedFile(file);
    if (!read || read->key != key) return nullptr;
    return UIImage::imageWithBitmap(std::move(read->bitmap), scale);
}

// Oldest first, files go until the directory holds at most the limit.
void trimRendered(const std::string& keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    struct Entry {
        fs::file_time_type when;
        std::uintmax_t bytes;
        fs::path path;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    for (const auto& item : fs::directory_iterator(renderedPDFCacheDirectory(), ec)) {
        std::error_code itemError;
        if (!item.is_regular_file(itemError)) continue;
        Entry entry{item.last_write_time(itemError), item.file_size(itemError), item.path()};
        if (itemError) continue;
        total += entry.bytes;
        entries.push_back(std::move(entry));
    }
    if (total <= gRenderedCacheLimit) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.when < b.when; });
    for (const auto& entry : entries) {
        if (total <= gRenderedCacheLimit) break;
        if (entry.path == keep) continue;
        if (fs::remove(entry.path, ec)) total -= entry.bytes;
    }
}

// Something else where the kept pictures belong (a file where their directory is, a directory where a picture's
// file is) would make every later picture miss and its writing fail, for good: it is set aside and the kept
// picture written in its place.
bool clearWayFor(const std::string& path, std::filesystem::file_type wanted) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto found = fs::status(path, ec).type();
    if (found == fs::file_type::not_found || found == wanted) return true;
    return platform::setaside::clearWay(
        path, wanted == fs::file_type::directory ? "the directory of rendered pictures" : "a rendered picture",
        "the picture is drawn each time, not kept");
}

void writeRendered(const std::string& file, const std::string& key, const UIImage& image) {
    const platform::Bitmap& bitmap = image.bitmap();
    size_t pixelBytes = bitmap.pixels.size() * sizeof(uint32_t);
    if (kRenderedHeaderBytes + key.size() + pixelBytes > gRenderedCacheLimit) return;
    if (!clearWayFor(renderedPDFCacheDirectory(), std::filesystem::file_type::directory) ||
        !platform::Directories::ensureDirectory(renderedPDFCacheDirectory()) ||
        !clearWayFor(file, std::filesystem::file_type::regular))
        return;
    std::string out(kRenderedMagic, sizeof kRenderedMagic);
    put(out, uint32_t(key.size()));
    put(out, int32_t(bitmap.width));
    put(out, int32_t(bitmap.height));
    put(out, pixelChecksum(bitmap.pixels));
    out += key;
    out.append(reinterpret_cast<const char*>(bitmap.pixels.data()), pixelBytes);
    // Replaced whole: a reader never sees half a file, and a crash leaves the old one or none.
    if (platform::AtomicFile::writeFile(file, out.data(), out.size())) trimRendered(file);
}

UIImagePtr renderPDF(const std::shared_ptr<const platform::CGPDFPage>& page, CGSize size) {
    ZDRAdditions::UIGraphicsBeginImageContext(size);
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return nullptr;
    // The page's space is y-up: flip the context, then map the crop box into the size.
    context->translateCTM(0, size.height);
    context->scaleCTM(1, -1);
    context->saveGState();
    context->concatCTM(page->drawingTransform(CGPDFBox::CropBox, CGRectMake(0, 0, size.width, size.height), 0, true));
    context->drawPDFPage(page);
    context->restoreGState();
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

std::string renderedPDFCacheDirectory() { return gRenderedCacheDirectory; }

void setRenderedPDFCacheDirectory(std::string directory) { gRenderedCacheDirectory = std::move(directory); }

void setRenderedPDFCacheLimit(std::uintmax_t bytes) { gRenderedCacheLimit = bytes; }

void waitForRenderedPDFsReadAhead() {
    SC_ASSERT_MAY_WAIT();  // held until the reader thread has read what it reads ahead
    RenderedAhead& ahead = renderedAhead();
    if (ahead.reader.joinable()) ahead.reader.join();
}

void releaseRenderedPDFsReadAhead() {
    RenderedAhead& ahead = renderedAhead();
    std::map<std::string, RenderedFile> untaken;
    {
        platform::MutexLock lock(ahead.mutex);
        ahead.readingAhead = false;
        untaken.swap(ahead.read);
        ahead.readElsewhere.clear();
    }
    // The pixels are freed here, outside the lock the reader and the pictures take.
}

std::size_t renderedPDFsReadAheadBytes() {
    RenderedAhead& ahead = renderedAhead();
    platform::MutexLock lock(ahead.mutex);
    std::size_t bytes = 0;
    for (const auto& [file, page] : ahead.read) bytes += page.bitmap.pixels.size() * sizeof(uint32_t);
    return bytes;
}

void readRenderedPDFsAhead() {
    RenderedAhead& ahead = renderedAhead();
    const std::string directory = gRenderedCacheDirectory;
    if (directory.empty()) return;
    if (ahead.reader.joinable()) ahead.reader.join();
    {
        platform::MutexLock lock(ahead.mutex);
        ahead.readingAhead = true;
        ahead.readElsewhere.clear();  // read before this start began: finished, not racing its reader
    }
    ahead.reader = std::thread([directory, &ahead] {
        platform::Thread::setCurrentName("rendered pages");
        namespace fs = std::filesystem;
        std::error_code ec;
        std::vector<std::pair<fs::file_time_type, std::string>> files;
        for (const auto& item : fs::directory_iterator(directory, ec)) {
            std::error_code itemError;
            if (item.is_regular_file(itemError) && item.path().extension() == ".px")
                files.emplace_back(item.last_write_time(itemError), item.path().string());
        }
        // Newest first (the pages the last start showed), and no more than a start's pictures take.
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        size_t held = 0;
        for (const auto& [when, file] : files) {
            {
                platform::MutexLock lock(ahead.mutex);
                if (!ahead.readingAhead) break;
                if (ahead.readElsewhere.count(file)) continue;
            }
            auto read = readRenderedFile(file);
            if (!read) continue;
            held += read->bitmap.pixels.size() * sizeof(uint32_t);
            if (held > kRenderedReadAheadBytes) break;
            platform::MutexLock lock(ahead.mutex);
            if (!ahead.readingAhead) break;
            if (!ahead.readElsewhere.count(file)) ahead.read.emplace(file, std::move(*read));
        }
    });
}

UIImagePtr imageForPDF(const std::string& name, CGSize size) {
    // An empty size can make no drawing context.
    if (!(size.width > 0) || !(size.height > 0)) return nullptr;
    auto path = Bundle::main()->pathForResource(name, "");
    auto stamp = path ? platform::FileStamp::ofPath(*path) : std::nullopt;
    if (!stamp) return nullptr;
    double scale = UIScreen::mainScreen()->scale();
    const bool keep = !gRenderedCacheDirectory.empty();
    std::string key = keep ? renderedKey(*path, *stamp, size, scale) : std::string();
    std::string file = keep ? renderedPath(key) : std::string();
    if (keep)
        if (auto kept = readRendered(file, key, scale)) return kept;
    UnreadablePdfFiles& unreadable = unreadablePdfFiles();
    const std::pair<std::string, platform::FileStamp> state{*path, *stamp};
    {
        platform::MutexLock lock(unreadable.mutex);
        if (unreadable.states.count(state)) return nullptr;
    }
    auto document = CGPDFDocument::createWithPath(*path);
    auto page = document ? document->page(1) : nullptr;
    if (!page) {
        platform::MutexLock lock(unreadable.mutex);
        if (unreadable.states.size() >= UnreadablePdfFiles::kMostKept) unreadable.states.clear();
        unreadable.states.insert(state);
        return nullptr;
    }
    auto image = renderPDF(page, size);
    if (keep && image && image->scale() == scale) writeRendered(file, key, *image);
    return image;
}

UIImagePtr imageNamedZDR(const std::string& name, UIInterfaceOrientation orientation) {
    std::string base = name.substr(0, name.find('.'));
    std::string candidate = name;
    if (ZDRDeviceHardware::isTallPhone()) {
        candidate = base + "-568h";
    } else if (ZDRDeviceHardware::isIpad()) {
        if (UIInterfaceOrientationIsLandscape(orientation)) candidate = base + "-Landscape";
        else if (UIInterfaceOrientationIsPortrait(orientation)) candidate = base + "-Portrait";
    }
    if (auto image = UIImage::imageNamed(candidate)) return image;
    return UIImage::imageNamed(name);
}

UIImagePtr imageNamedZDR(const std::string& name) {
    return imageNamedZDR(name, UIScreen::mainScreen()->statusBarOrientation());
}

}  // namespace ZDRAdditions
