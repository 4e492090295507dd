#pragma once
#include <memory>
#include "platform/ui/UIView.h"

class ZDRTabBar;

// The root view of the drawn tab bar controller: the selected screen's view (the content view, not owned:
// its controller owns it) above the bar at the bottom. Hiding the bar slides it out below the view and gives
// the content the whole height. Main thread only.
class ZDRTabBarView : public platform::UIView {
public:
    explicit ZDRTabBarView(const platform::CGRect& frame = platform::CGRectZero);

    const std::shared_ptr<ZDRTabBar>& tabBar() const { return tabBar_; }
    void setTabBar(std::shared_ptr<ZDRTabBar> tabBar);
    std::shared_ptr<platform::UIView> contentView() const { return contentView_.lock(); }
    // The old content view leaves; the new one fills the view above the bar and goes to the back.
    void setContentView(const std::shared_ptr<platform::UIView>& view);

    bool tabBarHidden() const { return tabBarHidden_; }
    // With H the view's height: the bar's y becomes H (hidden) or H - 49 (shown), every other subview's height
    // that same value; inside an animation of the platform's default duration when animated.
    void setTabBarHidden(bool hidden, bool animated = false);

    void layoutSubviews() override;
    std::string className() const override { return "ZDRTabBarView"; }

    static constexpr double kSlideDistance = 49;

private:
    std::weak_ptr<platform::UIView> contentView_;
    std::shared_ptr<ZDRTabBar> tabBar_;
    bool tabBarHidden_ = false;
};
