#pragma once
#include <optional>
#include <string>
#include "screens/checkout/CheckoutDataSourceConfiguration.h"
#include "screens/checkout/CheckoutStepViewController.h"

// The checkout's last screen: thanks for the order (the shop's acceptance message when it sent one) and, when
// the placed order has a name, a read-only row with it. Its only button, end, closes the checkout. The
// customer's screen (CustomCheckoutOrderAcknowledgeViewController) always shows the thank-you header.
// Main thread only.
class CheckoutOrderAcknowledgeViewController : public CheckoutStepViewController {
public:
    void setupMode() override;

    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override {
        return dataSourceConfigurationForOrderAcknowledgeAtIndexPath(path);
    }
    virtual CheckoutDataSourceConfiguration dataSourceConfigurationForOrderAcknowledgeAtIndexPath(const platform::NSIndexPath& path);

protected:
    // The section's header: the acceptance message, else the thank-you text.
    virtual std::string header() const;
};
