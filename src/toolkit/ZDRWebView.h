#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoopFwd.h"
#include "platform/Subscription.h"
#include "platform/ui/UIWebView.h"

class ZDRWebView;

// What a wrapped web view reports. Held weakly; every message is optional (a delegate that does not answer
// the should-start question lets every load start).
class ZDRWebViewDelegate {
public:
    virtual ~ZDRWebViewDelegate() = default;
    virtual bool zdrWebViewShouldStartLoadWithRequest(ZDRWebView&, const std::string& /*url*/,
                                                      platform::UIWebViewNavigationType) {
        return true;
    }
    virtual void zdrWebViewDidStartLoad(ZDRWebView&) {}
    // `willReloadImmediately`: the page submits itself as soon as it is loaded (a form posted from its onLoad).
    virtual void zdrWebViewDidFinishLoadWebView(ZDRWebView&, platform::UIWebView&, bool /*willReloadImmediately*/) {}
    virtual void zdrWebViewDidFailLoadWithError(ZDRWebView&, const platform::ErrorPtr&) {}
};

// A view around a platform web view, made on the first load: pages are scaled to fit, a load that takes longer
// than the time-out is reported as failed (NSURLErrorDomain, -1001), the viewport adjustment is added to every
// finished page that does not submit itself at once, and when the keyboard has hidden the page goes back to its
// smallest zoom and to the top.
//
// Scripts: the view runs only its two fixed scripts (reading the body's onLoad attribute, setting the
// viewport), and the viewport text goes into the second one as an escaped string literal, never as script,
// so no text from the page or the settings can become code.
//
// Later loads go to the same web view; a load's time-out is withdrawn when it finishes or fails, or when the
// next load starts. Main thread; a load asked for on another thread is handed to the main loop (the caller
// does not wait).
class ZDRWebView : public platform::UIView, public platform::UIWebViewDelegate {
public:
    explicit ZDRWebView(const platform::CGRect& frame = platform::CGRectZero, double timeout = 0);
    ~ZDRWebView() override;

    std::shared_ptr<ZDRWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ZDRWebViewDelegate>& delegate) { delegate_ = delegate; }
    const std::optional<std::string>& viewPortAdjustment() const { return viewPortAdjustment_; }
    void setViewPortAdjustment(std::optional<std::string> adjustment) { viewPortAdjustment_ = std::move(adjustment); }
    uint32_t dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(uint32_t types) { dataDetectorTypes_ = types; }
    double timeout() const { return timeout_; }
    // Seconds; 0 or less: none.
    void setTimeout(double seconds) { timeout_ = seconds; }
    // None before the first load.
    const std::shared_ptr<platform::UIWebView>& webView() const { return webView_; }
    bool isKeyboardObserver() const { return !keyboardObservers_.empty(); }

    void loadRequest(const std::string& url);
    void reload();
    void stopLoading();
    // Gives up the load under way: reported as failed with NSURLErrorDomain -1001.
    void cancelLoadWebView();

    void keyboardWillShow(const platform::Notification&) {}
    void keyboardDidHide(const platform::Notification&);

    // The inner web view's delegate.
    bool shouldStartLoadWithRequest(platform::UIWebView&, const std::string& url,
                                    platform::UIWebViewNavigationType type) override;
    void webViewDidStartLoad(platform::UIWebView&) override;
    void webViewDidFinishLoad(platform::UIWebView&) override;
    void didFailLoadWithError(platform::UIWebView&, const platform::ErrorPtr& error) override;

private:
    void observeKeyboard();
    void withdrawTimeout();

    std::weak_ptr<ZDRWebViewDelegate> delegate_;
    std::vector<platform::Subscription> keyboardObservers_;
    std::optional<std::string> viewPortAdjustment_;
    uint32_t dataDetectorTypes_ = 0;
    std::shared_ptr<platform::UIWebView> webView_;
    double timeout_ = 0;
    platform::RunLoopTaskId timeoutTask_ = 0;
};

// The script that reads the body's onLoad attribute, and whether its (lower-cased) answer submits the page at
// once: it starts with "document" and ends with "submit()".
inline constexpr const char* kReadBodyOnLoadScript = "document.body.getAttribute(\"onLoad\")";
bool pageSubmitsItselfAtOnce(const std::string& onLoad);
// The text as a JavaScript string literal in single quotes: every character that could end the literal, start
// markup or break the line is escaped, so the text stays data whatever it holds.
std::string javaScriptStringLiteral(const std::string& text);
// The first scroll view among the view's subviews, depth first (a subview, then its subviews, then the next
// sibling), back at its smallest zoom and scrolled to the top-left corner; animated zoom, and an animated
// scroll only when the zoom did not change. Nothing without a scroll view.
void resetZoomOfFirstScrollView(platform::UIView& view);
