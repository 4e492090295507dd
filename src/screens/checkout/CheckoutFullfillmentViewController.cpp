/*
 * Shows the delivery plan of an order and lets the user switch its grouping between date and
 * article. Each update takes the model's entries, sums the quantities per order line, has the
 * table delegate build the rows for the current order, and hands them to the results controller.
 * The order is kept in two places, the flag here and the identifier map in the table delegate, and
 * updateWithFullments brings them into line. The buttons hold the screen weakly and pass abort,
 * back and next on to the processor.
 */
#include "screens/checkout/CheckoutFullfillmentViewController.h"
#include "foundation/ZDRLocalization.h"
#include "model/Position.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutFullfillmentTableViewDelegate.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "toolkit/ZDRActivityBarButtonItem.h"

using platform::UIBarButtonItem;
using platform::UIBarButtonItemStyle;

CheckoutFullfillmentViewController::CheckoutFullfillmentViewController()
    : TableModelTableViewController(platform::UITableViewStyle::Plain) {}

std::shared_ptr<CheckoutFullfillmentViewController> CheckoutFullfillmentViewController::self() {
    return std::static_pointer_cast<CheckoutFullfillmentViewController>(selfPtr());
}

void CheckoutFullfillmentViewController::initWithModel(std::shared_ptr<CustomCheckoutModel> model,
                                                       const std::shared_ptr<CheckoutProcessor>& processor) {
    SC_ASSERT_MAIN_THREAD();
    model_ = std::move(model);
    processor_ = processor;
    // Fills the list at once; if the view is not loaded yet, updateWithFullments skips the table
    // reload.
    if (model_) updateWithFullments(model_->fullfillments());
}

std::shared_ptr<ZDRTableViewDataSource> CheckoutFullfillmentViewController::tableViewDataSource() {
    auto source = std::make_shared<CheckoutFullfillmentDataSource>(fetchedResultsController());
    // The screen plays both delegate roles: one for the cells' actions, the other for the stripe,
    // order and line quantity of the rows.
    source->setDelegate(std::static_pointer_cast<AsyncTableViewCellDelegate>(self()));
    source->setDataSourceDelegate(std::static_pointer_cast<CheckoutFullfillmentDataSourceDelegate>(self()));
    return source;
}

std::shared_ptr<ZDRTableViewDelegate> CheckoutFullfillmentViewController::tableViewDelegate() {
    // Each call makes a new delegate without an identifier map, which means date order and agrees
    // with the initial sortedByArticleId_. Code that needs the delegate in use must go through
    // fullfillmentDelegate() instead.
    return std::make_shared<CheckoutFullfillmentTableViewDelegate>(fetchedResultsController());
}

const std::shared_ptr<CheckoutFullfillmentTableViewDelegate> CheckoutFullfillmentViewController::fullfillmentDelegate() {
    SC_ASSERT_MAIN_THREAD();
    return std::dynamic_pointer_cast<CheckoutFullfillmentTableViewDelegate>(tableViewDelegateObject());
}

void CheckoutFullfillmentViewController::updateWithFullments(const std::vector<std::shared_ptr<CheckoutFullfillment>>& entries) {
    SC_ASSERT_MAIN_THREAD();
    auto delegate = fullfillmentDelegate();
    // Without a fulfilment delegate nothing is touched, so the line quantities and the rows stay
    // as they were.
    if (!delegate) return;
    // The sums are made before the rows go out, because the data source asks for them while it
    // makes cells. A line delivered as 3 on one day and 2 on another gives 5, and both of its rows
    // in date order are told 5.
    lineNumbers_.clear();
    for (const auto& entry : entries)
        if (entry && entry->position() && entry->position()->ident())
            lineNumbers_[entry->position()->ident()->identifier()] += entry->position()->number();
    // Choosing the builder also switches the delegate's mode, so this has to come before the
    // reload that asks it for headers and footers.
    auto rows = sortedByArticleId_ ? delegate->objectListSortedByArticleIdFromFullfillments(entries)
                                   : delegate->objectListSortedByDateFromFullfillments(entries);
    fetchedResultsController()->updateWithObjectList(rows, true);
    // The footers and the stripes follow the order, not only the rows.
    if (isViewLoaded()) tableView()->reloadData();
}

uint32_t CheckoutFullfillmentViewController::zebraIndexForIndexPath(const platform::NSIndexPath& path) const {
    // In article order each section has a single row, so the row index would give every article
    // the same stripe; the section index alternates and is also what the footer's stripe is chosen
    // by. In date order the count starts again at 0 in each section.
    return uint32_t(sortedByArticleId_ ? path.section : path.row);
}

uint32_t CheckoutFullfillmentViewController::lineNumberForPosition(const Position& position) const {
    // 0 tells the cell to use its own quantity; it is the answer both for a position without ident
    // and for an identifier that is not in the plan.
    if (!position.ident()) return 0;
    auto line = lineNumbers_.find(position.ident()->identifier());
    return line == lineNumbers_.end() ? 0 : line->second;
}

const std::shared_ptr<ZDRActivityBarButtonItem>& CheckoutFullfillmentViewController::nextButton() {
    SC_ASSERT_MAIN_THREAD();
    // Made on first use and then kept, unlike the toolbar items, which are made anew on each
    // update.
    if (!nextButton_) {
        // The screen owns the button and the button owns its handler, so a strong reference here
        // would keep the screen alive for good.
        std::weak_ptr<CheckoutFullfillmentViewController> weak = self();
        nextButton_ = ZDRActivityBarButtonItem::make(ZDRLocalizedString("next"), UIBarButtonItemStyle::Bordered,
                                                     CheckoutFormLook::color("action"), [weak](UIBarButtonItem&) {
                                                         if (auto screen = weak.lock()) screen->nextButtonAction();
                                                     });
        if (auto tint = CheckoutFormLook::color("action")) nextButton_->setTintColor(tint);
    }
    return nextButton_;
}

void CheckoutFullfillmentViewController::viewDidLoad() {
    TableModelTableViewController::viewDidLoad();
    titleLabel_ = std::make_shared<platform::UILabel>();
    titleLabel_->setFont(CheckoutFormLook::font("titleFont"));
    if (auto color = CheckoutFormLook::color("titleTextColor")) titleLabel_->setTextColor(color);
    titleLabel_->setBackgroundColor(platform::UIColor::clearColor());
    titleLabel_->setText(ZDRLocalizedString("fullfillment"));
    // Comes after font and text, since the label's size is worked out from both.
    titleLabel_->sizeToFit();
    navigationItem()->setTitleView(titleLabel_);
    // The system's back button is hidden because the step's own one, set below, leaves the move to
    // the processor instead of popping the screen.
    navigationItem()->setHidesBackButton(true);
    std::weak_ptr<CheckoutFullfillmentViewController> weak = self();
    navigationItem()->setLeftBarButtonItem(
        std::make_shared<UIBarButtonItem>(ZDRLocalizedString("back"), UIBarButtonItemStyle::Bordered,
                                          [weak](UIBarButtonItem&) {
                                              if (auto screen = weak.lock()) screen->backButtonAction();
                                          }),
        false);
    navigationItem()->setRightBarButtonItem(nextButton(), true);
    updateToolBar();
}

void CheckoutFullfillmentViewController::viewWillAppear(bool animated) {
    TableModelTableViewController::viewWillAppear(animated);
    // Repeated on every appearance, as the toolbar belongs to the navigation controller and may
    // have been hidden since the view was loaded.
    updateToolBar();
}

std::vector<std::shared_ptr<UIBarButtonItem>> CheckoutFullfillmentViewController::toolBarItems() {
    SC_ASSERT_MAIN_THREAD();
    std::weak_ptr<CheckoutFullfillmentViewController> weak = self();
    auto abort = std::make_shared<UIBarButtonItem>(ZDRLocalizedString("abort"), UIBarButtonItemStyle::Bordered,
                                                   [weak](UIBarButtonItem&) {
                                                       if (auto screen = weak.lock()) screen->abortButtonAction();
                                                   });
    auto order = std::make_shared<UIBarButtonItem>(
        ZDRLocalizedString(sortedByArticleId_ ? "date_order" : "article_order"), UIBarButtonItemStyle::Bordered,
        [weak](UIBarButtonItem&) {
            if (auto screen = weak.lock()) screen->switchSortOrder();
        });
    // The flexible space pushes abort to the left edge and the order switch to the right.
    return {abort, std::make_shared<UIBarButtonItem>(platform::UIBarButtonSystemItem::FlexibleSpace), order};
}

void CheckoutFullfillmentViewController::updateToolBar() {
    SC_ASSERT_MAIN_THREAD();
    // The tint is set only when the toolbar has to be shown; a toolbar that is already visible
    // keeps its colour. The items are replaced in either case.
    if (auto navigation = navigationController(); navigation && navigation->isToolbarHidden()) {
        if (auto tint = CheckoutFormLook::shopColor("navigationBarTint")) navigation->toolbar()->setTintColor(tint);
        navigation->setToolbarHidden(false, false);
    }
    setToolbarItems(toolBarItems(), true);
}

void CheckoutFullfillmentViewController::switchSortOrder() {
    SC_ASSERT_MAIN_THREAD();
    // The flag flips first because both following calls read it: the toolbar for the switch's
    // title, the update for the choice of builder.
    sortedByArticleId_ = !sortedByArticleId_;
    updateToolBar();
    if (model_) updateWithFullments(model_->fullfillments());
}

void CheckoutFullfillmentViewController::abortButtonAction() {
    SC_ASSERT_MAIN_THREAD();
    // The processor is held weakly; if it is gone, this button does nothing, and the same goes for
    // back and next.
    if (auto processor = processor_.lock()) processor->abort();
}

void CheckoutFullfillmentViewController::backButtonAction() {
    SC_ASSERT_MAIN_THREAD();
    if (auto processor = processor_.lock()) processor->backWithTransitionType(CheckoutProcessor::kForward);
}

void CheckoutFullfillmentViewController::nextButtonAction() {
    SC_ASSERT_MAIN_THREAD();
    if (auto processor = processor_.lock()) processor->nextWithTransitionType(CheckoutProcessor::kForward);
}
