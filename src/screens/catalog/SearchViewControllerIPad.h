#pragma once
#include "screens/catalog/SearchViewController.h"

// The search screen in the tablet shell's search popover (the configured top bar's): opening a result closes the
// popover and the keyboard; closing an auto-activated search closes the popover (or only the picker when it
// shows), and outside a popover (the tablet's search tab) closes the search as the phone does; the picker shows
// over the popover's own view. Made by the shell that hosts the popover or by the tab bar. Main thread only.
class SearchViewControllerIPad : public SearchViewController {
public:
    void searchTableViewDidSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void dismissAutoActivatedSearch() override;
    std::shared_ptr<platform::UIView> presentingView() override;
    std::string className() const override { return "SearchViewControllerIPad"; }
};
