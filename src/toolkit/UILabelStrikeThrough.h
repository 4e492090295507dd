#pragma once
#include "platform/ui/UILabel.h"

// A label with a line through it: 1 point in its text colour across the whole width at half the height, drawn
// under the text (also when there is no text). Main thread only.
class UILabelStrikeThrough : public platform::UILabel {
public:
    using platform::UILabel::UILabel;
    void drawRect(const platform::CGRect& rect) override;
};
