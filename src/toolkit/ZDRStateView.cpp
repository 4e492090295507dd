/*
 * The setters only record what belongs to each state; the layout pass is where text and image are
 * looked up, the text is measured, both subviews are filled and the view's own height is set. A
 * state without an entry, or no state at all, gives an empty text and no image. Texts, images and
 * the font can therefore be set in any order before that pass.
 */
#include "toolkit/ZDRStateView.h"
#include <algorithm>
#include "platform/ui/TextMeasurer.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRViewAdditions.h"
#include "platform/ThreadChecker.h"

using namespace platform;

ZDRStateView::ZDRStateView(const CGRect& frame) : UIView(frame) {
    label_ = std::make_shared<UILabel>();
    label_->setFont(ListShopConfig::getFont(config::kScopeShop, "smallFont"));
    label_->setTextColor(ListShopConfig::getColor(config::kScopeShop, "textColor"));
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    addSubview(label_);
    addSubview(imageView_);
    setBackgroundColor(ListShopConfig::getColor(config::kScopeShop, "clear"));
}

void ZDRStateView::setState(std::optional<StateKey> state) {
    SC_ASSERT_MAIN_THREAD();
    if (state == state_) return;
    state_ = state;
    setNeedsLayout();
}

UIImagePtr ZDRStateView::imageForState(StateKey state) const {
    SC_ASSERT_MAIN_THREAD();
    auto it = stateImages_.find(state);
    return it == stateImages_.end() ? nullptr : it->second;
}

UIImagePtr ZDRStateView::image() const { return state_ ? imageForState(*state_) : nullptr; }

void ZDRStateView::layoutSubviews() {
    std::string text;
    if (state_)
        if (auto it = stateTexts_.find(*state_); it != stateTexts_.end()) text = it->second;
    label_->setText(text);
    CGSize size = sizeWithFont(text, font_ ? font_ : label_->font());
    imageView_->setImage(image());
    imageView_->setFrame(CGRectMake(0, 0, 20, 20));
    label_->setFrame(CGRectMake(23, 0, size.width, size.height));
    // The icon's 20 points are the minimum: a text 14 high gives height 20 and centre 10, a text
    // 30 high gives height 30 and centre 15, with the icon staying at the top.
    double h = std::max(size.height, 20.0);
    ZDRAdditions::setHeight(*this, h);
    ZDRAdditions::setTop(*imageView_, 0);
    ZDRAdditions::setCenterY(*label_, h / 2);
}
