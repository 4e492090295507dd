#include "screens/catalog/SearchViewControllerIPad.h"

void SearchViewControllerIPad::searchTableViewDidSelectRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) {
    dismissTopBarPopover();
    searchBar()->resignFirstResponder();
}

void SearchViewControllerIPad::dismissAutoActivatedSearch() {
    if (!closePickerIfShown()) dismissTopBarPopover();
}

std::shared_ptr<platform::UIView> SearchViewControllerIPad::presentingView() {
    auto own = view();
    auto above = own ? own->superview() : nullptr;
    return above ? above : own;
}
