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
}  // namespace

CGRect ZDRSplashScreen::animatedLabelStartFrame(double width) {
    return CGRectMake(width - kLabelStartShift, kLabelY, width, kLabelHeight);
}

CGRect ZDRSplashScreen::animatedLabelEndFrame(double width) { return CGRectMake(0, kLabelY, width, kLabelHeight); }

ZDRSplashScreen::ZDRSplashScreen(const CGRect& frame, platform::UIImagePtr image, const std::string& animatedText,
                                 const std::string& syncText)
    : UIView(frame) {
    SC_ASSERT_MAIN_THREAD();
    setContentMode(platform::UIViewContentMode::Redraw);
    setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    setBackgroundColor(UIColor::clearColor());
    double width = frame.size.width;

    animatedImage_ = std::make_shared<UIImageView>(std::move(image));

    animatedLabel_ = std::make_shared<UILabel>(animatedLabelStartFrame(width));
    animatedLabel_->setText(animatedText);
    animatedLabel_->setAlpha(0);
    animatedLabel_->setBackgroundColor(UIColor::clearColor());
    animatedLabel_->setTextAlignment(platform::NSTextAlignment::Center);

    syncLabel_ = std::make_shared<UILabel>(CGRectMake(0, kSyncLabelY, width, kSyncLabelHeight));
    syncLabel_->setText(syncText);
    syncLabel_->setBackgroundColor(UIColor::clearColor());
    syncLabel_->setTextAlignment(platform::NSTextAlignment::Center);
}

void ZDRSplashScreen::layoutSubviews() {
    UIView::layoutSubviews();
    if (animatedImage_) {
        auto size = animatedImage_->frame().size;
        animatedImage_->setFrame(CGRectMake(kImageX, kImageY, size.width, size.height));
    }
    // In this order, so the labels lie above the image; a view added again keeps its place.
    for (const std::shared_ptr<UIView>& view : {std::static_pointer_cast<UIView>(animatedImage_),
                                                std::static_pointer_cast<UIView>(animatedLabel_),
                                                std::static_pointer_cast<UIView>(syncLabel_)})
        if (view && view->superview().get() != this) addSubview(view);
}

void ZDRSplashScreen::reset() {
    SC_ASSERT_MAIN_THREAD();
    if (animatedLabel_) animatedLabel_->setFrame(animatedLabelStartFrame(frame().size.width));
    setNeedsLayout();
}

void ZDRSplashScreen::animate() {
    SC_ASSERT_MAIN_THREAD();
    auto image = animatedImage_;
    auto label = animatedLabel_;
    double width = frame().size.width;
    if (image)
        UIView::animateWithDuration(1.0, 0, platform::UIViewAnimationOptionRepeat | platform::UIViewAnimationOptionAutoreverse |
                                                 platform::UIViewAnimationOptionAllowUserInteraction,
                                    [image] { image->setAlpha(0); });
    if (!label) return;
    UIView::animateWithDuration(2.0, 0.01, platform::UIViewAnimationOptionAllowUserInteraction,
                                [label] { label->setAlpha(1); });
    UIView::transitionWithView(label, 2.0, platform::UIViewAnimationOptionAllowUserInteraction,
                               [label, width] { label->setFrame(animatedLabelEndFrame(width)); });
}
