/*
 * Shows an aggregate's picture in the row with chosen corners rounded. A picture arrives either at
 * once from setAggImage, when the aggregate already holds one, or later through updatedImage; both
 * paths end in showPicture, which draws the rounded copy and hands it to the image view.
 */
#include "screens/catalog/AttributeCell.h"
#include <algorithm>
#include "model/AggregateImage.h"
#include "model/RImage.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CairoContext.h"

using namespace platform;

AttributeCell::AttributeCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {}

void AttributeCell::setAggImage(std::shared_ptr<AggregateImage> aggregate) {
    SC_ASSERT_MAIN_THREAD();
    if (aggregate == aggImage_) return;
    // The old registration ends before the aggregate is replaced, so the row listens to one
    // aggregate at a time.
    imageListening_.reset();
    aggImage_ = std::move(aggregate);
    if (!aggImage_) return;
    // shared_from_this needs a cell already owned by a shared_ptr, so this cannot be called from a
    // constructor.
    imageListening_ = aggImage_->addImageListener(std::dynamic_pointer_cast<ImageListener>(shared_from_this()));
    if (auto held = aggImage_->configuredImage()) showPicture(held);
}

void AttributeCell::updatedImage(const RecordPtr<RImage>& image, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    if (&aggregate != aggImage_.get()) return;  // an aggregate this row held before
    showPicture(image ? image->image() : nullptr);
}

void AttributeCell::showPicture(const UIImagePtr& picture) {
    // Compares the unrounded pictures, since roundedImage makes a new image on each call.
    if (picture == shownPicture_) return;
    shownPicture_ = picture;
    imageView()->setImage(picture ? roundedImage(picture, kCornerRadius, corners_) : nullptr);
    setNeedsLayout();
}

UIImagePtr AttributeCell::roundedImage(const UIImagePtr& image, double radius, unsigned corners) {
    if (!image) return nullptr;
    CGSize size = image->size();
    CairoContext context(size, image->scale(), false);
    // Limited to half the shorter side so that neighbouring arcs cannot overlap: a 30 by 12
    // picture with radius 10 gets r = 6.
    double r = std::min({radius, size.width / 2, size.height / 2});
    // Each rounded corner is a quarter circle drawn as one cubic curve (the usual 0.5523 handle length).
    const double k = r * 0.5522847498;
    const double w = size.width, h = size.height;
    auto rounded = [corners](unsigned corner) { return (corners & corner) != 0; };
    context.beginPath();
    // The path runs clockwise from the top edge; a corner not in the mask is a plain corner point.
    context.moveToPoint(rounded(kTopLeft) ? r : 0, 0);
    if (rounded(kTopRight)) {
        context.addLineToPoint(w - r, 0);
        context.addCurveToPoint(w - r + k, 0, w, r - k, w, r);
    } else {
        context.addLineToPoint(w, 0);
    }
    if (rounded(kBottomRight)) {
        context.addLineToPoint(w, h - r);
        context.addCurveToPoint(w, h - r + k, w - r + k, h, w - r, h);
    } else {
        context.addLineToPoint(w, h);
    }
    if (rounded(kBottomLeft)) {
        context.addLineToPoint(r, h);
        context.addCurveToPoint(r - k, h, 0, h - r + k, 0, h - r);
    } else {
        context.addLineToPoint(0, h);
    }
    if (rounded(kTopLeft)) {
        context.addLineToPoint(0, r);
        context.addCurveToPoint(0, r - k, r - k, 0, r, 0);
    }
    context.closePath();
    // The clip has to be set before drawing, as it only limits what is drawn after it.
    context.clip();
    image->drawInRect(context, CGRectMake(0, 0, w, h));
    return context.makeImage();
}
