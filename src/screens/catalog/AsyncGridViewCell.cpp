/*
 * Splits the touches on a grid row: moves at least one point sideways of the starting point are
 * tested for a swipe, the others go up the responder chain. touchesBegan stores the start point
 * and clears the flags that touchesMoved and lookForSwipe work with, so one touch posts at most
 * one notification. Loader answers, good or bad, meet in reloadOnMain, which ends in the
 * reloadImage hook.
 */
#include "screens/catalog/AsyncGridViewCell.h"
#include <cmath>
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/CGContext.h"
#include "platform/ThreadChecker.h"

using namespace platform;

AsyncGridViewCell::AsyncGridViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : FastDrawingTableViewCell(style, std::move(reuseIdentifier)) {
    // A tap of a tile is the owning screen's; the recogniser only keeps taps from selecting the row.
    tapGestureRecognizer_ = std::make_shared<UITapGestureRecognizer>([](UIGestureRecognizer&) {});
    tapGestureRecognizer_->setCancelsTouchesInView(true);
    addGestureRecognizer(tapGestureRecognizer_);
}

AsyncGridViewCell::~AsyncGridViewCell() {
    delegate_.reset();
    if (tapGestureRecognizer_) removeGestureRecognizer(tapGestureRecognizer_);
}

// Absolute values make left and right count alike. A move of 30 and 5 is a swipe (30 >= 12, 30 >
// 25); 30 and 6 is not, since 30 > 30 fails.
bool AsyncGridViewCell::isSwipe(double dx, double dy) {
    return std::fabs(dx) >= kMinimumDistance && std::fabs(dx) > kSidewaysFactor * std::fabs(dy);
}

// Needs a cell already owned by a shared_ptr, because of shared_from_this, so a constructor can't
// call it. Null loaders are skipped but keep their place in images_, so indexes still match the
// list handed in.
void AsyncGridViewCell::setImages(std::vector<std::shared_ptr<AsyncImage>> images) {
    SC_ASSERT_MAIN_THREAD();
    images_ = std::move(images);
    auto self = std::dynamic_pointer_cast<AsyncImageDelegate>(shared_from_this());
    for (const auto& loader : images_) {
        if (!loader) continue;
        loader->setDelegate(self);
        if (loader->image()) reloadOnMain(loader);
    }
}

void AsyncGridViewCell::reloadOnMain(const std::shared_ptr<AsyncImage>& loader) {
    if (RunLoop::isMainThread()) {
        reloadImage(*loader);
        return;
    }
    // The posted job holds the loader strongly, so the loader outlives a clearing of images_ until
    // the job has run.
    std::weak_ptr<AsyncGridViewCell> weak = std::static_pointer_cast<AsyncGridViewCell>(shared_from_this());
    MainLoop::post(weak, [loader](auto& self) { self.reloadImage(*loader); });
}

void AsyncGridViewCell::reloadImage(AsyncImage&) {}
CGRect AsyncGridViewCell::imageRectForIndex(long) const { return CGRectZero; }
CGRect AsyncGridViewCell::textRectForIndex(long) const { return CGRectZero; }
void AsyncGridViewCell::drawBackground(CGContext*, const CGRect&, bool) {}

void AsyncGridViewCell::drawContentView(const CGRect& rect, bool highlighted) {
    drawBackground(UIGraphicsGetCurrentContext(), rect, highlighted);
}

void AsyncGridViewCell::didLoadImage(const UIImagePtr&, uint32_t, AsyncImage& loader) {
    reloadOnMain(std::static_pointer_cast<AsyncImage>(loader.shared_from_this()));
}

void AsyncGridViewCell::didFailLoadImageWithId(uint32_t, const ErrorPtr&, AsyncImage& loader) {
    reloadOnMain(std::static_pointer_cast<AsyncImage>(loader.shared_from_this()));
}

// Of this class's own fields just the objects and loaders are dropped; delegate, background
// pictures, isLastRow_ and needsReload_ carry over to the row's next use until set again.
void AsyncGridViewCell::prepareForReuse() {
    FastDrawingTableViewCell::prepareForReuse();
    aggObjects_.clear();
    images_.clear();
}

void AsyncGridViewCell::setHighlighted(bool, bool animated) { FastDrawingTableViewCell::setHighlighted(false, animated); }
void AsyncGridViewCell::setSelected(bool, bool animated) { FastDrawingTableViewCell::setSelected(false, animated); }

void AsyncGridViewCell::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    if (!touches.empty()) startTouchPosition_ = touches.front()->locationInView(this);
    swiping_ = hasSwiped_ = hasSwipedLeft_ = hasSwipedRight_ = false;
    fingerIsMovingLeftOrRight_ = fingerMovingVertically_ = false;
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}

void AsyncGridViewCell::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    if (touches.empty()) return;
    CGPoint at = touches.front()->locationInView(this);
    // Measured from the start, not from the last move, so a finger that drifts back within one
    // point of its starting column is handed to the next responder again.
    fingerIsMovingLeftOrRight_ = std::fabs(at.x - startTouchPosition_.x) >= 1;
    if (fingerIsMovingLeftOrRight_) {
        lookForSwipe(at);
        FastDrawingTableViewCell::touchesMoved(touches, event);
    } else if (auto next = nextResponder()) {
        next->touchesMoved(touches, event);
    }
}

void AsyncGridViewCell::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}

void AsyncGridViewCell::lookForSwipe(CGPoint at) {
    FastDrawingTableViewCell::setSelected(false, false);
    swiping_ = true;
    if (hasSwiped_ || !isSwipe(at.x - startTouchPosition_.x, at.y - startTouchPosition_.y)) return;
    // The flags are set before the post, so an observer given the cell can already read the
    // direction from it.
    hasSwiped_ = true;
    bool right = at.x > startTouchPosition_.x;
    (right ? hasSwipedRight_ : hasSwipedLeft_) = true;
    swiping_ = false;
    NotificationCenter::defaultCenter().post(right ? kSwipeRight : kSwipeLeft, this);
}
