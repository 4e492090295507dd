#include "screens/catalog/SearchViewControllerIPad.h"

void SearchViewControllerIPad::searchTableViewDidSelectRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) {
    dismissTopBarPopover();
    searchBar()->resignFirstResponder();
}

void SearchViewControllerIPad::dismissAutoActivatedSearch() {
    // Held by a tab or a navigation stack rather than the bar's popover, there is no popover to close: the search
    // closes as on the phone, or the dimmed area it took over would answer no touch and leave the screen dimmed.
    if (!isInPopover()) return SearchViewController::dismissAutoActivatedSearch();
    if (!closePickerIfShown()) dismissTopBarPopover();
}

std::shared_ptr<platform::UIView> SearchViewControllerIPad::presentingView() {
    auto own = view();
    auto above = own ? own->superview() : nullptr;
    return above ? above : own;
}
