/*
 * Edits a single date on its own screen and returns to the form. The query supplies caption,
 * target and key path; the starting date goes into date_, the wheel's changes update it, and only
 * saveButtonAction() writes it to the target. Initialisation must come before loadView(), which
 * sets the wheel from date_.
 */
#include "screens/checkout/CheckoutDateCellViewController.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "screens/checkout/CheckoutKeyPath.h"

void CheckoutDateCellViewController::initWithNavigatorURL(const std::string&, const platform::NavigatorQuery& query) {
    initWithProcessor({});
    auto entry = [&](const char* key) { return queryValue(query, key); };
    label_ = entry("label").toString();
    target_ = entry("target");
    keyPath_ = entry("keyPath").toString();
    platform::Value held = CheckoutKeyPath::read(target_, keyPath_);
    // A value of another type, or none, starts the wheel at the present moment; the target stays
    // unchanged until save.
    date_ = held.type() == platform::Value::Type::Date ? held.date() : platform::Date::now();
    setupMode();
}

void CheckoutDateCellViewController::loadView() {
    CheckoutTemplateViewController::loadView();
    auto bounds = view()->bounds();
    // In a view of 400 × 600 the wheel lands at x = (400 - 320) / 2 = 40 and y = 600 - 216 = 384.
    datePicker_ = std::make_shared<platform::UIDatePicker>(
        platform::CGRectMake((bounds.size.width - kWheelWidth) / 2, bounds.size.height - kWheelHeight, kWheelWidth,
                             kWheelHeight));
    datePicker_->setDatePickerMode(platform::UIDatePickerMode::Date);
    datePicker_->setLocaleIdentifier(ZDRLocalization::sharedLocalization().locale().identifier());
    datePicker_->setDate(date_);
    datePicker_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin |
                                     platform::UIViewAutoresizingFlexibleRightMargin |
                                     platform::UIViewAutoresizingFlexibleTopMargin);
    // The screen owns the wheel and the wheel keeps this action; a strong pointer in it would form
    // a cycle and keep both alive.
    std::weak_ptr<CheckoutDateCellViewController> weak =
        std::static_pointer_cast<CheckoutDateCellViewController>(shared_from_this());
    datePicker_->addTarget(this, [weak](platform::UIControl&, const platform::UIEvent*) {
        if (auto screen = weak.lock()) screen->changeDate();
    }, platform::UIControlEventValueChanged);
    view()->addSubview(datePicker_);
}

void CheckoutDateCellViewController::viewWillAppear(bool animated) {
    CheckoutTemplateViewController::viewWillAppear(animated);
    setupMode();
    if (tableView()) tableView()->reloadData();
}

void CheckoutDateCellViewController::setupMode() {
    setupViewWithTitel(label_, kButtonBack, kButtonSave, kButtonNone, kButtonNone, 0);
}

void CheckoutDateCellViewController::changeDate() {
    SC_ASSERT_MAIN_THREAD();
    if (datePicker_) date_ = datePicker_->date();
}

void CheckoutDateCellViewController::saveButtonAction() {
    // If the wheel was never turned, date_ is still the starting date, so saving at once gives a
    // target without a date the moment the screen was opened.
    CheckoutKeyPath::write(target_, keyPath_, date_);
    goBack();
}

void CheckoutDateCellViewController::backButtonAction() { goBack(); }

void CheckoutDateCellViewController::goBack() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
