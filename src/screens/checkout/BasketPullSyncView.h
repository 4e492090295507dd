#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include "screens/checkout/PullDownView.h"

namespace platform {
class UIImageView;
class UILabel;
}  // namespace platform

// The basket's pull-down view: a label and an arrow. Pulled deeper than 70 points the view is armed (state 1):
// the label reads "release_to_sync" and the arrow turns over; back above 70 it is idle again (state 0, "pull_to_
// sync"; exactly 70 changes nothing). Letting go while armed starts a sync through the sync flow (transition 6;
// on the tablet the visible popover is closed first); the table springing back then returns it to idle.
// Main thread only.
class BasketPullSyncView : public PullDownView {
public:
    static constexpr double kThreshold = 70;

    BasketPullSyncView();
    int32_t state() const { return state_; }
    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    const std::shared_ptr<platform::UIImageView>& arrowView() const { return arrowView_; }

    void layoutSubviews() override;
    void didScroll(platform::UIScrollView& scrollView) override;
    void didEndDragging(platform::UIScrollView& scrollView) override;

    // What letting go while armed starts; the sync flow's sync by default (tests replace it).
    static void setSyncStarter(std::function<void()> starter);

private:
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UIImageView> arrowView_;
    int32_t state_ = 0;
};
