#include "screens/checkout/CheckoutSummaryViewController.h"
#include "foundation/ZDRLocalization.h"
#include "screens/checkout/CheckoutActionTableViewCell.h"
#include "screens/checkout/CheckoutBoolTableViewCell.h"
#include "screens/checkout/CheckoutInvoiceTableViewCell.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "platform/ThreadChecker.h"

CheckoutSummaryViewController::CheckoutSummaryViewController()
    : values_(std::make_shared<CheckoutFormValues>(std::initializer_list<const char*>{"termsAndConditionsAreAccepted"})) {
    values_->setValueForKeyPath(false, "termsAndConditionsAreAccepted");
}

void CheckoutSummaryViewController::setupMode() {
    setupViewWithTitel(ZDRLocalizedString("overview"), kButtonBack, kButtonSend, kButtonAbort, kButtonNone, 0);
}

bool CheckoutSummaryViewController::termsAndConditionsAreAccepted() const {
    SC_ASSERT_MAIN_THREAD();
    return values_->valueForKey("termsAndConditionsAreAccepted").toBool();
}

CheckoutDataSourceConfiguration CheckoutSummaryViewController::dataSourceConfigurationForSummaryAtIndexPath(
    const platform::NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    CheckoutDataSourceConfiguration form;
    form.numberOfSectionsInTableView = 2;
    auto& row = form.cellConfiguration;
    if (path.section == 0) {
        form.titleForHeaderInSection = ZDRLocalizedString("terms_and_conditions");
        form.numberOfRowsInSection = 2;
        row.target = platform::Value(std::static_pointer_cast<platform::Object>(values_));
        if (path.row == 0) {
            if (!actions_)
                actions_ = std::make_shared<CheckoutActionForwarder>(
                    std::dynamic_pointer_cast<CheckoutActionTarget>(shared_from_this()));
            row.target = platform::Value(std::static_pointer_cast<platform::Object>(actions_));
            row.cellClass = &checkoutCellClass<CheckoutActionTableViewCell>("CheckoutActionTableViewCell");
            row.label = ZDRLocalizedString("read_terms_and_conditions");
            row.keyPath = "readTermsAndConditionsButtonAction:";
        } else if (path.row == 1) {
            row.cellClass = &checkoutCellClass<CheckoutBoolTableViewCell>("CheckoutBoolTableViewCell");
            row.label = ZDRLocalizedString("accept_terms_and_conditions");
            row.keyPath = "termsAndConditionsAreAccepted";
            row.mandatory = true;
            acceptTermsCellIndexPath_ = path;
        }
    } else if (path.section == 1) {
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
    selectRowAtIndexPath(acceptTermsCellIndexPath_.value_or(platform::NSIndexPath::indexPathForRow(1, 0)), true);
    processor->termsAndConditionsNotAcceptedError();
}

void CheckoutSummaryViewController::backButtonAction() {
    // Only a kept bill replaces the one shown; without one the shop's summary stays for the next visit.
    if (auto first = model()->firstSummary()) model()->setSummary(first);
    if (auto processor = checkoutProcessor()) processor->backWithTransitionType(CheckoutProcessor::kForward);
}
