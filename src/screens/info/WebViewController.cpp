/*
 * Shows one web page by its address and decides, once the view has loaded, where the page is read
 * from. An init call sets url_ and internal_ first; viewDidLoad then either loads the address
 * directly or sends a probe to the local resource server, whose handlers choose between the local
 * copy and the address. After that the web view's delegate calls drive the indicator and the
 * message label. probe_ holds the running probe until a handler, leaving the screen or the
 * destructor lets it go.
 */
#include "screens/info/WebViewController.h"
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRStringAdditions.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "screens/info/PageMessage.h"
#include "toolkit/services/AccountServices.h"

using namespace platform;

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    const std::string p(prefix);
    if (text.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != p[i]) return false;
    return true;
}

}  // namespace

WebViewController::~WebViewController() {
    if (probe_) probe_->cancel();
}

// Without internal_, viewDidLoad skips the probe and goes straight to the address.
void WebViewController::initWithURL(const std::string& url) {
    SC_ASSERT_MAIN_THREAD();
    url_ = url;
    internal_ = false;
}

void WebViewController::initWithNavigatorURL(const std::string& url, const NavigatorQuery&) {
    url_ = url;
    internal_ = true;
}

std::string WebViewController::internalResourceForURL(const std::string& url, uint32_t shopId, int port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/resources/" + std::to_string(shopId) + "/" +
           std::to_string(kResourceId) + "/" + ZDRAdditions::urlEncodedString(url);
}

bool WebViewController::isAllowedAddress(const std::string& url) {
    return startsWith(url, "http://") || startsWith(url, "https://");
}

void WebViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    // Only the size of the application frame is used; the root view starts at 0, 0.
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    webView_ = std::make_shared<UIWebView>(root->bounds());
    webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The delegate is in place before viewDidLoad can begin a load, so the first load is already
    // subject to the address rule and turns the indicator.
    webView_->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(selfPtr()));
    // No data detectors: phone numbers and the like in the page's text do not turn into links.
    webView_->setDataDetectorTypes(0);
    root->addSubview(webView_);
    activity_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    activity_->setCenter(CGPointMake(root->bounds().size.width / 2, root->bounds().size.height / 2));
    // All four margins flex, which keeps the indicator in the middle when the view changes size,
    // as on rotation.
    activity_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                   UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    root->addSubview(activity_);
    setView(root);
}

void WebViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    if (!isAllowedAddress(url_)) {
        SC_LOG_WNG("The web page screen refused an address that is not a web address");
        return;
    }
    auto store = services().store();
    auto access = store ? store->ra() : nullptr;
    // A missing store, missing access and a server that is off all end up as port 0, which the
    // test below treats as no local server.
    const int port = access ? access->httpServingPort() : 0;
    auto account = services().account();
    if (!internal_ || port <= 0 || !account) {
        loadDirectly();
        return;
    }
    // Ask the local server first whether it holds the page; it answers at once from the stores.
    const std::string local = internalResourceForURL(url_, account->shopId(), port);
    HttpRequest request;
    // HEAD brings the status without the page itself, which the web view fetches only if the copy
    // exists.
    request.method = "HEAD";
    request.url = local;
    request.timeout = std::chrono::seconds(5);
    std::weak_ptr<WebViewController> weak = std::static_pointer_cast<WebViewController>(selfPtr());
    // Shared by the response and finish handlers. It stays 0 if no response came, and finish then
    // loads the address directly.
    auto status = std::make_shared<int>(0);
    HttpHandlers handlers;
    handlers.response = [status](const HttpResponse& response) { *status = response.status; };
    // The handlers hold the controller weakly: it owns probe_, and a strong reference here could
    // keep both alive after the screen is gone.
    handlers.finish = [weak, status, local] {
        auto self = weak.lock();
        if (!self) return;
        self->probe_.reset();
        if (*status == 200)
            self->webView_->loadRequest(local);
        else
            self->loadDirectly();
    };
    handlers.failure = [weak](const ErrorPtr&) {
        auto self = weak.lock();
        if (!self) return;
        self->probe_.reset();
        self->loadDirectly();
    };
    // The handlers run on the main loop because they touch the web view.
    probe_ = HttpConnection::start(std::move(request), std::move(handlers), RunLoop::main());
    // Started by hand, since webViewDidStartLoad comes only when the web view itself begins to
    // load, after the probe.
    activity_->startAnimating();
}

void WebViewController::loadDirectly() {
    if (webView_ && isAllowedAddress(url_)) webView_->loadRequest(url_);
}

// The probe goes before the web view, because its finish handler could otherwise start a new load
// after stopLoading. The null checks cover a view that was never loaded.
void WebViewController::viewWillDisappear(bool animated) {
    ScreenViewController::viewWillDisappear(animated);
    if (probe_) probe_->cancel();
    probe_.reset();
    if (webView_) webView_->stopLoading();
    if (activity_) activity_->stopAnimating();
}

// The web view asks this before it follows an address, so links and redirects inside the page meet
// the same rule as the first address.
bool WebViewController::shouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType) {
    if (isAllowedAddress(url)) return true;
    SC_LOG_WNG("The web page screen refused to follow a link that is not a web address");
    return false;
}

void WebViewController::webViewDidStartLoad(UIWebView&) {
    activity_->startAnimating();
    if (message_) message_->setHidden(true);
    webView_->setHidden(false);
}

void WebViewController::webViewDidFinishLoad(UIWebView& webView) {
    activity_->stopAnimating();
    // The server's own error page (often empty) would leave the screen blank or say nothing the shop wrote.
    if (int status = webView.statusCode(); status >= 400) {
        SC_LOG_WNG("The web page screen's server answered with error " + std::to_string(status));
        showMessage(ZDRLocalization::sharedLocalization().localizedFormat("page_load_error_status",
                                                                          {std::to_string(status)}));
    }
}

void WebViewController::didFailLoadWithError(UIWebView&, const ErrorPtr& error) {
    activity_->stopAnimating();
    SC_LOG_WNG("The web page screen could not load its page: " + (error ? error->description() : std::string()));
    showMessage(ZDRLocalizedString("page_load_error"));
}

// Makes the label at the first failure and reuses it afterwards, so the view must be loaded. The
// web view is hidden here and shown again by webViewDidStartLoad.
void WebViewController::showMessage(const std::string& text) {
    SC_ASSERT_MAIN_THREAD();
    if (!message_) {
        message_ = makePageMessage(view()->bounds(), UIColor::darkGrayColor(), "page message");
        view()->addSubview(message_);
    }
    webView_->setHidden(true);
    message_->setText(text);
    message_->setHidden(false);
}
