#pragma once
#include <memory>
#include <optional>
#include "screens/checkout/CheckoutActionForwarder.h"
#include "screens/checkout/CheckoutDataSourceConfiguration.h"
#include "screens/checkout/CheckoutFormValues.h"
#include "screens/checkout/CheckoutStepViewController.h"

// The last step before the order: a link to the terms and conditions, a switch to accept them (mandatory), and
// the bill of the summary reply (the model's "summary", not selectable). Send places the order when the terms
// are accepted; otherwise the switch's row is marked and an alert says why. Back keeps the summary the shop
// sent (a summary kept from an earlier bill, firstSummary, is put back only when there is one), so a later
// visit never shows an empty bill; the processor refuses to send an order without a summary. Main thread only.
class CheckoutSummaryViewController : public CheckoutStepViewController {
public:
    CheckoutSummaryViewController();

    void setupMode() override;
    void sendButtonAction() override;
    void backButtonAction() override;

    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override {
        return dataSourceConfigurationForSummaryAtIndexPath(path);
    }
    CheckoutDataSourceConfiguration dataSourceConfigurationForSummaryAtIndexPath(const platform::NSIndexPath& path);

    bool termsAndConditionsAreAccepted() const;
    const std::optional<platform::NSIndexPath>& acceptTermsCellIndexPath() const { return acceptTermsCellIndexPath_; }

private:
    std::shared_ptr<CheckoutFormValues> values_;
    std::shared_ptr<CheckoutActionForwarder> actions_;
    std::optional<platform::NSIndexPath> acceptTermsCellIndexPath_;
};
