#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"
#include "toolkit/ZDRTab.h"

namespace platform {
class CALayer;
class CAGradientLayer;
}  // namespace platform
class ZDRTabBar;

// Told when a tab of the bar is touched, with its index in the bar's tabs.
class ZDRTabBarDelegate {
public:
    virtual ~ZDRTabBarDelegate() = default;
    virtual void tabBarDidSelectTabAtIndex(ZDRTabBar& tabBar, int32_t index) = 0;
};

// The drawn tab bar: a row of tabs over a gradient made from one tint colour, a black line above its top edge
// and an optional arrow over the selected tab.
//
// Layout: the n tabs that are not hidden share the width W with 2 points before, between and after them: the
// first is (W - 2 (n + 1)) / n wide, and from the second on positions and widths are whole points (the running
// rectangle is made integral after each tab), so the row may end a few points beyond the bar. Hidden tabs are
// taken out of the bar. With every tab hidden, or no tabs, nothing is placed; a width that leaves no room gives
// tabs of width 0. A hidden index that names no tab hides nothing.
//
// The arrow sits over the selected tab when that tab is placed, and is hidden otherwise. Main thread only.
class ZDRTabBar : public platform::UIView {
public:
    explicit ZDRTabBar(const platform::CGRect& frame = platform::CGRectZero);
    ~ZDRTabBar() override;

    const std::vector<std::shared_ptr<ZDRTab>>& tabs() const { return tabs_; }
    // The old tabs leave the bar; each new tab tells the bar of its touch-down.
    void setTabs(std::vector<std::shared_ptr<ZDRTab>> tabs);
    const std::vector<uint32_t>& hiddenTabIndexes() const { return hidden_; }
    void setHiddenTabIndexes(std::vector<uint32_t> indexes);
    bool isTabHidden(size_t index) const;
    // The tabs that are placed (not hidden).
    size_t visibleTabCount() const;
    // The width of the first placed tab for a bar width and a number of placed tabs; 0 when none is placed or
    // the width leaves no room.
    static double tabWidth(double barWidth, size_t placedTabs);

    const std::shared_ptr<ZDRTab>& selectedTab() const { return selected_; }
    void setSelectedTab(const std::shared_ptr<ZDRTab>& tab, bool animated = true);
    // Tells the delegate of the tab's index; nothing for a tab that is not in the bar.
    void tabSelected(const ZDRTab& tab);

    bool showArrow() const { return showArrow_; }
    void setShowArrow(bool show);
    const std::shared_ptr<platform::UIImageView>& arrow() const { return arrow_; }
    void setArrow(std::shared_ptr<platform::UIImageView> arrow) { arrow_ = std::move(arrow); }
    void positionArrowAnimated(bool animated);

    const platform::UIColorPtr& tintColor() const { return tint_; }
    // A new colour object builds the gradient's six colours from it (the layers made at the first one).
    void setTintColor(platform::UIColorPtr color);
    const std::shared_ptr<platform::CAGradientLayer>& gradientLayer() const { return gradient_; }
    const std::shared_ptr<platform::CALayer>& borderLine() const { return border_; }

    std::shared_ptr<ZDRTabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZDRTabBarDelegate> delegate) { delegate_ = std::move(delegate); }

    void setFrame(const platform::CGRect& frame) override;
    void layoutSubviews() override;
    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ZDRTabBar"; }

    static constexpr const char* kArrowImage = "ZDRTabBarController.bundle/tab-arrow.png";
    static constexpr double kTabGap = 2;
    static constexpr double kArrowDuration = 0.2;

private:
    std::vector<std::shared_ptr<ZDRTab>> tabs_;
    std::vector<uint32_t> hidden_;
    std::shared_ptr<ZDRTab> selected_;
    std::shared_ptr<platform::UIImageView> arrow_;
    std::weak_ptr<ZDRTabBarDelegate> delegate_;
    std::shared_ptr<platform::CAGradientLayer> gradient_;
    std::shared_ptr<platform::CALayer> border_;
    bool showArrow_ = false;
    platform::UIColorPtr tint_;
};
