/*
 * Builds a selectable strip of thumbs from what a delegate supplies and keeps the current one
 * grown. setNeedsReload marks the strip, and the next layout pass fetches the thumbs, places them
 * in a row, tells the delegate and scrolls to the current index. A finished touch travels from the
 * thumb through its delegate link to the strip, which scrolls to the thumb's tag and then informs
 * its own delegate. Scrolling feeds back into the alpha of the two gradient bands. The links from
 * scroller and thumbs to the strip need a shared owner, so they are made after construction.
 */
#include "toolkit/ZDRThumbScrollView.h"
#include <algorithm>
#include <map>
#include <string>
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {

// The thumbs' bundle images, loaded once for all (looked for again while missing).
UIImagePtr sharedImage(const char* name) {
    static std::map<std::string, UIImagePtr> images;
    // A new name gets a null entry, which the reference lets the next line fill in place; a failed
    // load leaves it null, and that triggers the next try.
    auto& image = images[name];
    if (!image) image = UIImage::imageNamed(name);
    return image;
}

std::shared_ptr<UIImageView> imageViewAt(const char* name, const CGRect& frame) {
    auto view = std::make_shared<UIImageView>(frame);
    view->setImage(sharedImage(name));
    return view;
}

constexpr unsigned kAnimationOptions = UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionAllowUserInteraction;

}  // namespace

// ---- ZDRThumbImageView

ZDRThumbImageView::ZDRThumbImageView(UIImagePtr image, int32_t index) : UIView(CGRectMake(0, 0, 51, 44)), index_(index) {
    setUserInteractionEnabled(true);
    setExclusiveTouch(true);
    setBackgroundColor(UIColor::whiteColor());
    borderView_ = imageViewAt("Bottom_BG_Thumb.png", CGRectMake(0, 0, 51, 44));
    borderView_->setAutoresizesSubviews(true);
    addSubview(borderView_);
    // Leaves 1 point of the frame image visible at each side and 2 at the top, since 1 + 49 + 1 =
    // 51; the bottom edges meet at 2 + 42 = 44.
    thumbView_ = std::make_shared<UIImageView>(CGRectMake(1, 2, 49, 42));
    thumbView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    thumbView_->setImage(std::move(image));
    addSubview(thumbView_);
    grayOverlay_ = imageViewAt("BNB_44_WhiteLine_GrayBackground.png", CGRectMake(0, 0, 51, 44));
    addSubview(grayOverlay_);
}

void ZDRThumbImageView::setThumbImage(UIImagePtr image) { thumbView_->setImage(std::move(image)); }

// rest() calls both shadow getters, so the first grow or shrink creates the pair, whichever comes
// first.
const std::shared_ptr<UIImageView>& ZDRThumbImageView::shadowLeftImageView() {
    SC_ASSERT_MAIN_THREAD();
    if (!shadowLeft_) {
        shadowLeft_ = imageViewAt("Bottom_BG_ShadowLeft.png", CGRectMake(0, 0, 14, 44));
        addSubview(shadowLeft_);
    }
    return shadowLeft_;
}

const std::shared_ptr<UIImageView>& ZDRThumbImageView::shadowRightImageView() {
    SC_ASSERT_MAIN_THREAD();
    if (!shadowRight_) {
        shadowRight_ = imageViewAt("Bottom_BG_ShadowRight.png", CGRectMake(37, 0, 14, 44));
        addSubview(shadowRight_);
    }
    return shadowRight_;
}

// The grown border spans -2 to 53 across and -3 to 44 down: it spills past the thumb's sides and
// top while the bottom edge stays where it was.
void ZDRThumbImageView::frameAndPicture(bool grown) {
    if (grown) {
        borderView_->setFrame(CGRectMake(-2, -3, 55, 47));
        borderView_->setImage(sharedImage("Bottom_BG_Active_Frame.png"));
        thumbView_->setFrame(CGRectMake(-1, -1, 53, 45));
    } else {
        borderView_->setFrame(CGRectMake(0, 0, 51, 44));
        borderView_->setImage(sharedImage("Bottom_BG_Thumb.png"));
        thumbView_->setFrame(CGRectMake(1, 2, 49, 42));
    }
}

// At rest the shadows lie transparent inside the thumb, at 0 to 14 and 37 to 51. Grown, they slide
// out until they touch the active border: the left one ends at -2 and the right one starts at 53.
// These numbers must change together with those in frameAndPicture.
void ZDRThumbImageView::rest(bool grown) {
    auto& left = shadowLeftImageView();
    auto& right = shadowRightImageView();
    left->setAlpha(grown ? 1 : 0);
    right->setAlpha(grown ? 1 : 0);
    left->setFrame(grown ? CGRectMake(-16, 2, 14, 44) : CGRectMake(0, 0, 14, 44));
    right->setFrame(grown ? CGRectMake(53, 0, 14, 44) : CGRectMake(37, 0, 14, 44));
    grayOverlay_->setAlpha(grown ? 0 : 1);
}

void ZDRThumbImageView::growEndState() {
    SC_ASSERT_MAIN_THREAD();
    frameAndPicture(true);
    rest(true);
}

void ZDRThumbImageView::shrinkEndState() {
    SC_ASSERT_MAIN_THREAD();
    frameAndPicture(false);
    rest(false);
    // The shadows may have been added after the veil, and an animated grow raises border and
    // picture above it, so the veil has to be put back on top.
    bringSubviewToFront(grayOverlay_);
}

void ZDRThumbImageView::animate(bool grown) {
    // Both blocks hold the thumb strongly, so it outlives a removal from the strip while they are
    // kept. The thumb must already be owned by a shared_ptr.
    auto self = std::static_pointer_cast<ZDRThumbImageView>(shared_from_this());
    UIView::animateWithDuration(kAnimationDuration, 0, kAnimationOptions, [self, grown] { self->frameAndPicture(grown); });
    UIView::animateWithDuration(kAnimationDuration, 0, kAnimationOptions, [self, grown] {
        self->rest(grown);
        if (!grown) self->setAlpha(1);
    });
}

void ZDRThumbImageView::growWithAnimation(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!animated) {
        growEndState();
        return;
    }
    // Each call raises one view to the very top, so the order matters: the picture ends up above
    // its border, and both above the veil that is fading out.
    bringSubviewToFront(borderView_);
    bringSubviewToFront(thumbView_);
    animate(true);
}

void ZDRThumbImageView::shrinkWithAnimation(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!animated) {
        shrinkEndState();
        return;
    }
    bringSubviewToFront(borderView_);
    bringSubviewToFront(thumbView_);
    // Raised last, so that the veil fades in over the picture instead of behind it.
    bringSubviewToFront(grayOverlay_);
    animate(false);
}

void ZDRThumbImageView::touchesBegan(const UITouchSet&, const UIEvent*) {
    if (auto d = delegate()) d->thumbSelectionStarted(*this);
}

// The end of a touch selects the thumb wherever the finger lifts; a cancelled touch selects
// nothing, because touchesCancelled is overridden to do nothing.
void ZDRThumbImageView::touchesEnded(const UITouchSet&, const UIEvent*) {
    if (auto d = delegate()) d->thumbSelectionEnded(*this);
}

// ---- ZDRThumbScrollView

ZDRThumbScrollView::ZDRThumbScrollView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    double W = frame.size.width, H = frame.size.height;
    thumbScrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, H - kStripHeight, W, H));
    thumbScrollView_->setBackgroundColor(UIColor::clearColor());
    thumbScrollView_->setAlwaysBounceHorizontal(true);
    thumbScrollView_->setAlwaysBounceVertical(false);
    thumbScrollView_->setShowsHorizontalScrollIndicator(false);
    thumbScrollView_->setShowsVerticalScrollIndicator(false);
    thumbScrollView_->setCanCancelContentTouches(false);
    // A grown thumb's border starts 3 points above the thumb's own top, which is the scroller's
    // top edge, so clipping would cut it off.
    thumbScrollView_->setClipsToBounds(false);
    background_ = imageViewAt("Bottom_BG_00_30perc_opacity.png", CGRectMake(0, H - kStripHeight, W, H));
    transparentOverlayLeft_ = imageViewAt("Bottom_BG_02_Band_WhiteGradients_left.png", CGRectMake(0, H - kStripHeight, 200, H));
    transparentOverlayRight_ =
        imageViewAt("Bottom_BG_02_Band_WhiteGradients_right.png", CGRectMake(W - 200, H - kStripHeight, 200, H));
    // The order of adding is the stacking order: background below the thumbs, gradient bands above
    // them.
    addSubview(background_);
    addSubview(thumbScrollView_);
    addSubview(transparentOverlayLeft_);
    addSubview(transparentOverlayRight_);
    // No delegate can be set yet, so the reload below just zeroes the count and leaves
    // needsReload_ true for the first layout pass. setDelegate does not request a reload, so a
    // delegate set after that pass needs a call to setNeedsReload.
    setNeedsReload();
    active_ = true;
    reloadIfNeeded();
}

ZDRThumbScrollView::~ZDRThumbScrollView() {
    if (fadeInTimer_) MainLoop::cancel(fadeInTimer_);
}

void ZDRThumbScrollView::linkScroller() {
    // The scroller reports to the strip once the strip is shared (not yet in its constructor).
    if (scrollerLinked_) return;
    auto self = weak_from_this().lock();
    if (!self) return;
    // The aliasing constructor shares the strip's ownership count while pointing at its
    // UIScrollViewDelegate base.
    thumbScrollView_->setDelegate(std::shared_ptr<UIScrollViewDelegate>(self, static_cast<UIScrollViewDelegate*>(this)));
    scrollerLinked_ = true;
}

void ZDRThumbScrollView::setNeedsReload() {
    SC_ASSERT_MAIN_THREAD();
    needsReload_ = true;
    setNeedsLayout();
}

// Leaves needsReload_ set on purpose of the caller: layoutSubviews tests it again afterwards to
// decide whether to place the thumbs, and clears it there.
void ZDRThumbScrollView::reloadIfNeeded() {
    SC_ASSERT_MAIN_THREAD();
    if (!needsReload_) return;
    for (auto& thumb : thumbs_)
        if (thumb->superview() == thumbScrollView_) thumb->removeFromSuperview();
    thumbs_.clear();
    auto d = delegate();
    if (!d) {
        thumbCount_ = 0;
        return;
    }
    // Keeps the delegate's own figure, with a negative one taken as zero; it can exceed
    // thumbs_.size() when the delegate returns null for an index.
    thumbCount_ = std::max(0, d->numberOfThumbsInthumbScrollView(*this));
    auto self = weak_from_this().lock();
    for (int32_t i = 0; i < thumbCount_; ++i) {
        auto thumb = d->thumbScrollViewThumbAtIndex(*this, i);
        if (!thumb) continue;  // a missing thumb leaves no hole in the list
        if (self) thumb->setDelegate(std::shared_ptr<ZDRThumbImageViewDelegate>(self, static_cast<ZDRThumbImageViewDelegate*>(this)));
        thumbScrollView_->addSubview(thumb);
        thumbs_.push_back(thumb);
    }
}

// Thumbs are placed only in a pass that follows setNeedsReload; other passes leave their frames
// alone and just refresh the hidden state.
void ZDRThumbScrollView::layoutSubviews() {
    UIView::layoutSubviews();
    linkScroller();
    reloadIfNeeded();
    margin_ = 0;
    if (needsReload_ && !thumbs_.empty()) {
        double w = thumbs_[0]->frame().size.width;
        // One width more than the number of thumbs is counted: five thumbs of 51 make 306, which
        // in a strip 320 wide starts the row at 7, while six make 357 and start at 0.
        double total = w * double(thumbs_.size() + 1);
        double W = bounds().size.width;
        double x = total < W ? (W - total) * 0.5 : 0;
        for (size_t i = 0; i < thumbs_.size(); ++i) {
            CGSize size = thumbs_[i]->frame().size;
            thumbs_[i]->setFrame(CGRectMake(x, 0, size.width, size.height));
            // The tag is the position in thumbs_; thumbSelectionEnded reads it back as the index
            // to select.
            thumbs_[i]->setTag(long(i));
            x += size.width;
        }
        thumbScrollView_->setContentSize({x + margin_, kStripHeight});
        // The delegate is told first, so an index it stores with setCurrentThumbIndex during this
        // call is the one scrolled to next. While the index is still -1, that scroll returns at
        // once.
        if (auto d = delegate()) d->thumbsDidLoad();
        scrollToPageAtIndex(currentThumbIndex_, false);
    }
    needsReload_ = false;
    hideIfNeeded();
}

void ZDRThumbScrollView::hideIfNeeded() { setHidden(thumbs_.size() <= 1); }

void ZDRThumbScrollView::scrollToPageAtIndex(int32_t index, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (thumbs_.empty() || index < 0 || size_t(index) >= thumbs_.size()) return;
    if (currentThumbIndex_ >= 0 && size_t(currentThumbIndex_) < thumbs_.size()) {
        auto& current = thumbs_[size_t(currentThumbIndex_)];
        // Selecting the current thumb again must not shrink it, as it is about to be grown.
        if (index != currentThumbIndex_) current->shrinkWithAnimation(animated);
        thumbScrollView_->addSubview(current);
    }
    thumbs_[size_t(index)]->growWithAnimation(animated);
    currentThumbIndex_ = index;
    double w = thumbs_[0]->frame().size.width, W = bounds().size.width;
    // Scrolls only when the thumbs are wider than the strip, which also keeps the clamp's upper
    // bound above its lower one. The first thumb's width stands for all. With ten thumbs of 51 in
    // 320 points, index 5 gives 255 + 25.5 - 160 = 120.5, index 0 is raised from -134.5 to 0, and
    // index 9 is cut from 324.5 to 190.
    if (w * thumbCount_ > W) {
        double x = index * w + w * 0.5 - W * 0.5 + margin_;
        x = std::clamp(x, 0.0, w * thumbCount_ - W);
        thumbScrollView_->setContentOffset({x, 0}, animated);
    }
    recalculateWhiteTransparency();
    setNeedsDisplay();
}

void ZDRThumbScrollView::recalculateWhiteTransparency() {
    SC_ASSERT_MAIN_THREAD();
    double x = thumbScrollView_->contentOffset().x;
    double W = bounds().size.width;
    // A band disappears within 50 points of its end; the left end is tested first and wins if both
    // apply. With content 510 wide in a strip of 320, the left band shows from offset 50 and the
    // right one goes beyond 140.
    if (x < 50) {
        transparentOverlayLeft_->setAlpha(0);
        transparentOverlayRight_->setAlpha(1);
    } else if (x > thumbScrollView_->contentSize().width - W - 50) {
        transparentOverlayRight_->setAlpha(0);
        transparentOverlayLeft_->setAlpha(1);
    } else {
        transparentOverlayLeft_->setAlpha(1);
        transparentOverlayRight_->setAlpha(1);
    }
    // Overrides the choice above for short strips, counting 50 points per thumb: in 320 points,
    // six thumbs (300) show no bands and seven (350) keep them.
    if (thumbScrollView_->bounds().size.width > thumbCount_ * 50.0) {
        transparentOverlayLeft_->setAlpha(0);
        transparentOverlayRight_->setAlpha(0);
    }
}

void ZDRThumbScrollView::thumbSelectionEnded(ZDRThumbImageView& thumb) {
    cancelAnimations_ = true;
    // fadeInTimer_ holds the fade-out scheduled by fadeOutWithDelay; a selection calls it off and
    // makes the strip fully opaque again.
    if (fadeInTimer_) MainLoop::cancel(fadeInTimer_);
    fadeInTimer_ = 0;
    setAlpha(1);
    auto index = int32_t(thumb.tag());
    scrollToPageAtIndex(index, true);
    // Told after the scroll, so currentThumbIndex() already returns the new index inside the
    // callback. Touching the current thumb again is reported too.
    if (auto d = delegate()) d->thumbScrollViewDidChangeCurrentPageIndex(*this, index);
}

void ZDRThumbScrollView::fadeIn() {
    if (RunLoop::isMainThread()) {
        fadeInOnMainThread();
        return;
    }
    std::weak_ptr<ZDRThumbScrollView> weak = std::static_pointer_cast<ZDRThumbScrollView>(shared_from_this());
    // The task carries a weak reference, so a queued fade does not keep the strip alive.
    MainLoop::post(weak, [](auto& self) { self.fadeInOnMainThread(); });
}

void ZDRThumbScrollView::fadeInOnMainThread() {
    SC_ASSERT_MAIN_THREAD();
    setTransform(CGAffineTransformIdentity);
    auto self = std::static_pointer_cast<ZDRThumbScrollView>(shared_from_this());
    UIView::animateWithDuration(kFadeDuration, 0, kAnimationOptions, [self] { self->setAlpha(1); });
    active_ = true;
}

void ZDRThumbScrollView::fadeOutWithDelay(double seconds) {
    SC_ASSERT_MAIN_THREAD();
    // Replaces a pending fade-out, so repeated calls restart the delay and the last one counts.
    if (fadeInTimer_) MainLoop::cancel(fadeInTimer_);
    std::weak_ptr<ZDRThumbScrollView> weak = std::static_pointer_cast<ZDRThumbScrollView>(shared_from_this());
    fadeInTimer_ = MainLoop::addTimer(weak, Clock::fromSeconds(seconds), false, &ZDRThumbScrollView::fadeOutWithTimer);
}

void ZDRThumbScrollView::fadeOutWithTimer() {
    // The one-shot timer has fired, so its id is dropped before anything could try to cancel it.
    fadeInTimer_ = 0;
    fadeOut();
}

void ZDRThumbScrollView::fadeOut() {
    SC_ASSERT_MAIN_THREAD();
    active_ = false;
    setTransform(CGAffineTransformIdentity);
    auto self = std::static_pointer_cast<ZDRThumbScrollView>(shared_from_this());
    std::weak_ptr<ZDRThumbScrollView> weak = self;
    // active_ is already false while the strip is still fading. The completion ignores its flag,
    // so the delegate hears of the move out whether or not the animation finished.
    UIView::animateWithDuration(kFadeDuration, 0, kAnimationOptions, [self] { self->setAlpha(0); }, [weak](bool) {
        if (auto strip = weak.lock())
            if (auto d = strip->delegate()) d->thumbScrollViewDidMoveOut();
    });
}

void ZDRThumbScrollView::reloadImageWithIndex(int32_t index) {
    if (RunLoop::isMainThread()) {
        reloadImageOnMainThreadWithIndex(index);
        return;
    }
    std::weak_ptr<ZDRThumbScrollView> weak = std::static_pointer_cast<ZDRThumbScrollView>(shared_from_this());
    MainLoop::post(weak, [index](auto& self) { self.reloadImageOnMainThreadWithIndex(index); });
}

void ZDRThumbScrollView::reloadImageOnMainThreadWithIndex(int32_t index) {
    SC_ASSERT_MAIN_THREAD();
    // Checked here and not before posting, because the thumbs may have been reloaded by the time a
    // posted call runs.
    if (index < 0 || size_t(index) >= thumbs_.size()) return;
    auto d = delegate();
    if (!d) return;
    auto image = d->thumbScrollViewThumbImageAtIndex(*this, index);
    if (!image) return;
    auto& thumb = thumbs_[size_t(index)];
    thumb->setThumbImage(image);
    thumbScrollView_->bringSubviewToFront(thumb);
    thumb->setNeedsDisplay();
}

// ---- ZDRTopThumbScrollView

void ZDRTopThumbScrollView::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    // The scroll view's own handling is not called; without a next responder the event ends here.
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
