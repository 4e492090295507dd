#pragma once
#include <memory>
#include "screens/checkout/CheckoutDataSourceConfiguration.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

class CheckoutProcessor;
class CustomCheckoutModel;

// The base of the checkout's step screens (and of its login form): a form screen that the checkout processor
// makes by class name for a state and hands the checkout model and itself (initWithModel). The model is shared
// with the processor, which keeps it for the process; the processor is not owned. A step describes its form
// per index path in one place (dataSourceConfigurationAtIndexPath: the section count, the section's row count
// and header, the row), and each appearance rebuilds its bars and rows. Abort ends the whole checkout through
// the processor. Main thread only.
class CheckoutStepViewController : public CheckoutTemplateViewController {
public:
    // Keeps both, then lets the screen set itself up (didInitWithModel).
    void initWithModel(std::shared_ptr<CustomCheckoutModel> model, const std::shared_ptr<CheckoutProcessor>& processor);

    const std::shared_ptr<CustomCheckoutModel>& model() const { return model_; }
    std::shared_ptr<CheckoutProcessor> checkoutProcessor() const { return checkoutProcessor_.lock(); }

    void abortButtonAction() override;
    // The template's preparation, then the bars (setupMode) and the rows again.
    void viewWillAppear(bool animated) override;

    // The form at the index path; the row answers below are read from it. None by default.
    virtual CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path);
    long numberOfSections() override;
    long numberOfRows(long section) override;
    std::optional<std::string> titleForHeader(long section) override;
    CheckoutTableViewCellConfiguration cellConfigurationForRowAtIndexPath(const platform::NSIndexPath& path) override;

protected:
    // After initWithModel: what the screen computes from the model when made (its bars, its first choice).
    virtual void didInitWithModel() { setupMode(); }

private:
    std::shared_ptr<CustomCheckoutModel> model_;
    std::weak_ptr<CheckoutProcessor> checkoutProcessor_;
};
