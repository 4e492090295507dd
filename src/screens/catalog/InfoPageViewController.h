#pragma once
#include <string>
#include "model/RPage.h"
#include "screens/catalog/PageViewController.h"

// The information tab of this application ("info/overview", "info/fromAccount"): the content page screen fed
// with the page of the first information record the sync brought (the smallest key, so the choice does not
// depend on the order the store answers in). A query that names an "informationIdentifier" still shows that
// record; without information records the query is used as it is. As the tab's root it shows the information
// menu's tab icon. Main thread only.
class InfoPageViewController : public PageViewController {
public:
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    // The page of the first information record; none without records.
    RPagePtr firstInformationPage() const;
    // The query with "page" set to the page (a new query when none was given); the query unchanged without a page.
    static platform::NavigatorQuery queryWithPage(const platform::NavigatorQuery& query, const RPagePtr& page);

    std::string className() const override { return "InfoPageViewController"; }
};
