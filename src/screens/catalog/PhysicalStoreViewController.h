#pragma once
#include <memory>
#include <optional>
#include <string>
#include "model/RPage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWebView.h"
#include "toolkit/ScreenViewController.h"

class RPhysicalStore;

// A physical store's page: a grouped table of the store's content page (its cell groups, made by the catalogue's
// CellFactory as the content pages show them) followed by the fixed rows: the store on the location map and,
// where the shop names a web page of directions, the driving instructions. Opened with a navigator query: "store"
// (the router's store object) gives the store and its page; without it the query's "page". A page that is not a
// cell page is ignored, so such a store shows the fixed rows only. HTML cells load as server content (ContentLinkPolicy). Portrait only. Main thread only.
class PhysicalStoreViewController : public ScreenViewController,
                                   public platform::UITableViewDataSource,
                                   public platform::UITableViewDelegate,
                                   public platform::UIWebViewDelegate {
public:
    PhysicalStoreViewController();

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    // A screen that hides the bottom bar when pushed, with no page.
    void initWithStyle(platform::UITableViewStyle style);
    // As initWithStyle, keeping the page only when it is a cell page.
    void initWithStylePage(platform::UITableViewStyle style, const RPagePtr& page);

    const std::shared_ptr<const RPhysicalStore>& store() const { return store_; }
    const std::shared_ptr<const RCellPage>& cellPage() const { return cellPage_; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return table_; }
    // The sections of the fixed rows.
    long mapSection() const;
    long instructionsSection() const { return mapSection() + 1; }
    // The web page of directions to the store: the info scope's "driveInstructionsURL" (a web address, "%@"
    // standing for the store's address, escaped); none without it or without an address, and then the
    // directions row is left out.
    std::optional<std::string> directionsURL() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(platform::UITableView&) override;
    long numberOfRowsInSection(platform::UITableView&, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    bool canEditRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) override { return false; }
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

    bool shouldStartLoadWithRequest(platform::UIWebView&, const std::string& url,
                                    platform::UIWebViewNavigationType type) override;
    // An HTML cell has measured its document: the rows take their heights again.
    void webViewDidFinishLoad(platform::UIWebView&) override;

    std::string className() const override { return "PhysicalStoreViewController"; }

private:
    RCellPtr modelCellAt(const platform::NSIndexPath& path) const;
    std::shared_ptr<platform::UITableViewCell> fixedCell(platform::UITableView& table, const char* image, const char* key);

    platform::UITableViewStyle style_ = platform::UITableViewStyle::Grouped;
    std::shared_ptr<const RPhysicalStore> store_;
    std::shared_ptr<const RCellPage> cellPage_;
    std::shared_ptr<platform::UITableView> table_;
};
