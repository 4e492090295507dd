/*
 * Draws a left-pointing arrow button as a path and wraps it in a bar item as its custom view. The
 * constructor stores one style per control state in the button, sizes it to its title and hands it
 * over. From then on, each measuring or drawing looks up the style for the button's state at that
 * moment. The styles go in before the sizing, because the measurement reads its font from them.
 */
#include "toolkit/ZDRBackBarButtonItem.h"
#include <cmath>
#include <map>
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"

using namespace platform;

namespace {

// Draws the arrow-shaped button in the style of its current state, the title centred in the body.
class BackArrowButton : public UIButton {
public:
    std::map<unsigned, ZDRBackBarButtonItem::Style> styles;

    CGSize sizeThatFits(CGSize) const override {
        // A title 40.3 points wide gives 41 + 12 + 10 = 63 points; drawRect then leaves it 63 - 10
        // - 6 = 47, so 3 spare points on either side.
        const auto& style = styleNow();
        CGSize text = sizeWithFont(titleForState(UIControlStateNormal), style.font);
        return {std::ceil(text.width) + 12 + kPoint, 30};
    }
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        const auto& style = styleNow();
        CGRect b = bounds();
        double r = style.cornerRadius, w = b.size.width, h = b.size.height;
        // The path runs clockwise from the tip at the middle of the left edge, and closing it adds
        // the lower slant. The half-point offsets keep the one-point line inside the bounds at the
        // top, right and bottom, where it would otherwise be cut in half.
        c->beginPath();
        c->moveToPoint(0, h / 2);
        c->addLineToPoint(kPoint, 0.5);
        c->addLineToPoint(w - r, 0.5);
        c->addArc(w - r - 0.5, r + 0.5, r, 1.5 * M_PI, 2 * M_PI, false);
        c->addLineToPoint(w - 0.5, h - r - 0.5);
        c->addArc(w - r - 0.5, h - r - 0.5, r, 0, 0.5 * M_PI, false);
        c->addLineToPoint(kPoint, h - 0.5);
        c->closePath();
        c->setFillColor(style.tint);
        c->setStrokeColor(UIColor::colorWithWhite(0, 0.35));
        c->setLineWidth(1);
        c->drawPath(CGPathDrawingMode::FillStroke);
        c->setFillColor(UIColor::whiteColor());
        double textHeight = sizeWithFont(currentTitle(), style.font).height;
        c->drawText(currentTitle(), CGRectMake(kPoint, (h - textHeight) / 2, w - kPoint - 6, textHeight), style.font,
                    NSLineBreakMode::TruncateTail, NSTextAlignment::Center);
    }

private:
    static constexpr double kPoint = 10;  // how far the arrow's tip lies left of the body
    const ZDRBackBarButtonItem::Style& styleNow() const {
        // Other state bits are masked out. A combination such as highlighted plus selected has no
        // entry of its own and falls back to the normal style.
        auto it = styles.find(state() & (UIControlStateHighlighted | UIControlStateDisabled | UIControlStateSelected));
        if (it == styles.end()) it = styles.find(UIControlStateNormal);
        // Static because the method returns a reference, which must outlive the call; it serves
        // only while no normal style is stored.
        static const ZDRBackBarButtonItem::Style none{"toolbarBackButton", 0, 4.5, UIColor::grayColor(),
                                                     UIFont::boldSystemFontOfSize(12)};
        return it == styles.end() ? none : it->second;
    }
};

}  // namespace

ZDRBackBarButtonItem::Style ZDRBackBarButtonItem::styleForState(unsigned state, const UIColorPtr& color) {
    Style style;
    style.name = "toolbarBackButton";
    style.state = state;
    style.tint = color ? color : UIColor::grayColor();
    // Pressed, the tint darkens; disabled, it pales.
    if (state == UIControlStateHighlighted && color) style.tint = color->colorWithAlphaComponent(0.7);
    // The alpha is applied only to a given colour; without one, every state shows the same grey.
    if (state == UIControlStateDisabled && color) style.tint = color->colorWithAlphaComponent(0.4);
    style.font = UIFont::boldSystemFontOfSize(12);
    return style;
}

ZDRBackBarButtonItem::ZDRBackBarButtonItem(const std::string& title, UIBarButtonItemStyle, UIColorPtr color,
                                           const void* target, std::function<void()> action) {
    auto button = std::make_shared<BackArrowButton>();
    button->setTitle(title, UIControlStateNormal);
    button->setOpaque(false);
    button->setBackgroundColor(UIColor::clearColor());
    // The handler holds its own copy of the action. An empty one is not registered, since calling
    // an empty std::function throws.
    if (action) button->addTarget(target, [action](UIControl&, const UIEvent*) { action(); }, UIControlEventTouchUpInside);
    for (unsigned state : {unsigned(UIControlStateNormal), unsigned(UIControlStateHighlighted),
                           unsigned(UIControlStateDisabled), unsigned(UIControlStateSelected)})
        button->styles[state] = styleForState(state, color);
    button->sizeToFit();
    button_ = button;
    setCustomView(button);
}
