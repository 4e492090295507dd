#pragma once
#include <memory>
#include "platform/ui/UIButton.h"

class AggregatePosition;

// A button with the stretchable add-to-basket background ("contentbar_addtobasket_halvik.png" fitted into
// 50 x 50 points, stretching from the middle of its width), carrying the basket position it stands for. It
// never shows a selected look. The background is made once for the process when first needed (looked for
// again while the bundle has none). Main thread only.
class AmountButton : public platform::UIButton {
public:
    explicit AmountButton(const platform::CGRect& frame = platform::CGRectZero);

    const std::shared_ptr<AggregatePosition>& position() const { return position_; }
    void setPosition(std::shared_ptr<AggregatePosition> position) { position_ = std::move(position); }
    // The part of the content that stretches (unit rectangle): (0, 0, 10, 0), as given.
    const platform::CGRect& contentStretch() const { return contentStretch_; }

    void setSelected(bool) override {}

    // The background image shared by all buttons; none while the bundle has no such image.
    static platform::UIImagePtr sharedBackground();

private:
    std::shared_ptr<AggregatePosition> position_;
    platform::CGRect contentStretch_ = platform::CGRectMake(0, 0, 10, 0);
};
