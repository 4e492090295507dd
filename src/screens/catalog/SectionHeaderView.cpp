/*
 * Shows a title that may wrap over several lines, with an optional border, and tells how tall such
 * a title is. The border width is read once at construction, while its colour is looked up at each
 * draw. Measuring and the label both take their typeface from font().
 */
#include "screens/catalog/SectionHeaderView.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

UIFontPtr SectionHeaderView::font() { return detaillook::previewTitleFont(); }

double SectionHeaderView::heightForTitle(const std::string& title, double width) {
    if (title.empty()) return 10;
    // The added 10 is the 5 points above and 5 below the label that layoutSubviews leaves.
    return sizeWithFont(title, font(), CGSizeMake(width, 100000), NSLineBreakMode::WordWrap).height + 10;
}

SectionHeaderView::SectionHeaderView(const CGRect& frame, const std::string& title) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
    borderWidth_ = detaillook::numberOr(detaillook::kCatalog, "articleDetailBorderWidth", 0);
    label_ = std::make_shared<UILabel>(CGRectZero);
    label_->setText(title);
    label_->setFont(font());
    label_->setNumberOfLines(0);
    label_->setBackgroundColor(UIColor::clearColor());
    addSubview(label_);
}

void SectionHeaderView::layoutSubviews() {
    UIView::layoutSubviews();
    CGSize size = bounds().size;
    label_->setFrame(CGRectMake(10, 5, size.width - 20, size.height - 10));
}

void SectionHeaderView::drawRect(const CGRect&) {
    auto* context = UIGraphicsGetCurrentContext();
    if (!context || borderWidth_ <= 0) return;
    context->setLineWidth(borderWidth_);
    context->setStrokeColor(detaillook::colorOr(detaillook::kCatalog, "articleDetailBorderColor", UIColor::darkGrayColor()));
    // A stroke lies half on each side of its path, so the inset keeps it whole within the bounds:
    // a width of 2 insets by 1.
    context->strokeRect(CGRectInset(bounds(), borderWidth_ / 2, borderWidth_ / 2));
}
