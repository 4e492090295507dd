#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoopFwd.h"
#include "platform/Subscription.h"
#include "platform/ui/UIWebView.h"

class ZDRBufferedWebView;

// What a buffered web view reports. Held weakly; every message is optional (a delegate that does not answer
// the should-start question lets every navigation load).
class ZDRBufferedWebViewDelegate {
public:
    virtual ~ZDRBufferedWebViewDelegate() = default;
    virtual bool bufferedWebViewShouldStartLoadWithRequest(ZDRBufferedWebView&, const std::string& /*url*/,
                                                           platform::UIWebViewNavigationType) {
        return true;
    }
    virtual void bufferedWebViewDidStartLoad(ZDRBufferedWebView&) {}
    // `willReloadImmediately`: the page submits itself as soon as it is loaded and is not shown.
    virtual void bufferedWebViewDidFinishLoadWebView(ZDRBufferedWebView&, platform::UIWebView&,
                                                     bool /*willReloadImmediately*/) {}
    virtual void bufferedWebViewDidFailLoadWithError(ZDRBufferedWebView&, const platform::ErrorPtr&) {}
};

// A double-buffered web view: every page loads into a fresh hidden web view above the one on screen and is
// shown only once it has finished (0.2 s later, the old page fading out in 0.35 s and the new one in in 0.6 s),
// so nobody sees a half-loaded page. Links, forms and history moves never navigate in place: each loads into a
// new buffer while the page on screen stays, not taking touches until the new one is shown or fails. A page
// whose body's onLoad submits it at once is not shown (its form post arrives as a new navigation). A load that
// does not finish within the time-out is reported as failed (NSURLErrorDomain, -1001) and its buffer removed;
// a load's time-out is withdrawn when it finishes or fails.
//
// Scripts: only the fixed onLoad read and the viewport meta tag are run, the viewport text going into the
// latter as an escaped string literal, so nothing from the page or the settings becomes code.
//
// Subviews in stacking order: index 0 is the oldest (the page on screen), later ones newer loads. Main thread;
// loadRequest and displayWebViewDelayed asked for on another thread are handed to the main loop (the caller does
// not wait).
class ZDRBufferedWebView : public platform::UIView, public platform::UIWebViewDelegate {
public:
    explicit ZDRBufferedWebView(const platform::CGRect& frame = platform::CGRectZero, double timeout = 0);
    ~ZDRBufferedWebView() override;

    std::shared_ptr<ZDRBufferedWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ZDRBufferedWebViewDelegate>& delegate) { delegate_ = delegate; }
    const std::optional<std::string>& viewPort() const { return viewPort_; }
    void setViewPort(std::optional<std::string> viewPort) { viewPort_ = std::move(viewPort); }
    uint32_t dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(uint32_t types) { dataDetectorTypes_ = types; }
    double timeout() const { return timeout_; }
    // Seconds; 0 or less: none.
    void setTimeout(double seconds) { timeout_ = seconds; }
    const std::optional<std::string>& lastRequest() const { return lastRequest_; }
    bool isKeyboardObserver() const { return !keyboardObservers_.empty(); }

    void loadRequest(const std::string& url);
    // Loads the last request again, when there is one.
    void reload();
    // Every buffer stops loading.
    void stopLoading();
    // The page to display; else, with at least two buffers, the one at the bottom; else none.
    std::shared_ptr<platform::UIWebView> webView() const;
    // Gives the buffer's load up: stopped, and reported as failed (-1001) unless it is shown or on its way.
    void cancelLoadWebView(const std::shared_ptr<platform::UIWebView>& webView);

    void displayWebViewDelayed(const std::shared_ptr<platform::UIWebView>& webView);
    void displayWebViewNow();
    void fadeInNewWebView();

    void keyboardWillShow(const platform::Notification&) {}
    void keyboardDidHide(const platform::Notification&);

    // The buffers' delegate.
    bool shouldStartLoadWithRequest(platform::UIWebView&, const std::string& url,
                                    platform::UIWebViewNavigationType type) override;
    void webViewDidStartLoad(platform::UIWebView&) override;
    void webViewDidFinishLoad(platform::UIWebView&) override;
    void didFailLoadWithError(platform::UIWebView&, const platform::ErrorPtr& error) override;

    static constexpr double kDisplayDelay = 0.2, kFadeOutDuration = 0.35, kFadeInDuration = 0.6;

private:
    std::shared_ptr<ZDRBufferedWebView> self();
    void observeKeyboard();
    void withdrawTimeout(const platform::UIWebView* webView);
    std::shared_ptr<platform::UIWebView> bufferFor(const platform::UIWebView& webView) const;

    std::weak_ptr<ZDRBufferedWebViewDelegate> delegate_;
    std::vector<platform::Subscription> keyboardObservers_;
    std::optional<std::string> viewPort_;
    uint32_t dataDetectorTypes_ = 0;
    std::optional<std::string> lastRequest_;
    std::shared_ptr<platform::UIWebView> webViewToDisplay_;
    double timeout_ = 0;
    std::map<const platform::UIWebView*, platform::RunLoopTaskId> timeouts_;
    platform::RunLoopTaskId displayTask_ = 0;
};

// The viewport script: four statements, each after three tabs, and three closing tabs, the viewport text
// standing in the content as an escaped string literal.
std::string bufferedViewPortScript(const std::string& viewPort);
