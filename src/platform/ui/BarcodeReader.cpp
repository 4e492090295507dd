/*
 * Pictures are turned into grey levels and decoded with zbar, and the codes found are handed to
 * whichever reader is scanning. Picture and typed scans both end in deliver(), which checks the
 * state and symbology, records the code and then calls onScan. Scanning readers are also kept in a
 * shared list ordered by start, from which running() takes the newest.
 */
#include "platform/ui/BarcodeReader.h"
#include <algorithm>
#include <memory>
#include "platform/ui/LazyLibraries.h"
#include "platform/ThreadChecker.h"

namespace platform {

std::vector<BarcodeSymbol> BarcodeReader::decodeImage(const UIImage& image) {
    using namespace zbar;  // the C interface, which zbar.h puts in a namespace for C++
    const Bitmap& bitmap = image.bitmap();
    if (bitmap.width <= 0 || bitmap.height <= 0) return {};
    // Grey levels, composed over white.
    std::vector<unsigned char> grey(size_t(bitmap.width) * size_t(bitmap.height));
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            Bitmap::RGBA p = bitmap.rgbaAt(x, y);
            // The weights add up to 1, and alpha blends the result with white: a fully transparent
            // pixel gives 255, opaque black 0, and black at alpha 128 gives 127.
            double level = (0.299 * p.r + 0.587 * p.g + 0.114 * p.b) * p.a / 255.0 + 255.0 * (255 - p.a) / 255.0;
            grey[size_t(y) * size_t(bitmap.width) + size_t(x)] = static_cast<unsigned char>(level + 0.5);
        }
    const lazy::ZbarCalls* z = lazy::zbarCalls();
    // Without the library the result is the same as for a picture holding no code.
    if (!z) return {};
    std::unique_ptr<zbar_image_scanner_t, decltype(z->scannerDestroy)> scanner(z->scannerCreate(), z->scannerDestroy);
    std::unique_ptr<zbar_image_t, decltype(z->imageDestroy)> zimage(z->imageCreate(), z->imageDestroy);
    if (!scanner || !zimage) return {};
    z->scannerSetConfig(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    z->imageSetFormat(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    z->imageSetSize(zimage.get(), unsigned(bitmap.width), unsigned(bitmap.height));
    // The buffer stays ours (no clean-up handler); it outlives the image.
    z->imageSetData(zimage.get(), grey.data(), grey.size(), nullptr);
    std::vector<BarcodeSymbol> symbols;
    // Covers both zbar's failure result, which is negative, and 0 for no symbols.
    if (z->scanImage(scanner.get(), zimage.get()) <= 0) return symbols;
    // Text is copied by its length, so data containing zero bytes is not cut short.
    for (const zbar_symbol_t* s = z->imageFirstSymbol(zimage.get()); s; s = z->symbolNext(s))
        symbols.push_back({z->symbolName(z->symbolGetType(s)),
                           std::string(z->symbolGetData(s), z->symbolGetDataLength(s))});
    return symbols;
}

std::vector<BarcodeSymbol> BarcodeReader::decodeImageFile(const std::string& path) {
    auto image = UIImage::imageWithContentsOfFile(path);
    return image ? decodeImage(*image) : std::vector<BarcodeSymbol>{};
}

namespace {
// The readers running now, oldest first (main thread only, like the readers themselves).
std::vector<BarcodeReader*>& runningReaders() {
    static std::vector<BarcodeReader*> readers;
    return readers;
}
}  // namespace

BarcodeReader::~BarcodeReader() { leaveRunning(); }

// Harmless when the reader is not listed. The destructor calls it too, because the list holds
// plain pointers.
void BarcodeReader::leaveRunning() {
    auto& readers = runningReaders();
    readers.erase(std::remove(readers.begin(), readers.end(), this), readers.end());
}

void BarcodeReader::start() {
    SC_ASSERT_MAIN_THREAD();
    // Leaving first keeps the list free of duplicates and makes a restarted reader the newest:
    // after A, B, A the order is B, A.
    leaveRunning();
    runningReaders().push_back(this);
    scanning_ = true;
}

void BarcodeReader::stop() {
    SC_ASSERT_MAIN_THREAD();
    leaveRunning();
    scanning_ = false;
}

BarcodeReader* BarcodeReader::running() {
    auto& readers = runningReaders();
    return readers.empty() ? nullptr : readers.back();
}

void BarcodeReader::cancel() {
    SC_ASSERT_MAIN_THREAD();
    if (!scanning_) return;
    // Stopped before the callback, so that onCancel sees an idle reader and may start it again.
    stop();
    if (onCancel) onCancel();
}

// An empty enabled set lets every type through. The code is recorded before onScan runs, so the
// handler already finds it in scans(). The reader keeps scanning afterwards.
bool BarcodeReader::deliver(const BarcodeSymbol& symbol) {
    if (!scanning_ || (!enabled_.empty() && !enabled_.count(symbol.type))) return false;
    scans_.push_back(symbol);
    if (onScan) onScan(symbol);
    return true;
}

bool BarcodeReader::scanImageFile(const std::string& path) {
    SC_ASSERT_MAIN_THREAD();
    if (!scanning_) return false;
    // Codes of disabled symbologies are passed over, and the first accepted one ends the search,
    // so a picture delivers at most one code.
    for (const auto& symbol : decodeImageFile(path))
        if (deliver(symbol)) return true;
    return false;
}

// The type is matched against the enabled set, so it has to be zbar's spelling, such as "EAN-13".
bool BarcodeReader::scanTypedCode(const std::string& code, const std::string& type) {
    SC_ASSERT_MAIN_THREAD();
    if (code.empty()) return false;
    return deliver({type, code});
}

}  // namespace platform
