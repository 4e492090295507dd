#pragma once
#include <memory>
#include "platform/Date.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPickerView.h"
#include "screens/checkout/CheckoutStepViewController.h"

// The delivery-date step: a date wheel (dates from the moment the screen was made on, date only) and, by the
// model's date-button bits, shortcut buttons for today (1) and tomorrow (2). The form's table stays empty; the
// wheel and the buttons lie on top of it. Next (only while the processor is in the date state) stores the chosen
// date in the model and goes on. The chosen date starts at the screen's creation and is kept while the screen
// lives. A day that has passed while the step stayed open (the user went on after midnight, or came back to the
// step) is never sent: on its return the wheel starts at today, and Next with a past day turns the wheel to today
// and stays, so that the user sees the day that will be sent. "Now" is the wall time of the default clock
// (tests move it). The layout follows the status bar's orientation: on the phone the buttons are hidden in
// landscape; on the tablet the wheel is centred with the buttons on its left, upright or turned. Main thread
// only.
class CheckoutDateViewController : public CheckoutStepViewController {
public:
    static constexpr double kWheelWidth = 320, kWheelHeight = 216;
    static constexpr double kOneDay = 86400;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setupMode() override;
    void nextButtonAction() override;

    // The wheel's value changed.
    void changeDate();
    // The same time on the next day of the device's calendar.
    static platform::Date tomorrow(platform::Date now);
    // The wall time of the default clock.
    static platform::Date now();
    // A shortcut button was tapped: today or tomorrow from now.
    void buttonTabbed(const platform::UIControl& sender);
    // Places the wheel and the buttons for the device and the orientation.
    void layoutViews();

    platform::Date date() const { return date_; }
    const std::shared_ptr<platform::UIDatePicker>& datePicker() const { return datePicker_; }
    const std::shared_ptr<platform::UIButton>& todayButton() const { return todayButton_; }
    const std::shared_ptr<platform::UIButton>& tomorrowButton() const { return tomorrowButton_; }

protected:
    void didInitWithModel() override;

private:
    std::shared_ptr<platform::UIButton> makeButton(const char* titleKey);
    void layoutForTablet();
    // Raises the wheel's first day to today; true when that moved the chosen date (it lay on a day gone by).
    bool keepDateFromToday();

    platform::Date date_;
    int32_t dateButtons_ = 0;
    std::shared_ptr<platform::UIDatePicker> datePicker_;
    std::shared_ptr<platform::UIButton> todayButton_, tomorrowButton_;
    platform::Subscription orientation_;
};
