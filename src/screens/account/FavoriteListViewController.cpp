#include "screens/account/FavoriteListViewController.h"
#include "model/AggregatePosition.h"
#include "model/Basket.h"
#include "model/FavoriteList.h"
#include "model/ModelServices.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImageView.h"
#include "screens/common/CustomTableViewCell.h"
#include "screens/common/ListCellAggregate.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIBarItems.h"
#include "screens/account/FavoriteListDataSource.h"
#include "screens/common/ZDRSinglePicker.h"
#include "toolkit/services/ListServices.h"
#include "shell/TabIcons.h"

using namespace platform;

FavoriteListViewController::FavoriteListViewController() = default;

void FavoriteListViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {
    const auto title = localized("favorites");
    setTitle(title);
    navigationItem()->setTitle(title);
    setPositionList(favoriteList());
    setTabBarItem(std::make_shared<UITabBarItem>(title, tabIcon(), 0));
    setZdrTabBarItem(std::make_shared<ZDRTab>(title, tabIconOff(), tabIconOn(), TabIcons::tabItemFont()));
}

std::shared_ptr<FavoriteList> FavoriteListViewController::favoriteList() const {
    SC_ASSERT_MAIN_THREAD();
    auto lists = services().lists();
    return lists ? lists->favoriteList() : nullptr;
}

std::shared_ptr<ZDRTableViewDataSource> FavoriteListViewController::tableViewDataSource() {
    return std::make_shared<FavoriteListDataSource>(
        fetchedResultsController(), favoriteList(),
        std::dynamic_pointer_cast<FavoriteListViewController>(shared_from_this()));
}

// ---- Tab

std::string FavoriteListViewController::iconImageName() const {
    SC_ASSERT_MAIN_THREAD();
    return TabIcons::iconImageName("favoriteTabIcon", "tabbar_favorite.pdf");
}
UIImagePtr FavoriteListViewController::tabIcon() const { return TabIcons::tabIcon(iconImageName()); }
UIImagePtr FavoriteListViewController::tabIconOn() const { return TabIcons::tabIconOn(iconImageName()); }
UIImagePtr FavoriteListViewController::tabIconOff() const { return TabIcons::tabIconOff(iconImageName()); }

// ---- Rows

void FavoriteListViewController::actionOccurredForCell(AsyncTableViewCell& cell, Object* sender) {
    SC_ASSERT_MAIN_THREAD();
    auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(cell.object());
    if (!aggregate || !aggregate->position()) return;
    auto favourite = aggregate->position();
    aggregate->setAmount(int32_t(favourite->number()));
    if (listcell::articleIsGone(*aggregate)) {
        // Nothing can go into the basket; the favourite itself stays until the user deletes it, so the alert says
        // what happened and what is left to do.
        SC_LOG_WNG("A favourite whose article the catalogue no longer holds: nothing added to the basket");
        std::make_shared<UIAlertView>(localized("article_gone_from_catalogue"), localized("favorite_gone_nothing_added"),
                                      nullptr, localized("ok"))
            ->show();
        return;
    }
    if (!aggregate->stock()) {
        // The wheel would go into the basket, never change the favourite itself.
        tellNoQuantityWithoutStock(*aggregate, false);
        return;
    }
    auto picker = ZDRSinglePicker::singlePicker();
    auto store = services().store();
    if (!picker || !store) return;
    picker->setServices(services());
    picker->setSaveList(store->basket());
    picker->setSaveSamePosition(true);
    auto imageView = std::make_shared<UIImageView>(CGRectMake(0, 0, 60, 60));
    if (auto image = CustomTableViewCell::shownIconOf(cell))
        imageView->setImage(image->resizedImage(CGSizeMake(60, 60), CGInterpolationQuality::High));
    auto origin = cell.convertPointToView(CGPointMake(0, 0), nullptr);
    imageView->setFrame(CGRectMake(origin.x, origin.y, 60, 60));
    picker->setAnimationView(imageView);
    // Not in edit-list mode: the wheel goes into the basket, so what the basket holds of the article counts
    // against the per-order limit, as it does for every other add to the basket.
    picker->createDataSourceWithObject(std::make_shared<ZDRPickerAggregateObject<AggregatePosition>>(aggregate),
                                       favourite, false);
    picker->setPresentingView(view());
    if (auto control = dynamic_cast<UIView*>(sender)) picker->setNearView(std::static_pointer_cast<UIView>(control->shared_from_this()));
    picker->addQtyForContext(kPickerContextFavouritesToBasket);
}

// ---- Editing

void FavoriteListViewController::setEditing(bool editing, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto& table = tableView();
    // A row's open swipe control first closes, so that the edit mode starts from a quiet table.
    if (editing && table && table->isEditing()) table->setEditing(false, false);
    if (table) table->hideDeleteConfirmation();
    MutableListViewController::setEditing(editing, animated);
    updateEditingButtonText(editing);
    if (table) table->setEditing(editing, animated);
}

void FavoriteListViewController::updateEditingButtonText(bool editing) {
    SC_ASSERT_MAIN_THREAD();
    if (!editItem_) return;
    editItem_->setTitle(localized(editing ? "done" : "edit"));
    // The bar draws an item's title when the item is set.
    navigationItem()->setRightBarButtonItem(editItem_);
}

void FavoriteListViewController::loadView() {
    MutableListViewController::loadView();
    std::weak_ptr<FavoriteListViewController> weak = std::dynamic_pointer_cast<FavoriteListViewController>(shared_from_this());
    editItem_ = std::make_shared<UIBarButtonItem>(localized("edit"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->setEditing(!self->isEditing(), true);
    });
    navigationItem()->setRightBarButtonItem(editItem_);
    updateEditingButtonText(isEditing());
}

void FavoriteListViewController::viewWillAppear(bool animated) {
    MutableListViewController::viewWillAppear(animated);
    // Favourites marked while the tab was away show now.
    if (auto& table = tableView()) table->reloadData();
    updateEmptyListLabelVisibility();
}
