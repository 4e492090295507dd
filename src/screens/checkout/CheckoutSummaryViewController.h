#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "screens/checkout/CheckoutActionForwarder.h"
#include "screens/checkout/CheckoutDataSourceConfiguration.h"
#include "screens/checkout/CheckoutFormValues.h"
#include "screens/checkout/CheckoutInvoiceDifferences.h"
#include "screens/checkout/CheckoutStepViewController.h"
#include "model/Basket.h"
#include "platform/Subscription.h"

class RShop;

// The last step before the order: notices first, in a section of their own only when there are any (that the
// shop refused the order for this bill, so Send asks for a new one; the currency the bill is in when the basket
// shows its prices in another; the amounts of the bill that differ from the basket the user saw), a link to the terms and conditions, a switch to accept them
// (mandatory), and the bill of the summary reply (the model's "summary", not selectable). Send places the order when the terms
// are accepted; otherwise the switch's row is marked and an alert says why. Back keeps the summary the shop
// sent (a summary kept from an earlier bill, firstSummary, is put back only when there is one), so a later
// visit never shows an empty bill; the processor refuses to send an order without a summary. While it is shown
// it hears the basket's value: a sync that reprices the basket's articles under a bill already sent tells the
// user the new differences before Send, not only on the next visit. Main thread only.
class CheckoutSummaryViewController : public CheckoutStepViewController, public BasketValueListener {
public:
    CheckoutSummaryViewController();

    void setupMode() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The notices are held against the basket as it shows now: the rows again.
    void updatedBasketValue(const std::optional<Decimal>& value, Basket& basket) override;
    // The model's bill changed under the screen (the shop refused the order for it, or sent a new one): shown
    // again with its notices.
    void billChanged();
    void sendButtonAction() override;
    void backButtonAction() override;

    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override {
        return dataSourceConfigurationForSummaryAtIndexPath(path);
    }
    CheckoutDataSourceConfiguration dataSourceConfigurationForSummaryAtIndexPath(const platform::NSIndexPath& path);

    bool termsAndConditionsAreAccepted() const;
    // The bill's amounts that differ from the basket's rows as the basket last showed them (CheckoutInvoiceDifferences):
    // none when there is no summary, no complete basket value, or the basket is in a currency no longer chosen.
    std::vector<CheckoutInvoiceDifference> invoiceDifferences() const;
    // The notice that the bill is in the shop's main currency while the user sees prices in another; empty when
    // they are the same, or there is no bill yet.
    std::string billCurrencyNotice() const;
    // Whether the basket's rows, computed in the currency at `currencyIndex` of the shop's list, hold amounts
    // converted from the shop's (the bill's) currency, so that rounding may set them a few cents apart from the
    // bill: only for a currency that converts prices at a rate other than 1.
    static bool amountsAreConverted(const RShop* shop, uint32_t currencyIndex);
    // The article of each position of an order, in its order (none for a position of another kind): what the
    // bill's lines are held against the basket's rows by.
    static std::vector<std::optional<uint32_t>> orderedArticles(const webservice::types_Order* order);
    const std::optional<platform::NSIndexPath>& acceptTermsCellIndexPath() const { return acceptTermsCellIndexPath_; }

private:
    // The terms and the bill, by their own index path (`path` the table's).
    CheckoutDataSourceConfiguration ownSectionAtIndexPath(CheckoutDataSourceConfiguration form,
                                                          const platform::NSIndexPath& own, const platform::NSIndexPath& path);

    std::vector<CheckoutInvoiceDifference> differences_;
    std::vector<std::string> notices_;
    std::shared_ptr<CheckoutFormValues> values_;
    std::shared_ptr<CheckoutActionForwarder> actions_;
    std::optional<platform::NSIndexPath> acceptTermsCellIndexPath_;
    platform::Subscription basketListening_;
};
