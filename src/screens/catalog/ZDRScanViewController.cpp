/*
 * Runs the scanner screen: it takes codes from the camera or the search bar and turns each into an
 * article search or an offer to open a web address. Readings arrive in didScanBarcode, typed text
 * in didManualSearch; both end in showResultsForCode, except a QR code holding a usable address,
 * which waits in externalURL_ for the alert's answer. The overlay does the searching, shows the
 * hits and holds the services, which this screen reads back from it. Scanning starts before the
 * screen appears, pauses during the alert and stops once the screen is gone.
 */
#include "screens/catalog/ZDRScanViewController.h"
#include <cctype>
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "toolkit/services/NavigationServices.h"

namespace {

// Takes an unsigned char because std::isspace is undefined for negative values, which a plain char
// above 0x7f may have; callers cast first.
bool isBlank(unsigned char c) { return std::isspace(c) != 0; }

// For " 12 " start stops at 1 and end at 3, so two characters from 1 are kept; text of blanks
// alone gives an empty string.
std::string trimmedBlanks(const std::string& text) {
    size_t start = 0, end = text.size();
    while (start < end && isBlank(static_cast<unsigned char>(text[start]))) ++start;
    while (end > start && isBlank(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(start, end - start);
}

// The colon and square brackets admit a port and a bracketed IPv6 host.
bool isHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
}

constexpr double kViewfinderHeight = 0.05, kViewfinderWidth = 0.8;
constexpr double kHotSpotHeight = 0.05, kHotSpotX = 0.5, kHotSpotY = 0.34;
}  // namespace

ZDRScanViewController::ZDRScanViewController() : BarcodePickerController(ZDRScanOverlayController::make()) {}

std::shared_ptr<ZDRScanViewController> ZDRScanViewController::make() {
    // The delegate is set after construction, since the constructor has no shared pointer to the
    // screen to hand out yet.
    auto screen = std::make_shared<ZDRScanViewController>();
    screen->overlayController()->setDelegate(screen);
    return screen;
}

std::shared_ptr<ZDRScanOverlayController> ZDRScanViewController::scanOverlayController() const {
    SC_ASSERT_MAIN_THREAD();
    // The static cast holds because the constructor gives the base class a
    // ZDRScanOverlayController; another kind of overlay there would break every caller.
    return std::static_pointer_cast<ZDRScanOverlayController>(overlayController());
}

void ZDRScanViewController::setServices(ScreenServices services) {
    SC_ASSERT_MAIN_THREAD();
    scanOverlayController()->setServices(std::move(services));
}

bool ZDRScanViewController::isScanningAvailable() {
    int32_t kind = ZDRDeviceHardware::platformType();
    // Tablets are decided here completely, so the 0 to 3 range below excludes only other devices.
    if (platform::DeviceProfile::current().isTablet()) return kind != 5 && kind != 9;
    if (kind >= 0 && kind <= 3) return false;
    // The camera's stand-in, the code reader over zbar, is always there.
    return true;
}

// Tells a QR code with a plain number from one with other content: "400 123" gives false, as does
// an empty code, while "A12" gives true.
bool ZDRScanViewController::holdsMoreThanDigits(const std::string& code) {
    for (char c : code)
        if (!isBlank(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c))) return true;
    return false;
}

// Answers the trimmed address, or nothing unless it has an http or https scheme, a plain host and
// no blanks or control characters. An empty answer makes openQRCode search for the code instead.
std::optional<std::string> ZDRScanViewController::webAddressForCode(const std::string& code) {
    std::string text = trimmedBlanks(code);
    // A bare "www." name is a web address; the secure scheme is the one to assume.
    if (text.size() > 4 && text.compare(0, 4, "www.") == 0) text = "https://" + text;
    size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    std::string scheme = text.substr(0, schemeEnd);
    // Only this copy is lower-cased for the comparison; the address returned keeps its own letter
    // case.
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    // With "https" schemeEnd is 5, so the host starts at 8 and runs to the first slash, question
    // mark or hash, or to the end.
    size_t hostStart = schemeEnd + 3, hostEnd = text.find_first_of("/?#", hostStart);
    std::string host = text.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (host.empty() || host.find('@') != std::string::npos) return std::nullopt;
    for (char c : host)
        if (!isHostChar(c)) return std::nullopt;
    // The ends are trimmed already, so this refuses blanks inside the address, also in the path
    // and query that the host check does not cover.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    return text;
}

void ZDRScanViewController::viewDidLoad() {
    BarcodePickerController::viewDidLoad();
    // Made by the class registry: the overlay's delegate is set here.
    if (!overlayController()->delegate())
        overlayController()->setDelegate(std::dynamic_pointer_cast<ZDRScanViewController>(shared_from_this()));
}

void ZDRScanViewController::viewWillAppear(bool animated) {
    BarcodePickerController::viewWillAppear(animated);
    auto& overlay = *overlayController();
    overlay.setViewfinderSize(kViewfinderHeight, kViewfinderWidth);
    overlay.setScanningHotSpot({kHotSpotX, kHotSpotY}, kHotSpotHeight);
    setSymbology("Code128", true);
    startScanning();
}

void ZDRScanViewController::viewDidAppear(bool animated) {
    BarcodePickerController::viewDidAppear(animated);
    // The results of the stored code are shown again; the same code searches no second time.
    if (!currentCode_.empty()) scanOverlayController()->searchForCode(currentCode_, true);
}

void ZDRScanViewController::viewDidDisappear(bool animated) {
    stopScanning();
    BarcodePickerController::viewDidDisappear(animated);
}

void ZDRScanViewController::showResultsForCode(const std::string& code) {
    SC_ASSERT_MAIN_THREAD();
    if (code.empty()) return;  // nothing to search; the results of the code shown stay, as does that code
    // Kept so that viewDidAppear can hand the code over again as the same reading. The call below
    // is a new reading, so scanning the same code twice searches twice.
    currentCode_ = code;
    scanOverlayController()->searchForCode(code);
}

void ZDRScanViewController::hideResults() {
    SC_ASSERT_MAIN_THREAD();
    // This also drops the overlay's wish for results, so an answer still on its way shows nothing.
    scanOverlayController()->resetAnimated(true);
    currentCode_.clear();
}

void ZDRScanViewController::openQRCode(const std::string& code) {
    SC_ASSERT_MAIN_THREAD();
    auto address = webAddressForCode(code);
    auto navigation = scanOverlayController()->services().navigation();
    auto* application = navigation ? navigation->application() : nullptr;
    // Whatever cannot be opened, including when no application is at hand, is searched like an
    // ordinary code.
    if (!address || !application || !application->canOpenURL(*address)) {
        showResultsForCode(trimmedBlanks(code));
        return;
    }
    // The alert reports only a button index, so the address has to be kept here until it is
    // dismissed.
    externalURL_ = *address;
    auto alert = std::make_shared<platform::UIAlertView>(
        ZDRLocalizedString("dialog_title_open_qr_code"),
        formatWithObjects(ZDRLocalizedString("dialog_message_open_qr_code"), {*address}),
        std::dynamic_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()), ZDRLocalizedString("dialog_choice_cancel"),
        std::vector<std::string>{ZDRLocalizedString("dialog_choice_open")});
    // No other code should be read while the question is open: a second address would replace
    // externalURL_ under the text shown. Dismissing the alert starts scanning again.
    stopScanning();
    alert->show();
}

void ZDRScanViewController::alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) {
    // Comes before the early return, so that scanning resumes after cancelling too.
    startScanning();
    if (index == alert.cancelButtonIndex() || externalURL_.empty()) return;
    auto navigation = scanOverlayController()->services().navigation();
    auto* application = navigation ? navigation->application() : nullptr;
    if (application && application->openURL(externalURL_))
        platform::log::write(platform::LogLevel::Info, "the browser opens the scanned address " + externalURL_);
}

void ZDRScanViewController::didScanBarcode(platform::BarcodePickerOverlayController&, const std::string& code,
                                           const std::string& symbology) {
    // A QR code of digits alone is taken for an article code and searched.
    if (symbology == "QR" && holdsMoreThanDigits(code)) openQRCode(code);
    else showResultsForCode(trimmedBlanks(code));
}

void ZDRScanViewController::didCancel(platform::BarcodePickerOverlayController&) { dismissViewController(true); }

void ZDRScanViewController::didManualSearch(platform::BarcodePickerOverlayController&, const std::string& text) {
    // Typed as read: blanks around the code are no part of it, and blanks alone are no code.
    showResultsForCode(trimmedBlanks(text));
}

void ZDRScanViewController::zdrScanOverlayControllerShouldContinue(ZDRScanOverlayController&) {
    hideResults();
    reset();
}

void ZDRScanViewController::zdrScanOverlayControllerDidSelectArticle(ZDRScanOverlayController&,
                                                                     const std::shared_ptr<AggregateArticle>& article) {
    auto navigation = scanOverlayController()->services().navigation();
    if (!article || !navigation) return;
    auto& navigator = navigation->navigator();
    std::string id = std::to_string(article->articleId());
    platform::NavigatorQuery query{{"article", platform::Value(std::static_pointer_cast<platform::Object>(article))}};
    // On a tablet the detail goes onto the navigation stack of the navigator's top screen and the
    // scanner closes, even when no detail could be made. Elsewhere the scanner stays and the
    // detail opens modally over it.
    if (platform::DeviceProfile::current().isTablet()) {
        auto top = navigator.topViewController();
        auto nav = top ? top->navigationController() : nullptr;
        if (auto detail = navigator.controllerForURL("catalog/article/detail/" + id, query); detail && nav)
            nav->pushViewController(detail, true);
        dismissViewController(true);
        return;
    }
    query["modal"] = platform::Value(true);
    navigator.openURLAction(platform::URLAction("search/article/detail/" + id, true).applyQuery(query));
}
