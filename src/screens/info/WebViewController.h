#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIWebView.h"
#include "toolkit/ScreenViewController.h"

namespace platform {
class UIActivityIndicatorView;
class UILabel;
class HttpConnection;
}

// The web page screen: every link without a screen of its own (the router's "*" route) and any page a screen
// shows by address. Links come from synced content and configuration, so the page shows only web addresses
// (http, https) and runs no scripts; links inside it open in it under the same rule.
//
// A page opened by the router is read through the local resource server when that holds it (the shop's stored
// copy, the address escaped as one key); otherwise, or while the server is off, the address itself is loaded.
// A grey indicator turns while a page loads; leaving the screen stops the load. A page that cannot be shown (the
// load failed, or the server answered with an error status, whose own error page is not shown) gives way to a
// message that says so and names the status (messageLabel); the next load that starts takes it away.
// Main thread only.
class WebViewController : public ScreenViewController, public platform::UIWebViewDelegate {
public:
    static constexpr uint32_t kResourceId = 19;

    WebViewController() = default;
    ~WebViewController() override;
    void initWithURL(const std::string& url);
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    // "http://127.0.0.1:<port>/resources/<shop id>/19/<address, escaped>".
    static std::string internalResourceForURL(const std::string& url, uint32_t shopId, int port);
    // Whether the page may show the address (web addresses and the local server only).
    static bool isAllowedAddress(const std::string& url);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    bool shouldStartLoadWithRequest(platform::UIWebView&, const std::string& url, platform::UIWebViewNavigationType) override;
    void webViewDidStartLoad(platform::UIWebView&) override;
    void webViewDidFinishLoad(platform::UIWebView&) override;
    void didFailLoadWithError(platform::UIWebView&, const platform::ErrorPtr&) override;

    const std::string& url() const { return url_; }
    bool isInternal() const { return internal_; }
    const std::shared_ptr<platform::UIWebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& activityView() const { return activity_; }
    // The message of a page that could not be shown; none, or hidden, while the page shows.
    const std::shared_ptr<platform::UILabel>& messageLabel() const { return message_; }
    std::string className() const override { return "WebViewController"; }

private:
    void loadDirectly();
    void showMessage(const std::string& text);

    std::string url_;
    bool internal_ = false;
    std::shared_ptr<platform::UIWebView> webView_;
    std::shared_ptr<platform::UIActivityIndicatorView> activity_;
    std::shared_ptr<platform::UILabel> message_;
    std::shared_ptr<platform::HttpConnection> probe_;
};
