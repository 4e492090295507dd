#pragma once
#include <string>
#include "model/RPage.h"
#include "screens/catalog/InfoPageViewController.h"

// The shop's terms as a content page ("info/terms"): the page with the id "gtc" found in the first information
// record's page, following the page actions of its cells depth first; without it the query is used as it is.
// Hides the tab bar while pushed and takes the shop's fixed popover size when "fixedPopoverSize" is set. Main
// thread only.
class TermsAndConditionsPageViewController : public InfoPageViewController {
public:
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    void viewDidLoad() override;

    // Depth first, first match wins: the page itself when its id is the one sought, else for a cell page each
    // cell's page action's page, group by group and cell by cell; none when nothing matches.
    static RPagePtr findPageWithId(const std::string& id, const RPagePtr& page);

    std::string className() const override { return "TermsAndConditionsPageViewController"; }
};
