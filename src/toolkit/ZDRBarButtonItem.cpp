/*
 * Builds a bar item of fixed size from a button and a caption label in one container view, and
 * keeps both so that callers can fill them in later.
 */
#include "toolkit/ZDRBarButtonItem.h"
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

using platform::CGRectMake;

std::shared_ptr<ZDRBarButtonItem> ZDRBarButtonItem::make() {
    auto item = std::make_shared<ZDRBarButtonItem>();
    item->setWidth(69);
    config::ConfigLook look;
    auto container = std::make_shared<platform::UIView>(CGRectMake(0, 0, 69, 44));
    container->setBackgroundColor(look.colorOrDefault(config::kScopeShop, "clear"));
    auto button = platform::UIButton::buttonWithType(platform::UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 3, 69, 41));
    button->setBounds(CGRectMake(0, 3, 69, 41));
    button->setShowsTouchWhenHighlighted(true);
    auto label = std::make_shared<platform::UILabel>(CGRectMake(0, 31, 69, 13));
    label->setBackgroundColor(look.colorOrDefault(config::kScopeShop, "clear"));
    container->addSubview(button);
    // Added after the button, so the caption lies over it: the button spans 3 to 44 vertically,
    // the label 31 to 44.
    container->addSubview(label);
    item->setCustomView(container);
    // The locals are moved from only here, after their last use above.
    item->button_ = std::move(button);
    item->label_ = std::move(label);
    return item;
}
