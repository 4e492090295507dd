#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "platform/ui/UIImage.h"

namespace platform {

// One decoded code: its symbology as zbar names it ("EAN-13", "EAN-8", "UPC-A", "CODE-128", "QR-Code", ...) and
// its text.
struct BarcodeSymbol {
    std::string type;
    std::string data;
    bool operator==(const BarcodeSymbol&) const = default;
};

// The stand-in of the camera's code reader. There is no camera: a scan is an image file decoded with zbar, or a
// code typed in (the driver's "scan" command, tests). While the reader is running, every scan that yields a code
// of an enabled symbology (all by default) is recorded and handed to onScan; cancel ends the reader and calls
// onCancel. Main thread only.
class BarcodeReader {
public:
    // Every code zbar finds in the picture (none for an unreadable file).
    static std::vector<BarcodeSymbol> decodeImageFile(const std::string& path);
    static std::vector<BarcodeSymbol> decodeImage(const UIImage& image);

    std::function<void(const BarcodeSymbol&)> onScan;
    std::function<void()> onCancel;

    // Empty: every symbology.
    void setEnabledSymbologies(std::set<std::string> types) { enabled_ = std::move(types); }
    BarcodeReader() = default;
    ~BarcodeReader();
    BarcodeReader(const BarcodeReader&) = delete;
    BarcodeReader& operator=(const BarcodeReader&) = delete;

    void start();
    void stop();
    void cancel();
    // The reader started last of those running now (the one a scan from the driver goes to), or none.
    static BarcodeReader* running();
    bool isScanning() const { return scanning_; }

    // The first code of an enabled symbology in the picture, handed on; false when the reader is not running or
    // the picture holds none.
    bool scanImageFile(const std::string& path);
    // A code typed in by hand (type "EAN-13" unless given).
    bool scanTypedCode(const std::string& code, const std::string& type = "EAN-13");
    const std::vector<BarcodeSymbol>& scans() const { return scans_; }

private:
    bool deliver(const BarcodeSymbol& symbol);
    void leaveRunning();
    std::set<std::string> enabled_;
    bool scanning_ = false;
    std::vector<BarcodeSymbol> scans_;
};

}  // namespace platform
