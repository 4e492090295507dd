#include "config/CustomPopoverBackgroundView.h"
#include <algorithm>
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIBarItems.h"

using platform::CGRectMake;

namespace config {

namespace {

// The arrow's position along its side of length `side`: centred, moved by the offset, at most side - 40 and
// at least 5. The centre term is computed in double and rounded as a float (halves away from zero).
double arrowPosition(double side, float offset) {
    float centre = static_cast<float>((side - CustomPopoverBackgroundView::kArrowBase) / 2 + offset);
    double position = std::round(centre);
    return std::max(std::min(position, side - 40), 5.0);
}

// The picture with the frame's caps, made smaller where the picture is: caps that together come to more than its
// side (a popover frame of 80 by 30 points against caps of 91 and 98) read beyond the picture, and the frame is
// drawn as scattered corners round an empty middle. Each pair shrinks alike until a point is left to stretch.
platform::UIImagePtr resizableWithinImage(const platform::UIImagePtr& image, platform::UIEdgeInsets caps) {
    return image ? image->resizableImageWithCapInsets(image->capInsetsWithin(caps)) : nullptr;
}

}  // namespace

CustomPopoverBackgroundView::CustomPopoverBackgroundView(const platform::CGRect& frame)
    : UIPopoverBackgroundView(frame) {
    ConfigLook look;
    top_ = look.image(kScopeShop, "popoverTopArrowImage");
    left_ = look.image(kScopeShop, "popoverLeftArrowImage");
    bottom_ = look.image(kScopeShop, "popoverBottomArrowImage");
    right_ = look.image(kScopeShop, "popoverRightArrowImage");
    auto background = look.image(kScopeShop, "popoverBgImage");
    background = resizableWithinImage(background, platform::UIEdgeInsetsMake(49, 46, 49, 45));
    background_ = std::make_shared<platform::UIImageView>(background);
    arrow_ = std::make_shared<platform::UIImageView>(platform::CGRectZero);
    addSubview(background_);
    addSubview(arrow_);
}

void CustomPopoverBackgroundView::setCustomButtonAppearance() {
    ConfigLook look;
    // Buttons keep 10 points at either end, back buttons 13 on the arrow side; the middle stretches.
    auto set = [&look](const char* name, const platform::UIEdgeInsets& caps, auto setter) {
        if (auto image = look.image(kScopeShop, name)) setter(resizableWithinImage(image, caps));
    };
    const auto button = platform::UIEdgeInsetsMake(0, 10, 0, 10), back = platform::UIEdgeInsetsMake(0, 13, 0, 10);
    using Item = platform::UIBarButtonItem;
    set("barButtonBg", button, [](platform::UIImagePtr i) { Item::setAppearanceBackgroundImage(std::move(i), false); });
    set("barButtonBgPressed", button,
        [](platform::UIImagePtr i) { Item::setAppearanceBackgroundImage(std::move(i), true); });
    set("barButtonBgBack", back,
        [](platform::UIImagePtr i) { Item::setAppearanceBackButtonBackgroundImage(std::move(i), false); });
    set("barButtonBgBackPressed", back,
        [](platform::UIImagePtr i) { Item::setAppearanceBackButtonBackgroundImage(std::move(i), true); });
}

void CustomPopoverBackgroundView::setArrowOffset(double offset) {
    arrowOffset_ = static_cast<float>(offset);
    setNeedsLayout();
}

void CustomPopoverBackgroundView::setArrowDirection(unsigned direction) {
    arrowDirection_ = direction;
    setNeedsLayout();
}

void CustomPopoverBackgroundView::layoutSubviews() {
    const double W = bounds().size.width, H = bounds().size.height;
    switch (arrowDirection_) {
    case kUp:
        background_->setFrame(CGRectMake(0, 17, W, H - 19));
        arrow_->setImage(top_);
        arrow_->setFrame(CGRectMake(arrowPosition(W, arrowOffset_), 0, kArrowBase, kArrowHeight));
        break;
    case kDown:
        background_->setFrame(CGRectMake(0, 0, W, H - 17));
        arrow_->setImage(bottom_);
        arrow_->setFrame(CGRectMake(arrowPosition(W, arrowOffset_), H - 19, kArrowBase, kArrowHeight));
        break;
    case kLeft:
        background_->setFrame(CGRectMake(17, 0, W - 19, H));
        arrow_->setImage(left_);
        arrow_->setFrame(CGRectMake(0, arrowPosition(H, arrowOffset_), kArrowHeight, kArrowBase));
        break;
    case kRight:
        background_->setFrame(CGRectMake(0, 0, W - 17, H));
        arrow_->setImage(right_);
        arrow_->setFrame(CGRectMake(W - 19, arrowPosition(H, arrowOffset_), kArrowHeight, kArrowBase));
        break;
    default:
        background_->setFrame(CGRectMake(0, 0, W, H));
        arrow_->setFrame(CGRectMake(0, 0, kArrowBase, kArrowHeight));
        break;
    }
}

}  // namespace config
