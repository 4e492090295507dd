/*
 * An overlay controller draws a dimmed frame, a status line and optional bars over a picker
 * controller's dark ground, and a code reader feeds both. A scan goes from the reader's onScan
 * through deliver(), which renames the symbology, to the overlay's virtual didScanBarcode, and
 * from there to the weakly held delegate. Cancelling and typed searches end at the same delegate
 * through their own virtual hooks. Settings may be made before the view exists: they are kept in
 * fields, and viewDidLoad and layout() apply them.
 */
#include "platform/ui/BarcodePickerController.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UIWords.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
constexpr double kSearchBarHeight = 44, kToolbarHeight = 44;
// Pairs of zbar's name and the kit's name. The table is read both ways: kitSymbology goes from
// left to right for results, applySymbologies from right to left for the enabled set, so one new
// row serves both.
const std::pair<const char*, const char*> kSymbologies[] = {
    {"EAN-13", "EAN13"}, {"EAN-8", "EAN8"},       {"UPC-A", "UPC12"},   {"UPC-E", "UPCE"},
    {"QR-Code", "QR"},   {"CODE-128", "Code128"}, {"CODE-39", "Code39"}, {"I2/5", "ITF"},
};
}  // namespace

// Compares the whole name, case included. "EAN-13" gives "EAN13", while a name without a row comes
// back unchanged, so the caller still gets a usable symbology.
std::string BarcodePickerOverlayController::kitSymbology(const std::string& zbarType) {
    for (const auto& [zbar, kit] : kSymbologies)
        if (zbarType == zbar) return kit;
    return zbarType;
}

// The dimmed frame around the viewfinder, with the hot spot's line across it.
class BarcodePickerOverlayController::FrameView : public UIView {
public:
    explicit FrameView(BarcodePickerOverlayController& owner) : UIView(CGRectZero), owner_(owner) {
        setOpaque(false);
        setBackgroundColor(UIColor::clearColor());
        // The frame covers the whole overlay, so it must not take the touches meant for what lies
        // beneath it.
        setUserInteractionEnabled(false);
        setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGRect b = bounds(), finder = owner_.viewfinderRect();
        c->setFillColor(UIColor::colorWithWhite(0, 0.45));
        // Four bands are filled around the finder instead of one fill over everything, which
        // leaves the picture inside it undimmed. With a 320 by 480 view and the default fractions
        // the finder is x 32 to 288 and y 228 to 252: the bands are the rows above 228, the rows
        // below 252, and 32 points at either side between them.
        c->fillRect(CGRectMake(0, 0, b.size.width, finder.origin.y));
        c->fillRect(CGRectMake(0, CGRectGetMaxY(finder), b.size.width, b.size.height - CGRectGetMaxY(finder)));
        c->fillRect(CGRectMake(0, finder.origin.y, finder.origin.x, finder.size.height));
        c->fillRect(CGRectMake(CGRectGetMaxX(finder), finder.origin.y, b.size.width - CGRectGetMaxX(finder),
                               finder.size.height));
        c->setStrokeColor(UIColor::whiteColor());
        c->setLineWidth(2);
        c->strokeRect(finder);
        c->setStrokeColor(UIColor::colorWithRed(1, 0.15, 0.1));
        c->setLineWidth(1.5);
        c->beginPath();
        // Rounding and then adding a half keeps the line at the same offset from whole points
        // whatever the finder's height: a middle of 240 is drawn at 240.5.
        double y = std::round(CGRectGetMidY(finder)) + 0.5;
        c->moveToPoint(finder.origin.x + 6, y);
        c->addLineToPoint(CGRectGetMaxX(finder) - 6, y);
        c->strokePath();
    }

private:
    BarcodePickerOverlayController& owner_;
};

// The overlay's root: lays the overlay out again whenever its size changes.
class BarcodePickerOverlayController::RootView : public UIView {
public:
    explicit RootView(BarcodePickerOverlayController& owner) : UIView(CGRectMake(0, 0, 320, 480)), owner_(owner) {}
    // The root can be asked to lay out before viewDidLoad has made the frame; layout() returns
    // early in that case.
    void layoutSubviews() override { owner_.layout(); }

private:
    BarcodePickerOverlayController& owner_;
};

// Turns the search bar's message into the overlay's virtual didManualSearch, so that a subclass's
// override is reached before the delegate.
class BarcodePickerOverlayController::SearchHook : public UISearchBarDelegate {
public:
    explicit SearchHook(BarcodePickerOverlayController& owner) : owner_(owner) {}
    void searchBarSearchButtonClicked(UISearchBar& bar) override { owner_.didManualSearch(bar.text()); }

private:
    BarcodePickerOverlayController& owner_;
};

BarcodePickerOverlayController::BarcodePickerOverlayController() {
    texts_ = {{"barcodekit_initial_scan_screen_state", "Hold the code inside the frame"},
              {"barcodekit_searchbar_placeholder", "Type the code"},
              {"barcodekit_toolbar_button_caption", "Cancel"}};
}

BarcodePickerOverlayController::~BarcodePickerOverlayController() = default;

// The height comes first here, but finder_ is a CGSize and stores the width first.
void BarcodePickerOverlayController::setViewfinderSize(double heightFraction, double widthFraction) {
    SC_ASSERT_MAIN_THREAD();
    finder_ = {widthFraction, heightFraction};
    if (frame_) frame_->setNeedsDisplay();
}

void BarcodePickerOverlayController::setScanningHotSpot(CGPoint centre, double heightFraction) {
    SC_ASSERT_MAIN_THREAD();
    hotSpot_ = centre;
    hotSpotHeight_ = heightFraction;
    if (frame_) frame_->setNeedsDisplay();
}

// The finder is centred on the hot spot and is as tall as the larger of the two height fractions.
// By default, at 320 by 480, it is 256 by 24 with its origin at 160 - 128 = 32 and 240 - 12 = 228.
// Before the view is loaded that same size is assumed, so asking for the rectangle does not load
// the view.
CGRect BarcodePickerOverlayController::viewfinderRect() const {
    SC_ASSERT_MAIN_THREAD();
    CGSize size = isViewLoaded() ? const_cast<BarcodePickerOverlayController*>(this)->view()->bounds().size
                                 : CGSize{320, 480};
    double w = size.width * finder_.width, h = size.height * std::max(finder_.height, hotSpotHeight_);
    return CGRectMake(std::round(size.width * hotSpot_.x - w / 2), std::round(size.height * hotSpot_.y - h / 2),
                      std::round(w), std::round(h));
}

// The placeholder and the cancel caption are updated at once if their bar exists; otherwise the
// bar reads the text when it is made. A status text is only stored, and appears the next time
// showStatus is called with its key.
void BarcodePickerOverlayController::setText(const std::string& key, std::string text) {
    SC_ASSERT_MAIN_THREAD();
    texts_[key] = std::move(text);
    if (key == "barcodekit_searchbar_placeholder" && searchBar_) searchBar_->setPlaceholder(texts_[key]);
    // Relies on the cancel item being the first one, as toolbar() arranges it.
    if (key == "barcodekit_toolbar_button_caption" && toolbar_) toolbar_->items().front()->setTitle(texts_[key]);
}

std::string BarcodePickerOverlayController::text(const std::string& key) const {
    SC_ASSERT_MAIN_THREAD();
    auto it = texts_.find(key);
    return it == texts_.end() ? std::string() : it->second;
}

// Made on first use, so that an overlay which never shows the bar does not build one. layout()
// adds it to the view; calling this alone does not show it.
const std::shared_ptr<UISearchBar>& BarcodePickerOverlayController::searchBar() {
    SC_ASSERT_MAIN_THREAD();
    if (!searchBar_) {
        searchBar_ = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, kSearchBarHeight));
        searchBar_->setPlaceholder(text("barcodekit_searchbar_placeholder"));
        searchHook_ = std::make_shared<SearchHook>(*this);
        searchBar_->setDelegate(searchHook_);
        searchBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    }
    return searchBar_;
}

// Made on first use, like the search bar. The cancel item calls the virtual didCancel, and the
// torch item flips torch_, which isTorchOn() reports.
const std::shared_ptr<UIToolbar>& BarcodePickerOverlayController::toolbar() {
    SC_ASSERT_MAIN_THREAD();
    if (!toolbar_) {
        toolbar_ = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, kToolbarHeight));
        toolbar_->setBarStyle(UIBarStyle::Black);
        toolbar_->setTintColor(UIColor::colorWithWhite(0.15));
        auto cancel = std::make_shared<UIBarButtonItem>(text("barcodekit_toolbar_button_caption"),
                                                        UIBarButtonItemStyle::Bordered,
                                                        [this](UIBarButtonItem&) { didCancel(); });
        torchItem_ = std::make_shared<UIBarButtonItem>(uiWord("light", "Light"), UIBarButtonItemStyle::Bordered, [this](UIBarButtonItem& item) {
            torch_ = !torch_;
            // The picture shown is the one for the state the next tap leads to: the "off" image
            // while the torch is on, the "on" image while it is off.
            item.setImage(torch_ ? torchOff_ : torchOn_);
        });
        torchItem_->setImage(torchOn_);
        // The flexible space pushes the torch item to the far end. Cancel has to stay first,
        // because setText finds it by position.
        toolbar_->setItems({cancel, std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace), torchItem_});
    }
    return toolbar_;
}

void BarcodePickerOverlayController::setTorchImages(std::shared_ptr<const UIImage> on, std::shared_ptr<const UIImage> off) {
    SC_ASSERT_MAIN_THREAD();
    torchOn_ = std::move(on);
    torchOff_ = std::move(off);
    // The images may arrive before or after the toolbar is made; this covers the second case and
    // follows the same rule as the tap handler.
    if (torchItem_) torchItem_->setImage(torch_ ? torchOff_ : torchOn_);
}

void BarcodePickerOverlayController::setShowsSearchBar(bool shows) {
    SC_ASSERT_MAIN_THREAD();
    showsSearchBar_ = shows;
    // Without a loaded view only the flag is kept, and the layout() call in viewDidLoad acts on
    // it.
    if (isViewLoaded()) layout();
}

void BarcodePickerOverlayController::setShowsToolbar(bool shows) {
    SC_ASSERT_MAIN_THREAD();
    showsToolbar_ = shows;
    if (isViewLoaded()) layout();
}

void BarcodePickerOverlayController::loadView() {
    // The root is a RootView so that a change of size reaches layout(). It is clear, so the
    // picker's ground shows through.
    auto root = std::make_shared<RootView>(*this);
    root->setOpaque(false);
    root->setBackgroundColor(UIColor::clearColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(root);
}

void BarcodePickerOverlayController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The frame is added first so that the status label lies above its dimming. Both must exist
    // before layout() runs, since that method checks only frame_ and then uses status_ as well.
    frame_ = std::make_shared<FrameView>(*this);
    view()->addSubview(frame_);
    status_ = std::make_shared<UILabel>();
    status_->setTextColor(UIColor::whiteColor());
    status_->setBackgroundColor(UIColor::clearColor());
    status_->setOpaque(false);
    status_->setTextAlignment(NSTextAlignment::Center);
    status_->setFont(UIFont::boldSystemFontOfSize(14));
    status_->setAdjustsFontSizeToFitWidth(true);
    view()->addSubview(status_);
    showStatus("barcodekit_initial_scan_screen_state");
    layout();
}

// Places everything from the current bounds and can be called again at any time. A bar is created
// and added when it is first wanted; a hidden one is only taken out of the view, so it keeps its
// text and handlers for the next showing.
void BarcodePickerOverlayController::layout() {
    if (!frame_) return;
    CGRect b = view()->bounds();
    frame_->setFrame(b);
    double top = 0, bottom = b.size.height;
    if (showsSearchBar_) {
        searchBar()->setFrame(CGRectMake(0, 0, b.size.width, kSearchBarHeight));
        if (!searchBar_->superview()) view()->addSubview(searchBar_);
        top = kSearchBarHeight;
    } else if (searchBar_) {
        searchBar_->removeFromSuperview();
    }
    if (showsToolbar_) {
        toolbar()->setFrame(CGRectMake(0, b.size.height - kToolbarHeight, b.size.width, kToolbarHeight));
        if (!toolbar_->superview()) view()->addSubview(toolbar_);
        bottom -= kToolbarHeight;
    } else if (toolbar_) {
        toolbar_->removeFromSuperview();
    }
    CGRect finder = viewfinderRect();
    // The label sits 16 points below the finder, but not above top nor lower than bottom - 30,
    // which leaves 8 points under its 22. By default that is 252 + 16 = 268. A finder ending at
    // 456 in a 480 point view without a toolbar would give 472, so the label goes to 450.
    status_->setFrame(CGRectMake(10, std::max(top, std::min(bottom - 30, CGRectGetMaxY(finder) + 16)),
                                 b.size.width - 20, 22));
    frame_->setNeedsDisplay();
}

// Does nothing before viewDidLoad has made the label; viewDidLoad then shows the initial text
// itself.
void BarcodePickerOverlayController::showStatus(const std::string& key) {
    if (status_) status_->setText(text(key));
}

void BarcodePickerOverlayController::didScanBarcode(const std::string& code, const std::string& symbology) {
    SC_ASSERT_MAIN_THREAD();
    // The code is shown before the delegate is told, so a delegate that resets the scan state in
    // reply has the last word on the status line.
    if (status_) status_->setText(code);
    if (auto d = delegate()) d->didScanBarcode(*this, code, symbology);
}

// Reached from the toolbar's button and from the reader's onCancel. It only reports: after the
// button, the reader goes on until someone stops it.
void BarcodePickerOverlayController::didCancel() {
    SC_ASSERT_MAIN_THREAD();
    if (auto d = delegate()) d->didCancel(*this);
}

// Typed text goes straight to the delegate without passing the reader, so it is not checked
// against the enabled symbologies and does not appear in the reader's scans().
void BarcodePickerOverlayController::didManualSearch(const std::string& text) {
    SC_ASSERT_MAIN_THREAD();
    if (auto d = delegate()) d->didManualSearch(*this, text);
}

void BarcodePickerOverlayController::resetScanState() { showStatus("barcodekit_initial_scan_screen_state"); }

// ---- the picker

BarcodePickerController::BarcodePickerController(std::shared_ptr<BarcodePickerOverlayController> overlay)
    : overlay_(overlay ? std::move(overlay) : std::make_shared<BarcodePickerOverlayController>()) {
    overlay_->picker_ = this;
    // Both callbacks capture this, which holds because reader_ is a member and goes away with the
    // picker. They call the overlay's virtual hooks, not the delegate directly.
    reader_.onScan = [this](const BarcodeSymbol& symbol) { deliver(symbol); };
    reader_.onCancel = [this] { overlay_->didCancel(); };
    applySymbologies();
}

// The overlay is shared and may outlive its picker, so its plain back pointer has to be cleared
// here.
BarcodePickerController::~BarcodePickerController() { overlay_->picker_ = nullptr; }

void BarcodePickerController::setSymbology(const std::string& kitName, bool enabled) {
    SC_ASSERT_MAIN_THREAD();
    if (enabled) enabled_.insert(kitName);
    else enabled_.erase(kitName);
    applySymbologies();
}

// Builds the reader's whole set anew from enabled_, translating the kit's names back to zbar's:
// "QR" yields "QR-Code". The reader compares against zbar's names, so this must run after each
// change of enabled_.
void BarcodePickerController::applySymbologies() {
    std::set<std::string> zbar;
    for (const auto& [zbarName, kit] : kSymbologies)
        if (enabled_.count(kit)) zbar.insert(zbarName);
    for (const auto& name : enabled_) zbar.insert(name);  // names the kit does not know: zbar's own
    reader_.setEnabledSymbologies(std::move(zbar));
}

// The reader has already filtered by symbology, so only the name is translated here, "UPC-A"
// becoming "UPC12".
void BarcodePickerController::deliver(const BarcodeSymbol& symbol) {
    overlay_->didScanBarcode(symbol.data, BarcodePickerOverlayController::kitSymbology(symbol.type));
}

void BarcodePickerController::startScanning() { reader_.start(); }

void BarcodePickerController::stopScanning() { reader_.stop(); }

// Touches only the overlay. The reader is neither started nor stopped, and its recorded scans
// stay.
void BarcodePickerController::reset() { overlay_->resetScanState(); }

void BarcodePickerController::loadView() {
    // The camera picture's stand-in: a dark ground.
    auto camera = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    camera->setBackgroundColor(UIColor::colorWithRed(0.18, 0.2, 0.22));
    camera->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(camera);
}

void BarcodePickerController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Asking for the view loads the overlay, which lays itself out at its initial 320 by 480. The
    // explicit layout() after the frame is set fits it to the picker's real bounds at once.
    auto overlayView = overlay_->view();
    overlayView->setFrame(view()->bounds());
    view()->addSubview(overlayView);
    overlay_->layout();
}

}  // namespace platform
