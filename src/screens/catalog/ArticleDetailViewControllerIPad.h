#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "screens/catalog/ArticleAvailabilityOverviewCell.h"
#include "screens/catalog/ArticleDetailViewController.h"
#include "screens/catalog/CellCache.h"
#include "shell/SwipeNavigationIPad.h"

// The tablet's article detail (what the article URLs open on the tablet): the drawn tablet top cell as a plain
// view at the top, below it the price box and the availability box (the box opens the stock per warehouse in a
// popover), and a plain table with one section per record of the detail's cell groups, each under a framed
// header, rows separated by thin lines. Layout, with b the side margin ("articleDetailBorderPortrait" or
// "...Landscape", 20 when absent):
//
//   top cell  (b, 10, W − 2b, "articleDetailViewCellHeight" or 120)
//   boxes     stacked 10 below it, as wide, each the price cell's height: the price box while prices show, the
//             availability box while logged in (no top line under the price box)
//   table     10 below the last of them to the bottom
//
// Rows come from the tablet cell factory through a CellCache, so a row's height is its laid-out view's. A row
// with an action is highlighted when tapped (not in a popover) and triggers it; a URL action triggers at once
// and leaves no highlight. The bar keeps the phone's action button and star. As a page of the swipe shell it
// names its article and the article's parent department, and before a row's action opens the next page it has
// the shell drop the pages to its right. Main thread only.
class ArticleDetailViewControllerIPad : public ArticleDetailViewController, public SwipeNavigationBaseControllerIPad {
public:
    ArticleDetailViewControllerIPad();
    ~ArticleDetailViewControllerIPad() override;

    void initWithArticle(const std::string& articleId, const platform::NavigatorQuery& query) override;
    platform::UITableViewStyle tableViewStyle() const override { return platform::UITableViewStyle::Plain; }
    std::string topCellClassName() const override { return "ArticleDetailViewCellIPad"; }

    double border() const;
    double topCellHeight() const { return topCellHeight_; }
    // The swipe shell's page protocol: the article's id, no children, loaded with the article record, the
    // record's parent department.
    std::optional<uint32_t> id() const override { return articleId(); }
    std::vector<uint32_t> childrenIds() const override { return {}; }
    bool instanceLoaded() const override;
    std::optional<uint32_t> parentId() const override;
    bool preventHierarchyRebuild() const override { return preventHierarchyRebuild_; }
    // The shell's rebuilder waits for the article record before it loads the parent departments: it hears the
    // record arrive through the article's listeners.
    void addListenerToAggregate(const std::shared_ptr<HierarchyRebuilder>& rebuilder) override;
    void removeListenerFromAggregate(const std::shared_ptr<HierarchyRebuilder>& rebuilder) override;
    void setSwipeNavigationDelegate(const std::weak_ptr<SwipeNavigationDelegateIPad>& delegate) override {
        swipeNavigationDelegate_ = delegate;
    }
    // The page frame changed: the table, the top cell and the boxes again.
    void updateLayout() override;
    // Shows or hides the boxes for the price visibility and the login state, and places the top cell, the boxes
    // and the table.
    void updateCellsWithPrice(bool priceVisible);
    void updateCells();
    const CellCache& cache() const { return cache_; }
    // The cell record a section shows: the records of all cell groups in order.
    RCellPtr cellForSection(long section) const;
    // The section is one key-value cell shown as its own row, which shows its key: the section has no header
    // (a header would say the key twice, above the row, and take the taps meant for the row).
    bool isSelfTitledSection(long section) const;
    const std::optional<platform::NSIndexPath>& highlightedIndexPath() const { return highlighted_; }
    void removeHighlightning();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void updatedPriceVisibility(bool visible) override;
    // A price box that grew or shrank (the customer's row with a rebate comment) is laid out again with the
    // availability box below it; after the current layout, never inside it.
    void heightDidChange() override;
    // The boxes beside the table show the article made again after a sync, and go with a gone article.
    void articleShownChanged() override;
    const std::shared_ptr<PriceViewCell>& priceBox() const { return priceBox_; }
    const std::shared_ptr<ArticleAvailabilityOverviewCell>& availabilityBox() const { return availabilityBox_; }
    void userDidChange(const std::string& key) override;
    // A turned device: the top cell, the boxes and the rows take the turned width (and the orientation's
    // margin) together, as the table alone would by its autoresizing.
    void willAnimateRotationToInterfaceOrientation(platform::UIInterfaceOrientation to, double duration) override;

    long numberOfSectionsInTableView(platform::UITableView& table) override;
    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    std::optional<std::string> titleForHeaderInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    std::optional<double> heightForHeaderInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UIView> viewForHeaderInSection(platform::UITableView& table, long section) override;
    std::optional<platform::NSIndexPath> willSelectRowAtIndexPath(platform::UITableView& table,
                                                                  const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell,
                         const platform::NSIndexPath& path) override;
    void updateHeightForCell(double height, const RCell& cell) override;

    std::string className() const override { return "ArticleDetailViewControllerIPad"; }

private:
    std::map<const HierarchyRebuilder*, platform::Subscription> rebuilderListening_;
    RCellPtr rowCell(const platform::NSIndexPath& path) const;
    void setHighlighted(const platform::NSIndexPath& path, platform::UITableView& table);

    CellCache cache_;
    std::shared_ptr<PriceViewCell> priceBox_;
    std::shared_ptr<ArticleAvailabilityOverviewCell> availabilityBox_;
    platform::UIColorPtr selectedColor_;
    double topCellHeight_ = 120;
    bool preventHierarchyRebuild_ = false;
    std::optional<platform::NSIndexPath> highlighted_;
    std::weak_ptr<platform::UITableView> highlightedTable_;
    std::weak_ptr<SwipeNavigationDelegateIPad> swipeNavigationDelegate_;
};
