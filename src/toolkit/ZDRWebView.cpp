/*
 * Runs page loads in an inner web view and passes their progress to a weakly held delegate.
 * loadRequest makes the inner view once, registers this object as its delegate and starts the
 * time-out; finishing, failing, stopping or a new load withdraws it. A time-out goes through
 * cancelLoadWebView into the same failure callback as a real error. The object has to be owned by
 * a shared_ptr before the first load, because the delegate pointer and the weak references come
 * from that ownership.
 */
#include "toolkit/ZDRWebView.h"
#include <algorithm>
#include <cctype>
#include <cstdio>
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScrollView.h"

using namespace platform;

bool pageSubmitsItselfAtOnce(const std::string& onLoad) {
    std::string low = onLoad;
    // The parameter is unsigned because tolower is undefined for negative values, which bytes
    // above 0x7F would be where char is signed.
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static const std::string head = "document", tail = "submit()";
    return low.rfind(head, 0) == 0 && low.size() >= tail.size() &&
           low.compare(low.size() - tail.size(), tail.size(), tail) == 0;
}

std::string javaScriptStringLiteral(const std::string& text) {
    std::string out = "'";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // U+2028 and U+2029 end a line inside a script.
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // The sequence is three bytes long: two are skipped here and the third by the loop's
            // own step.
            i += 2;
            continue;
        }
        // A list of what may pass, so a character not thought of is escaped. Bytes from 0x80 pass
        // to keep other UTF-8 text whole; a single quote becomes \x27, "<" becomes \x3c and a
        // newline \x0a.
        bool plain = c >= 0x80 || std::isalnum(c) || c == ' ' || c == '=' || c == ',' || c == '.' || c == '-' ||
                     c == '_' || c == ':' || c == ';';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out + "'";
}

void resetZoomOfFirstScrollView(UIView& view) {
    std::function<UIScrollView*(UIView&)> find = [&find](UIView& v) -> UIScrollView* {
        for (const auto& sub : v.subviews()) {
            if (auto* scroll = dynamic_cast<UIScrollView*>(sub.get())) return scroll;
            if (auto* inner = find(*sub)) return inner;
        }
        return nullptr;
    };
    UIScrollView* scroll = find(view);
    if (!scroll) return;
    // Noted before the zoom is changed, because the scroll below still has to know whether a zoom
    // was started.
    bool zoomed = scroll->zoomScale() != scroll->minimumZoomScale();
    if (zoomed) scroll->setZoomScale(scroll->minimumZoomScale(), true);
    CGRect b = scroll->bounds();
    scroll->scrollRectToVisible(CGRectMake(0, 0, b.size.width, b.size.height), !zoomed);
}

ZDRWebView::ZDRWebView(const CGRect& frame, double timeout) : UIView(frame), timeout_(timeout) {
    setBackgroundColor(UIColor::whiteColor());
}

ZDRWebView::~ZDRWebView() {
    if (timeoutTask_) MainLoop::cancel(timeoutTask_);
    // webView() hands out shared ownership, so the inner view can outlive this object and must not
    // keep it as delegate.
    if (webView_) webView_->setDelegate(nullptr);
}

void ZDRWebView::loadRequest(const std::string& url) {
    if (!RunLoop::isMainThread()) {
        // The view lives on the main thread: the load is asked for there, without waiting for it.
        MainLoop::post(weak_from_this(), [url](Object& self) { static_cast<ZDRWebView&>(self).loadRequest(url); });
        return;
    }
    // Throws std::bad_weak_ptr when no shared_ptr owns the view.
    auto self = std::static_pointer_cast<ZDRWebView>(shared_from_this());
    if (!webView_) {
        webView_ = std::make_shared<UIWebView>(bounds());
        // Shares the view's existing ownership and points at its delegate base; a shared_ptr made
        // from the bare pointer would become a second owner and delete the view twice.
        webView_->setDelegate(std::shared_ptr<UIWebViewDelegate>(self, static_cast<UIWebViewDelegate*>(this)));
        webView_->setScalesPageToFit(true);
        // The types are handed over only here, so they have to be set before the first load.
        webView_->setDataDetectorTypes(dataDetectorTypes_);
        webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        addSubview(webView_);
    }
    // Must come before the new timer is stored: otherwise the old one would lose its id and fire
    // into the new load.
    withdrawTimeout();
    webView_->loadRequest(url);
    if (timeout_ > 0) {
        // Held weakly so that a waiting timer does not keep the view alive.
        std::weak_ptr<ZDRWebView> weak = self;
        timeoutTask_ = MainLoop::postDelayed(weak, [](ZDRWebView& view) {
            // The task is already running, so its id is dropped before cancelLoadWebView would try
            // to cancel it.
            view.timeoutTask_ = 0;
            view.cancelLoadWebView();
        }, Clock::fromSeconds(timeout_));
    }
}

void ZDRWebView::reload() {
    SC_ASSERT_MAIN_THREAD();
    if (webView_) webView_->reload();
}

void ZDRWebView::stopLoading() {
    SC_ASSERT_MAIN_THREAD();
    // Without this a load stopped on purpose would later be reported as timed out.
    withdrawTimeout();
    if (webView_) webView_->stopLoading();
}

void ZDRWebView::withdrawTimeout() {
    if (timeoutTask_) MainLoop::cancel(timeoutTask_);
    timeoutTask_ = 0;
}

void ZDRWebView::cancelLoadWebView() {
    SC_ASSERT_MAIN_THREAD();
    withdrawTimeout();
    // The page is given up: a late answer must not be shown after its failure was reported.
    if (webView_) webView_->stopLoading();
    auto error = makeError(NSURLErrorDomain, NSURLErrorTimedOut, "The request timed out.");
    // Before the first load there is no inner view to pass along, so the delegate is told
    // directly.
    if (webView_) didFailLoadWithError(*webView_, error);
    else if (auto d = delegate()) d->zdrWebViewDidFailLoadWithError(*this, error);
}

void ZDRWebView::observeKeyboard() {
    // Each finished page calls this; the check keeps the observers from being registered again.
    if (!keyboardObservers_.empty()) return;
    std::weak_ptr<ZDRWebView> weak = std::static_pointer_cast<ZDRWebView>(shared_from_this());
    auto& center = NotificationCenter::defaultCenter();
    keyboardObservers_.push_back(center.addObserver(UIKeyboardWillShowNotification, nullptr, [weak](const Notification& n) {
        if (auto view = weak.lock()) view->keyboardWillShow(n);
    }));
    keyboardObservers_.push_back(center.addObserver(UIKeyboardDidHideNotification, nullptr, [weak](const Notification& n) {
        if (auto view = weak.lock()) view->keyboardDidHide(n);
    }));
}

void ZDRWebView::keyboardDidHide(const Notification&) { resetZoomOfFirstScrollView(*this); }

bool ZDRWebView::shouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType type) {
    // Loads of type Other start without the delegate being asked.
    if (type == UIWebViewNavigationType::Other) return true;
    if (auto d = delegate()) return d->zdrWebViewShouldStartLoadWithRequest(*this, url, type);
    return true;
}

void ZDRWebView::webViewDidStartLoad(UIWebView&) {
    if (auto d = delegate()) d->zdrWebViewDidStartLoad(*this);
}

void ZDRWebView::webViewDidFinishLoad(UIWebView& webView) {
    withdrawTimeout();
    observeKeyboard();
    bool submitsAtOnce = pageSubmitsItselfAtOnce(webView.stringByEvaluatingJavaScriptFromString(kReadBodyOnLoadScript));
    if (!submitsAtOnce && viewPortAdjustment_) {
        std::string content = javaScriptStringLiteral(*viewPortAdjustment_);
        // The text enters the script only as the value of c. A page without a viewport tag gets
        // one; otherwise the text is appended after a space, so "width=320" with "minimum-scale=1"
        // becomes "width=320 minimum-scale=1".
        webView.stringByEvaluatingJavaScriptFromString(
            "(function(){var c=" + content +
            ";var m=document.querySelector('meta[name=viewport]');"
            "if(!m){m=document.createElement('meta');m.name='viewport';m.content=c;"
            "document.getElementsByTagName('head')[0].appendChild(m);}"
            "else{m.content=m.content+' '+c;}})();");
    }
    if (auto d = delegate()) d->zdrWebViewDidFinishLoadWebView(*this, webView, submitsAtOnce);
}

void ZDRWebView::didFailLoadWithError(UIWebView&, const ErrorPtr& error) {
    // Withdrawn before the delegate hears of it: a delegate that starts a new load from its
    // callback would otherwise lose that load's timer.
    withdrawTimeout();
    if (auto d = delegate()) d->zdrWebViewDidFailLoadWithError(*this, error);
}
