/*
 * Builds on the base cell's row: the constructor puts a bordered background behind it and takes
 * the VAT label out of the view tree, and each layout pass lets the base place everything before
 * the title is moved.
 */
#include "screens/catalog/PriceViewCellIPad.h"
#include <algorithm>
#include "screens/common/ArticleDetailLook.h"
#include "toolkit/ZDRGroupedTableViewCellBackground.h"

using namespace platform;

PriceViewCellIPad::PriceViewCellIPad(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : PriceViewCell(style, reuseIdentifier) {
    background_ = std::make_shared<ZDRGroupedTableViewCellBackground>(bounds());
    background_->setPosition(1);
    background_->setCornerRadius(0);
    background_->setBorderWidth(detaillook::numberOr(detaillook::kCatalog, "articleDetailBorderWidth", 1));
    background_->setFillColor(detaillook::colorOr(detaillook::kCatalog, "articleDetailBackground", UIColor::whiteColor()));
    background_->setBorderColor(detaillook::colorOr(detaillook::kCatalog, "articleDetailBorderColor", UIColor::grayColor()));
    background_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setBackgroundView(background_);
    vat_->removeFromSuperview();
}

void PriceViewCellIPad::layoutSubviews() {
    PriceViewCell::layoutSubviews();
    CGRect title = title_->frame();
    // Half the cell height, measured from the content view's top, unless the base laid its lines
    // out in less. With a 60 point cell, a content view 1 point down and lines of 40, the centre
    // is min(29, 20) = 20.
    double centreY = std::min(bounds().size.height / 2 - contentView()->frame().origin.y, linesHeight_ / 2);
    title_->setFrame(CGRectIntegral(CGRectMake(10, centreY - title.size.height / 2, title.size.width, title.size.height)));
    CGRect vat = vat_->frame();
    vat_->setFrame(CGRectMake(10, vat.origin.y, vat.size.width, vat.size.height));
}
