#pragma once
#include "screens/info/StaticTableViewController.h"

// The imprint page ("info/impressum"): logo, phone, e-mail and address (the map page, or the web map search
// when the shop prefers the system's maps). Main thread only.
class ImpressumViewController : public StaticTableViewController {
public:
    ImpressumViewController();
    void initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) override {}
    std::string className() const override { return "ImpressumViewController"; }
};
