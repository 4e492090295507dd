#pragma once
#include "screens/checkout/CheckoutDataSourceConfiguration.h"
#include "screens/checkout/CheckoutStepViewController.h"

// The remark step: one section per order comment the model offers (headed by the comment's name, one row: a
// one-line field for type 1, a text area for type 2), each row writing into its comment as the user types.
// Made anew, it rebuilds the comments from the model's templates, taking over the text of a comment the model
// holds under the same id (or, where neither has an id, at the same place under the same name and type). Next
// ends the editing (so the text is in the comment) and sends the summary request; every comment is optional.
// Main thread only.
class CheckoutRemarkViewController : public CheckoutStepViewController {
public:
    void setupMode() override;
    void nextButtonAction() override;

    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override {
        return dataSourceConfigurationForRemarkAtIndexPath(path);
    }
    CheckoutDataSourceConfiguration dataSourceConfigurationForRemarkAtIndexPath(const platform::NSIndexPath& path);

    // Builds the model's comments from its templates.
    void initializeRemark();

protected:
    void didInitWithModel() override;
};
