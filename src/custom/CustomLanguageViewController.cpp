/*
 * Spreads the table over the whole frame and makes its container the screen's view; the background
 * takes the view's bounds, whatever frame the caller passes.
 */
#include "custom/CustomLanguageViewController.h"
#include "config/BackgroundView.h"

using namespace platform;

void CustomLanguageViewController::doLoadView() {
    // Read first, because setView below replaces the view this frame comes from.
    CGRect frame = view()->frame();
    containerFrame_ = CGRectMake(0, 0, frame.size.width, frame.size.height);
    installTable(CGRectMake(0, 0, frame.size.width, frame.size.height));
    setView(container_);
}

std::shared_ptr<UIView> CustomLanguageViewController::backgroundViewWithFrame(const CGRect&) {
    return std::make_shared<config::BackgroundView>(view()->bounds(), "languageSelection");
}
