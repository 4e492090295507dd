/*
 * Runs a barcode picker with its overlay in a window and follows results out of it. A code given
 * to the driver's scan command goes to the running reader, is dropped if its symbology is off, and
 * otherwise reaches the overlay, which hands it on to the delegate. Typed text and cancelling
 * start at the overlay's search bar and toolbar and end at the same delegate. Scans are accepted
 * only between startScanning and stopScanning.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/BarcodePickerController.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/URLNavigator.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

// A screen's overlay: hooks the reports (and lets the base tell the delegate).
struct ResultOverlay : BarcodePickerOverlayController {
    std::vector<std::string> hooked;
    void didScanBarcode(const std::string& code, const std::string& symbology) override {
        // Noted before the base class is called. Without the base call the delegate would hear of
        // no scan, and Reports would stay empty.
        hooked.push_back(symbology + " " + code);
        BarcodePickerOverlayController::didScanBarcode(code, symbology);
    }
};

// Turns the callbacks into lines that start with their kind, so that one comparison covers the
// kind, the content and the order of the reports.
struct Reports : BarcodePickerOverlayDelegate {
    std::vector<std::string> seen;
    void didScanBarcode(BarcodePickerOverlayController&, const std::string& code, const std::string& type) override {
        seen.push_back("scan " + type + " " + code);
    }
    void didCancel(BarcodePickerOverlayController&) override { seen.push_back("cancel"); }
    void didManualSearch(BarcodePickerOverlayController&, const std::string& text) override { seen.push_back("typed " + text); }
};

class BarcodePickerTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        // The overlay is set up completely before the picker becomes the root controller and is
        // shown.
        overlay->setDelegate(reports);
        overlay->setShowsSearchBar(true);
        overlay->setShowsToolbar(true);
        // The height fraction comes first, then the width: 0.05 of the height and 0.8 of the
        // width.
        overlay->setViewfinderSize(0.05, 0.8);
        overlay->setScanningHotSpot({0.5, 0.34}, 0.05);
        window->setRootViewController(picker);
    }
    // Feeds the text to the driver as a script of one command per line. In these tests the status
    // is 0 for a scan that was taken and 1 for one that was refused.
    int drive(const std::string& script) {
        std::istringstream in(script);
        return driver.run(in, "script");
    }
    std::shared_ptr<UIWindow> window;
    // Members are initialised in the order of their declaration: the overlay must stand before the
    // picker built from it, and the two streams before the driver that is given them.
    std::shared_ptr<ResultOverlay> overlay = std::make_shared<ResultOverlay>();
    std::shared_ptr<BarcodePickerController> picker = std::make_shared<BarcodePickerController>(overlay);
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    URLNavigator navigator;
    std::ostringstream out, err;
    Driver driver{out, err};
};

TEST_F(BarcodePickerTest, TheDriversScanReachesTheOverlayHooksWhileScanning) {
    driver.registerApplicationCommands(navigator);
    EXPECT_EQ(drive("scan code 4006381333931\n"), 1) << "nothing scans before start";
    picker->startScanning();
    // Compared by address: the running reader has to be this picker's own.
    EXPECT_EQ(BarcodeReader::running(), &picker->reader());
    // A 13-digit code given without a symbology is reported as EAN13, and the command's QR-Code is
    // reported as QR. A refused scan must give status 1 and also leave the hook uncalled.
    struct Case {
        std::string line;
        int status;
        std::string reported;  // empty: nothing
    } cases[] = {
        {"scan code 4006381333931", 0, "EAN13 4006381333931"},
        {"scan code https://example.org/a QR-Code", 0, "QR https://example.org/a"},
        {"scan code ABC-123 CODE-128", 1, ""},  // Code 128 is off until turned on
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a refused scan shows as an empty list instead of the
        // previous case's code.
        overlay->hooked.clear();
        EXPECT_EQ(drive(c.line + "\n"), c.status) << c.line << err.str();
        EXPECT_EQ(overlay->hooked, c.reported.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reported})
            << c.line;
    }
    // Turned on while the picker is scanning, and the next scan is taken without a restart. The
    // name here is Code128, while the command spells it CODE-128.
    picker->setSymbology("Code128", true);
    EXPECT_EQ(drive("scan code ABC-123 CODE-128\n"), 0) << err.str();
    EXPECT_EQ(reports->seen.back(), "scan Code128 ABC-123");
    EXPECT_EQ(overlay->statusLabel()->text(), "ABC-123");
    picker->reset();
    EXPECT_EQ(overlay->statusLabel()->text(), overlay->text("barcodekit_initial_scan_screen_state"));
    picker->stopScanning();
    EXPECT_FALSE(BarcodeReader::running());
}

TEST_F(BarcodePickerTest, TheOverlaysSearchBarAndToolbarReport) {
    // The toolbar was switched on in SetUp, so its button has to follow a caption that is set
    // later.
    overlay->setText("barcodekit_toolbar_button_caption", "Done");
    window->layoutIfNeeded();
    auto bar = overlay->searchBar();
    EXPECT_EQ(bar->superview(), overlay->view());
    bar->setText("4311501490710");
    // Calls the bar's delegate directly, as a tap on the search key would. The text is set first
    // because the report carries it.
    bar->delegate()->searchBarSearchButtonClicked(*bar);
    auto cancel = overlay->toolbar()->items().front();
    EXPECT_EQ(cancel->title(), "Done");
    // The item reports a cancel whatever its caption says; here it reads Done.
    cancel->press();
    EXPECT_EQ(reports->seen, (std::vector<std::string>{"typed 4311501490710", "cancel"}));
    // The viewfinder follows the fractions: 0.8 of the width, 0.05 of the height, centred at 0.34 of it (of the
    // 460 points below the status bar).
    ASSERT_EQ(overlay->view()->bounds().size.height, 460);
    // 0.8 * 320 is 256 wide, and (320 - 256) / 2 gives x = 32. 0.05 * 460 is 23 high; the centre
    // lies at 0.34 * 460 = 156.4, so the top is 144.9, which is rounded to 145.
    EXPECT_EQ(overlay->viewfinderRect(), CGRectMake(32, 145, 256, 23));
    overlay->setShowsSearchBar(false);
    EXPECT_FALSE(bar->superview());
}

TEST_F(BarcodePickerTest, PictureOfTheScanOverlay) {
    uitest::usePangoText();
    // A taller viewfinder for the picture: 0.2 * 460 is 92 points instead of the 23 of the other
    // tests.
    overlay->setViewfinderSize(0.2, 0.8);
    uitest::writePicture(*window, "scan-overlay");
}

}  // namespace
