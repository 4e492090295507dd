/*
 * Settles at construction whether a row's separator is an image or a stroked line; drawRect then
 * prefers the image whenever one is set, so a line colour set later shows only without an image.
 */
#include "screens/catalog/ArticleDetailSeparatorBackground.h"
#include "platform/ui/CGContext.h"
#include "screens/common/ArticleDetailLook.h"
#include "toolkit/ListShopConfig.h"

using namespace platform;

ArticleDetailSeparatorBackground::ArticleDetailSeparatorBackground(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    if (auto config = ListShopConfig::get()) {
        bool present = false;
        std::string name = config->getString(detaillook::kCatalog, "separatorImage", &present);
        if (present && !name.empty()) separatorImage_ = UIImage::imageNamed(name);
    }
    // The colour is looked up only when no image was loaded. If the image is removed later and no
    // colour was set, drawRect uses dark grey.
    if (!separatorImage_)
        lineColor_ = detaillook::colorOr(detaillook::kCatalog, "articleDetailBorderColor", UIColor::darkGrayColor());
}

void ArticleDetailSeparatorBackground::drawRect(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    CGRect b = bounds();
    if (separatorImage_) {
        // At a width of 320 the separator runs from x 20 to x 300.
        context->drawImage(CGRectMake(20, b.size.height - 1, b.size.width - 40, 1), separatorImage_);
        return;
    }
    context->setLineWidth(1);
    context->setStrokeColor(lineColor_ ? lineColor_ : UIColor::darkGrayColor());
    context->beginPath();
    context->moveToPoint(20, b.size.height - 1);
    context->addLineToPoint(b.size.width - 20, b.size.height - 1);
    context->strokePath();
}
