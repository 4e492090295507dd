#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutFullfillment.h"
#include "screens/checkout/CheckoutFullfillmentDataSource.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/TableModelTableViewController.h"

class CheckoutFullfillmentTableViewDelegate;
class CheckoutProcessor;
class CustomCheckoutModel;
class ZDRActivityBarButtonItem;

// The fulfilment step: after the order summary, what quantity of each article the shop delivers on which day,
// read-only, grouped by delivery date or by article (CheckoutFullfillmentTableViewDelegate has the two orders).
// A list screen: the entries become aggregate positions in the screen's results controller, drawn by the
// fulfilment position cells. The bars: title "fullfillment"; back and next at the top; abort and the order switch
// ("article_order" in date order, "date_order" in article order) in the toolbar. Next goes on to the summary,
// back to the previous step, abort ends the checkout.
//
// The processor makes it for its state with the checkout model (shared, kept for the process) and itself (not
// owned). It takes the model's entries when made and on every switch of the order, rebuilding the whole list
// (remove all, add all); it does not observe the model. It always opens in date order. Main thread only.
class CheckoutFullfillmentViewController : public TableModelTableViewController,
                                           public AsyncTableViewCellDelegate,
                                           public CheckoutFullfillmentDataSourceDelegate {
public:
    CheckoutFullfillmentViewController();

    void initWithModel(std::shared_ptr<CustomCheckoutModel> model, const std::shared_ptr<CheckoutProcessor>& processor);

    bool isGrouped() const override { return true; }
    std::shared_ptr<ZDRTableViewDataSource> tableViewDataSource() override;
    std::shared_ptr<ZDRTableViewDelegate> tableViewDelegate() override;
    std::string backgroundPrefix() const override { return "checkout"; }

    // Replaces the list with the entries in the current order.
    void updateWithFullments(const std::vector<std::shared_ptr<CheckoutFullfillment>>& entries);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Abort, a flexible space, the order switch.
    std::vector<std::shared_ptr<platform::UIBarButtonItem>> toolBarItems();
    void updateToolBar();
    void switchSortOrder();
    void abortButtonAction();
    void backButtonAction();
    void nextButtonAction();

    // ---- CheckoutFullfillmentDataSourceDelegate: the section in article order, the row in date order.
    bool isSortedByArticleId() const override { return sortedByArticleId_; }
    uint32_t zebraIndexForIndexPath(const platform::NSIndexPath& path) const override;
    // The sum of the plan's parts of the row's line (the entries of one position identifier).
    uint32_t lineNumberForPosition(const Position& position) const override;
    // ---- AsyncTableViewCellDelegate: the rows offer no action.
    void actionOccurredForCell(AsyncTableViewCell&, platform::Object*) override {}
    bool isReadOnly() const override { return true; }

    const std::shared_ptr<CheckoutFullfillmentTableViewDelegate> fullfillmentDelegate();
    const std::shared_ptr<ZDRActivityBarButtonItem>& nextButton();
    const std::shared_ptr<platform::UILabel>& titleLabel() const { return titleLabel_; }
    std::string className() const override { return "CheckoutFullfillmentViewController"; }

private:
    std::shared_ptr<CheckoutFullfillmentViewController> self();

    std::shared_ptr<CustomCheckoutModel> model_;
    std::weak_ptr<CheckoutProcessor> processor_;
    bool sortedByArticleId_ = false;
    // The quantity of each order line of the plan by its position identifier, summed over its days.
    std::map<std::string, uint32_t> lineNumbers_;
    std::shared_ptr<ZDRActivityBarButtonItem> nextButton_;
    std::shared_ptr<platform::UILabel> titleLabel_;
};
