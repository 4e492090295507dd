#pragma once
#include <memory>
#include <string>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UITableView.h"
#include "toolkit/TableModelTableViewController.h"

class AggregateArticle;

// The availability popover's list on the tablet: one row per warehouse of the shop (WarehouseStockCellIPad),
// the user's preferred warehouse starred, with the quantity in stock and on order while the stock record has
// an entry for it (a warehouse beyond the record shows its name only, one line high). The rows take no touches;
// every row but the last has a separator at its bottom; the rows are clear over the themed background
// ("articleAvailability"). The popover is 320 points wide and as high as its rows, worked out whenever the
// list is about to show, so a stock record that arrived meanwhile is counted, and again when the article's stock
// arrives or changes while it shows (a sync, a return to the application).
//
// The article is given by the availability box that owns the popover. Main thread only.
class ArticleAvailabilityViewControllerIPad : public TableModelTableViewController,
                                              public platform::UITableViewDataSource,
                                              public platform::UITableViewDelegate,
                                              public StockListener {
public:
    static constexpr double kPopoverWidth = 320;

    ArticleAvailabilityViewControllerIPad();

    const std::shared_ptr<AggregateArticle>& article() const { return article_; }
    void setArticle(std::shared_ptr<AggregateArticle> article);

    // The popover's height: the rows' heights for the article's ordered figures.
    double contentHeight() const;

    void updatedStock(const RecordPtr<RStock>& stock, AggregateObject& aggregate) override;

    std::string backgroundPrefix() const override { return "articleAvailability"; }
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    long numberOfSectionsInTableView(platform::UITableView&) override { return 1; }
    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    // The warehouse row, before the screen's touch and background settings.
    std::shared_ptr<platform::UITableViewCell> warehouseCellForIndexPath(const platform::NSIndexPath& path,
                                                                         platform::UITableView& table);

    std::string className() const override { return "ArticleAvailabilityViewControllerIPad"; }

private:
    // The ordered figure of the warehouse at the index (0 beyond the stock record).
    uint32_t orderedAt(long index) const;
    void updateContentSize();

    std::shared_ptr<AggregateArticle> article_;
    platform::Subscription stockListening_;
};
