/*
 * Builds the summary step's table from the model's bill, the user's basket and the chosen
 * currency. Each question of the table recomputes the differences and the notices, and whether
 * there are notices decides at which section the terms and the bill start. Basket and bill events
 * therefore just reload the table and leave the rest to that rebuild. The state of the terms
 * switch lives in a small form value object that the switch's row is bound to and that Send reads
 * before it moves the checkout forward.
 */
#include "screens/checkout/CheckoutSummaryViewController.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "screens/checkout/CheckoutActionTableViewCell.h"
#include "screens/checkout/CheckoutBoolTableViewCell.h"
#include "screens/checkout/CheckoutInvoiceNoticeTableViewCell.h"
#include "screens/checkout/CheckoutInvoiceTableViewCell.h"
#include "screens/checkout/CheckoutModelHost.h"
#include "model/AggregateUtil.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/ModelServices.h"
#include "model/RShop.h"
#include "model/User.h"
#include "screens/checkout/CheckoutInvoiceDelegate.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "platform/ThreadChecker.h"

CheckoutSummaryViewController::CheckoutSummaryViewController()
    : values_(std::make_shared<CheckoutFormValues>(std::initializer_list<const char*>{"termsAndConditionsAreAccepted"})) {
    // Set explicitly, so each newly made screen starts with the terms not accepted; coming back to
    // the same instance keeps the user's choice.
    values_->setValueForKeyPath(false, "termsAndConditionsAreAccepted");
}

void CheckoutSummaryViewController::setupMode() {
    setupViewWithTitel(ZDRLocalizedString("overview"), kButtonBack, kButtonSend, kButtonAbort, kButtonNone, 0);
}

void CheckoutSummaryViewController::viewWillAppear(bool animated) {
    CheckoutStepViewController::viewWillAppear(animated);
    auto store = services().store();
    auto basket = store ? store->basket() : nullptr;
    auto self = std::dynamic_pointer_cast<CheckoutSummaryViewController>(shared_from_this());
    // The base class has already rebuilt the rows, so listening has to catch later changes only.
    // Without a basket the empty subscription replaces whatever was held before.
    basketListening_ = basket && self ? basket->addBasketValueListener(std::static_pointer_cast<BasketValueListener>(self))
                                      : platform::Subscription();
}

void CheckoutSummaryViewController::viewWillDisappear(bool animated) {
    // Stops the reloads while the screen is away. A change missed meanwhile is not lost, since the
    // next appearance rebuilds the rows.
    basketListening_.reset();
    CheckoutStepViewController::viewWillDisappear(animated);
}

// The passed value and basket are not used: the reload makes the data source read the store's
// basket and compare it with the bill again.
void CheckoutSummaryViewController::updatedBasketValue(const std::optional<Decimal>&, Basket&) {
    SC_ASSERT_MAIN_THREAD();
    if (tableView()) tableView()->reloadData();
}

void CheckoutSummaryViewController::billChanged() {
    SC_ASSERT_MAIN_THREAD();
    if (tableView()) tableView()->reloadData();
}

bool CheckoutSummaryViewController::termsAndConditionsAreAccepted() const {
    SC_ASSERT_MAIN_THREAD();
    return values_->valueForKey("termsAndConditionsAreAccepted").toBool();
}

// Gathers what the comparison needs: the bill's summary, the basket's line values, the ordered
// articles and the rules for turning amounts into money and text. The comparison itself is left to
// CheckoutInvoiceDifferences. An empty result can also mean that nothing could be compared, not
// just that all amounts agree.
std::vector<CheckoutInvoiceDifference> CheckoutSummaryViewController::invoiceDifferences() const {
    SC_ASSERT_MAIN_THREAD();
    auto summary = model() ? model()->summary() : nullptr;
    auto store = services().store();
    auto basket = store ? store->basket() : nullptr;
    // A basket whose value misses a row's price is held against the bill row by row where it has them.
    if (!summary || !basket) return {};
    // The rows are in the currency they were computed in; only that currency is the user's now can the bill be
    // converted to it.
    auto user = store->lUser();
    // Without a user, index 0 counts as the chosen currency.
    if (basket->valueCurrencyIndex() != (user ? user->currencyIndex() : 0)) return {};
    const float divisor = model()->host()->priceDivisor();
    auto processor = checkoutProcessor();
    auto shop = store->rshop();
    std::string basketCurrency = shop ? shop->currency(basket->valueCurrencyIndex()) : std::string();
    CheckoutInvoiceDifferences::Money money;
    // Takes a whole-number bill amount to the basket's currency: divide, exchange, then round.
    // With a divisor of 100, 8999 is first divided to 89.99 and then exchanged. Rounding follows
    // the exchange so that the compared figure is one the user could be shown, not one with hidden
    // decimals. No value is returned when the division gives none or the result is not a number.
    money.inBasketCurrency = [divisor](int64_t amount) -> std::optional<Decimal> {
        auto value = AggregateUtil::dividedPrice(DecimalFraction(amount), divisor);
        if (!value) return std::nullopt;
        Decimal shown = AggregateUtil::shownAmount(AggregateUtil::roundedAmount(AggregateUtil::exchangedPrice(*value)));
        if (shown.isNaN()) return std::nullopt;
        return shown;
    };
    money.converted = amountsAreConverted(shop.get(), basket->valueCurrencyIndex());
    money.unpricedText = ZDRLocalizedString("summary_no_price");
    money.grossCaption = ZDRLocalizedString("summary_goods_with_vat");
    money.basketText = [basketCurrency](const Decimal& amount) {
        return CheckoutInvoiceDelegate::withMinusSign(AggregateUtil::formattedMoney(basketCurrency, amount));
    };
    // Holds the processor strongly, so it stays alive as long as the function does. Without one
    // the text is the undivided whole number.
    money.billText = [processor](int64_t amount) {
        return processor ? processor->textFromAmount(platform::Value(amount)) : std::to_string(amount);
    };
    return CheckoutInvoiceDifferences::between(*summary, basket->lineValues(), ZDRLocalizedString("subtotal"), money,
                                               orderedArticles(model()->order().get()));
}

// Keeps one entry per position, so an index in the result is still the index in the order.
// Positions with article 7, of another kind, and with article 9 give 7, none, 9; dropping the
// middle one would pair article 9 with the wrong bill line. A null position also gives none,
// because the cast of a null pointer is null.
std::vector<std::optional<uint32_t>> CheckoutSummaryViewController::orderedArticles(const webservice::types_Order* order) {
    std::vector<std::optional<uint32_t>> articles;
    if (!order) return articles;
    for (const auto& position : order->position()) {
        const auto* article = dynamic_cast<const webservice::types_ArticlePosition*>(position.get());
        if (article && article->articleId()) articles.push_back(ArticlePosition::fromSoapArticlePosition(*article)->articleId());
        else articles.push_back(std::nullopt);
    }
    return articles;
}

bool CheckoutSummaryViewController::amountsAreConverted(const RShop* shop, uint32_t currencyIndex) {
    // The rows were divided by the chosen currency's rate only where it converts prices at all; a rate of
    // nothing, an index past the list or a shop without a list leaves them in the shop's own amounts, which the
    // bill must match to the cent.
    if (!shop || !shop->currencies() || currencyIndex >= shop->currencies()->size()) return false;
    const RCurrency& chosen = (*shop->currencies())[currencyIndex];
    // For a currency that converts prices, a rate of 1.08 gives true and a rate of exactly 1 gives
    // false, since multiplying or dividing by 1 moves no cents.
    return chosen.convertsPrices() && chosen.exchangeRate() != 1.0f;
}

std::string CheckoutSummaryViewController::billCurrencyNotice() const {
    SC_ASSERT_MAIN_THREAD();
    auto store = services().store();
    auto shop = store ? store->rshop() : nullptr;
    auto user = store ? store->lUser() : nullptr;
    const RCurrency* billed = shop ? shop->mainCurrency() : nullptr;
    if (!model() || !model()->summary() || !billed || !user) return {};
    // The shop bills in its main currency whatever the user chose to see prices in; a basket shown in another
    // currency is told so, or the same order reads "USD 83,32" there and "Euro 89,99" here without a word.
    const uint32_t shown = user->currencyIndex();
    // An index past the list names no currency to mention, so there is no notice, just as when the
    // user sees the main currency.
    if (shown == shop->mainCurrencyIndex() || shown >= shop->currencies()->size()) return {};
    // A currency that converts no price shows the prices in the bill's currency already.
    std::string basketCurrency = shop->currency(shown);
    // Compares the texts, so two list entries that read the same cause no notice naming one
    // currency twice.
    if (basketCurrency == billed->string()) return {};
    return formatWithObjects(ZDRLocalizedString("summary_billed_in_main_currency"), {billed->string(), basketCurrency});
}

// Runs for section counts, row counts, headers and cells alike, so it must give the same layout
// whichever path is asked.
CheckoutDataSourceConfiguration CheckoutSummaryViewController::dataSourceConfigurationForSummaryAtIndexPath(
    const platform::NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    CheckoutDataSourceConfiguration form;
    // What the user should know before Send comes first, before the terms and the bill: the currency the bill is
    // in when the basket showed another, then what differs from the basket.
    differences_ = invoiceDifferences();
    // The list is refilled on every call; without clearing it, each question of the table would
    // add the same notices again.
    notices_.clear();
    const bool outOfDate = model() && model()->billIsOutOfDate();
    if (outOfDate) {
        // Read only under outOfDate, as the refusal is optional and is dereferenced without a
        // further check.
        const std::string& reason = *model()->billRefusal();
        notices_.push_back(formatWithObjects(ZDRLocalizedString("bill_out_of_date_notice"),
                                             {reason.empty() ? ZDRLocalizedString("bill_out_of_date_no_reason") : reason}));
    }
    if (std::string currency = billCurrencyNotice(); !currency.empty()) notices_.push_back(currency);
    for (const auto& difference : differences_) notices_.push_back(CheckoutInvoiceDifferences::text(difference));
    const long noticeSections = notices_.empty() ? 0 : 1;
    form.numberOfSectionsInTableView = int32_t(2 + noticeSections);
    auto& row = form.cellConfiguration;
    if (noticeSections == 1 && path.section == 0) {
        // A refused bill takes the header over everything else. Otherwise differing amounts win
        // over the currency notice, which gives the header only when it stands alone.
        form.titleForHeaderInSection = ZDRLocalizedString(outOfDate               ? "bill_out_of_date"
                                                          : differences_.empty() ? "summary_bill_currency"
                                                                                 : "summary_prices_differ");
        form.numberOfRowsInSection = int32_t(notices_.size());
        row.cellClass = &checkoutCellClass<CheckoutInvoiceNoticeTableViewCell>("CheckoutInvoiceNoticeTableViewCell");
        // The row is checked because the path may come from a count or header question, or from a
        // list that was longer before; such a row gets an empty label.
        row.label = size_t(path.row) < notices_.size() ? notices_[size_t(path.row)] : "";
        row.selectable = false;
        return form;
    }
    // Shifts the table's section to the screen's own numbering. With notices, table section 2
    // becomes own section 1, the bill; without them the bill is table section 1 and nothing
    // shifts.
    platform::NSIndexPath own = platform::NSIndexPath::indexPathForRow(path.row, path.section - noticeSections);
    return ownSectionAtIndexPath(form, own, path);
}

CheckoutDataSourceConfiguration CheckoutSummaryViewController::ownSectionAtIndexPath(CheckoutDataSourceConfiguration form,
                                                                                    const platform::NSIndexPath& own,
                                                                                    const platform::NSIndexPath& path) {
    auto& row = form.cellConfiguration;
    if (own.section == 0) {
        form.titleForHeaderInSection = ZDRLocalizedString("terms_and_conditions");
        form.numberOfRowsInSection = 2;
        // Binds the section's rows to the form values; the link in row 0 replaces this target with
        // the action forwarder below.
        row.target = platform::Value(std::static_pointer_cast<platform::Object>(values_));
        if (own.row == 0) {
            // Made on first use, since shared_from_this cannot be used in the constructor, and
            // then kept so later rebuilds hand out the same object.
            if (!actions_)
                actions_ = std::make_shared<CheckoutActionForwarder>(
                    std::dynamic_pointer_cast<CheckoutActionTarget>(shared_from_this()));
            row.target = platform::Value(std::static_pointer_cast<platform::Object>(actions_));
            row.cellClass = &checkoutCellClass<CheckoutActionTableViewCell>("CheckoutActionTableViewCell");
            row.label = ZDRLocalizedString("read_terms_and_conditions");
            row.keyPath = "readTermsAndConditionsButtonAction:";
        } else if (own.row == 1) {
            row.cellClass = &checkoutCellClass<CheckoutBoolTableViewCell>("CheckoutBoolTableViewCell");
            row.label = ZDRLocalizedString("accept_terms_and_conditions");
            row.keyPath = "termsAndConditionsAreAccepted";
            row.mandatory = true;
            // Remembers the table's path, not the own one, because Send marks the row in the
            // table. It is recorded again on each rebuild, as the section moves from 0 to 1 once
            // notices appear.
            acceptTermsCellIndexPath_ = path;
        }
    } else if (own.section == 1) {
        form.titleForHeaderInSection = ZDRLocalizedString("invoice");
        form.numberOfRowsInSection = 1;
        row.cellClass = &checkoutCellClass<CheckoutInvoiceTableViewCell>("CheckoutInvoiceTableViewCell");
        row.label = "";
        row.target = platform::Value(std::static_pointer_cast<platform::Object>(model()));
        row.keyPath = "summary";
        row.selectable = false;
    } else {
        form.titleForHeaderInSection = ZDRLocalizedString("not_set");
    }
    return form;
}

void CheckoutSummaryViewController::sendButtonAction() {
    auto processor = checkoutProcessor();
    if (!processor) return;
    if (termsAndConditionsAreAccepted()) {
        processor->nextWithTransitionType(CheckoutProcessor::kForward);
        return;
    }
    // Falls back to the computed place when the switch's row has not been built yet: row 1 of
    // section 0, or of section 1 below the notices.
    selectRowAtIndexPath(acceptTermsCellIndexPath_.value_or(platform::NSIndexPath::indexPathForRow(1, notices_.empty() ? 0 : 1)), true);
    processor->termsAndConditionsNotAcceptedError();
}

// The model is changed before the processor is asked to go back, so the kept bill is already in
// place when the step changes.
void CheckoutSummaryViewController::backButtonAction() {
    // Only a kept bill replaces the one shown; without one the shop's summary stays for the next visit.
    if (auto first = model()->firstSummary()) model()->setSummary(first);
    if (auto processor = checkoutProcessor()) processor->backWithTransitionType(CheckoutProcessor::kForward);
}
