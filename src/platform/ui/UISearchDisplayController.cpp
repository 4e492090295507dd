/*
 * Runs a search session on the events the search bar reports: editing starts it, text shows or
 * hides the results table, cancel ends it. setActive is the one place where active_ changes, and
 * its steps run between a Will and a Did message to the delegate. The results table is kept once
 * made, while the dimming control and the navigation observation last for one session. Both
 * overlays are subviews of the contents view, placed by coveredFrame. The contents controller,
 * data source and delegates are held weakly, so they are locked and checked at each use.
 */
#include "platform/ui/UISearchDisplayController.h"
#include <algorithm>
#include "platform/NotificationCenter.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace platform {

std::shared_ptr<UISearchDisplayController> UISearchDisplayController::make(
    const std::shared_ptr<UISearchBar>& searchBar, const std::shared_ptr<UIViewController>& contentsController) {
    SC_ASSERT_MAIN_THREAD();
    // The constructor is protected, so std::make_shared cannot reach it. Shared ownership is
    // required, because setActive calls shared_from_this.
    std::shared_ptr<UISearchDisplayController> controller(new UISearchDisplayController());
    controller->searchBar_ = searchBar;
    controller->contents_ = contentsController;
    // The bar keeps the hook weakly while the controller owns the bar, so the two form no
    // ownership cycle.
    if (searchBar) searchBar->setDisplayHook(controller);
    return controller;
}

UISearchDisplayController::~UISearchDisplayController() {
    // The overlays sit in a view tree this object does not own, so they are taken out here in case
    // a search is still running.
    if (table_) table_->removeFromSuperview();
    if (dimming_) dimming_->removeFromSuperview();
}

void UISearchDisplayController::setSearchResultsDataSource(const std::shared_ptr<UITableViewDataSource>& source) {
    SC_ASSERT_MAIN_THREAD();
    dataSource_ = source;
    // Before the table exists the source is just remembered, and searchResultsTableView hands it
    // over later, so the two may come in either order.
    if (table_) table_->setDataSource(source);
}

void UISearchDisplayController::setSearchResultsDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
    SC_ASSERT_MAIN_THREAD();
    tableDelegate_ = delegate;
    if (table_) table_->setTableDelegate(delegate);
}

const std::shared_ptr<UITableView>& UISearchDisplayController::searchResultsTableView() {
    SC_ASSERT_MAIN_THREAD();
    if (!table_) {
        table_ = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Plain);
        table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        table_->setDataSource(dataSource_.lock());
        table_->setTableDelegate(tableDelegate_.lock());
        // table_ is set before this message, so a delegate that asks for searchResultsTableView
        // from inside it gets this table and not a second one.
        if (auto d = delegate()) d->didLoadSearchResultsTableView(*this, *table_);
    }
    return table_;
}

// With contents bounds of 320 by 480 and the bar's bottom edge at 44, the result is (0, 44, 320,
// 436). A bar that is not inside the contents view leaves the full bounds. A bar reaching below
// the view gives height 0, not a negative one.
CGRect UISearchDisplayController::coveredFrame() const {
    auto contents = contents_.lock();
    if (!contents) return CGRectZero;
    const auto& view = contents->view();
    CGRect bounds = view->bounds();
    double top = bounds.origin.y;
    if (searchBar_ && searchBar_->isDescendantOfView(view.get()))
        top = CGRectGetMaxY(searchBar_->convertRectToView(searchBar_->bounds(), view.get()));
    return CGRectMake(bounds.origin.x, top, bounds.size.width, std::max(0.0, CGRectGetMaxY(bounds) - top));
}

void UISearchDisplayController::setActive(bool active, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (active == active_) return;
    // A delegate message may drop the last outside reference, so this one keeps the object alive
    // to the end of the call.
    auto keepAlive = shared_from_this();
    auto contents = contents_.lock();
    auto navigation = contents ? contents->navigationController() : nullptr;
    if (active) {
        if (auto d = delegate()) d->searchDisplayControllerWillBeginSearch(*this);
        active_ = true;
        if (searchBar_) searchBar_->setShowsCancelButton(true, animated);
        if (navigation) {
            navigation->setNavigationBarHidden(true, animated);
            std::weak_ptr<UISearchDisplayController> weak = keepAlive;
            // The callback holds the controller weakly, since a strong capture could keep it alive
            // for as long as the observation lasts.
            navigationObservation_ = NotificationCenter::defaultCenter().addObserver(
                UINavigationControllerWillShowViewControllerNotification, navigation.get(),
                [weak](const Notification& n) {
                    auto self = weak.lock();
                    if (!self) return;
                    const Value& next = n.userInfo[UINavigationControllerNextVisibleViewController];
                    const Value& animated = n.userInfo[UINavigationControllerTransitionIsAnimated];
                    self->followNavigation(
                        next.isObject() ? std::dynamic_pointer_cast<UIViewController>(next.object()) : nullptr,
                        animated.toBool());
                });
        }
        if (contents) {
            // Measured after the navigation bar call, so any change that makes to the contents
            // view's bounds is counted.
            dimming_ = std::make_shared<UIControl>(coveredFrame());
            dimming_->setBackgroundColor(UIColor::blackColor());
            dimming_->setAlpha(0.8);
            std::weak_ptr<UISearchDisplayController> weak = keepAlive;
            dimming_->addTarget(
                this,
                [weak](UIControl&, const UIEvent*) {
                    // Unlike cancel, this leaves the text in the bar, so the next search opens
                    // with its results showing.
                    if (auto self = weak.lock()) self->setActive(false, true);
                },
                UIControlEventTouchUpInside);
            contents->view()->addSubview(dimming_);
        }
        // Comes after the dimming control is added, so the table lies above it and hiding the
        // table uncovers the dimming again.
        if (searchBar_ && !searchBar_->text().empty()) showResults();
        if (auto d = delegate()) d->searchDisplayControllerDidBeginSearch(*this);
    } else {
        if (auto d = delegate()) d->searchDisplayControllerWillEndSearch(*this);
        // Cleared before the bar and table are touched, so text events arriving during the
        // teardown are ignored. The observation goes next, before the navigation bar is shown
        // again.
        active_ = false;
        navigationObservation_.reset();
        hideResults();
        if (dimming_) dimming_->removeFromSuperview();
        dimming_.reset();
        if (searchBar_) {
            searchBar_->setShowsCancelButton(false, animated);
            searchBar_->resignFirstResponder();
        }
        if (navigation) navigation->setNavigationBarHidden(false, animated);
        if (auto d = delegate()) d->searchDisplayControllerDidEndSearch(*this);
    }
}

void UISearchDisplayController::followNavigation(const std::shared_ptr<UIViewController>& next, bool animated) {
    if (!active_) return;
    auto contents = contents_.lock();
    auto navigation = contents ? contents->navigationController() : nullptr;
    if (!navigation || !next) return;
    navigation->setNavigationBarHidden(next == contents, animated);
}

// Does nothing while the table is showing, so typing "t" and then "te" sends the Will and Did
// messages once. The frame is computed at each showing because the bar may have moved or grown.
void UISearchDisplayController::showResults() {
    auto contents = contents_.lock();
    if (showingResults_ || !contents) return;
    auto& table = searchResultsTableView();
    if (auto d = delegate()) d->willShowSearchResultsTableView(*this, *table);
    table->setFrame(coveredFrame());
    contents->view()->addSubview(table);
    showingResults_ = true;
    if (auto d = delegate()) d->didShowSearchResultsTableView(*this, *table);
}

void UISearchDisplayController::hideResults() {
    if (!showingResults_) return;
    if (auto d = delegate()) d->willHideSearchResultsTableView(*this, *table_);
    table_->removeFromSuperview();
    showingResults_ = false;
    if (auto d = delegate()) d->didHideSearchResultsTableView(*this, *table_);
}

void UISearchDisplayController::searchBarDidBeginEditing(UISearchBar&) {
    if (!active_) setActive(true, true);
}

void UISearchDisplayController::searchBarTextDidChange(UISearchBar&, const std::string& searchText) {
    if (!active_) return;
    if (searchText.empty()) {
        hideResults();
        return;
    }
    // The table goes up before the delegate is asked about reloading. Without a delegate it
    // reloads for each new text.
    showResults();
    auto d = delegate();
    if (!d || d->shouldReloadTableForSearchString(*this, searchText)) searchResultsTableView()->reloadData();
}

void UISearchDisplayController::searchBarCancelClicked(UISearchBar& bar) {
    // Emptied while the search is still active, so a reported change passes through
    // searchBarTextDidChange and hides the results before the session ends.
    bar.setText("");
    setActive(false, true);
}

void UISearchDisplayController::searchBarScopeDidChange(UISearchBar&, long selectedScope) {
    if (!active_ || !showingResults_) return;
    auto d = delegate();
    if (!d || d->shouldReloadTableForSearchScope(*this, selectedScope)) searchResultsTableView()->reloadData();
}

}  // namespace platform
