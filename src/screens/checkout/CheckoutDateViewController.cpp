/*
 * Asks for the delivery date with a wheel and optional shortcut buttons. The wheel and the buttons
 * feed date_ through changeDate(); keepDateFromToday() moves it forward when its day has passed,
 * on appearing and again on next, and only nextButtonAction() writes it to the model.
 * didInitWithModel() has to run before loadView(), which needs the date and the button flags.
 * layoutViews() places everything on appearing and at each turn of the screen.
 */
#include "screens/checkout/CheckoutDateViewController.h"
#include <chrono>
#include <cmath>
#include <ctime>
#include "platform/Clock.h"
#include "foundation/ZDRLocalization.h"
#include "platform/DeviceProfile.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "platform/ThreadChecker.h"

using platform::CGRectMake;

namespace {

// The day of the device's calendar a moment lies on, as a comparable number (year, month, day).
long checkoutDateLocalDay(platform::Date date) {
    // Rounds down where a plain cast would cut towards zero: -0.5 seconds belongs to second -1,
    // not 0.
    std::time_t t = std::time_t(std::floor(date.seconds));
    std::tm tm{};
    localtime_r(&t, &tm);
    // With 32 places per month, more than any month has days, later days give larger numbers: 31
    // January 2024 is (124 * 12 + 0) * 32 + 31 = 47647 and 1 February is 47649. The numbers have
    // gaps, so they serve for comparing and not for counting days.
    return (long(tm.tm_year) * 12 + tm.tm_mon) * 32 + tm.tm_mday;
}

}  // namespace

platform::Date CheckoutDateViewController::now() {
    auto wall = platform::Clock::defaultClock()->wallNow().time_since_epoch();
    return platform::Date(std::chrono::duration<double>(wall).count());
}

void CheckoutDateViewController::didInitWithModel() {
    date_ = now();
    dateButtons_ = model()->dateButtons();
    setupMode();
}

std::shared_ptr<platform::UIButton> CheckoutDateViewController::makeButton(const char* titleKey) {
    auto button = platform::UIButton::buttonWithType(platform::UIButtonType::RoundedRect);
    // A provisional frame; layoutViews() gives the button its place.
    button->setFrame(CGRectMake(0, 0, 100, 50));
    // The platform button has no tint: the grey meant for it goes to its title.
    button->setTitleColor(platform::UIColor::colorWithWhite(0.3, 1.0), platform::UIControlStateNormal);
    button->setTitle(ZDRLocalizedString(titleKey), platform::UIControlStateNormal);
    // The button hangs in the screen's own view, so a strong pointer in its action would keep the
    // screen alive through a cycle.
    std::weak_ptr<CheckoutDateViewController> weak =
        std::static_pointer_cast<CheckoutDateViewController>(shared_from_this());
    button->addTarget(this, [weak](platform::UIControl& sender, const platform::UIEvent*) {
        if (auto screen = weak.lock()) screen->buttonTabbed(sender);
    }, platform::UIControlEventTouchUpInside);
    view()->addSubview(button);
    return button;
}

void CheckoutDateViewController::loadView() {
    CheckoutStepViewController::loadView();
    datePicker_ = std::make_shared<platform::UIDatePicker>(CGRectMake(0, 0, kWheelWidth, kWheelHeight));
    datePicker_->setDatePickerMode(platform::UIDatePickerMode::Date);
    datePicker_->setLocaleIdentifier(ZDRLocalization::sharedLocalization().locale().identifier());
    // The moment of opening is both the lower limit and the first value; keepDateFromToday()
    // raises the limit later on.
    datePicker_->setMinimumDate(date_);
    datePicker_->setDate(date_);
    datePicker_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin |
                                     platform::UIViewAutoresizingFlexibleRightMargin |
                                     platform::UIViewAutoresizingFlexibleTopMargin);
    std::weak_ptr<CheckoutDateViewController> weak =
        std::static_pointer_cast<CheckoutDateViewController>(shared_from_this());
    datePicker_->addTarget(this, [weak](platform::UIControl&, const platform::UIEvent*) {
        if (auto screen = weak.lock()) screen->changeDate();
    }, platform::UIControlEventValueChanged);
    view()->addSubview(datePicker_);
    // Bit 1 asks for today and bit 2 for tomorrow: 3 makes both buttons, 0 neither. A button not
    // made stays null, which the layout code tests for.
    if (dateButtons_ & 1) todayButton_ = makeButton("today");
    if (dateButtons_ & 2) tomorrowButton_ = makeButton("tomorrow");
}

void CheckoutDateViewController::viewWillAppear(bool animated) {
    CheckoutStepViewController::viewWillAppear(animated);
    // Midnight may have passed since the screen was loaded or last shown.
    keepDateFromToday();
    layoutViews();
    // Turned, the view has its new shape: the wheel and the buttons are placed anew (on the tablet too, where
    // the buttons would otherwise stay where the upright screen had them, away from the wheel).
    std::weak_ptr<CheckoutDateViewController> weak =
        std::static_pointer_cast<CheckoutDateViewController>(shared_from_this());
    orientation_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::UIApplicationDidChangeStatusBarOrientationNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto screen = weak.lock()) screen->layoutViews();
        });
}

void CheckoutDateViewController::viewWillDisappear(bool animated) {
    CheckoutStepViewController::viewWillDisappear(animated);
    // Pairs with viewWillAppear(), which takes a new observer each time the screen is shown.
    orientation_.reset();
}

void CheckoutDateViewController::setupMode() {
    auto processor = checkoutProcessor();
    bool dateState = processor && processor->state() == CheckoutProcessor::kStateDate;
    setupViewWithTitel(ZDRLocalizedString(dateState ? "delivery_date" : "not_set"), kButtonBack, kButtonNext,
                       kButtonAbort, kButtonNone, 0);
}

void CheckoutDateViewController::nextButtonAction() {
    auto processor = checkoutProcessor();
    // A tap that comes when the processor is no longer at the date step, such as a second one
    // during the transition, neither stores the date nor advances again.
    if (!processor || processor->state() != CheckoutProcessor::kStateDate) return;
    // If the chosen day has passed, the wheel has just moved to today; the screen stays, so that
    // the user sees the new date and taps next again.
    if (keepDateFromToday()) return;
    model()->setDeliveryDate(date_);
    processor->nextWithTransitionType(CheckoutProcessor::kForward);
}

void CheckoutDateViewController::changeDate() {
    SC_ASSERT_MAIN_THREAD();
    if (datePicker_) date_ = datePicker_->date();
}

// Compares calendar days, not moments: at 15:00 a date of 09:00 the same day still holds, while at
// 00:01 one of 23:59 the evening before is gone. Returns true when the date had to be moved to
// today.
bool CheckoutDateViewController::keepDateFromToday() {
    SC_ASSERT_MAIN_THREAD();
    platform::Date today = now();
    bool gone = checkoutDateLocalDay(date_) < checkoutDateLocalDay(today);
    if (datePicker_) {
        datePicker_->setMinimumDate(today);
        if (gone) datePicker_->setDate(today, true);
        // Read back from the wheel, so that date_ agrees with it even if the new minimum changed
        // the wheel's value.
        date_ = datePicker_->date();
    } else if (gone) {
        date_ = today;
    }
    return gone;
}

void CheckoutDateViewController::buttonTabbed(const platform::UIControl& sender) {
    SC_ASSERT_MAIN_THREAD();
    // The local name hides the method of the same name, hence the qualified call.
    platform::Date now = CheckoutDateViewController::now();
    if (datePicker_ && &sender == todayButton_.get()) datePicker_->setDate(now, true);
    // Tomorrow is the next day of the calendar: 24 hours on would be the day after it at the end of a day of 23
    // hours (the spring's change of clocks).
    else if (datePicker_ && &sender == tomorrowButton_.get()) datePicker_->setDate(tomorrow(now), true);
    // Called explicitly because, as in UIKit, setting a wheel's date from code is not expected to
    // send the value-changed event.
    changeDate();
}

platform::Date CheckoutDateViewController::tomorrow(platform::Date now) {
    return platform::UIDatePicker::addingDays(now, 1);
}

void CheckoutDateViewController::layoutViews() {
    SC_ASSERT_MAIN_THREAD();
    if (!datePicker_) return;
    // The wheel and the buttons draw themselves for their size: placed anew, they are drawn anew.
    for (const std::shared_ptr<platform::UIView>& view : {std::static_pointer_cast<platform::UIView>(datePicker_),
                                                          std::static_pointer_cast<platform::UIView>(todayButton_),
                                                          std::static_pointer_cast<platform::UIView>(tomorrowButton_)})
        if (view) view->setNeedsDisplay();
    // The tablet's layout is the same in both orientations and never hides the buttons.
    if (platform::DeviceProfile::current().isTablet()) {
        layoutForTablet();
        return;
    }
    double height = view()->bounds().size.height;
    auto orientation = interfaceOrientation();
    bool landscape = orientation == platform::UIInterfaceOrientation::LandscapeLeft ||
                     orientation == platform::UIInterfaceOrientation::LandscapeRight;
    if (landscape) {
        // The screen's height serves as the width here, which counts on screen bounds that stay
        // upright when the device turns: 320 × 480 gives a wheel 480 wide.
        double longSide = platform::UIScreen::mainScreen()->bounds().size.height;
        datePicker_->setFrame(CGRectMake(0, height - kWheelHeight, longSide, kWheelHeight));
        // The upright places would run into the wheel: in a view 300 high it starts at 300 - 216 =
        // 84, while the lower button covers 96 to 146.
        if (todayButton_) todayButton_->setHidden(true);
        if (tomorrowButton_) tomorrowButton_->setHidden(true);
        return;
    }
    datePicker_->setFrame(CGRectMake(0, height - kWheelHeight, kWheelWidth, kWheelHeight));
    if (tomorrowButton_) {
        tomorrowButton_->setFrame(CGRectMake(40, 96, 240, 50));
        // An earlier landscape layout may have hidden the button.
        tomorrowButton_->setHidden(false);
    }
    if (todayButton_) {
        // Above tomorrow's button, today's covers 36 to 86, which leaves a gap of 10; alone it
        // takes the lower place at 96.
        todayButton_->setFrame(CGRectMake(40, tomorrowButton_ ? 36 : 96, 240, 50));
        todayButton_->setHidden(false);
    }
}

void CheckoutDateViewController::layoutForTablet() {
    if (!datePicker_) return;
    auto bounds = view()->bounds();
    // Starts from the wheel's current frame, so only its origin changes and its size is kept.
    auto wheel = datePicker_->frame();
    wheel.origin.x = (bounds.size.width - wheel.size.width) / 2;
    wheel.origin.y = (bounds.size.height - wheel.size.height) / 2;
    datePicker_->setFrame(wheel);
    double centre = wheel.origin.y + wheel.size.height / 2;
    // In a view of 768 × 960 the 320 × 216 wheel sits at x = 224, y = 372 with its centre at 480.
    // The buttons are then 224 - 20 = 204 wide and run from 10 to 214, 10 short of the wheel.
    double width = wheel.origin.x - 20;
    if (todayButton_) todayButton_->setFrame(CGRectMake(10, centre - 55, width, 50));
    // With a centre of 480, today covers 425 to 475 and tomorrow 485 to 535; tomorrow alone moves
    // up to 425.
    if (tomorrowButton_) tomorrowButton_->setFrame(CGRectMake(10, todayButton_ ? centre + 5 : centre - 55, width, 50));
}
