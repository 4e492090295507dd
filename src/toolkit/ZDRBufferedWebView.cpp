/*
 * Shows a requested page by loading it into a hidden UIWebView on top of the subviews and swapping
 * it in when it has finished. Control runs from loadRequest through the web view callbacks to
 * displayWebViewDelayed and displayWebViewNow, and ends in fadeInNewWebView, which removes the
 * pages below the new one. These steps share webViewToDisplay_, the page chosen for display, and
 * the hidden flag, which marks buffers not yet shown. The object must be owned by a shared_ptr,
 * because self() relies on shared_from_this.
 */
#include "toolkit/ZDRBufferedWebView.h"
#include <algorithm>
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIApplication.h"
#include "toolkit/ZDRWebView.h"

using namespace platform;

std::string bufferedViewPortScript(const std::string& viewPort) {
    return "\t\t\te = document.createElement('meta');"
           "\t\t\te.name='viewport';"
           "\t\t\te.content=" + javaScriptStringLiteral(viewPort) + ";"
           "\t\t\tdocument.getElementsByTagName('head')[0].appendChild(e);"
           "\t\t\t";
}

ZDRBufferedWebView::ZDRBufferedWebView(const CGRect& frame, double timeout) : UIView(frame), timeout_(timeout) {
    setBackgroundColor(UIColor::whiteColor());
}

ZDRBufferedWebView::~ZDRBufferedWebView() {
    for (auto& [view, task] : timeouts_) MainLoop::cancel(task);
    if (displayTask_) MainLoop::cancel(displayTask_);
}

std::shared_ptr<ZDRBufferedWebView> ZDRBufferedWebView::self() {
    return std::static_pointer_cast<ZDRBufferedWebView>(shared_from_this());
}

// Turns the reference a callback receives into the shared pointer held by the subview list. Null
// means the web view is no longer a subview, and webViewDidFinishLoad then schedules no display.
std::shared_ptr<UIWebView> ZDRBufferedWebView::bufferFor(const UIWebView& webView) const {
    for (const auto& sub : subviews())
        if (sub.get() == &webView) return std::static_pointer_cast<UIWebView>(sub);
    return nullptr;
}

void ZDRBufferedWebView::loadRequest(const std::string& url) {
    if (!RunLoop::isMainThread()) {
        // The view lives on the main thread: the load is asked for there, without waiting for it.
        MainLoop::post(weak_from_this(),
               [url](Object& me) { static_cast<ZDRBufferedWebView&>(me).loadRequest(url); });
        return;
    }
    auto me = self();
    // A finished page still waiting out its display delay is dropped here: displayWebViewNow finds
    // no page and returns.
    webViewToDisplay_.reset();
    auto webView = std::make_shared<UIWebView>(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
    // The aliasing constructor yields a pointer to the delegate base that shares this view's own
    // reference count.
    webView->setDelegate(std::shared_ptr<UIWebViewDelegate>(me, static_cast<UIWebViewDelegate*>(this)));
    webView->setScalesPageToFit(true);
    webView->setDataDetectorTypes(dataDetectorTypes_);
    if (timeout_ > 0) {
        std::weak_ptr<ZDRBufferedWebView> weakSelf = me;
        std::weak_ptr<UIWebView> weakView = webView;
        // The raw address serves as a map key and is not dereferenced; the weak pointer tells
        // whether the buffer still exists.
        const UIWebView* key = webView.get();
        timeouts_[key] = MainLoop::postDelayed(weakSelf, [weakView, key](ZDRBufferedWebView& view) {
            // The entry goes first because its task is already running: withdrawTimeout, reached
            // through cancelLoadWebView, then finds nothing to cancel.
            view.timeouts_.erase(key);
            if (auto web = weakView.lock()) view.cancelLoadWebView(web);
        }, Clock::fromSeconds(timeout_));
    }
    // Besides keeping the half-loaded page out of sight, the flag is what cancelLoadWebView and
    // didFailLoadWithError test to recognise a pending buffer.
    webView->setHidden(true);
    addSubview(webView);
    lastRequest_ = url;
    webView->loadRequest(url);
}

void ZDRBufferedWebView::reload() {
    SC_ASSERT_MAIN_THREAD();
    if (lastRequest_) loadRequest(*lastRequest_);
}

void ZDRBufferedWebView::stopLoading() {
    SC_ASSERT_MAIN_THREAD();
    auto buffers = subviews();
    for (const auto& sub : buffers)
        if (auto* web = dynamic_cast<UIWebView*>(sub.get())) web->stopLoading();
}

std::shared_ptr<UIWebView> ZDRBufferedWebView::webView() const {
    SC_ASSERT_MAIN_THREAD();
    if (webViewToDisplay_) return webViewToDisplay_;
    // loadRequest clears webViewToDisplay_, so while a new buffer loads above a shown page, index
    // 0 is that page.
    if (subviews().size() >= 2) return std::dynamic_pointer_cast<UIWebView>(subviews()[0]);
    return nullptr;
}

void ZDRBufferedWebView::withdrawTimeout(const UIWebView* webView) {
    auto it = timeouts_.find(webView);
    if (it == timeouts_.end()) return;
    MainLoop::cancel(it->second);
    timeouts_.erase(it);
}

void ZDRBufferedWebView::cancelLoadWebView(const std::shared_ptr<UIWebView>& webView) {
    SC_ASSERT_MAIN_THREAD();
    if (!webView) return;
    withdrawTimeout(webView.get());
    webView->stopLoading();
    // A finished page waiting for display, a visible page and a buffer already removed are stopped
    // without a failure report.
    if (webView != webViewToDisplay_ && webView->isHidden() && webView->superview().get() == this)
        didFailLoadWithError(*webView, makeError(NSURLErrorDomain, NSURLErrorTimedOut, "The request timed out."));
}

void ZDRBufferedWebView::observeKeyboard() {
    if (!keyboardObservers_.empty()) return;
    // The handlers are stored in this view, so they capture it weakly rather than keep it alive
    // through its own member.
    std::weak_ptr<ZDRBufferedWebView> weak = self();
    auto& center = NotificationCenter::defaultCenter();
    keyboardObservers_.push_back(center.addObserver(UIKeyboardWillShowNotification, nullptr, [weak](const Notification& n) {
        if (auto view = weak.lock()) view->keyboardWillShow(n);
    }));
    keyboardObservers_.push_back(center.addObserver(UIKeyboardDidHideNotification, nullptr, [weak](const Notification& n) {
        if (auto view = weak.lock()) view->keyboardDidHide(n);
    }));
}

void ZDRBufferedWebView::keyboardDidHide(const Notification&) { resetZoomOfFirstScrollView(*this); }

bool ZDRBufferedWebView::shouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType type) {
    // The first request and redirects load in place; every other navigation goes to a new buffer.
    if (type == UIWebViewNavigationType::Other) return true;
    auto d = delegate();
    if (!d || d->bufferedWebViewShouldStartLoadWithRequest(*this, url, type)) {
        loadRequest(url);
    }
    // False even after an accepted navigation: loadRequest has already started it in a new buffer,
    // and the current page must stay as it is.
    return false;
}

void ZDRBufferedWebView::webViewDidStartLoad(UIWebView&) {
    // A lone buffer keeps its touches. With more, index 0 gets them back in didFailLoadWithError,
    // or the new page takes over in fadeInNewWebView.
    if (subviews().size() > 1) subviews()[0]->setUserInteractionEnabled(false);
    if (auto d = delegate()) d->bufferedWebViewDidStartLoad(*this);
}

void ZDRBufferedWebView::webViewDidFinishLoad(UIWebView& webView) {
    // Withdrawn before anything else, so the timer cannot fail a page that has finished and is
    // waiting for display.
    withdrawTimeout(&webView);
    observeKeyboard();
    bool submitsAtOnce = pageSubmitsItselfAtOnce(webView.stringByEvaluatingJavaScriptFromString(kReadBodyOnLoadScript));
    if (!submitsAtOnce) {
        if (viewPort_) webView.stringByEvaluatingJavaScriptFromString(bufferedViewPortScript(*viewPort_));
        if (auto buffer = bufferFor(webView)) displayWebViewDelayed(buffer);
    }
    if (auto d = delegate()) d->bufferedWebViewDidFinishLoadWebView(*this, webView, submitsAtOnce);
}

void ZDRBufferedWebView::didFailLoadWithError(UIWebView& webView, const ErrorPtr& error) {
    withdrawTimeout(&webView);
    if (!subviews().empty()) subviews()[0]->setUserInteractionEnabled(true);
    // The copy keeps the loop valid while subviews are removed, and keeps the buffers alive until
    // the end. All hidden buffers go, not just the failed one; a visible page stays.
    auto buffers = subviews();
    for (const auto& sub : buffers) {
        if (!sub->isHidden()) continue;
        if (sub == webViewToDisplay_) webViewToDisplay_.reset();
        if (auto* web = dynamic_cast<UIWebView*>(sub.get())) {
            withdrawTimeout(web);
            web->stopLoading();
        }
        sub->removeFromSuperview();
    }
    if (auto d = delegate()) d->bufferedWebViewDidFailLoadWithError(*this, error);
}

void ZDRBufferedWebView::displayWebViewDelayed(const std::shared_ptr<UIWebView>& webView) {
    if (!RunLoop::isMainThread()) {
        MainLoop::post(weak_from_this(),
               [webView](Object& me) { static_cast<ZDRBufferedWebView&>(me).displayWebViewDelayed(webView); });
        return;
    }
    webViewToDisplay_ = webView;
    // One display task is pending at a time and the latest page wins: if one page finishes at 0 s
    // and another at 0.1 s, the first task is cancelled and the second page is taken up at 0.3 s.
    if (displayTask_) MainLoop::cancel(displayTask_);
    displayTask_ = MainLoop::postDelayed(std::weak_ptr<ZDRBufferedWebView>(self()), [](ZDRBufferedWebView& view) {
        view.displayTask_ = 0;
        view.displayWebViewNow();
    }, Clock::fromSeconds(kDisplayDelay));
}

void ZDRBufferedWebView::displayWebViewNow() {
    SC_ASSERT_MAIN_THREAD();
    auto shown = webViewToDisplay_;
    if (!shown) return;
    if (shown->superview().get() != this) {
        // Removed meanwhile by a failure.
        webViewToDisplay_.reset();
        return;
    }
    shown->setHidden(false);
    // Unhidden but transparent: the page is still invisible, yet a failure of another buffer no
    // longer removes it as pending.
    shown->setAlpha(0);
    if (subviews()[0] == shown) {
        fadeInNewWebView();
        return;
    }
    std::weak_ptr<ZDRBufferedWebView> weak = self();
    auto oldest = subviews()[0];
    UIView::beginAnimations("view fading out");
    UIView::setAnimationDuration(kFadeOutDuration);
    // Starting the fade-in from the stop handler puts the two animations in sequence. Counted from
    // the end of loading, it begins after about 0.2 + 0.35 = 0.55 s and ends at about 1.15 s.
    UIView::setAnimationDidStopHandler([weak](const std::string&, bool, void*) {
        if (auto view = weak.lock()) view->fadeInNewWebView();
    });
    oldest->setAlpha(0);
    UIView::commitAnimations();
}

void ZDRBufferedWebView::fadeInNewWebView() {
    SC_ASSERT_MAIN_THREAD();
    // The pages below the one being shown go; newer loads above it stay and show in their turn.
    auto shown = webViewToDisplay_;
    if (!shown || shown->superview().get() != this) {
        while (subviews().size() > 1) subviews()[0]->removeFromSuperview();
        if (subviews().empty()) return;
        shown = std::dynamic_pointer_cast<UIWebView>(subviews()[0]);
        if (!shown) return;
    }
    // With subviews A, B, C and B to be shown, A is removed and C, still loading, stays above B. A
    // time-out left over from a removed buffer reports nothing, as cancelLoadWebView checks the
    // superview.
    while (!subviews().empty() && subviews()[0] != shown) {
        if (auto* web = dynamic_cast<UIWebView*>(subviews()[0].get())) web->stopLoading();
        subviews()[0]->removeFromSuperview();
    }
    shown->setUserInteractionEnabled(true);
    UIView::beginAnimations("view fading in");
    UIView::setAnimationDuration(kFadeInDuration);
    shown->setAlpha(1);
    UIView::commitAnimations();
}
