/*
 * Draws a menu button whose normal and highlighted looks are two gradient pictures, rendered once
 * in the constructor at the size of the frame it is given. The button itself then only switches
 * between background images and title colours.
 */
#include "screens/catalog/ActionMenuButton.h"
#include <algorithm>
#include "platform/ui/CALayer.h"
#include "platform/ui/CGContext.h"
#include "toolkit/ZDRGradientView.h"

using namespace platform;

ActionMenuButton::ActionMenuButton(const CGRect& frame, const std::string& title) : UIButton(frame) {
    layer()->setCornerRadius(10);
    // The corner radius alone does not cut the background picture; clipping makes the corners
    // round.
    setClipsToBounds(true);
    titleLabel()->setFont(UIFont::boldSystemFontOfSize(20));
    setTitle(title, UIControlStateNormal);
    setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    setBackgroundImage(backgroundImageWithStartColor(UIColor::colorWithRed(1, 1, 1), UIColor::colorWithRed(0.67, 0.67, 0.67), frame),
                       UIControlStateNormal);
    setBackgroundImage(backgroundImageWithStartColor(UIColor::colorWithRed(0.36, 0.5, 0.93), UIColor::colorWithRed(0, 0.29, 0.9), frame),
                       UIControlStateHighlighted);
}

UIImagePtr ActionMenuButton::backgroundImageWithStartColor(const UIColorPtr& start, const UIColorPtr& end, const CGRect& frame) {
    // At least 1 by 1, since an image context needs an area: a frame of 300 by 0 gives a picture
    // of 300 by 1.
    CGSize size = CGSizeMake(std::max(1.0, frame.size.width), std::max(1.0, frame.size.height));
    auto gradient = std::make_shared<ZDRGradientView>(CGRectMake(0, 0, size.width, size.height));
    gradient->setColors({start, end});
    UIGraphicsBeginImageContextWithOptions(size, false, 0);
    if (auto* context = UIGraphicsGetCurrentContext()) gradient->layer()->renderInContext(*context);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    // Pairs with the begin call above even when no context came and nothing was drawn.
    UIGraphicsEndImageContext();
    return image;
}
