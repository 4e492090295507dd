#pragma once
#include <map>
#include <memory>
#include <vector>
#include "platform/ui/UIScrollView.h"

namespace platform {

class CGPDFDocument;

// Shows a PDF (read through poppler by CGPDFDocument): its pages one below the other on a grey ground, each
// scaled to the view's width less a margin, and scrolled and zoomed as a scroll view (two fingers, or
// setZoomScale, between kMinimumZoom and kMaximumZoom; pages are drawn as vectors, so they stay sharp). The view
// zooms its own page column: it is its own scroll view delegate, so it takes none from outside. Main thread
// only.
//
// Only the pages in view, and a screenful above and below, have a view and an open page: scrolling hands them
// on, so a document of any number of pages costs a few views. A document of up to kExactLayoutPages pages is
// laid out by every page's own size; a longer one gives every page the first page's place, each drawn to fit
// it, so that its pages need not all be opened to be laid out.
class PDFView : public UIScrollView {
public:
    explicit PDFView(const CGRect& frame = CGRectZero);
    ~PDFView() override;

    const std::shared_ptr<CGPDFDocument>& document() const { return document_; }
    void setDocument(std::shared_ptr<CGPDFDocument> document);
    size_t pageCount() const { return sizes_.empty() ? uniformCount_ : sizes_.size(); }
    // The page's rectangle in content coordinates at zoom 1 (pages count from 1; zero outside the document).
    CGRect rectForPage(size_t page) const;
    // The page that covers the middle of what shows (0 without a document).
    size_t currentPage() const;
    // Scrolls so that the page's top is at the top.
    void goToPage(size_t page, bool animated = false);
    // The pages that have a view now, in order.
    std::vector<size_t> pagesWithViews() const;

    void layoutSubviews() override;

    static constexpr double kMargin = 8, kMinimumZoom = 1, kMaximumZoom = 4;
    static constexpr size_t kExactLayoutPages = 500;

protected:
    void contentOffsetDidChange() override;

private:
    class PageView;
    class Zoomer;
    void rebuild();
    void updateVisiblePages();
    double pageHeight(size_t index, double pageWidth) const;

    std::shared_ptr<CGPDFDocument> document_;
    std::shared_ptr<UIView> column_;
    // Page sizes in points, by index; empty for a long document, whose uniformCount_ pages all take uniform_.
    std::vector<CGSize> sizes_;
    CGSize uniform_{};
    size_t uniformCount_ = 0;
    std::vector<double> tops_;  // laid-out top of each page at zoom 1 (exact layout only)
    double uniformHeight_ = 0;
    std::map<size_t, std::shared_ptr<PageView>> views_;  // by page number
    std::shared_ptr<Zoomer> zoomer_;
    double laidOutWidth_ = -1;
};

}  // namespace platform
