/*
 * Draws a section header over two stacked background pictures, and on each layout pass puts its
 * own fixed picture sizes and subtitle width over what the base class has set.
 */
#include "screens/catalog/ArticleHeaderCellView.h"
#include "platform/ui/UIImage.h"

using namespace platform;

ArticleHeaderCellView::ArticleHeaderCellView(const CGRect& frame, std::optional<std::string> section,
                                             std::optional<std::string> subSection, bool animated)
    : HeaderCellView(frame, std::move(section), std::move(subSection), animated) {
    backgroundImageView_->setImage(UIImage::imageNamed("MainBG_TopGradientAdd.png"));
    bgImageView_ = std::make_shared<UIImageView>(UIImage::imageNamed("PDe_BG_01_Tile_2.png"));
    insertSubviewAtIndex(bgImageView_, 0);
    // Sent back last, so it lies beneath bgImageView_, which was just inserted at index 0.
    sendSubviewToBack(backgroundImageView_);
    setupLabels();
}

void ArticleHeaderCellView::layoutSubviews() {
    HeaderCellView::layoutSubviews();
    CGRect f = backgroundImageView_->frame();
    backgroundImageView_->setFrame(CGRectMake(f.origin.x, f.origin.y, f.size.width, 93));
    bgImageView_->setFrame(CGRectMake(0, 39, 549, 38));
    CGRect s = subTitleLabel_->frame();
    subTitleLabel_->setFrame(CGRectMake(s.origin.x, s.origin.y, bounds().size.width, s.size.height));
    // Fitted only after the full width is set, so the text is measured against the view's width.
    subTitleLabel_->sizeToFit();
}

void ArticleHeaderCellView::setupLabels() {
    HeaderCellView::setupLabels();
    if (!titleLabel_) return;
    // The width of 100 is provisional: layoutSubviews replaces it.
    subTitleLabel_->setFrame(CGRectMake(42, 24, 100, subTitleLabel_->frame().size.height));
}
