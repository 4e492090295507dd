/*
 * Stacks the pages of a PDF in one zoomable column and keeps page views only near the visible
 * part. setDocument gathers the page sizes and marks the layout stale, the next layout pass
 * computes positions in rebuild, and updateVisiblePages then creates and drops page views as the
 * offset or zoom changes. An empty sizes_ selects uniform layout, where positions are computed
 * from one shared height; otherwise they are looked up in tops_. Page positions are kept at zoom
 * 1, so scroll offsets are divided by the zoom before they are compared with them.
 */
#include "platform/ui/PDFView.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"
#include "platform/ui/CGPDFDocument.h"
#include "platform/ThreadChecker.h"

namespace platform {

// One page, drawn white with the page's crop box scaled to fit the bounds, centred.
class PDFView::PageView : public UIView {
public:
    explicit PageView(std::shared_ptr<const CGPDFPage> page) : UIView(CGRectZero), page_(std::move(page)) {
        setBackgroundColor(UIColor::whiteColor());
        setUserInteractionEnabled(false);
    }
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        CGRect b = bounds();
        CGRect box = page_->boxRect(CGPDFBox::CropBox);
        // An empty crop box would make the scale below divide by zero; such a page shows just its
        // white background.
        if (!c || box.size.width <= 0 || box.size.height <= 0) return;
        // The smaller ratio lets the whole box fit. A 600 by 600 box in bounds of 300 by 400 gets
        // scale 0.5 and is 300 high, so its bottom edge goes to y = 400 - 50 = 350 and its top to
        // 50.
        double scale = std::min(b.size.width / box.size.width, b.size.height / box.size.height);
        c->saveGState();
        // PDF space has y upwards from the box's corner.
        c->translateCTM((b.size.width - box.size.width * scale) / 2,
                        b.size.height - (b.size.height - box.size.height * scale) / 2);
        c->scaleCTM(scale, -scale);
        // The crop box need not start at PDF zero, so its own corner is moved to the origin.
        c->translateCTM(-box.origin.x, -box.origin.y);
        c->drawPDFPage(page_);
        c->restoreGState();
    }

private:
    std::shared_ptr<const CGPDFPage> page_;
};

// Passes the scroll view's zoom calls on to the PDFView, which keeps this object in zoomer_ and is
// held here by plain reference.
class PDFView::Zoomer : public UIScrollViewDelegate {
public:
    explicit Zoomer(PDFView& view) : view_(view) {}
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override { return view_.column_; }
    void scrollViewDidZoom(UIScrollView&) override { view_.updateVisiblePages(); }

private:
    PDFView& view_;
};

PDFView::PDFView(const CGRect& frame) : UIScrollView(frame) {
    setBackgroundColor(UIColor::colorWithWhite(0.6));
    column_ = std::make_shared<UIView>(CGRectZero);
    column_->setBackgroundColor(UIColor::clearColor());
    column_->setOpaque(false);
    addSubview(column_);
    zoomer_ = std::make_shared<Zoomer>(*this);
    setDelegate(zoomer_);
    setMinimumZoomScale(kMinimumZoom);
    setMaximumZoomScale(kMaximumZoom);
}

PDFView::~PDFView() = default;

void PDFView::setDocument(std::shared_ptr<CGPDFDocument> document) {
    SC_ASSERT_MAIN_THREAD();
    document_ = std::move(document);
    // Views are keyed by page number alone, so any left over would pass for the new document's
    // pages. They are also children of column_, which outlives the change, so clearing the map
    // would not take them out.
    for (auto& [number, view] : views_) view->removeFromSuperview();
    views_.clear();
    sizes_.clear();
    tops_.clear();
    uniformCount_ = 0;
    uniform_ = {};
    if (document_) {
        const size_t count = document_->numberOfPages();
        if (count <= kExactLayoutPages) {
            // Each page opened once for its size, and closed again.
            sizes_.reserve(count);
            for (size_t n = 1; n <= count; ++n) {
                auto page = document_->page(n);
                // A page that does not open still gets an entry, of zero size, so that index n - 1
                // stays page n.
                sizes_.push_back(page ? page->boxRect(CGPDFBox::CropBox).size : CGSize{});
            }
        } else {
            auto first = document_->page(1);
            uniform_ = first ? first->boxRect(CGPDFBox::CropBox).size : CGSize{};
            uniformCount_ = count;
        }
    }
    setZoomScale(1);
    // No real width equals -1, so the next layout rebuilds even at an unchanged width. Until then
    // updateVisiblePages returns early, also when the offset change below calls it.
    laidOutWidth_ = -1;
    setContentOffset({0, 0});
    setNeedsLayout();
}

// Scales the height by the same factor as the width, to whole points: a 600 by 800 page at width
// 300 is 400 high. A page without width gets height 0. In uniform layout the index is ignored.
double PDFView::pageHeight(size_t index, double pageWidth) const {
    CGSize size = sizes_.empty() ? uniform_ : sizes_[index];
    return size.width > 0 ? std::round(size.height * pageWidth / size.width) : 0;
}

void PDFView::rebuild() {
    double width = bounds().size.width;
    // Recorded before rectForPage is called below, which would otherwise see a stale width and ask
    // for layout again.
    laidOutWidth_ = width;
    double pageWidth = std::max(0.0, width - 2 * kMargin);
    double y = kMargin;
    if (!sizes_.empty()) {
        tops_.resize(sizes_.size());
        for (size_t i = 0; i < sizes_.size(); ++i) {
            tops_[i] = y;
            y += pageHeight(i, pageWidth) + kMargin;
        }
    } else {
        uniformHeight_ = pageHeight(0, pageWidth);
        y += double(uniformCount_) * (uniformHeight_ + kMargin);
    }
    for (auto& [number, view] : views_) {
        view->setFrame(rectForPage(number));
        view->setNeedsDisplay();
    }
    double zoom = zoomScale();
    // The column's frame and the content size are set in unzoomed units, so the zoom is taken off
    // first and put back after.
    setZoomScale(1);
    column_->setFrame(CGRectMake(0, 0, width, y));
    setContentSize({width, y});
    setZoomScale(zoom);
    updateVisiblePages();
}

void PDFView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (bounds().size.width != laidOutWidth_) rebuild();
}

void PDFView::contentOffsetDidChange() { updateVisiblePages(); }

// Lays out first if the width has changed, hence the const_cast here and in currentPage.
CGRect PDFView::rectForPage(size_t page) const {
    SC_ASSERT_MAIN_THREAD();
    if (page < 1 || page > pageCount()) return CGRectZero;
    if (laidOutWidth_ != bounds().size.width) const_cast<PDFView*>(this)->layoutIfNeeded();
    const double pageWidth = std::max(0.0, laidOutWidth_ - 2 * kMargin);
    if (!sizes_.empty()) {
        if (tops_.size() != sizes_.size()) return CGRectZero;
        return CGRectMake(kMargin, tops_[page - 1], pageWidth, pageHeight(page - 1, pageWidth));
    }
    return CGRectMake(kMargin, kMargin + double(page - 1) * (uniformHeight_ + kMargin), pageWidth, uniformHeight_);
}

size_t PDFView::currentPage() const {
    SC_ASSERT_MAIN_THREAD();
    const size_t count = pageCount();
    if (count == 0) return 0;
    const_cast<PDFView*>(this)->layoutIfNeeded();
    // The middle of what shows, in the column's unzoomed coordinates.
    double middle = (contentOffset().y + bounds().size.height / 2) / zoomScale();
    if (sizes_.empty()) {
        // Each page owns its height and the margin below it. With height 400 the step is 408, so a
        // middle of 540 gives (540 - 8) / 408 = 1.3, which is page 2.
        double step = uniformHeight_ + kMargin;
        if (step <= 0) return 1;
        return std::clamp<size_t>(size_t(std::max(0.0, (middle - kMargin) / step)) + 1, 1, count);
    }
    for (size_t i = 0; i < count; ++i)
        if (middle < CGRectGetMaxY(rectForPage(i + 1)) + kMargin) return i + 1;
    return count;
}

void PDFView::goToPage(size_t page, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    CGRect r = rectForPage(page);
    if (CGRectIsEmpty(r)) return;
    // Leaves the margin showing above the page, so page 1 goes to offset 0. Near the end the clamp
    // stops the scroll before the page reaches the top.
    double y = std::clamp((r.origin.y - kMargin) * zoomScale(), minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

std::vector<size_t> PDFView::pagesWithViews() const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<size_t> pages;
    for (const auto& [number, view] : views_) pages.push_back(number);
    return pages;
}

void PDFView::updateVisiblePages() {
    if (!document_ || laidOutWidth_ < 0 || !column_) return;
    const size_t count = pageCount();
    // What shows, and a screenful above and below, in the column's unzoomed coordinates.
    const double zoom = zoomScale() > 0 ? zoomScale() : 1;
    const double height = bounds().size.height / zoom;
    const double top = contentOffset().y / zoom - height, bottom = contentOffset().y / zoom + 2 * height;
    size_t first = 1, last = 0;
    if (sizes_.empty()) {
        const double step = uniformHeight_ + kMargin;
        if (step > 0 && count > 0) {
            first = size_t(std::max(0.0, (top - kMargin) / step)) + 1;
            last = std::min(count, size_t(std::max(0.0, (bottom - kMargin) / step)) + 1);
        }
    } else if (tops_.size() == count) {
        auto from = std::upper_bound(tops_.begin(), tops_.end(), top);
        first = size_t(from - tops_.begin());  // the page before the first top below `top` may reach into view
        if (first == 0) first = 1;
        auto to = std::upper_bound(tops_.begin(), tops_.end(), bottom);
        // The count of tops at or above `bottom` is also the number of the last such page.
        last = size_t(to - tops_.begin());
    }
    // With no range found, first stays 1 and last 0, so every view is dropped and none is made.
    for (auto it = views_.begin(); it != views_.end();) {
        if (it->first >= first && it->first <= last) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        it = views_.erase(it);
    }
    for (size_t n = first; n <= last; ++n) {
        if (views_.count(n)) continue;
        auto page = document_->page(n);
        // A page that fails to open gets no view and is tried again at the next update while in
        // range.
        if (!page) continue;
        auto view = std::make_shared<PageView>(std::move(page));
        view->setFrame(rectForPage(n));
        column_->addSubview(view);
        views_[n] = std::move(view);
    }
}

}  // namespace platform
