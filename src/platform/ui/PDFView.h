#pragma once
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
class PDFView : public UIScrollView {
public:
    explicit PDFView(const CGRect& frame = CGRectZero);
    ~PDFView() override;

    const std::shared_ptr<CGPDFDocument>& document() const { return document_; }
    void setDocument(std::shared_ptr<CGPDFDocument> document);
    size_t pageCount() const;
    // The page's rectangle in content coordinates at zoom 1 (pages count from 1; zero outside the document).
    CGRect rectForPage(size_t page) const;
    // The page that covers the middle of what shows (0 without a document).
    size_t currentPage() const;
    // Scrolls so that the page's top is at the top.
    void goToPage(size_t page, bool animated = false);

    void layoutSubviews() override;

    static constexpr double kMargin = 8, kMinimumZoom = 1, kMaximumZoom = 4;

private:
    class PageView;
    class Zoomer;
    void rebuild();
    std::shared_ptr<CGPDFDocument> document_;
    std::shared_ptr<UIView> column_;
    std::vector<std::shared_ptr<PageView>> pages_;
    std::shared_ptr<Zoomer> zoomer_;
    double laidOutWidth_ = -1;
};

}  // namespace platform
