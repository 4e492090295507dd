#pragma once
#include <memory>
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UIViewController.h"

// A search display that keeps the navigation bar of its contents controller on screen while it is active (the
// platform's hides it). Switching on or off hides the bar without animation, lets the platform's search
// display switch, shows the bar again without animation, and then makes the search bar first responder
// (switched on) or resigns it (switched off); switching to the state it is in does nothing.
//
// The platform's search display is made by its own factory and cannot be derived from outside the UI layer, so
// this class holds one and is used in its place. No screen makes one yet. Main thread only.
class ZDRNonHidingSearchController {
public:
    static std::shared_ptr<ZDRNonHidingSearchController> make(
        const std::shared_ptr<platform::UISearchBar>& searchBar,
        const std::shared_ptr<platform::UIViewController>& contentsController);

    const std::shared_ptr<platform::UISearchDisplayController>& displayController() const { return display_; }
    bool isActive() const { return display_->isActive(); }
    void setActive(bool active, bool animated);

private:
    std::shared_ptr<platform::UISearchDisplayController> display_;
};
