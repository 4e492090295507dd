/*
 * Gives each half of a split view a navigator of its own and routes the root each one sets into
 * that half. A navigator reports a new root to its pane object, which calls setPane, and setPane
 * hands both halves to the base class together. The pane lookups ask the navigators, not the
 * stored roots, so a placeholder is never returned.
 */
#include "platform/ui/URLSplitViewController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ThreadChecker.h"

namespace platform {

// Puts a navigator's root into its pane.
class URLSplitViewController::Pane : public URLNavigatorRootContainer {
public:
    Pane(URLSplitViewController& owner, int index) : owner_(owner), index_(index) {}
    void navigatorSetRootViewController(URLNavigator&, const std::shared_ptr<UIViewController>& controller) override {
        owner_.setPane(index_, controller);
    }

private:
    URLSplitViewController& owner_;
    int index_;
};

URLSplitViewController::URLSplitViewController()
    : left_(std::make_unique<URLNavigator>()),
      right_(std::make_unique<URLNavigator>()),
      leftPane_(std::make_shared<Pane>(*this, 0)),
      rightPane_(std::make_shared<Pane>(*this, 1)) {
    // The navigator holds its root container weakly, so leftPane_ and rightPane_ are what keep the
    // panes alive.
    left_->setRootContainer(leftPane_);
    right_->setRootContainer(rightPane_);
}

URLSplitViewController::~URLSplitViewController() = default;

void URLSplitViewController::setPane(int index, const std::shared_ptr<UIViewController>& controller) {
    roots_[index] = controller;
    // Fills both slots, even when only one navigator has opened something; a null root, as
    // removeAllViewControllers sets it, also turns into an empty controller.
    for (auto& root : roots_)
        if (!root) root = std::make_shared<UIViewController>();
    setViewControllers({roots_[0], roots_[1]});
}

std::shared_ptr<UINavigationController> URLSplitViewController::leftNavigationController() const {
    SC_ASSERT_MAIN_THREAD();
    return std::dynamic_pointer_cast<UINavigationController>(left_->rootViewController());
}

std::shared_ptr<UINavigationController> URLSplitViewController::rightNavigationController() const {
    SC_ASSERT_MAIN_THREAD();
    return std::dynamic_pointer_cast<UINavigationController>(right_->rootViewController());
}

std::shared_ptr<UIViewController> URLSplitViewController::leftTopViewController() const {
    SC_ASSERT_MAIN_THREAD();
    auto nav = leftNavigationController();
    return nav ? nav->topViewController() : left_->rootViewController();
}

std::shared_ptr<UIViewController> URLSplitViewController::rightTopViewController() const {
    SC_ASSERT_MAIN_THREAD();
    auto nav = rightNavigationController();
    return nav ? nav->topViewController() : right_->rootViewController();
}

}  // namespace platform
