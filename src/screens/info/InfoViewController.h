#pragma once
#include "screens/info/StaticTableViewController.h"

// The information menu ("info/overview", "info/fromAccount" where the generic router serves): contact, terms,
// delivery costs and imprint when the shop has them, about. Also the information tab's root, with its tab item.
// Main thread only.
class InfoViewController : public StaticTableViewController {
public:
    InfoViewController();
    void initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) override {}
    // The shop's "infoTabIcon", else "tabbar_info.pdf".
    static std::string iconImageName();
    std::string className() const override { return "InfoViewController"; }
};
