#pragma once
#include "screens/info/StaticTableViewController.h"

// The shop's contact page ("info/contact"): logo, phone, e-mail, web site and address (which opens the map
// page). Main thread only.
class ContactViewController : public StaticTableViewController {
public:
    ContactViewController();
    void initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) override {}
    std::string className() const override { return "ContactViewController"; }
};
