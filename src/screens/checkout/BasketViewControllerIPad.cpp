#include "screens/checkout/BasketViewControllerIPad.h"
#include <algorithm>
#include <cmath>
#include "foundation/ZDRFormat.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "shell/SyncProcessor.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "platform/ThreadChecker.h"

using namespace platform;

void BasketViewControllerIPad::initWithMode(const std::string& mode, const NavigatorQuery& query) {
    BasketViewController::initWithMode(mode, query);
    updateBasketTotalItem();
}

void BasketViewControllerIPad::updateBasketTotalItem() {
    SC_ASSERT_MAIN_THREAD();
    if (!basketTotalLabel_) return;
    const uint32_t count = positionList() ? positionList()->count() : 0;
    // One line, and in some languages none, reads in the singular ("1 article", French "0 article") where the
    // shop's tables say how; any other count in the plural.
    std::string countText = std::to_string(count) + " " + localized("articles");
    const char* singular = count == 1 ? "one_article" : count == 0 ? "zero_articles" : nullptr;
    if (singular) {
        if (std::string text = localized(singular); text != singular) countText = text;
    }
    std::string total;
    // Hidden prices stay hidden here too: the total is shown only where the tab would show it.
    if (auto shown = basket(); shown && showsTotalOf(*shown)) total = basketTotalText(*shown);
    // The colon between count and total is the language's (French sets a no-break space before it).
    std::string text = countText;
    if (!total.empty()) {
        std::string format = localized("basket_count_and_total");
        text = format != "basket_count_and_total" ? formatWithObjects(format, {countText, total}) : countText + ": " + total;
    }
    basketTotalLabel_->setText(text);
    basketTotalLabel_->sizeToFit();
    fitPopoverToToolbar();
}

void BasketViewControllerIPad::fitPopoverToToolbar() {
    SC_ASSERT_MAIN_THREAD();
    auto navigation = isViewLoaded() ? navigationController() : nullptr;
    if (!navigation || navigation->topViewController().get() != this) return;
    const auto& bar = navigation->toolbar();
    if (!bar) return;
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    const auto& views = bar->buttonViews();
    const auto& items = bar->items();
    if (views.empty() || views.size() != items.size()) return;
    // The items laid out one after the other: what they take without the flexible space, with the bar's margin
    // at either end. A popover as narrow as a phone cut the trash item and left the export item outside it.
    double flexible = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->systemItem() == UIBarButtonSystemItem::FlexibleSpace) flexible += views[i]->frame().size.width;
    const double needed = std::ceil(CGRectGetMaxX(views.back()->frame()) + views.front()->frame().origin.x - flexible);
    CGSize size = contentSizeForViewInPopover();
    const double width = std::max(kNarrowestPopoverWidth, needed);
    if (width != size.width) setContentSizeForViewInPopover(CGSizeMake(width, size.height));
}

void BasketViewControllerIPad::updateTitle() {
    setTitle(localized("basket"));
    navigationItem()->setTitle(localized("basket"));
    retitleTabs();
}

std::shared_ptr<UIBarButtonItem> BasketViewControllerIPad::syncItem() {
    if (!syncItem_) {
        std::weak_ptr<BasketViewControllerIPad> weak = std::dynamic_pointer_cast<BasketViewControllerIPad>(shared_from_this());
        syncItem_ = std::make_shared<UIBarButtonItem>(localized("sync"), UIBarButtonItemStyle::Plain, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock()) self->syncBasket();
        });
        if (auto image = UIImage::imageNamed("sync_toolbar.png"))
            syncItem_->setImage(image->resizedImage(CGSizeMake(25, 32), CGInterpolationQuality::High));
    }
    return syncItem_;
}

void BasketViewControllerIPad::syncBasket() {
    SC_ASSERT_MAIN_THREAD();
    if (auto processor = SyncProcessor::instance()) processor->startWithTransitionType(SyncProcessor::kStartSync, nullptr);
}

void BasketViewControllerIPad::updateItemsForInteractionModeDefaultAnimated(bool animated) {
    const bool any = positionList() && positionList()->count() > 0;
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    if (basketTotalItem_) items.push_back(basketTotalItem_);
    auto fixed = [] {
        auto item = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace);
        item->setWidth(10);
        return item;
    };
    items.insert(items.end(), {spacer(), syncItem(), fixed(), trashItem(), fixed(), exportItem()});
    setToolbarItems(items, animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(false, animated);
    fitPopoverToToolbar();
    std::weak_ptr<BasketViewControllerIPad> weak = std::dynamic_pointer_cast<BasketViewControllerIPad>(shared_from_this());
    auto edit = std::make_shared<UIBarButtonItem>(localized("edit"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->setInteractionModeModify();
    });
    edit->setEnabled(any);
    navigationItem()->setRightBarButtonItem(edit, animated);
    auto& checkout = checkoutButton();
    checkout->setEnabled(any);
    navigationItem()->setLeftBarButtonItem(checkout, animated);
}

void BasketViewControllerIPad::updateItemsForInteractionModeModifyAnimated(bool animated) {
    AccountListDetailController::updateItemsForInteractionModeModifyAnimated(animated);
    navigationItem()->setRightBarButtonItem(cancelButton(), animated);
    navigationItem()->setLeftBarButtonItem(positionListChanged() ? saveButton() : nullptr, animated);
}

void BasketViewControllerIPad::updateButtons() {
    BasketViewController::updateButtons();
    if (overlayState() != 0)
        if (auto right = navigationItem()->rightBarButtonItem()) right->setEnabled(true);
}

void BasketViewControllerIPad::updatedBasketValue(const std::optional<Decimal>& value, Basket& basket) {
    BasketViewController::updatedBasketValue(value, basket);
    updateBasketTotalItem();
}

// The tab's title is the total too: it goes and comes back with the bar's.
void BasketViewControllerIPad::updatedPriceVisibility(bool visible) {
    BasketViewController::updatedPriceVisibility(visible);
    updateBasketTotalItem();
}

// A logout hides the prices of a shop that shows them only to its users: the bar's total goes with them.
void BasketViewControllerIPad::userLoginStateChanged(bool loggedIn) {
    BasketViewController::userLoginStateChanged(loggedIn);
    updateBasketTotalItem();
}

void BasketViewControllerIPad::loadView() {
    BasketViewController::loadView();
    basketTotalLabel_ = std::make_shared<UILabel>();
    basketTotalLabel_->setBackgroundColor(UIColor::clearColor());
    basketTotalLabel_->setTextColor(UIColor::whiteColor());
    basketTotalLabel_->setFont(UIFont::boldSystemFontOfSize(18));
    basketTotalLabel_->setText("basketTotalItem");
    basketTotalItem_ = std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(basketTotalLabel_));
    updateBasketTotalItem();
}

void BasketViewControllerIPad::viewWillAppear(bool animated) {
    BasketViewController::viewWillAppear(animated);
    // Pushed into the bar's popover the screen keeps the items it made before: the popover is sized to them here.
    fitPopoverToToolbar();
}
