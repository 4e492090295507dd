#pragma once
#include <memory>
#include <vector>
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIViewController.h"

namespace platform {

class UISplitViewController;

class UISplitViewControllerDelegate {
public:
    virtual ~UISplitViewControllerDelegate() = default;
    // The master pane is hidden (portrait): the item is the split-view button that shows it.
    virtual void splitViewControllerWillHideViewController(UISplitViewController&, const std::shared_ptr<UIViewController>&,
                                                           const std::shared_ptr<UIBarButtonItem>&) {}
    virtual void splitViewControllerWillShowViewController(UISplitViewController&, const std::shared_ptr<UIViewController>&,
                                                           const std::shared_ptr<UIBarButtonItem>&) {}
};

// Two panes side by side on a tablet: the master (left, 320 points) and the detail (the rest). In portrait the
// master is hidden and the split-view button (splitViewButton) shows the delegate where to offer it; in
// landscape both show. Both panes get the appearance and rotation callbacks. Main thread only.
class UISplitViewController : public UIViewController {
public:
    bool canContainControllers() const override { return true; }
    std::shared_ptr<UIViewController> topSubcontroller() const override { return detailViewController(); }
    bool addSubcontroller(const std::shared_ptr<UIViewController>& controller, bool animated, int transition) override {
        auto detail = detailViewController();
        return detail && detail->addSubcontroller(controller, animated, transition);
    }
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return panes_; }
    // Master first, then detail.
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers);
    std::shared_ptr<UIViewController> masterViewController() const { return panes_.empty() ? nullptr : panes_[0]; }
    std::shared_ptr<UIViewController> detailViewController() const { return panes_.size() < 2 ? nullptr : panes_[1]; }
    bool isMasterHidden() const;
    const std::shared_ptr<UIBarButtonItem>& splitViewButton();
    void setDelegate(const std::shared_ptr<UISplitViewControllerDelegate>& delegate) { delegate_ = delegate; }

    void loadView() override;
    std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;
    void willRotateToInterfaceOrientation(UIInterfaceOrientation to, double duration) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    void viewWillAppear(bool animated) override;

    static constexpr double kMasterWidth = 320;

private:
    void layoutPanes();
    std::vector<std::shared_ptr<UIViewController>> panes_;
    std::shared_ptr<UIBarButtonItem> button_;
    std::weak_ptr<UISplitViewControllerDelegate> delegate_;
    bool masterWasHidden_ = false;
};

}  // namespace platform
