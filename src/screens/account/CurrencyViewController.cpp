#include "screens/account/CurrencyViewController.h"
#include <optional>
#include "foundation/ZDRFormat.h"
#include "model/AggregateUtil.h"
#include "model/Basket.h"
#include "model/ModelServices.h"
#include "model/User.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/account/AccountMenuLook.h"
#include "config/ThemeHelper.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/ZDRTableViewAdditions.h"

using namespace platform;

namespace {
std::shared_ptr<User> currencyUser(const ScreenServices& services) {
    auto store = services.store();
    return store ? store->lUser() : nullptr;
}
}  // namespace

CurrencyViewController::CurrencyViewController() = default;

void CurrencyViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    setTitle(localized("currency_selection"));
    if (auto hides = query.find("hidesBottomBar"); hides != query.end()) setHidesBottomBarWhenPushed(hides->second.toBool());
}

std::string CurrencyViewController::titleForCurrency(const RCurrency& currency) {
    std::string name = currency.name().value_or(currency.iso());
    if (name == currency.iso()) return currency.iso();
    // Through the string table, so that French keeps its no-break space before the colon.
    const std::string format = ScreenLook::localized("currency_code_and_name");
    if (format == "currency_code_and_name") return currency.iso() + ": " + name;
    return formatWithObjects(format, {currency.iso(), name});
}

std::string CurrencyViewController::detailForCurrency(const RCurrency& currency, const std::string& mainCurrency) {
    // A rate that converts no price (nothing, below nothing, not a number) leaves the prices in the main currency,
    // as a rate of 1 does: no rate is told that the prices do not follow.
    if (currency.exchangeRate() == 1.0f || !currency.convertsPrices()) return {};
    // The rate is written as the shop writes its prices ("0,95" in a shop whose locale has a decimal comma).
    std::string rate = AggregateUtil::formattedExchangeRate(currency.exchangeRate());
    return "1 " + currency.string() + " = " + rate + " " + mainCurrency;
}

long CurrencyViewController::numberOfRowsInSection(UITableView&, long) { return long(currencies_.size()); }

std::shared_ptr<UITableViewCell> CurrencyViewController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("CurrencyCell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "CurrencyCell");
    if (path.row >= 0 && size_t(path.row) < currencies_.size()) {
        const auto& currency = currencies_[size_t(path.row)];
        cell->textLabel()->setText(titleForCurrency(currency));
        cell->detailTextLabel()->setText(detailForCurrency(currency, mainCurrency_));
        auto user = currencyUser(services());
        bool chosen = user && user->currencyIndex() == uint32_t(path.row);
        ZDRAdditions::setAccessoryTypeZDR(*cell, chosen ? UITableViewCellAccessoryType::Checkmark
                                                        : UITableViewCellAccessoryType::None);
    }
    for (const auto& label : {cell->textLabel(), cell->detailTextLabel()}) {
        label->setBackgroundColor(color("clear", config::kScopeInfo));
        label->setFont(font("smallBold", config::kScopeInfo));
        label->setTextColor(color("detailText", config::kScopeInfo));
    }
    cell->setSelectionStyle(UITableViewCellSelectionStyle::Blue);
    config::ThemeHelper::setCellBackgroundForCell(*cell, path, table, config::kScopeInfo);
    return cell;
}

void CurrencyViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    auto user = currencyUser(services());
    if (!user || path.row < 0 || size_t(path.row) >= currencies_.size()) {
        table.deselectRowAtIndexPath(path, true);
        return;
    }
    // The user's index points into the shop record held now, which a sync may have replaced since the rows were
    // taken: the tapped currency is looked up there by its code, so the index never names another currency.
    const RCurrency tapped = currencies_[size_t(path.row)];
    auto store = services().store();
    auto shop = store ? store->rshop() : nullptr;
    std::optional<uint32_t> now;
    if (shop && shop->currencies())
        for (size_t i = 0; i < shop->currencies()->size(); ++i)
            if ((*shop->currencies())[i].iso() == tapped.iso()) {
                now = uint32_t(i);
                break;
            }
    if (!now) {
        table.deselectRowAtIndexPath(path, true);
        takeShopsCurrencies();
        table.reloadData();
        tellCurrencyGone(tapped);
        return;
    }
    if (user->currencyIndex() == *now) {
        table.deselectRowAtIndexPath(path, true);
        return;
    }
    user->setCurrencyIndex(*now);
    table.deselectRowAtIndexPath(path, true);
    table.reloadData();
    if (auto basket = store ? store->basket() : nullptr) basket->updateTimestamp();
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void CurrencyViewController::tellCurrencyGone(const RCurrency& gone) {
    SC_ASSERT_MAIN_THREAD();
    std::make_shared<UIAlertView>(localized("currency_selection"),
                                  formatWithObjects(localized("currency_no_longer_offered"), {gone.string()}), nullptr,
                                  localized("ok"))
        ->show();
}

void CurrencyViewController::takeShopsCurrencies() {
    SC_ASSERT_MAIN_THREAD();
    auto store = services().store();
    auto shop = store ? store->rshop() : nullptr;
    currencies_ = shop && shop->currencies() ? *shop->currencies() : std::vector<RCurrency>{};
    auto main = shop ? shop->mainCurrency() : nullptr;
    mainCurrency_ = main ? main->string() : std::string();
}

void CurrencyViewController::userDidChange(const std::string& key) {
    // The user's currency moved with a new shop record (a sync): the rows show that record's list, so the tick
    // stands on the currency the user has.
    if (key != "currencyIndex" || !tableView_) return;
    takeShopsCurrencies();
    tableView_->reloadData();
}

void CurrencyViewController::loadView() {
    ScreenViewController::loadView();
    setThemedBackground("languageSelection");
    auto self = std::dynamic_pointer_cast<CurrencyViewController>(shared_from_this());
    tableView_ = accountmenu::addGroupedTable(*view(), color("groupedSeparatorColor", config::kScopeInfo),
                                              UITableViewCellSeparatorStyle::SingleLine, self, self);
}

void CurrencyViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    takeShopsCurrencies();
    if (auto user = currencyUser(services()))
        keep(user->addUserListener(std::dynamic_pointer_cast<UserListener>(shared_from_this())));
}

void CurrencyViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    // Shown again (its tab chosen again, a popover reopened): the shop's list as a sync meanwhile left it.
    takeShopsCurrencies();
    if (tableView_) tableView_->reloadData();
}
