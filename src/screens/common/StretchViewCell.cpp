/*
 * Builds a panel from a background picture with a title label above it. The autoresizing masks set
 * in the constructor do the later layout: the picture follows the panel's size and the label stays
 * centred, so only a new title needs new frames.
 */
#include "screens/common/StretchViewCell.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIFont.h"
#include "toolkit/ZDRColorAdditions.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;

StretchViewCell::StretchViewCell(const CGRect& frame) : UIControl(frame) {
    setClipsToBounds(true);
    setAutoresizesSubviews(true);
    backgroundImageView_ = std::make_shared<platform::UIImageView>(bounds());
    backgroundImageView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    // Center draws the picture at its own size; what exceeds the panel is cut off by the clipping
    // above.
    backgroundImageView_->setContentMode(platform::UIViewContentMode::Center);
    addSubview(backgroundImageView_);
    titleLabel_ = std::make_shared<platform::UILabel>(platform::CGRectZero);
    titleLabel_->setFont(platform::UIFont::boldSystemFontOfSize(18));
    titleLabel_->setTextColor(platform::UIColor::whiteColor());
    titleLabel_->setBackgroundColor(UIColorFromHexString("F40"));
    titleLabel_->setOpaque(false);
    titleLabel_->layer()->setCornerRadius(5);
    titleLabel_->setTextAlignment(platform::NSTextAlignment::Center);
    titleLabel_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin | platform::UIViewAutoresizingFlexibleRightMargin |
                                     platform::UIViewAutoresizingFlexibleTopMargin | platform::UIViewAutoresizingFlexibleBottomMargin);
    addSubview(titleLabel_);
}

void StretchViewCell::setTitle(const std::string& title) {
    SC_ASSERT_MAIN_THREAD();
    if (title == title_) return;
    title_ = title;
    titleLabel_->setText(title_);
    titleLabel_->sizeToFit();
    auto size = titleLabel_->frame().size;
    auto b = bounds();
    // In a 100 x 40 panel, a 51 x 21 label starts at (24.5, 9.5). CGRectIntegral widens that to
    // whole points, (24, 9) with 52 x 22, and the negative inset makes it (22, 7) with 56 x 26.
    CGRect frame = platform::CGRectIntegral(platform::CGRectMake(b.size.width / 2 - size.width / 2,
                                                                 b.size.height / 2 - size.height / 2, size.width, size.height));
    titleLabel_->setFrame(platform::CGRectInset(frame, -2, -2));
}
