/*
 * Arranges tabs in a row, keeps one of them selected and moves the arrow to it. A touch goes from
 * the tab's handler through tabSelected to the delegate and changes nothing in the bar: the
 * selection moves only through setSelectedTab. New tabs or hidden indexes merely ask for a layout,
 * and it is the layout that adds and removes tab subviews, sets their frames and then places the
 * arrow. The tint feeds a gradient layer that is kept and updated.
 */
#include "toolkit/ZDRTabBar.h"
#include <algorithm>
#include "platform/ui/CALayer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIImage.h"
#include "toolkit/ZDRColorAdditions.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::UIColorPtr;

namespace {

constexpr double kTabBarDefaultTint = 0.18;
constexpr double kTabBarLineGrey = 0.263;

// The gradient's stops: location and the hue, saturation and brightness change of the tint (the fourth is the
// tint itself).
struct TabBarGradientStop {
    double location;
    float saturation, brightness;
    bool tint;
};
// Two stops share location 0.49, so the colour jumps there to the plain tint instead of blending,
// which splits the bar into a lighter upper and a darker lower half.
constexpr TabBarGradientStop kTabBarGradientStops[] = {
    {0, -0.5f, 0.25f, false},   {0.02, -0.35f, 0.18f, false}, {0.49, -0.1f, 0.05f, false},
    {0.49, 0, 0, true},         {0.98, 0.05f, -0.05f, false}, {1, 0.05f, -0.4f, false},
};

}  // namespace

ZDRTabBar::ZDRTabBar(const CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(true);
    setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight |
                        platform::UIViewAutoresizingFlexibleTopMargin);
    // Going through the setter creates the gradient and border layers; tint_ is still null here,
    // so its equality test does not return early.
    setTintColor(platform::UIColor::colorWithRed(kTabBarDefaultTint, kTabBarDefaultTint, kTabBarDefaultTint));
}

ZDRTabBar::~ZDRTabBar() {
    // Tabs are shared and can outlive the bar, so the entries registered under its address are
    // taken out.
    for (auto& tab : tabs_) tab->removeTarget(this, platform::UIControlEventTouchDown);
}

// The old tabs are released before the list is replaced, so a tab present in both lists is not
// registered twice. The tabs must not be null, as they are used without a test.
void ZDRTabBar::setTabs(std::vector<std::shared_ptr<ZDRTab>> tabs) {
    SC_ASSERT_MAIN_THREAD();
    for (auto& tab : tabs_) {
        tab->removeTarget(this, platform::UIControlEventTouchDown);
        tab->removeFromSuperview();
    }
    tabs_ = std::move(tabs);
    if (selected_ && std::find(tabs_.begin(), tabs_.end(), selected_) == tabs_.end()) selected_.reset();
    // The handler holds weak pointers because the bar owns the tabs and the tabs own their
    // handlers: strong ones would keep both alive for good. If no shared_ptr owns the bar yet,
    // weakSelf is empty and touches do nothing, so the bar must be owned before it gets its tabs.
    std::weak_ptr<ZDRTabBar> weakSelf = std::static_pointer_cast<ZDRTabBar>(weak_from_this().lock());
    for (auto& tab : tabs_) {
        tab->setUserInteractionEnabled(true);
        std::weak_ptr<ZDRTab> weakTab = tab;
        tab->addTarget(this, [weakSelf, weakTab](platform::UIControl&, const platform::UIEvent*) {
            auto self = weakSelf.lock();
            auto touched = weakTab.lock();
            if (self && touched) self->tabSelected(*touched);
        }, platform::UIControlEventTouchDown);
    }
    setNeedsLayout();
}

void ZDRTabBar::setHiddenTabIndexes(std::vector<uint32_t> indexes) {
    SC_ASSERT_MAIN_THREAD();
    hidden_ = std::move(indexes);
    setNeedsLayout();
}

bool ZDRTabBar::isTabHidden(size_t index) const {
    SC_ASSERT_MAIN_THREAD();
    return std::find(hidden_.begin(), hidden_.end(), index) != hidden_.end();
}

// Counts tabs rather than subtracting the number of hidden indexes, so duplicate or out-of-range
// indexes do not distort the result.
size_t ZDRTabBar::visibleTabCount() const {
    SC_ASSERT_MAIN_THREAD();
    size_t count = 0;
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (!isTabHidden(i)) ++count;
    return count;
}

double ZDRTabBar::tabWidth(double barWidth, size_t placedTabs) {
    if (placedTabs == 0) return 0;
    double n = static_cast<double>(placedTabs);
    // A bar 320 wide with 5 tabs has 6 gaps: (320 - 12) / 5 = 61.6.
    return std::max(0.0, (barWidth - kTabGap * (n + 1)) / n);
}

// Null clears the selection. The same tab again leaves the selected states alone and only places
// the arrow.
void ZDRTabBar::setSelectedTab(const std::shared_ptr<ZDRTab>& tab, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (tab != selected_) {
        selected_ = tab;
        if (selected_) selected_->setSelected(true);
        for (auto& other : tabs_)
            if (other != selected_) other->setSelected(false);
    }
    positionArrowAnimated(animated);
}

void ZDRTabBar::tabSelected(const ZDRTab& tab) {
    SC_ASSERT_MAIN_THREAD();
    auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& t) { return t.get() == &tab; });
    if (it == tabs_.end()) return;
    // The index counts hidden tabs too, so hiding one does not renumber the others.
    if (auto d = delegate()) d->tabBarDidSelectTabAtIndex(*this, static_cast<int32_t>(it - tabs_.begin()));
}

void ZDRTabBar::setShowArrow(bool show) {
    SC_ASSERT_MAIN_THREAD();
    if (show == showArrow_) return;
    showArrow_ = show;
    if (show) {
        auto arrow = std::make_shared<platform::UIImageView>();
        arrow->setImage(platform::UIImage::imageNamed(kArrowImage));
        arrow->sizeToFit();
        CGRect frame = arrow->frame();
        // An arrow 10 points high gets y = -8: it stands above the bar and reaches 2 points into
        // it.
        frame.origin.y = 2 - frame.size.height;
        arrow->setFrame(frame);
        arrow_ = arrow;
        addSubview(arrow);
        positionArrowAnimated(false);
    } else {
        if (arrow_) arrow_->removeFromSuperview();
        arrow_.reset();
    }
}

void ZDRTabBar::positionArrowAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!arrow_) return;
    // Only a selected tab that is placed has an arrow over it.
    bool placed = false;
    // The superview test matters after setTabs: a new tab joins the bar only at the next layout,
    // and until then its frame is no position in the bar. That layout ends by placing the arrow
    // again.
    if (selected_) {
        auto it = std::find(tabs_.begin(), tabs_.end(), selected_);
        placed = it != tabs_.end() && !isTabHidden(static_cast<size_t>(it - tabs_.begin())) &&
                 selected_->superview().get() == this;
    }
    arrow_->setHidden(!placed);
    if (!placed) return;
    CGRect tab = selected_->frame();
    CGRect frame = arrow_->frame();
    // Only x changes: over a tab at 65 with width 63, an arrow 10 wide goes to 65 + 31.5 - 5 =
    // 91.5.
    frame.origin.x = tab.origin.x + tab.size.width / 2 - frame.size.width / 2;
    if (animated) {
        UIView::beginAnimations("positionArrow");
        UIView::setAnimationDuration(kArrowDuration);
        arrow_->setFrame(frame);
        UIView::commitAnimations();
    } else {
        arrow_->setFrame(frame);
    }
}

void ZDRTabBar::setTintColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (color == tint_) return;
    tint_ = std::move(color);
    bool created = false;
    if (!gradient_) {
        gradient_ = platform::CAGradientLayer::layer();
        border_ = platform::CALayer::layer();
        created = true;
    }
    gradient_->setFrame(bounds());
    std::vector<UIColorPtr> colors;
    std::vector<double> locations;
    for (const TabBarGradientStop& stop : kTabBarGradientStops) {
        // With a null tint every stop gets the null colour and addHue is not called.
        colors.push_back(stop.tint || !tint_ ? tint_ : ZDRAdditions::addHue(tint_, 0, stop.saturation, stop.brightness));
        locations.push_back(stop.location);
    }
    gradient_->setColors(std::move(colors));
    gradient_->setLocations(std::move(locations));
    border_->setFrame(CGRectMake(0, -1, bounds().size.width, 1));
    border_->setBackgroundColor(platform::UIColor::blackColor());
    // The layers are inserted once, the gradient at the bottom; later tints only update them.
    if (created) {
        layer()->insertSublayerAtIndex(gradient_, 0);
        layer()->addSublayer(border_);
    }
    setNeedsDisplay();
}

void ZDRTabBar::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
    setNeedsDisplay();
}

void ZDRTabBar::layoutSubviews() {
    UIView::layoutSubviews();
    CGRect b = bounds();
    double width = tabWidth(b.size.width, visibleTabCount());
    CGRect running = CGRectMake(b.origin.x, b.origin.y, width, b.size.height);
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const auto& tab = tabs_[i];
        if (isTabHidden(i)) {
            // A tab hidden after it was placed leaves the bar.
            if (tab->superview().get() == this) tab->removeFromSuperview();
            continue;
        }
        // With W = 320 and 5 tabs the first tab is at 2, 61.6 wide. The next rectangle, 63.6 to
        // 125.2, is rounded outwards to 63 to 126, so the second tab is at 65 and 63 wide, and the
        // fifth ends at 323.
        running.origin.x += kTabGap;
        tab->setFrame(running);
        if (tab->superview().get() != this) addSubview(tab);
        running = platform::CGRectIntegral(CGRectMake(running.origin.x + running.size.width, running.origin.y,
                                                      running.size.width, running.size.height));
    }
    // The arrow stays above the tabs.
    if (arrow_) bringSubviewToFront(arrow_);
    // These layers do not follow the view's size by themselves, so each layout resizes them.
    if (gradient_) gradient_->setFrame(b);
    if (border_) border_->setFrame(CGRectMake(0, -1, b.size.width, 1));
    // Comes last because it reads the selected tab's new frame and superview.
    positionArrowAnimated(false);
}

void ZDRTabBar::drawRect(const CGRect& rect) {
    platform::CGContext* context = platform::UIGraphicsGetCurrentContext();
    if (!context) return;
    context->setStrokeColor(platform::UIColor::colorWithWhite(kTabBarLineGrey));
    context->setLineWidth(1);
    context->beginPath();
    // A stroke is centred on its path, so width 1 at y = 1 covers 0.5 to 1.5.
    context->moveToPoint(0, 1);
    context->addLineToPoint(rect.size.width, 1);
    context->strokePath();
}
