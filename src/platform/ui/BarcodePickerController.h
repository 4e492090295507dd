#pragma once
#include <map>
#include <memory>
#include <string>
#include "platform/ui/BarcodeReader.h"
#include "platform/ui/UIViewController.h"

namespace platform {

class BarcodePickerController;
class BarcodePickerOverlayController;
class UILabel;
class UISearchBar;
class UIToolbar;
class UIBarButtonItem;

// What the overlay reports; every message optional.
class BarcodePickerOverlayDelegate {
public:
    virtual ~BarcodePickerOverlayDelegate() = default;
    // A code was read: its text and the kit's name of its symbology ("EAN13", "EAN8", "UPC12", "Code128",
    // "QR", or zbar's own name for the others).
    virtual void didScanBarcode(BarcodePickerOverlayController&, const std::string& /*code*/,
                                const std::string& /*symbology*/) {}
    // The toolbar's cancel button.
    virtual void didCancel(BarcodePickerOverlayController&) {}
    // A code typed into the overlay's search bar and searched for.
    virtual void didManualSearch(BarcodePickerOverlayController&, const std::string& /*text*/) {}
};

// The overlay over the camera picture of a barcode picker: a dimmed frame around the viewfinder with its hot spot,
// a status line, an optional search bar for typing a code at the top and an optional toolbar (cancel, torch) at
// the bottom. Subclasses add their views in viewDidLoad (after the base's) and hook the reports by overriding the
// did… methods (and calling the base, which tells the delegate). The texts the overlay shows are set by key
// (setText: the kit's keys such as "barcodekit_initial_scan_screen_state"; the status line shows the one the
// state calls for). Owned by its picker; main thread only.
class BarcodePickerOverlayController : public UIViewController {
public:
    BarcodePickerOverlayController();
    ~BarcodePickerOverlayController() override;

    std::shared_ptr<BarcodePickerOverlayDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(const std::shared_ptr<BarcodePickerOverlayDelegate>& delegate) { delegate_ = delegate; }
    BarcodePickerController* picker() const { return picker_; }

    // Fractions of the camera picture: the viewfinder's size (centred on the hot spot) and the hot spot's centre
    // and height.
    void setViewfinderSize(double heightFraction, double widthFraction);
    void setScanningHotSpot(CGPoint centre, double heightFraction);
    // The viewfinder in the overlay's coordinates.
    CGRect viewfinderRect() const;

    void setText(const std::string& key, std::string text);
    std::string text(const std::string& key) const;
    void setShowsSearchBar(bool shows);
    void setShowsToolbar(bool shows);
    void setTorchImages(std::shared_ptr<const UIImage> on, std::shared_ptr<const UIImage> off);
    bool isTorchOn() const { return torch_; }
    const std::shared_ptr<UISearchBar>& searchBar();
    const std::shared_ptr<UIToolbar>& toolbar();
    const std::shared_ptr<UILabel>& statusLabel() const { return status_; }

    // The hooks (override and call the base).
    virtual void didScanBarcode(const std::string& code, const std::string& symbology);
    virtual void didCancel();
    virtual void didManualSearch(const std::string& text);
    // Back to waiting for a code (status text, nothing remembered).
    virtual void resetScanState();

    void loadView() override;
    void viewDidLoad() override;

    // The kit's name of a zbar symbology.
    static std::string kitSymbology(const std::string& zbarType);

private:
    friend class BarcodePickerController;
    class FrameView;
    class RootView;
    class SearchHook;
    void layout();
    void showStatus(const std::string& key);
    BarcodePickerController* picker_ = nullptr;
    std::weak_ptr<BarcodePickerOverlayDelegate> delegate_;
    std::map<std::string, std::string> texts_;
    CGSize finder_{0.8, 0.05};  // width, height fractions
    CGPoint hotSpot_{0.5, 0.5};
    double hotSpotHeight_ = 0.05;
    bool showsSearchBar_ = false, showsToolbar_ = false, torch_ = false;
    std::shared_ptr<const UIImage> torchOn_, torchOff_;
    std::shared_ptr<FrameView> frame_;
    std::shared_ptr<UILabel> status_;
    std::shared_ptr<UISearchBar> searchBar_;
    std::shared_ptr<SearchHook> searchHook_;
    std::shared_ptr<UIToolbar> toolbar_;
    std::shared_ptr<UIBarButtonItem> torchItem_;
};

// The camera picker of the barcode kit over the code reader: the camera picture (a dark stand-in: there is no
// camera) under its overlay controller's view. While scanning, its BarcodeReader runs, so the driver's "scan" and
// the tests feed it; each code of an enabled symbology goes to the overlay's didScanBarcode. Subclasses are
// screens (override the appearance methods, and call the base). Main thread only.
class BarcodePickerController : public UIViewController {
public:
    explicit BarcodePickerController(std::shared_ptr<BarcodePickerOverlayController> overlay = nullptr);
    ~BarcodePickerController() override;

    const std::shared_ptr<BarcodePickerOverlayController>& overlayController() const { return overlay_; }
    BarcodeReader& reader() { return reader_; }

    // Symbologies by the kit's names (as kitSymbology gives them): EAN13, EAN8, UPC12, UPCE and QR are on at
    // first; others (Code128, Code39, ...) are turned on here.
    void setSymbology(const std::string& kitName, bool enabled);
    const std::set<std::string>& enabledSymbologies() const { return enabled_; }
    void startScanning();
    void stopScanning();
    bool isScanning() const { return reader_.isScanning(); }
    // After a code: ready for the next (the overlay's state reset too).
    void reset();

    void loadView() override;
    void viewDidLoad() override;

private:
    void deliver(const BarcodeSymbol& symbol);
    void applySymbologies();
    std::shared_ptr<BarcodePickerOverlayController> overlay_;
    BarcodeReader reader_;
    std::set<std::string> enabled_{"EAN13", "EAN8", "UPC12", "UPCE", "QR"};
};

}  // namespace platform
