/*
 * Shows one HTML document, from the bundle or the web, with a spinner until the first load ends.
 * An init method stores the address, viewDidLoad hands it to startLoading, and the web view
 * answers through the delegate methods, which fade the page in or put up the message label. The
 * web view's hidden flag is the state they share: while it is hidden no page is on show, and the
 * handlers read it to tell a first load from a later one. The subclasses differ mainly in title
 * and in the bundle file they pick by shop id.
 */
#include "screens/info/URLDocumentViewController.h"
#include <filesystem>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/ContentLinkPolicy.h"
#include "screens/info/InfoLook.h"
#include "screens/info/PageMessage.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/services/AccountServices.h"
#include "toolkit/services/NavigationServices.h"

using namespace platform;

namespace {

bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The application's own files (file addresses the web view reads only inside the bundle and caches).
bool isFileAddress(const std::string& url) { return url.rfind("file://", 0) == 0 || url.rfind("/", 0) == 0; }

}  // namespace

// A missing or non-string "url" becomes an empty address, which startLoading answers with the
// message. The address is stored before view() is used, because asking for the view can load it,
// and viewDidLoad starts at once on whatever documentURL_ holds.
void URLDocumentViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    auto it = query.find("url");
    initWithDocumentURL(it != query.end() && it->second.isString() ? it->second.string() : std::string());
    openedByRoute_ = true;
    // Only the container takes this checkout colour; the web view keeps the info colour given to
    // it in loadView.
    view()->setBackgroundColor(ListShopConfig::getColor(config::kScopeCheckout, "appBackgroundColor"));
    // The button belongs to the screen's own navigation item, so a strong pointer in its handler
    // would form a cycle and keep the screen alive for good.
    std::weak_ptr<URLDocumentViewController> weak = std::static_pointer_cast<URLDocumentViewController>(selfPtr());
    navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Action,
                                          [weak](UIBarButtonItem&) {
                                              if (auto self = weak.lock()) self->openWithBrowser();
                                          }),
        true);
}

// The id goes straight into a file name: without an account the terms screen looks for
// "agb0.html", and shows the load message if the bundle has none.
uint32_t URLDocumentViewController::currentShopId() const {
    auto account = services().account();
    return account ? account->shopId() : 0;
}

// The format must take exactly one unsigned number: "agb%u" with shop 12 gives "agb12", looked up
// with type "html". The name is cut at 63 characters by the buffer. Callers get an empty string
// for a document that cannot be used, and startLoading understands that as nothing to load.
std::string URLDocumentViewController::bundleDocumentURL(const char* nameFormat, uint32_t shopId) {
    char name[64];
    std::snprintf(name, sizeof name, nameFormat, unsigned(shopId));
    std::string file = std::string(name) + ".html";
    auto path = Bundle::main()->pathForResource(name, "html");
    if (!path) {
        SC_LOG_WNG("The application bundle has no document " + file);
        return std::string();
    }
    // An empty file (cut off to nothing) would show a blank page as if it were the document: it counts as none.
    std::error_code error;
    // The error_code overload does not throw. If the size cannot be read, the address is still
    // returned and the load itself decides the outcome.
    if (auto size = std::filesystem::file_size(*path, error); !error && size == 0) {
        SC_LOG_WNG("The application bundle's document " + *path + " is empty");
        return std::string();
    }
    return "file://" + *path;
}

// The web view is added after the spinner and so lies over it; it has to stay hidden for the
// spinner to be seen. All four flexible margins keep the spinner centred when the container
// changes size, for instance on rotation.
void URLDocumentViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect screen = UIScreen::mainScreen()->bounds();
    auto container = std::make_shared<UIView>(screen);
    container->setAutoresizesSubviews(true);
    auto background = ListShopConfig::getColor(config::kScopeInfo, "appBackgroundColor");
    container->setBackgroundColor(background);
    indicator_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    indicator_->setCenter(CGPointMake(screen.size.width / 2, screen.size.height / 2));
    indicator_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                    UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    container->addSubview(indicator_);
    webView_ = std::make_shared<UIWebView>(container->bounds());
    webView_->setHidden(true);
    webView_->setScalesPageToFit(true);
    webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    webView_->setBackgroundColor(background);
    container->addSubview(webView_);
    setView(container);
}

void URLDocumentViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    startLoading();
}

// Can be called again to reload: it stops a running load, takes away an old message and hides the
// page, so that the next finished load counts as a first one and fades in. Before loadView there
// is no web view and the call does nothing.
void URLDocumentViewController::startLoading() {
    if (!webView_) return;
    webView_->stopLoading();
    // The delegate is in place before loadRequest, so no answer to the load can be missed.
    webView_->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(selfPtr()));
    // With no detector types, numbers and addresses in the text are not turned into links of their
    // own.
    webView_->setDataDetectorTypes(0);
    if (message_) message_->setHidden(true);
    webView_->setHidden(true);
    if (documentURL_.empty()) {
        // No page to load (the shop has no document of this kind): the screen says so instead of waiting.
        SC_LOG_WNG("A document page has no document to show (" + className() + ")");
        indicator_->stopAnimating();
        showMessage(localized("document_load_error"));
        return;
    }
    indicator_->startAnimating();
    webView_->loadRequest(documentURL_);
}

// The label is made at the first message and reused afterwards, with only its text changing. Being
// added last, it lies above the web view and the spinner.
void URLDocumentViewController::showMessage(const std::string& text) {
    SC_ASSERT_MAIN_THREAD();
    if (!message_) {
        message_ = makePageMessage(view()->bounds(), UIColor::whiteColor(), "document message");
        view()->addSubview(message_);
    }
    // On the dark red of a failed page.
    view()->setBackgroundColor(UIColor::colorWithRed(127.0 / 255, 0, 0, 1));
    message_->setText(text);
    message_->setHidden(false);
}

// Asked before each load, including links tapped inside the page; returning false drops the
// request and leaves the present page standing. A "mailto:" link, for example, is refused.
bool URLDocumentViewController::shouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType) {
    if (isWebAddress(url) || isFileAddress(url)) return true;
    SC_LOG_WNG("A document page refused a link that is neither a web address nor one of the application's files");
    return false;
}

// The status is checked before the hidden flag, so an error answer to a link inside a shown page
// also replaces that page with the message. A status of 404 takes this branch, 399 does not.
void URLDocumentViewController::webViewDidFinishLoad(UIWebView&) {
    if (int status = webView_->statusCode(); status >= 400) {
        // The server's own error page (often empty) is no document: say which error it answered.
        SC_LOG_WNG("A document page's server answered with error " + std::to_string(status));
        webView_->setHidden(true);
        UIView::animateWithDuration(0.3, [this, status] {
            indicator_->stopAnimating();
            showMessage(ZDRLocalization::sharedLocalization().localizedFormat("document_load_error_status",
                                                                              {std::to_string(status)}));
        });
        return;
    }
    if (!webView_->isHidden()) return;  // later loads (links inside the page) change nothing
    // Made transparent before it is unhidden, so the page does not flash up at full strength
    // before the fade.
    webView_->setAlpha(0);
    webView_->setHidden(false);
    UIView::animateWithDuration(0.3, [this] {
        indicator_->stopAnimating();
        webView_->setAlpha(1);
    });
}

void URLDocumentViewController::didFailLoadWithError(UIWebView&, const ErrorPtr& error) {
    // A later load (a link inside a shown page) that fails leaves the page as it is.
    if (!webView_->isHidden()) return;
    // The message names no file; the log does (a bundle file unreadable or damaged can be traced to its cause).
    SC_LOG_WNG("A document page could not load " + documentURL_ + ": " + (error ? error->description() : std::string("no error given")));
    UIView::animateWithDuration(0.3, [this] {
        indicator_->stopAnimating();
        showMessage(localized("document_load_error"));
    });
}

// Only asks; the address is opened in alertViewDidDismissWithButtonIndex once the user has
// answered.
void URLDocumentViewController::openWithBrowser() {
    auto alert = std::make_shared<UIAlertView>(
        "", ZDRLocalization::sharedLocalization().localizedFormat("open_confirm", {documentURL_}),
        std::dynamic_pointer_cast<UIAlertViewDelegate>(selfPtr()), localized("no"), std::vector<std::string>{localized("yes")});
    alert->show();
}

// Index 0 is the cancel button "no" and index 1 the single other button, "yes". Adding or
// reordering buttons in openWithBrowser changes what this test means.
void URLDocumentViewController::alertViewDidDismissWithButtonIndex(UIAlertView&, long index) {
    if (index == 1) ContentLinkPolicy::openOutside(documentURL_, services().navigation());
}

// Built at first use and independent of the view, so the terms screen can call it from its
// constructor. A shop without a configured title colour gets black.
const std::shared_ptr<UILabel>& URLDocumentViewController::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>(CGRectZero);
        titleLabel_->setFont(ListShopConfig::getFont(config::kScopeCheckout, "titleFont"));
        bool present = false;
        auto colour = ListShopConfig::getColor(config::kScopeCheckout, "titleTextColor", &present);
        titleLabel_->setTextColor(present ? colour : UIColor::blackColor());
        titleLabel_->setBackgroundColor(UIColor::clearColor());
    }
    return titleLabel_;
}

TermsAndConditionsViewController::TermsAndConditionsViewController() {
    setTitle(localized("terms_and_conditions_acronym"));
    titleLabel()->setText(title());
    // The label starts with an empty frame and would stay invisible without being sized to its
    // text.
    titleLabel()->sizeToFit();
    setHidesBottomBarWhenPushed(true);
}

void TermsAndConditionsViewController::viewWillAppear(bool animated) {
    URLDocumentViewController::viewWillAppear(animated);
    // In a popover the title view is left alone.
    if (!isInPopover()) navigationItem()->setTitleView(titleLabel());
}

ImpressumURLViewController::ImpressumURLViewController() {
    setTitle(localized("impressum"));
}

DeliveryCostViewController::DeliveryCostViewController() {
    setTitle(localized("delivery_cost"));
}

// The URL and query are ignored, and the base method is not called: these document screens get no
// browser button, and openedByRoute() stays false.
void TermsAndConditionsViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {
    initWithDocumentURL(bundleDocumentURL("agb%u", currentShopId()));
}

// For shop 7 this asks for "impressum7.html"; without that file the address is empty and the
// screen shows the load message.
void ImpressumURLViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {
    initWithDocumentURL(bundleDocumentURL("impressum%u", currentShopId()));
}

void DeliveryCostViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {
    initWithDocumentURL(bundleDocumentURL("deliverycost%u", currentShopId()));
}
