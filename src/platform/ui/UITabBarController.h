#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"

namespace platform {

class URLNavigator;

// What every tab bar takes when it sets nothing of its own, as the application sets it once at launch: the
// bar's colour and the colour of the selected item (its title and the icon drawn without an image). Unset
// entries keep the platform's look. Read when a bar is made and when a button is selected or drawn. Main
// thread only.
struct UITabBarAppearance {
    UIColorPtr barTintColor;
    UIColorPtr tintColor;
};

// One button of a tab bar.
class UITabBarButton : public UIView {
public:
    UITabBarButton(std::shared_ptr<UITabBarItem> item, std::function<void()> onTap);
    const std::shared_ptr<UITabBarItem>& item() const { return item_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void layoutSubviews() override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void drawRect(const CGRect& rect) override;

private:
    std::shared_ptr<UITabBarItem> item_;
    std::shared_ptr<UILabel> label_;
    std::function<void()> onTap_;
    bool selected_ = false;
};

// The bar of a tab controller: one button per item, sharing the width equally. 49 points high.
class UITabBar : public UIView {
public:
    explicit UITabBar(const CGRect& frame = CGRectZero);
    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items, std::function<void(size_t)> onTap);
    std::shared_ptr<UITabBarItem> selectedItem() const;
    void setSelectedIndex(long index);
    const std::vector<std::shared_ptr<UITabBarButton>>& buttons() const { return buttons_; }
    // The one font of the titles of the bar's items for a title width (TabTitleFit.h). Each button asks for it
    // as it lays out, so it is worked out once for the titles and width it was last asked for.
    UIFontPtr titleFont(double width) const;
    // The bar's own colour (none: the appearance's bar tint, else a dark grey).
    const UIColorPtr& tintColor() const { return tint_; }
    void setTintColor(UIColorPtr tint);
    void layoutSubviews() override;
    static constexpr double kHeight = 49;
    // The shared appearance; resetAppearance() clears it (tests).
    static UITabBarAppearance& appearance();
    static void resetAppearance();

private:
    mutable std::vector<std::string> titleFontTitles_;
    mutable double titleFontWidth_ = -1;
    mutable UIFontPtr titleFont_;
    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::vector<std::shared_ptr<UITabBarButton>> buttons_;
    long selected_ = -1;
    UIColorPtr tint_;
};

class UITabBarController;

class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(UITabBarController&, const std::shared_ptr<UIViewController>&) {
        return true;
    }
    virtual void tabBarControllerDidSelectViewController(UITabBarController&, const std::shared_ptr<UIViewController>&) {}
};

// The list of the tabs that do not fit on the bar, the root of the "More" navigation controller. Choosing a
// row selects that tab.
class UIMoreListController : public UIViewController {
public:
    explicit UIMoreListController(std::weak_ptr<UITabBarController> owner) : owner_(std::move(owner)) {}
    std::vector<std::shared_ptr<UIViewController>> controllers() const;
    // Selects the controller of the row, as a tap on it does.
    void selectRow(size_t row);
    void viewWillAppear(bool animated) override;
    void loadView() override;

private:
    void rebuildRows();
    std::weak_ptr<UITabBarController> owner_;
};

// A tab controller: its children are the tabs, one of them selected and shown above the tab bar. The bar shows
// at most five buttons: with more than five children the first four get buttons and the fifth button, "More",
// shows a list of the others (moreNavigationController). A tab chosen by the user (tapButton, or a row of the
// More list) is offered to the delegate first (should-select), then shown (the old tab disappears, the new one
// appears, without animation) and reported (did-select); setting the selection in code asks no delegate.
// The content area (transitionView) and the buttons' frames are exposed directly. Main thread only.
class UITabBarController : public UIViewController {
public:
    UITabBarController() = default;
    bool canContainControllers() const override { return true; }
    std::shared_ptr<UIViewController> topSubcontroller() const override { return selectedViewController(); }
    // Selects the controller when it is a tab, else hands it to the selected tab.
    bool addSubcontroller(const std::shared_ptr<UIViewController>& controller, bool animated, int transition) override;
    void bringControllerToFront(const std::shared_ptr<UIViewController>& controller, bool animated) override;

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return tabs_; }
    virtual void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated = false);
    // Gives the tabs from application URLs: each URL's controller from the navigator (none: no tab), wrapped in
    // a navigation controller of the navigator when it cannot contain controllers itself.
    void setTabURLs(const std::vector<std::string>& urls, URLNavigator* navigator = nullptr);

    std::shared_ptr<UIViewController> selectedViewController() const;
    virtual void setSelectedViewController(const std::shared_ptr<UIViewController>& controller);
    // NSNotFound (-1 here) when no tab is selected.
    long selectedIndex() const { return selected_; }
    virtual void setSelectedIndex(long index);

    // A tap on the bar's button at the index (the fifth is "More" with more than five tabs), with the delegate.
    void tapButton(size_t index);

    const std::shared_ptr<UITabBar>& tabBar();
    // The view that holds the selected tab's view.
    const std::shared_ptr<UIView>& transitionView();
    CGRect contentFrame() const;
    std::vector<CGRect> tabBarButtonFrames();
    bool isTabBarHidden() const { return barHidden_; }
    void setTabBarHidden(bool hidden, bool animated = false);
    // Hides the bar while the selected navigation stack's top controller hides the bottom bar.
    void updateTabBarVisibility(bool animated);

    std::shared_ptr<UINavigationController> moreNavigationController();
    // True while the More list (or a tab chosen from it) is shown.
    bool isShowingMore() const { return showingMore_; }

    void setDelegate(const std::shared_ptr<UITabBarControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }

    void viewWillAppear(bool animated) override;
    void loadView() override;
    std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    static constexpr size_t kMaxButtons = 5;

private:
    friend class UIMoreListController;
    // What the content area shows for the selection: the tab, or the More navigation controller.
    std::shared_ptr<UIViewController> shownController() const;
    void show(long index, bool more, bool byUser);
    void rebuildBar();
    void layoutContent();
    bool hasMore() const { return tabs_.size() > kMaxButtons; }
    std::vector<std::shared_ptr<UIViewController>> tabs_;
    long selected_ = -1;
    bool showingMore_ = false;
    bool barHidden_ = false;
    std::shared_ptr<UITabBar> bar_;
    std::shared_ptr<UIView> transition_;
    std::shared_ptr<UINavigationController> more_;
    std::shared_ptr<UITabBarItem> moreItem_;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
};

}  // namespace platform
