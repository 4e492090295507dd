#pragma once
#include <memory>
#include "platform/ui/UISplitViewController.h"
#include "platform/ui/URLNavigator.h"

namespace platform {

// The navigator's split view: two panes, each run by a URL navigator of its own with its own URL map. The first
// controller a navigator opens becomes its pane's root (in a navigation controller when it cannot contain
// controllers); later pushes go onto that pane's stack. A pane nobody opened shows an empty controller. The
// split-view button (the base's) offers the hidden left pane in portrait. Main thread only.
class URLSplitViewController : public UISplitViewController {
public:
    URLSplitViewController();
    ~URLSplitViewController() override;

    URLNavigator& leftNavigator() { return *left_; }
    URLNavigator& rightNavigator() { return *right_; }
    // The navigation controller of a pane (none before its navigator opened something).
    std::shared_ptr<UINavigationController> leftNavigationController() const;
    std::shared_ptr<UINavigationController> rightNavigationController() const;
    // The controller on top of each pane's stack.
    std::shared_ptr<UIViewController> leftTopViewController() const;
    std::shared_ptr<UIViewController> rightTopViewController() const;

private:
    class Pane;
    void setPane(int index, const std::shared_ptr<UIViewController>& controller);
    std::unique_ptr<URLNavigator> left_, right_;
    std::shared_ptr<Pane> leftPane_, rightPane_;
    std::shared_ptr<UIViewController> roots_[2];
};

}  // namespace platform
