/*
 * Shows a model cell's HTML in a web view and reports the document's height once it has loaded.
 * Setting a cell only resets state; the load starts in the next layoutCellForWidth, and
 * webViewDidFinishLoad enters the view in a registry keyed by the model cell's address. That
 * registry entry is what makes a view count as loaded, and the static cellHeight finds the view
 * through it. Measured sizes are cached for one width at a time.
 */
#include "screens/catalog/HtmlCell.h"
#include <algorithm>
#include <map>
#include "platform/ThreadChecker.h"
#include "screens/common/ContentLinkPolicy.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ServicesOf.h"

using namespace platform;

namespace {

// Model cell to the view that finished its document. Main thread only.
std::map<const RCell*, std::weak_ptr<HtmlCell>>& registry() {
    // Never destroyed: a view still alive when the program ends (held by a static) forgets itself here after
    // the statics of this file would be gone.
    static auto* views = new std::map<const RCell*, std::weak_ptr<HtmlCell>>;
    return *views;
}

}  // namespace

HtmlCell::HtmlCell(UITableViewCellStyle style, const std::string& reuseIdentifier) : CellView(style, reuseIdentifier) {
    webView_ = std::make_shared<UIWebView>(contentView()->frame());
    webView_->setBackgroundColor(UIColor::clearColor());
    // Together with the clear background this lets the row show through behind the document.
    webView_->setOpaque(false);
    webView_->setClipsToBounds(true);
    webView_->setUserInteractionEnabled(false);
    webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(webView_);
    activity_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    activity_->setHidesWhenStopped(true);
    activity_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                   UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    contentView()->addSubview(activity_);
}

HtmlCell::~HtmlCell() { forget(); }

// Erases this view's entry only if it still points here, since another view may have finished the
// same cell later. In the destructor the weak pointer can no longer be locked, so there it is the
// sweep over expired entries that removes it.
void HtmlCell::forget() {
    auto& views = registry();
    auto it = cell() ? views.find(cell().get()) : views.end();
    if (it != views.end() && it->second.lock().get() == this) views.erase(it);
    for (auto i = views.begin(); i != views.end();) i = i->second.expired() ? views.erase(i) : std::next(i);
}

bool HtmlCell::isLoaded() const {
    SC_ASSERT_MAIN_THREAD();
    if (!cell()) return false;
    auto it = registry().find(cell().get());
    // When two views show the same model cell, only the one that finished last counts as loaded.
    return it != registry().end() && it->second.lock().get() == this;
}

void HtmlCell::setCell(RCellPtr cell) {
    SC_ASSERT_MAIN_THREAD();
    // The same cell again keeps the finished document, or the load under way, instead of starting
    // over.
    if (cell == this->cell()) {
        CellView::setCell(std::move(cell));
        return;
    }
    // Must come before the base class takes the new cell, because forget looks up the entry by the
    // current one.
    forget();
    CellView::setCell(std::move(cell));
    if (loading_) {
        // The load under way is of the earlier cell's document: start over with this cell's.
        webView_->stopLoading();
        loading_ = false;
        loadingCell_.reset();
    }
    // No real width equals -1, so the next sizeAtWidth measures afresh.
    measuredWidth_ = -1;
    setNeedsLayout();
}

void HtmlCell::layoutCellForWidth(double width) {
    // Set here and not in the constructor, where shared_from_this does not work yet.
    if (!webView_->delegate()) webView_->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(shared_from_this()));
    auto html = std::dynamic_pointer_cast<const RHtmlCell>(cell());
    // The tablet's lists ask the view for its height at their width: the document's once loaded, a standard
    // row (with the indicator) until then.
    heightForCurrentLayout_ = isLoaded() && width > 0 ? std::max(kStandardRowHeight, sizeAtWidth(width).height)
                                                      : kStandardRowHeight;
    if (!html || isLoaded() || loading_) return;
    // Both loading fields are set before the load call, so that webViewDidFinishLoad recognises
    // the document even if it ends during that call.
    loading_ = true;
    loadingCell_ = html;
    webView_->setHidden(true);
    CGRect content = contentView()->bounds();
    activity_->setCenter(CGPointMake(content.size.width / 2, content.size.height / 2));
    activity_->startAnimating();
    webView_->loadHTMLString(html->toString(), ContentLinkPolicy::kServerContentBaseURL);
}

bool HtmlCell::shouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType type) {
    return ContentLinkPolicy::shouldStartLoad(url, type, servicesNear(*this).navigation());
}

void HtmlCell::webViewDidFinishLoad(UIWebView& view) {
    SC_ASSERT_MAIN_THREAD();
    if (!loading_ || loadingCell_ != cell()) return;  // an earlier document's end
    loading_ = false;
    loadingCell_.reset();
    // From here isLoaded is true; an entry of another view for the same cell is replaced.
    registry()[cell().get()] = std::static_pointer_cast<HtmlCell>(shared_from_this());
    measuredWidth_ = -1;
    activity_->stopAnimating();
    webView_->setHidden(false);
    // Told last, so the delegate can already ask for the document's height from within this call.
    if (auto delegate = delegate_.lock()) delegate->webViewDidFinishLoad(view);
}

CGSize HtmlCell::webViewSize() { return sizeAtWidth(contentView()->bounds().size.width); }

CGSize HtmlCell::sizeAtWidth(double width) {
    SC_ASSERT_MAIN_THREAD();
    if (width != measuredWidth_) {
        CGRect former = webView_->frame();
        // A web view's content height is at least its frame's height, so the frame shrinks to 1
        // point for the measurement and is put back afterwards. A second call with width 320
        // returns the stored size; 480 measures again.
        webView_->setFrame(CGRectMake(former.origin.x, former.origin.y, width, 1));
        webViewSize_ = CGSizeMake(width, webView_->contentHeight());
        webView_->setFrame(former);
        measuredWidth_ = width;
    }
    return webViewSize_;
}

double HtmlCell::cellHeight(const RCell& cell, const UITableView& table) {
    auto it = registry().find(&cell);
    auto view = it == registry().end() ? nullptr : it->second.lock();
    // The view must still show this very cell; otherwise the table's row height stands in.
    return view && view->cell().get() == &cell ? view->cellHeight() : table.rowHeight();
}
