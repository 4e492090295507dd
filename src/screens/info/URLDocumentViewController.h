#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIWebView.h"
#include "toolkit/ScreenViewController.h"

namespace platform {
class UIActivityIndicatorView;
class UILabel;
}

// A document page: one document (an HTML file of the application, or a web address) in a web view that fades in
// once the first load has finished; a page that cannot load (no document, a failed first load, or a server that
// answers with an error status, whose own error page is not shown) turns dark red and says so (messageLabel,
// naming the status), so that no page waits without end and none stays blank. Opened by the route "url" (query
// "url"), it also offers the document to the system's browser after a confirmation. Documents show web
// addresses and the application's own files only, and run no scripts. Main thread only.
class URLDocumentViewController : public ScreenViewController,
                                  public platform::UIWebViewDelegate,
                                  public platform::UIAlertViewDelegate {
public:
    URLDocumentViewController() = default;
    explicit URLDocumentViewController(std::string documentURL) : documentURL_(std::move(documentURL)) {}
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    void initWithDocumentURL(std::string documentURL) { documentURL_ = std::move(documentURL); }
    const std::string& documentURL() const { return documentURL_; }

    // The application's HTML file "<format with the shop id>.html", as a file address; empty when it has none.
    static std::string bundleDocumentURL(const char* nameFormat, uint32_t shopId);
    // The selected shop's id from the screen's services; 0 without them.
    uint32_t currentShopId() const;

    void loadView() override;
    void viewDidLoad() override;
    void startLoading();
    void openWithBrowser();
    const std::shared_ptr<platform::UILabel>& titleLabel();

    bool shouldStartLoadWithRequest(platform::UIWebView&, const std::string& url, platform::UIWebViewNavigationType) override;
    void webViewDidFinishLoad(platform::UIWebView&) override;
    void didFailLoadWithError(platform::UIWebView&, const platform::ErrorPtr&) override;
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView&, long index) override;

    const std::shared_ptr<platform::UIWebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& indicator() const { return indicator_; }
    // The message of a page that cannot load; none until one is shown.
    const std::shared_ptr<platform::UILabel>& messageLabel() const { return message_; }
    bool openedByRoute() const { return openedByRoute_; }
    std::string className() const override { return "URLDocumentViewController"; }

private:
    std::string documentURL_;
    bool openedByRoute_ = false;
    std::shared_ptr<platform::UIWebView> webView_;
    std::shared_ptr<platform::UIActivityIndicatorView> indicator_;
    std::shared_ptr<platform::UILabel> titleLabel_;
    std::shared_ptr<platform::UILabel> message_;
    void showMessage(const std::string& text);
};

// The shop's terms ("agb<shop id>.html"): the title in the navigation bar, the tab bar hidden while pushed.
class TermsAndConditionsViewController : public URLDocumentViewController {
public:
    TermsAndConditionsViewController();
    // The document is the selected shop's, known once the services are handed in.
    void initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) override;
    void viewWillAppear(bool animated) override;
    std::string className() const override { return "TermsAndConditionsViewController"; }
};

// The shop's imprint as a document ("impressum<shop id>.html").
class ImpressumURLViewController : public URLDocumentViewController {
public:
    ImpressumURLViewController();
    // The document is the selected shop's, known once the services are handed in.
    void initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) override;
    std::string className() const override { return "ImpressumURLViewController"; }
};

// The shop's delivery costs ("deliverycost<shop id>.html").
class DeliveryCostViewController : public URLDocumentViewController {
public:
    DeliveryCostViewController();
    // The document is the selected shop's, known once the services are handed in.
    void initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) override;
    std::string className() const override { return "DeliveryCostViewController"; }
};
