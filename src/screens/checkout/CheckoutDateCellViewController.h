#pragma once
#include <memory>
#include <string>
#include "platform/Date.h"
#include "platform/ui/UIPickerView.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

// The date screen a date row opens ("checkout/dateCell"): titled with the row's caption, a date wheel (320 × 216,
// date only, no bounds) at the bottom centre showing the target's date, or today when it holds none. Save writes
// the wheel's date into the target at the key path and goes back; back goes back without a change. Made by the
// URL navigator with the query keys "label", "target" and "keyPath". Main thread only.
class CheckoutDateCellViewController : public CheckoutTemplateViewController {
public:
    static constexpr double kWheelWidth = 320, kWheelHeight = 216;

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void setupMode() override;
    void saveButtonAction() override;
    void backButtonAction() override;
    // The wheel's value changed.
    void changeDate();

    platform::Date date() const { return date_; }
    const std::shared_ptr<platform::UIDatePicker>& datePicker() const { return datePicker_; }
    std::string className() const override { return "CheckoutDateCellViewController"; }

private:
    void goBack();

    std::string label_, keyPath_;
    platform::Value target_;
    platform::Date date_;
    std::shared_ptr<platform::UIDatePicker> datePicker_;
};
