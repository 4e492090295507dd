/*
 * Answers the table by asking the step for its form anew at each question, so counts, headers and
 * rows follow the model without a cached copy here. initWithModel has to run before the model is
 * read or a button acts through the processor.
 */
#include "screens/checkout/CheckoutStepViewController.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "platform/ThreadChecker.h"

void CheckoutStepViewController::initWithModel(std::shared_ptr<CustomCheckoutModel> model,
                                               const std::shared_ptr<CheckoutProcessor>& processor) {
    SC_ASSERT_MAIN_THREAD();
    initWithProcessor(processor);
    model_ = std::move(model);
    checkoutProcessor_ = processor;
    // Comes last, because an override may read the model or the processor, and both are set by
    // now.
    didInitWithModel();
}

void CheckoutStepViewController::abortButtonAction() {
    if (auto processor = checkoutProcessor()) processor->abort();
}

void CheckoutStepViewController::viewWillAppear(bool animated) {
    CheckoutTemplateViewController::viewWillAppear(animated);
    setupMode();
    if (tableView()) tableView()->reloadData();
}

CheckoutDataSourceConfiguration CheckoutStepViewController::dataSourceConfigurationAtIndexPath(const platform::NSIndexPath&) {
    SC_ASSERT_MAIN_THREAD();
    return {};
}

// Asks with an empty path, so an override must fill the section count whatever path it gets, even
// one that names no row of its own.
long CheckoutStepViewController::numberOfSections() { return dataSourceConfigurationAtIndexPath({}).numberOfSectionsInTableView; }

long CheckoutStepViewController::numberOfRows(long section) {
    return dataSourceConfigurationAtIndexPath(platform::NSIndexPath::indexPathForRow(0, section)).numberOfRowsInSection;
}

std::optional<std::string> CheckoutStepViewController::titleForHeader(long section) {
    return dataSourceConfigurationAtIndexPath(platform::NSIndexPath::indexPathForRow(0, section)).titleForHeaderInSection;
}

CheckoutTableViewCellConfiguration CheckoutStepViewController::cellConfigurationForRowAtIndexPath(const platform::NSIndexPath& path) {
    return dataSourceConfigurationAtIndexPath(path).cellConfiguration;
}
