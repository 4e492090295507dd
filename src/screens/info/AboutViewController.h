#pragma once
#include <memory>
#include "screens/info/StaticTableViewController.h"

// The about page ("info/about"): the shop's logo, copyright, phone and e-mail, then the maker's credits. Two
// hidden gestures open the diagnostics in a build that offers them. Main thread only.
class AboutViewController : public StaticTableViewController {
public:
    AboutViewController();
    ~AboutViewController() override;
    void initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) override {}
    void loadView() override;
    // The developers' gestures on the page (none in a build without diagnostics).
    const std::shared_ptr<void>& gestures() const { return gestures_; }
    std::string className() const override { return "AboutViewController"; }

private:
    std::shared_ptr<void> gestures_;
};
