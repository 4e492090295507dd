#pragma once
#include <string>
#include "screens/info/StaticTableViewController.h"

// The information tab of the shop's branded edition for the brand Pavu: the brand's logo and menu rows for
// contact ("pavu/contact"), about ("pavu/about") and the language ("info/lang"), and the two pages those rows
// name: the about page (brand, design agency and maker credits) and the contact page (the brand's international
// and US contact data). No route opens it; the branded edition makes it directly. Main thread only.
class PavuViewController : public StaticTableViewController {
public:
    // The tab's main page (the URL initialiser: the URL and query are not read).
    PavuViewController();
    void initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) override {}
    // The about or the contact page by its key ("about", "contact"); any other key: an untitled empty page.
    static std::shared_ptr<PavuViewController> initWithInfoKey(const std::string& key, const platform::NavigatorQuery& query);

    void viewDidLoad() override;
    std::string className() const override { return "PavuViewController"; }

private:
    struct InfoPage {};
    explicit PavuViewController(InfoPage);
};
