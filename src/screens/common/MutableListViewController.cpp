/*
 * Shows a position list as table rows and keeps the rows in step with it. setPositionList swaps
 * the list, moves the listeners over and rebuilds; after that, single additions and removals go
 * straight to the fetched results controller, while a cleared or changed list and a finished sync
 * rebuild the rows through reload(). Two labels belong to the view, one for the empty list and one
 * for the note in the table's footer. They are dropped when the view unloads while the list and
 * its listeners stay, so code that touches the labels must cope with null.
 */
#include "screens/common/MutableListViewController.h"
#include "model/AggregatePosition.h"
#include "model/Order.h"
#include "model/ShoppingList.h"
#include "model/SyncNotifications.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "screens/common/ListCellAggregate.h"

MutableListViewController::MutableListViewController(platform::UITableViewStyle style)
    : TableModelTableViewController(style) {}

MutableListViewController::~MutableListViewController() = default;

// Does nothing while listening_ still holds a registration, so a change of list has to call
// unsubscribe() first. shared_from_this() needs the screen to be owned by a shared_ptr already,
// which rules out a call from the constructor.
void MutableListViewController::subscribe() {
    auto list = mutableList();
    if (!list || listening_) return;
    auto self = std::dynamic_pointer_cast<MutableListViewController>(shared_from_this());
    // Both registrations are joined in one handle, so the single reset in unsubscribe() ends them
    // together.
    listening_ = platform::joined(
        list->addPositionListListener(std::static_pointer_cast<PositionListListener>(self)),
        list->addPositionListPositionListener(std::static_pointer_cast<PositionListPositionListener>(self)));
}

void MutableListViewController::unsubscribe() { listening_.reset(); }

void MutableListViewController::setPositionList(std::shared_ptr<PositionList> list) {
    SC_ASSERT_MAIN_THREAD();
    // Setting the same list again costs nothing and keeps the rows. Null is accepted as a change:
    // the rows of the old list go and those from rowsAfterList() remain.
    if (list == positionList_) return;
    // A shopping list edited here is stored through this screen's user-side lists.
    if (auto shoppingList = std::dynamic_pointer_cast<ShoppingList>(list)) shoppingList->setUserLists(services().userLists());
    unsubscribe();
    positionList_ = std::move(list);
    subscribe();
    followSyncs();
    reload();
    updateListNote();
}

std::string MutableListViewController::listNoteText() const {
    SC_ASSERT_MAIN_THREAD();
    // The order record keeps what was ordered, not what it cost: the rows can only show today's prices.
    return std::dynamic_pointer_cast<Order>(positionList_) ? localized("order_prices_are_today") : std::string();
}

void MutableListViewController::updateListNote() {
    SC_ASSERT_MAIN_THREAD();
    // A list may be set before the view exists. The note is then left out here, and loadView()
    // calls this method again.
    if (!isViewLoaded()) return;
    auto table = tableView();
    if (!table) return;
    auto text = listNoteText();
    if (text.empty()) {
        // An empty footer in its place: no separator lines below the last row.
        if (listNoteLabel_ && table->tableFooterView() == listNoteLabel_)
            table->setTableFooterView(std::make_shared<platform::UIView>(platform::CGRectZero));
        listNoteLabel_.reset();
        return;
    }
    if (!listNoteLabel_) {
        listNoteLabel_ = std::make_shared<platform::UILabel>();
        listNoteLabel_->setNumberOfLines(0);
        listNoteLabel_->setTextAlignment(platform::NSTextAlignment::Center);
        listNoteLabel_->setFont(platform::UIFont::systemFontOfSize(13));
        listNoteLabel_->setTextColor(platform::UIColor::darkGrayColor());
        listNoteLabel_->setBackgroundColor(platform::UIColor::clearColor());
        listNoteLabel_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
    }
    listNoteLabel_->setText(text);
    const double width = table->bounds().size.width;
    // The text is measured 20 narrower than the table, and the label gets 16 more height than the
    // text needs. In a table 320 wide the text wraps at 300, and a text 32 high makes a footer 48
    // high.
    auto size = listNoteLabel_->sizeThatFits(platform::CGSizeMake(width - 20, 1000));
    listNoteLabel_->setFrame(platform::CGRectMake(0, 0, width, size.height + 16));
    table->setTableFooterView(listNoteLabel_);
}

void MutableListViewController::followSyncs() {
    // The observer serves whichever list is set later too, so it is registered once; a second one
    // would rebuild the rows twice for each sync.
    if (followingSyncs_) return;
    followingSyncs_ = true;
    observe(SyncNotification::kSyncFinished, nullptr, [this](const platform::Notification&) { rowsAfterSync(); });
}

void MutableListViewController::rowsAfterSync() {
    SC_ASSERT_MAIN_THREAD();
    if (!positionList_) return;
    reload();
    // reload() hands the elements to the controller; reloadData() then makes the table ask for its
    // cells again, even where the elements are the same as before.
    if (isViewLoaded() && tableView()) tableView()->reloadData();
}

// Gives the element that stands for a position in the table, or null for a missing position or one
// without an aggregate; callers skip null. The section delegate is set here so that the element
// has it before it enters the controller.
DatasourceElementPtr MutableListViewController::rowForPosition(const PositionPtr& position) {
    if (!position) return nullptr;
    auto aggregate = position->aggregatePosition();
    if (!aggregate) return nullptr;
    aggregate->setSectionDelegate(fetchedResultsController());
    return aggregate;
}

void MutableListViewController::reload() {
    SC_ASSERT_MAIN_THREAD();
    std::vector<DatasourceElementPtr> rows;
    if (positionList_)
        for (const auto& position : positionList_->positions())
            if (position && position->number() != 0)
                if (auto row = rowForPosition(position)) rows.push_back(row);
    for (auto& row : rowsAfterList()) rows.push_back(std::move(row));
    fetchedResultsController()->updateWithObjectList(rows, true);
    updateEmptyListLabelVisibility();
}

std::string MutableListViewController::emptyListLabelText() const { return localized("list_is_empty"); }

// The label shows when there is no list or its count is 0, and no rows follow it. Before
// loadView() there is no label and the call does nothing, so each path that changes the rows may
// call it freely.
void MutableListViewController::updateEmptyListLabelVisibility() {
    SC_ASSERT_MAIN_THREAD();
    // Rows after the list (suggestions) would lie under the label.
    if (emptyListLabel_) emptyListLabel_->setHidden((positionList_ && positionList_->count() > 0) || !rowsAfterList().empty());
}

void MutableListViewController::addedPosition(const PositionPtr& position, MutablePositionList&) {
    // Appending would put the new row behind the rows that follow the list.
    if (!rowsAfterList().empty()) {
        reload();
        // reload() has already updated the empty label, so nothing is left to do.
        return;
    }
    if (auto row = rowForPosition(position)) fetchedResultsController()->addObject(row);
    updateEmptyListLabelVisibility();
}

void MutableListViewController::removedPosition(const PositionPtr& position, MutablePositionList&) {
    // Removal needs no look at the rows after the list, since it names the element and not a
    // place. It relies on rowForPosition() giving an element that the controller recognises as the
    // one it holds.
    if (auto row = rowForPosition(position)) fetchedResultsController()->removeObject(row);
    updateEmptyListLabelVisibility();
}

// An updated position neither adds nor removes a row here, and nothing is rebuilt for it.
void MutableListViewController::updatedPosition(const PositionPtr&, MutablePositionList&) {}

void MutableListViewController::clearedPositionList(MutablePositionList&) { reload(); }

void MutableListViewController::changedPositionList(MutablePositionList&) { reload(); }

void MutableListViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    // The base class comes first, because the lines below need its view and bounds.
    TableModelTableViewController::loadView();
    auto bounds = view()->bounds();
    emptyListLabel_ = std::make_shared<platform::UILabel>();
    emptyListLabel_->setText(emptyListLabelText());
    emptyListLabel_->setBackgroundColor(platform::UIColor::clearColor());
    emptyListLabel_->setNumberOfLines(0);
    emptyListLabel_->setFont(font("mainViewFont"));
    emptyListLabel_->setTextColor(color("emptyListLabelTextColor", config::kScopeAccount));
    auto size = emptyListLabel_->sizeThatFits(bounds.size);
    emptyListLabel_->setFrame(platform::CGRectMake(0, 0, size.width, size.height));
    emptyListLabel_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin |
                                         platform::UIViewAutoresizingFlexibleRightMargin |
                                         platform::UIViewAutoresizingFlexibleTopMargin |
                                         platform::UIViewAutoresizingFlexibleBottomMargin);
    // Centred, but 20 above the middle: in a view of 320 by 460 the centre is at 160, 210. The
    // four flexible margins let the label keep its size when the view is resized.
    emptyListLabel_->setCenter(platform::CGPointMake(bounds.size.width / 2, bounds.size.height / 2 - 20));
    emptyListLabel_->setHidden(true);
    view()->addSubview(emptyListLabel_);
    // The list may have been set before the view was loaded, when neither label could be updated,
    // so both are brought up to date now.
    updateEmptyListLabelVisibility();
    updateListNote();
}

void MutableListViewController::viewWillAppear(bool animated) {
    TableModelTableViewController::viewWillAppear(animated);
    updateListNote();  // over the empty footer a screen sets when its view has loaded
    if (auto navigation = navigationController()) {
        navigation->toolbar()->setTintColor(color("navigationBarTint"));
        navigation->setToolbarHidden(true, animated);
    }
}

void MutableListViewController::didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) {
    TableModelTableViewController::didRotateFromInterfaceOrientation(from);
    // The note's height depends on the table's width, so it is measured again after a rotation.
    if (listNoteLabel_) updateListNote();
}

void MutableListViewController::viewDidUnload() {
    // Both labels belong to the view that goes; the next loadView() makes the one and
    // updateListNote() the other.
    emptyListLabel_.reset();
    listNoteLabel_.reset();
    TableModelTableViewController::viewDidUnload();
}

void MutableListViewController::tellNoQuantityWithoutStock(AggregatePosition& aggregate, bool wheelChangesTheLine) {
    SC_ASSERT_MAIN_THREAD();
    // A tap that did nothing at all would leave the user guessing. A line whose article the catalogue no longer
    // holds says so, as its row does, and what did not happen: the line's quantity cannot change, or (a wheel
    // that would have gone into the basket) nothing went into the basket.
    std::string title, message;
    if (listcell::articleIsGone(aggregate)) {
        title = localized("article_gone_from_catalogue");
        message = localized(wheelChangesTheLine ? "article_gone_only_delete" : "article_gone_nothing_added");
    } else {
        auto name = aggregate.name();
        // A missing and an empty name are treated alike, so the alert does not appear with a blank
        // title.
        title = name && !name->empty() ? *name : localized("article_unavailable");
        message = localized("no_quantity_without_stock");
    }
    SC_LOG_WNG("No quantity picker for a line without a stock record");
    std::make_shared<platform::UIAlertView>(title, message, nullptr, localized("ok"))->show();
}
