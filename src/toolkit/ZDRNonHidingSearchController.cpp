/*
 * Holds a platform search display and switches it on and off, looking up the navigation controller
 * through the contents controller at each switch instead of keeping it.
 */
#include "toolkit/ZDRNonHidingSearchController.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"

std::shared_ptr<ZDRNonHidingSearchController> ZDRNonHidingSearchController::make(
    const std::shared_ptr<platform::UISearchBar>& searchBar,
    const std::shared_ptr<platform::UIViewController>& contentsController) {
    auto controller = std::make_shared<ZDRNonHidingSearchController>();
    controller->display_ = platform::UISearchDisplayController::make(searchBar, contentsController);
    return controller;
}

void ZDRNonHidingSearchController::setActive(bool active, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (active == display_->isActive()) return;
    auto contents = display_->searchContentsController();
    auto navigation = contents ? contents->navigationController() : nullptr;
    // The hiding and the showing must stay on either side of the display's own switch. Without a
    // navigation controller both are skipped, and just the search display and the first responder
    // change.
    if (navigation) navigation->setNavigationBarHidden(true, false);
    display_->setActive(active, animated);
    if (navigation) navigation->setNavigationBarHidden(false, false);
    if (auto bar = display_->searchBar()) {
        if (active) bar->becomeFirstResponder();
        else bar->resignFirstResponder();
    }
}
