#pragma once
#include <memory>
#include <string>
#include "platform/ui/BarcodePickerController.h"
#include "platform/ui/UIAlertView.h"
#include "screens/catalog/ZDRScanOverlayController.h"

// The scan screen: the kit's camera picker with the result overlay over it. A code read becomes a catalogue
// search whose hits the overlay lists; a QR code that holds a web address is offered to open in the browser
// after the user confirms. Made to be presented modally (nothing of the application presents it; the driver's
// "scanner" command does), it dismisses itself when the kit reports a cancel. Scanning runs while it is on
// screen, and stops while the web-address question is up.
//
// What a code opens (didScanBarcode):
//   QR code with text left once blanks and digits are trimmed from both ends -> openQRCode
//   any other code, and a QR code of digits and blanks only                 -> a search for the code
// openQRCode offers only "http" and "https" addresses with a host ("www." gets "https://" in front); the text
// of anything else (other schemes, no address at all) is searched for instead.
//
// Made through make() (the overlay and its delegate wired) or by the class registry; main thread only.
class ZDRScanViewController : public platform::BarcodePickerController,
                              public platform::BarcodePickerOverlayDelegate,
                              public ZDRScanOverlayDelegate,
                              public platform::UIAlertViewDelegate {
public:
    ZDRScanViewController();
    static std::shared_ptr<ZDRScanViewController> make();

    // Whether this device can scan.
    static bool isScanningAvailable();
    // The web address a QR code's text stands for ("https://" before "www."), or none when it is not an http or
    // https address with a host.
    static std::optional<std::string> webAddressForCode(const std::string& code);
    // Whether the code, once blanks and digits are trimmed from both ends, still holds something.
    static bool holdsMoreThanDigits(const std::string& code);

    std::shared_ptr<ZDRScanOverlayController> scanOverlayController() const;
    // The application's services, handed in by whoever presents the screen (it is made by the class registry,
    // not by the router); the overlay's hits reach the basket through them.
    void setServices(ScreenServices services);
    const std::string& currentCode() const { return currentCode_; }
    const std::string& externalURL() const { return externalURL_; }

    // Remembers the code and has the overlay search it; an empty code is ignored (the code shown stays).
    void showResultsForCode(const std::string& code);
    void hideResults();
    void openQRCode(const std::string& code);

    // The kit.
    void didScanBarcode(platform::BarcodePickerOverlayController&, const std::string& code,
                        const std::string& symbology) override;
    void didCancel(platform::BarcodePickerOverlayController&) override;
    void didManualSearch(platform::BarcodePickerOverlayController&, const std::string& text) override;
    // The overlay.
    void zdrScanOverlayControllerShouldContinue(ZDRScanOverlayController&) override;
    void zdrScanOverlayControllerDidSelectArticle(ZDRScanOverlayController&,
                                                  const std::shared_ptr<AggregateArticle>& article) override;
    // The web-address question.
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    std::string className() const override { return "ZDRScanViewController"; }

private:
    std::string currentCode_;
    std::string externalURL_;
};
