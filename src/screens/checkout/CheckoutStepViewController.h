#pragma once
#include <memory>
#include "screens/checkout/CheckoutTemplateViewController.h"

class CheckoutProcessor;
class CustomCheckoutModel;

// The base of the checkout's step screens (and of its login form): a form screen that the checkout processor
// makes by class name for a state and hands the checkout model and itself (initWithModel). The model is shared
// with the processor, which keeps it for the process; the processor is not owned. Abort ends the whole checkout
// through the processor. Main thread only.
class CheckoutStepViewController : public CheckoutTemplateViewController {
public:
    // Keeps both, then lets the screen set itself up (didInitWithModel).
    void initWithModel(std::shared_ptr<CustomCheckoutModel> model, const std::shared_ptr<CheckoutProcessor>& processor);

    const std::shared_ptr<CustomCheckoutModel>& model() const { return model_; }
    std::shared_ptr<CheckoutProcessor> checkoutProcessor() const { return checkoutProcessor_.lock(); }

    void abortButtonAction() override;

protected:
    // After initWithModel: what the screen computes from the model when made (its bars, its first choice).
    virtual void didInitWithModel() { setupMode(); }

private:
    std::shared_ptr<CustomCheckoutModel> model_;
    std::weak_ptr<CheckoutProcessor> checkoutProcessor_;
};
