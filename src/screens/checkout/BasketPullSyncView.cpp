/*
 * Follows the table's scroll offset with a two-state switch and starts a sync when a drag ends
 * while armed. Only didScroll changes the state; didEndDragging just reads it, so the return to
 * idle relies on further scroll events.
 */
#include "screens/checkout/BasketPullSyncView.h"
#include <cmath>
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "shell/SyncProcessor.h"
#include "toolkit/ScreenLook.h"

using namespace platform;

namespace {
std::function<void()>& syncStarter() {
    // One starter shared by all these views.
    static std::function<void()> starter;
    return starter;
}
void startSync() {
    // An empty function counts as none, so setting one brings back the default.
    if (syncStarter()) {
        syncStarter()();
        return;
    }
    if (auto processor = SyncProcessor::instance()) processor->startWithTransitionType(SyncProcessor::kStartSync, nullptr);
}
}  // namespace

void BasketPullSyncView::setSyncStarter(std::function<void()> starter) { syncStarter() = std::move(starter); }

BasketPullSyncView::BasketPullSyncView() {
    setBackgroundColor(ScreenLook::color("pullToRefreshBackground"));
    label_ = std::make_shared<UILabel>();
    label_->setBackgroundColor(UIColor::clearColor());
    label_->setFont(UIFont::systemFontOfSize(13));
    label_->setAlpha(0.3);
    label_->setText(ZDRLocalizedString("pull_to_sync"));
    arrowView_ = std::make_shared<UIImageView>(UIImage::imageNamed("sync_arrow.png"));
    arrowView_->setAlpha(0.3);
    addSubview(label_);
    addSubview(arrowView_);
}

void BasketPullSyncView::layoutSubviews() {
    PullDownView::layoutSubviews();
    auto size = bounds().size;
    // Placed from the bottom edge, which a pull uncovers first: at height 400 the label starts at
    // 330 and the arrow spans 335 to 395.
    label_->setFrame(CGRectMake(81, size.height - 70, size.width - 81, 70));
    arrowView_->setFrame(CGRectMake(29, size.height - 65, 23, 60));
}

void BasketPullSyncView::didScroll(UIScrollView& scrollView) {
    const double y = scrollView.contentOffset().y;
    // Pulling down makes the offset negative: -71 arms, -69 disarms. Testing the state too runs
    // each animation once per crossing.
    if (state_ == 0 && y < -kThreshold) {
        state_ = 1;
        label_->setText(ZDRLocalizedString("release_to_sync"));
        // The copied pointer keeps the arrow alive for the animation without capturing this view.
        auto arrow = arrowView_;
        UIView::animateWithDuration(0.25, [arrow] { arrow->setTransform(CGAffineTransformMakeRotation(M_PI)); });
    } else if (state_ == 1 && y > -kThreshold) {
        state_ = 0;
        label_->setText(ZDRLocalizedString("pull_to_sync"));
        auto arrow = arrowView_;
        UIView::animateWithDuration(0.25, [arrow] { arrow->setTransform(CGAffineTransformMakeRotation(0)); });
    }
}

void BasketPullSyncView::didEndDragging(UIScrollView&) {
    if (state_ != 1) return;
    startSync();
}
