/*
 * Fits one bundle image into a small square, makes it stretchable, and shares it among the buttons
 * built here.
 */
#include "toolkit/AmountButton.h"
#include "model/AggregatePosition.h"
#include "platform/ThreadChecker.h"
#include "toolkit/ListShopConfig.h"

platform::UIImagePtr AmountButton::sharedBackground() {
    SC_ASSERT_MAIN_THREAD();
    static platform::UIImagePtr background;
    // Only a finished image is kept; a failed step returns none and leaves this empty, so the next
    // call tries again.
    if (background) return background;
    auto image = platform::UIImage::imageNamed("contentbar_addtobasket_halvik.png");
    if (!image) return nullptr;
    auto fitted = image->resizedImageWithContentMode(platform::UIViewContentMode::ScaleAspectFit, {50, 50},
                                                     platform::CGInterpolationQuality::High);
    if (!fitted) return nullptr;
    // The left cap is half the fitted width, cut to a whole number: 50 gives 25.
    background = fitted->stretchableImageWithLeftCapWidth(static_cast<int>(fitted->size().width / 2), 0);
    return background;
}

AmountButton::AmountButton(const platform::CGRect& frame) : platform::UIButton(frame) {
    setTitle("", platform::UIControlStateNormal);
    setTitleColor(ListShopConfig::getColor(config::kScopeShop, "lightBackground"), platform::UIControlStateNormal);
    setBackgroundImage(sharedBackground(), platform::UIControlStateNormal);
}
