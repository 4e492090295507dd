/*
 * Builds a bar item around a container view and switches it between idle and busy. The title is
 * kept in buttonTitle_, because start blanks the one on the button and stop has to put it back.
 * Changes of the enabled state come in through setEnabled or through the enabledChanged hook, and
 * busyChange_ tells the hook which of them are the item's own.
 */
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "toolkit/ZDRButton.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectIntegral;
using platform::CGRectMake;

std::shared_ptr<ZDRActivityBarButtonItem> ZDRActivityBarButtonItem::make(const std::string& title,
                                                                         platform::UIImagePtr image,
                                                                         platform::UIBarButtonItemStyle style,
                                                                         platform::UIColorPtr, Action action) {
    auto item = std::make_shared<ZDRActivityBarButtonItem>();
    auto button = ZDRButton::make(platform::UIFont::boldSystemFontOfSize(platform::UIFont::kSmallSystemFontSize), title,
                                  std::move(image));
    button->setSegmentedControlStyle(platform::UISegmentedControlStyle::Bar);
    // The item owns the button and the button owns this handler, so a strong capture would form a
    // cycle and neither would be freed.
    std::weak_ptr<ZDRActivityBarButtonItem> weakItem = item;
    button->addTarget(item.get(), [weakItem](platform::UIControl&, const platform::UIEvent*) {
        if (auto self = weakItem.lock()) self->press();
    }, platform::UIControlEventTouchUpInside);
    button->setFrame(CGRectIntegral(button->frame()));

    auto container = std::make_shared<platform::UIView>(button->frame());
    container->setBackgroundColor(platform::UIColor::clearColor());
    container->setOpaque(false);
    container->addSubview(button);

    auto indicator = std::make_shared<platform::UIActivityIndicatorView>(platform::UIActivityIndicatorViewStyle::White);
    // Centres the indicator by size alone, half a point low, then widens the frame to whole
    // points. A 60 × 30 button and a 20 × 20 indicator give x 20 and y 5.5, which becomes y 5 and
    // height 21.
    CGRect b = button->frame();
    CGRect i = indicator->frame();
    indicator->setFrame(CGRectIntegral(CGRectMake((b.size.width - i.size.width) * 0.5,
                                                  (b.size.height - i.size.height) * 0.5 + 0.5, i.size.width,
                                                  i.size.height)));
    container->insertSubviewAboveSubview(indicator, button);

    item->setCustomView(container);
    item->setAction(std::move(action));
    item->button_ = std::move(button);
    item->indicator_ = std::move(indicator);
    item->buttonTitle_ = title;
    item->UIBarItem::setTitle(title);
    // Puts the new item into the idle state; it needs button_, indicator_ and buttonTitle_ filled
    // in by the lines above.
    item->stop();
    item->setStyle(style);
    return item;
}

void ZDRActivityBarButtonItem::start() {
    indicator_->startAnimating();
    button_->setTitle("");
    // Raised just around the base call, so that enabledChanged does not pass the busy state on to
    // the button.
    busyChange_ = true;
    UIBarButtonItem::setEnabled(false);
    busyChange_ = false;
}

void ZDRActivityBarButtonItem::stop() {
    indicator_->stopAnimating();
    button_->setTitle(buttonTitle_);
    busyChange_ = true;
    UIBarButtonItem::setEnabled(true);
    busyChange_ = false;
}

bool ZDRActivityBarButtonItem::isBusy() const { return indicator_->isAnimating(); }

void ZDRActivityBarButtonItem::setTitle(const std::string& title) {
    SC_ASSERT_MAIN_THREAD();
    buttonTitle_ = title;
    UIBarItem::setTitle(title);
    button_->setTitle(title);
}

void ZDRActivityBarButtonItem::setEnabled(bool enabled) {
    SC_ASSERT_MAIN_THREAD();
    button_->setEnabled(enabled);
    UIBarButtonItem::setEnabled(enabled);
}

void ZDRActivityBarButtonItem::enabledChanged() {
    UIBarButtonItem::enabledChanged();
    // button_ is null until make has filled it in, so a change before that reaches the item alone.
    if (button_ && !busyChange_) button_->setEnabled(isEnabled());
}
