/*
 * Paints a pressable box with a chosen set of border sides behind a content view and an optional
 * arrow at the right. A different aggregate makes setAggObject call updateContentView. The press
 * recogniser sets state_, from which drawRect picks the fill, and the tap recogniser leads to
 * viewTapped. The border rectangle is worked out in setBorders and kept, so a new frame has to
 * pass through there again before drawing.
 */
#include "screens/catalog/AsyncViewCell.h"
#include <cmath>
#include "model/AggregateObject.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIImage.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

namespace {

// The box's colours where the catalogue configures none.
UIColorPtr asyncViewCellFill() { return UIColor::whiteColor(); }
UIColorPtr asyncViewCellPressedFill() { return UIColor::colorWithRed(0.85, 0.9, 0.97); }
UIColorPtr asyncViewCellLine() { return UIColor::lightGrayColor(); }

}  // namespace

AsyncViewCell::AsyncViewCell(const CGRect& frame) : UIView(frame) {
    borderWidth_ = detaillook::numberOr(detaillook::kCatalog, "articleDetailBorderWidth", 0);
    borderColor_ = detaillook::colorOr(detaillook::kCatalog, "articleDetailBorderColor", asyncViewCellLine());
    bgColor_ = detaillook::colorOr(detaillook::kCatalog, "articleDetailBackground", asyncViewCellFill());
    bgHighlightedColor_ = detaillook::colorOr(detaillook::kCatalog, "selectedCellBackground", asyncViewCellPressedFill());
    setBackgroundColor(UIColor::clearColor());

    // The recognisers reach the box through their view, so a late touch never calls into a box that is gone.
    press_ = std::make_shared<UILongPressGestureRecognizer>([](UIGestureRecognizer& recognizer) {
        if (auto box = std::dynamic_pointer_cast<AsyncViewCell>(recognizer.view())) box->viewPressed(recognizer);
    });
    // Zero seconds makes the long press begin as soon as the finger lands, so it serves as the
    // touch-down signal for the pressed fill.
    press_->setMinimumPressDuration(0);
    press_->setCancelsTouchesInView(false);
    tap_ = std::make_shared<UITapGestureRecognizer>([](UIGestureRecognizer& recognizer) {
        if (auto box = std::dynamic_pointer_cast<AsyncViewCell>(recognizer.view()))
            if (box->isUserInteractionEnabled()) box->viewTapped();
    });
    tap_->setCancelsTouchesInView(false);
    // Attached once the box is owned (didMoveToSuperview): a recogniser keeps its view weakly.

    contentView_ = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    contentView_->setBackgroundColor(UIColor::clearColor());
    accessoryView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, kAccessorySide, kAccessorySide));
    if (auto arrow = UIImage::imageNamed("contentbar_pfeil_pos.png"))
        accessoryView_->setImage(arrow->resizedImage(CGSizeMake(kAccessorySide, kAccessorySide), CGInterpolationQuality::High));
    addSubview(contentView_);
    addSubview(accessoryView_);
    setBorders(0);
}

AsyncViewCell::~AsyncViewCell() = default;

std::shared_ptr<AggregateObject> AsyncViewCell::aggObject() const {
    SC_ASSERT_MAIN_THREAD();
    MutexLock<Mutex> hold(lock_);
    return aggObject_;
}

// The same aggregate again returns early without a refresh; swapping a held one for null counts as
// a change and still updates the content.
void AsyncViewCell::setAggObject(std::shared_ptr<AggregateObject> object) {
    SC_ASSERT_MAIN_THREAD();
    {
        MutexLock<Mutex> hold(lock_);
        if (object == aggObject_) return;
        aggObject_ = std::move(object);
    }
    // Outside the lock: the content update may post to the main thread or read the aggregate.
    updateContentView(*contentView_);
}

void AsyncViewCell::setIsUserInteractionEnabled(bool enabled) {
    SC_ASSERT_MAIN_THREAD();
    isUserInteractionEnabled_ = enabled;
    // viewPressed ignores the recogniser while interaction is off, so the finger's release would
    // not reset a press under way; without this the box would stay in its pressed fill.
    if (!enabled && state_ != 0) {
        state_ = 0;
        stateChanged();
    }
}

void AsyncViewCell::setShowAccessoryView(bool show) {
    SC_ASSERT_MAIN_THREAD();
    showAccessoryView_ = show;
    setNeedsLayout();
}

void AsyncViewCell::viewPressed(UIGestureRecognizer& recognizer) {
    SC_ASSERT_MAIN_THREAD();
    if (!isUserInteractionEnabled_) return;
    auto s = recognizer.state();
    state_ = (s == UIGestureRecognizerState::Began || s == UIGestureRecognizerState::Changed) ? 1 : 0;
    stateChanged();
}

// A stroke is centred on its rectangle, so insetting by half the width puts the whole line inside
// the bounds, and moving a side out by a full width puts its line outside, where the view's
// drawing doesn't show. For 100 by 50 with width 2 and just kBorderTop, the inset gives (1, 1, 98,
// 48) and the result is (-1, 1, 102, 50).
CGRect AsyncViewCell::borderRectFor(const CGRect& bounds, int32_t borders, double width) {
    CGRect r = CGRectInset(bounds, width / 2, width / 2);
    if (!(borders & kBorderTop)) {
        r.origin.y -= width;
        r.size.height += width;
    }
    if (!(borders & kBorderBottom)) r.size.height += width;
    if (!(borders & kBorderLeft)) {
        r.origin.x -= width;
        r.size.width += width;
    }
    if (!(borders & kBorderRight)) r.size.width += width;
    return r;
}

void AsyncViewCell::setBorders(int32_t borders) {
    SC_ASSERT_MAIN_THREAD();
    borders_ = borders;
    borderRect_ = borderRectFor(bounds(), borders, borderWidth_);
    setNeedsDisplay();
}

void AsyncViewCell::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    attachRecognizers();
}

void AsyncViewCell::attachRecognizers() {
    SC_ASSERT_MAIN_THREAD();
    // Runs on each change of superview, so press_ already pointing here means both recognisers are
    // attached. A box with no shared owner yet is passed over, since a weak hold on it is
    // impossible.
    if (press_->view().get() == this || weak_from_this().expired()) return;
    addGestureRecognizer(press_);
    addGestureRecognizer(tap_);
}

void AsyncViewCell::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
    if (frame.size.width > 0) setBorders(borders_);
}

void AsyncViewCell::layoutSubviews() {
    UIView::layoutSubviews();
    CGRect b = bounds();
    if (showAccessoryView_) {
        accessoryView_->setFrame(CGRectMake(b.size.width - 25, std::floor((b.size.height - kAccessorySide) / 2),
                                            kAccessorySide, kAccessorySide));
        accessoryView_->setHidden(false);
        // A box 320 wide puts the arrow at x = 295 and ends the content at 290, five points short
        // of it; below 30 the content width stops at 0 instead of going negative.
        contentView_->setFrame(CGRectMake(0, 0, std::max(0.0, b.size.width - 30), b.size.height));
    } else {
        accessoryView_->setHidden(true);
        contentView_->setFrame(CGRectMake(0, 0, b.size.width, b.size.height));
    }
}

void AsyncViewCell::drawRect(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->setLineWidth(borderWidth_);
    context->setStrokeColor(borderColor_);
    context->setFillColor(state_ == 1 ? bgHighlightedColor_ : bgColor_);
    // Filled before stroking, as the inner half of the line lies over the fill and would be
    // painted over the other way round.
    context->fillRect(borderRect_);
    if (borderWidth_ > 0) context->strokeRect(borderRect_);
}
