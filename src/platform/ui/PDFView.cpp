#include "platform/ui/PDFView.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"
#include "platform/ui/CGPDFDocument.h"

namespace platform {

// One page, drawn white with the page's crop box scaled into the bounds.
class PDFView::PageView : public UIView {
public:
    explicit PageView(std::shared_ptr<const CGPDFPage> page) : UIView(CGRectZero), page_(std::move(page)) {
        setBackgroundColor(UIColor::whiteColor());
        setUserInteractionEnabled(false);
    }
    CGSize pageSize() const { return page_->boxRect(CGPDFBox::CropBox).size; }
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        CGRect b = bounds();
        CGRect box = page_->boxRect(CGPDFBox::CropBox);
        if (!c || box.size.width <= 0) return;
        double scale = b.size.width / box.size.width;
        c->saveGState();
        // PDF space has y upwards from the box's corner.
        c->translateCTM(0, b.size.height);
        c->scaleCTM(scale, -scale);
        c->translateCTM(-box.origin.x, -box.origin.y);
        c->drawPDFPage(page_);
        c->restoreGState();
    }

private:
    std::shared_ptr<const CGPDFPage> page_;
};

class PDFView::Zoomer : public UIScrollViewDelegate {
public:
    explicit Zoomer(PDFView& view) : view_(view) {}
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override { return view_.column_; }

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
    document_ = std::move(document);
    for (auto& page : pages_) page->removeFromSuperview();
    pages_.clear();
    if (document_)
        for (size_t n = 1; n <= document_->numberOfPages(); ++n)
            if (auto page = document_->page(n)) {
                pages_.push_back(std::make_shared<PageView>(page));
                column_->addSubview(pages_.back());
            }
    setZoomScale(1);
    laidOutWidth_ = -1;
    setContentOffset({0, 0});
    setNeedsLayout();
}

size_t PDFView::pageCount() const { return pages_.size(); }

void PDFView::rebuild() {
    double width = bounds().size.width;
    laidOutWidth_ = width;
    double pageWidth = std::max(0.0, width - 2 * kMargin);
    double y = kMargin;
    for (auto& page : pages_) {
        CGSize size = page->pageSize();
        double height = size.width > 0 ? std::round(size.height * pageWidth / size.width) : 0;
        page->setFrame(CGRectMake(kMargin, y, pageWidth, height));
        page->setNeedsDisplay();
        y += height + kMargin;
    }
    double zoom = zoomScale();
    setZoomScale(1);
    column_->setFrame(CGRectMake(0, 0, width, y));
    setContentSize({width, y});
    setZoomScale(zoom);
}

void PDFView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (bounds().size.width != laidOutWidth_) rebuild();
}

CGRect PDFView::rectForPage(size_t page) const {
    if (page < 1 || page > pages_.size()) return CGRectZero;
    const_cast<PDFView*>(this)->layoutIfNeeded();
    return pages_[page - 1]->frame();
}

size_t PDFView::currentPage() const {
    if (pages_.empty()) return 0;
    const_cast<PDFView*>(this)->layoutIfNeeded();
    // The middle of what shows, in the column's unzoomed coordinates.
    double middle = (contentOffset().y + bounds().size.height / 2) / zoomScale();
    for (size_t i = 0; i < pages_.size(); ++i)
        if (middle < CGRectGetMaxY(pages_[i]->frame()) + kMargin) return i + 1;
    return pages_.size();
}

void PDFView::goToPage(size_t page, bool animated) {
    CGRect r = rectForPage(page);
    if (CGRectIsEmpty(r)) return;
    double y = std::clamp((r.origin.y - kMargin) * zoomScale(), minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

}  // namespace platform
