#pragma once
// The message a page screen shows in place of a page it cannot show (no document, an error status, a failed
// load): bold, centred, over the upper half of the screen, read by the driver under its accessibility label.
#include <memory>
#include <string>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

inline std::shared_ptr<platform::UILabel> makePageMessage(const platform::CGRect& bounds,
                                                          const platform::UIColorPtr& colour,
                                                          const std::string& accessibilityLabel) {
    using namespace platform;
    auto message = std::make_shared<UILabel>(CGRectMake(20, 0, bounds.size.width - 40, bounds.size.height / 2));
    message->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin);
    message->setFont(UIFont::boldSystemFontOfSize(17));
    message->setTextColor(colour);
    message->setBackgroundColor(UIColor::clearColor());
    message->setTextAlignment(NSTextAlignment::Center);
    message->setNumberOfLines(0);
    message->setAccessibilityLabel(accessibilityLabel);
    return message;
}
