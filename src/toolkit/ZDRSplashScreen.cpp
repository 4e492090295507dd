#include "toolkit/ZDRSplashScreen.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::UIColor;
using platform::UIImageView;
using platform::UILabel;
using platform::UIView;

namespace {
constexpr double kImageX = 319, kImageY = 73;
constexpr double kLabelY = 416, kLabelHeight = 107, kLabelStartShift = 400;
constexpr double kSyncLabelY = 656, kSyncLabelHeight = 50;
// The places above are a tablet's screen. A splash too short to hold the second line (a phone's screen) takes the
// whole composition at the scale of its height, and one too narrow for the image places the image at the scale of
// its width: laid out as on the tablet, the loading line would lie below a phone's screen and the image past its
// right edge.
constexpr double kTabletWidth = 768, kTabletHeight = 1024;

double verticalScale(const platform::CGSize& size) {
    return size.height < kSyncLabelY + kSyncLabelHeight ? size.height / kTabletHeight : 1;
}
}  // namespace

CGRect ZDRSplashScreen::animatedLabelStartFrame(const platform::CGSize& size) {
    const double scale = verticalScale(size);
    return CGRectMake(size.width - kLabelStartShift, kLabelY * scale, size.width, kLabelHeight * scale);
}

CGRect ZDRSplashScreen::animatedLabelEndFrame(const platform::CGSize& size) {
    const double scale = verticalScale(size);
    return CGRectMake(0, kLabelY * scale, size.width, kLabelHeight * scale);
}

ZDRSplashScreen::ZDRSplashScreen(const CGRect& frame, platform::UIImagePtr image, const std::string& animatedText,
                                 const std::string& syncText)
    : UIView(frame) {
    SC_ASSERT_MAIN_THREAD();
    setContentMode(platform::UIViewContentMode::Redraw);
    setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    setBackgroundColor(UIColor::clearColor());
    const double width = frame.size.width, scale = verticalScale(frame.size);

    animatedImage_ = std::make_shared<UIImageView>(std::move(image));

    animatedLabel_ = std::make_shared<UILabel>(animatedLabelStartFrame(frame.size));
    animatedLabel_->setText(animatedText);
    animatedLabel_->setAlpha(0);
    animatedLabel_->setBackgroundColor(UIColor::clearColor());
    animatedLabel_->setTextAlignment(platform::NSTextAlignment::Center);

    syncLabel_ = std::make_shared<UILabel>(CGRectMake(0, kSyncLabelY * scale, width, kSyncLabelHeight * scale));
    syncLabel_->setText(syncText);
    syncLabel_->setBackgroundColor(UIColor::clearColor());
    syncLabel_->setTextAlignment(platform::NSTextAlignment::Center);
}

void ZDRSplashScreen::layoutSubviews() {
    UIView::layoutSubviews();
    if (animatedImage_) {
        auto size = animatedImage_->frame().size;
        const auto bounds = frame().size;
        const double x = bounds.width < kImageX + size.width ? kImageX * bounds.width / kTabletWidth : kImageX;
        animatedImage_->setFrame(CGRectMake(x, kImageY * verticalScale(bounds), size.width, size.height));
    }
    // In this order, so the labels lie above the image; a view added again keeps its place.
    for (const std::shared_ptr<UIView>& view : {std::static_pointer_cast<UIView>(animatedImage_),
                                                std::static_pointer_cast<UIView>(animatedLabel_),
                                                std::static_pointer_cast<UIView>(syncLabel_)})
        if (view && view->superview().get() != this) addSubview(view);
}

void ZDRSplashScreen::reset() {
    SC_ASSERT_MAIN_THREAD();
    if (animatedLabel_) animatedLabel_->setFrame(animatedLabelStartFrame(frame().size));
    setNeedsLayout();
}

void ZDRSplashScreen::animate() {
    SC_ASSERT_MAIN_THREAD();
    auto image = animatedImage_;
    auto label = animatedLabel_;
    const auto size = frame().size;
    if (image)
        UIView::animateWithDuration(1.0, 0, platform::UIViewAnimationOptionRepeat | platform::UIViewAnimationOptionAutoreverse |
                                                 platform::UIViewAnimationOptionAllowUserInteraction,
                                    [image] { image->setAlpha(0); });
    if (!label) return;
    UIView::animateWithDuration(2.0, 0.01, platform::UIViewAnimationOptionAllowUserInteraction,
                                [label] { label->setAlpha(1); });
    UIView::transitionWithView(label, 2.0, platform::UIViewAnimationOptionAllowUserInteraction,
                               [label, size] { label->setFrame(animatedLabelEndFrame(size)); });
}
