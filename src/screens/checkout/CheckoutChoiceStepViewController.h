#pragma once
#include <string>
#include <vector>
#include "screens/checkout/CheckoutStepViewController.h"

// A checkout step that asks one single-choice question in one section of check-mark rows: the delivery method
// and the part delivery. A tap moves the tick (the model is not changed yet); next stores the ticked choice in
// the model and goes on; back and abort leave the model as it was. Each appearance rebuilds the bars and the
// rows, so a changed list shows at once; when the list changed while the step was hidden (the shop withdrew a
// delivery method), the tick follows the model's stored choice again (the first row when it is gone), rather
// than the row number of a list that is no longer shown. Main thread only.
class CheckoutChoiceStepViewController : public CheckoutStepViewController {
public:
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void setupMode() override;

    long numberOfSections() override { return 1; }
    long numberOfRows(long section) override;
    std::optional<std::string> titleForHeader(long section) override;
    CheckoutTableViewCellConfiguration cellConfigurationForRowAtIndexPath(const platform::NSIndexPath& path) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    void selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;
    // Stores the ticked choice and goes on; a step that cannot store a choice stays.
    void nextButtonAction() override;

    // The ticked row.
    long tickedRow() const { return tickedRow_; }

protected:
    void didInitWithModel() override;
    // ---- What a step answers
    virtual const char* titleKey() const = 0;
    virtual std::optional<std::string> header() const = 0;
    virtual std::vector<std::string> choices() const = 0;
    // The row ticked when the step opens.
    virtual long initialRow() const = 0;
    // Writes the choice of the row into the model; false when there is nothing to store.
    virtual bool storeChoice(long row) = 0;
    // Tells the user that no choice can be stored.
    virtual void markMissingChoice() {}

private:
    long tickedRow_ = 0;
    std::vector<std::string> tickedAmong_;  // the rows the tick was placed among
};
