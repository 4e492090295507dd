// The date row of the forms and the date screen it opens through "checkout/dateCell".
#include "CheckoutFormTestSupport.h"
#include "screens/checkout/CheckoutDateCellViewController.h"
#include "screens/checkout/CheckoutDateTableViewCell.h"
#include "screens/checkout/CheckoutFormLook.h"

using namespace formtest;
using platform::Value;

namespace {

// Runs a form with one date row bound to the model's "birthday" key, and the date screen that a
// tap on that row pushes. SetUp maps the screen's URL to its class and empties the value;
// dateRow() builds the row's record and dateScreen() fetches whatever screen is on top. The tests
// tap the row, move the wheel, leave by Back or Save, and then compare the model, the navigation
// stack and the cell's text. The model is the shared state: the row and the validity check both
// read the date from it.
class CheckoutDateCellTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        platform::URLNavigator::shared().urlMap().fromPush("shopclient://checkout/dateCell", "CheckoutDateCellViewController");
        model->values["birthday"] = Value();
    }
    void TearDown() override {
        // The navigator is a shared instance, so a mapping left here would outlive this test.
        platform::URLNavigator::shared().urlMap().removeURL("shopclient://checkout/dateCell");
        FormTest::TearDown();
    }
    CheckoutTableViewCellConfiguration dateRow(bool mandatory) {
        auto record = row<CheckoutDateTableViewCell>("CheckoutDateTableViewCell", "Birthday", model, "birthday");
        record.mandatory = mandatory;
        return record;
    }
    std::shared_ptr<CheckoutDateCellViewController> dateScreen() {
        // The cast gives null when another screen is on top, so callers assert the result before
        // using it.
        return std::dynamic_pointer_cast<CheckoutDateCellViewController>(navigation->topViewController());
    }
};

// 20579 whole days of 86400 seconds, so the value carries no time of day.
constexpr double kMay6 = 1778025600;  // 2026-05-06 00:00 UTC

TEST_F(CheckoutDateCellTest, TheDateScreenWritesOnSaveAndTheRowShowsTheLongDate) {
    form->sections = {{dateRow(false)}};
    show();
    auto cell = cellAt<CheckoutDateTableViewCell>(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textField()->text(), "");
    EXPECT_EQ(cell->textField()->placeholder(), CheckoutFormLook::placeholder(false));
    EXPECT_EQ(CheckoutDateTableViewCell::heightFromCellConfiguration(dateRow(false)), CheckoutFormLook::standardRowHeight());

    // Back leaves the value as it was.
    tapRow(0);
    auto screen = dateScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->titleLabel()->text(), "Birthday");
    EXPECT_EQ(screen->datePicker()->datePickerMode(), platform::UIDatePickerMode::Date);
    EXPECT_FALSE(screen->datePicker()->minimumDate());
    EXPECT_EQ(screen->datePicker()->frame().size.width, CheckoutDateCellViewController::kWheelWidth);
    EXPECT_EQ(screen->datePicker()->frame().origin.y + CheckoutDateCellViewController::kWheelHeight,
              screen->view()->bounds().size.height);
    // The wheel is moved before Back, so there is a changed date to discard; an untouched wheel
    // would prove nothing.
    screen->datePicker()->setDateByUser(platform::Date(kMay6));
    screen->backButtonAction();
    advance(1);
    EXPECT_TRUE(model->values["birthday"].isNone());
    EXPECT_EQ(navigation->topViewController(), form);

    // Save writes the wheel's date; the form shows it in the long style when it appears again.
    form->deselectCell();
    tapRow(0);
    screen = dateScreen();
    ASSERT_TRUE(screen);
    screen->datePicker()->setDateByUser(platform::Date(kMay6));
    screen->saveButtonAction();
    advance(1);
    // The type is asserted first, because date() is only meaningful on a value that holds a date.
    ASSERT_EQ(model->values["birthday"].type(), Value::Type::Date);
    EXPECT_EQ(model->values["birthday"].date(), platform::Date(kMay6));
    // Lay the table out first, then fetch the cell again, so the text read is the one built from
    // the saved value.
    form->tableView()->layoutIfNeeded();
    EXPECT_EQ(cellAt<CheckoutDateTableViewCell>(0)->textField()->text(), "May 6, 2026");

    // Opened again, the wheel starts on the held date.
    form->deselectCell();
    tapRow(0);
    ASSERT_TRUE(dateScreen());
    EXPECT_EQ(dateScreen()->date(), platform::Date(kMay6));
}

TEST_F(CheckoutDateCellTest, AMandatoryRowWithoutDateFailsAndItsMarkOpensNothing) {
    form->sections = {{dateRow(true)}};
    show();
    EXPECT_EQ(cellAt<CheckoutDateTableViewCell>(0)->textField()->placeholder(), CheckoutFormLook::placeholder(true));
    // The two records differ only in the mandatory flag: the same empty value fails one and passes
    // the other.
    EXPECT_FALSE(CheckoutDateTableViewCell::dataIsOkOfCellConfiguration(dateRow(true)));
    EXPECT_TRUE(CheckoutDateTableViewCell::dataIsOkOfCellConfiguration(dateRow(false)));
    EXPECT_FALSE(form->dataIsOk());
    advance(1);
    EXPECT_TRUE(form->missingInput());
    EXPECT_EQ(navigation->topViewController(), form);
    // Written straight to the model, without the date screen: a new record over the same key now
    // passes.
    model->values["birthday"] = platform::Date(kMay6);
    EXPECT_TRUE(CheckoutDateTableViewCell::dataIsOkOfCellConfiguration(dateRow(true)));
}

}  // namespace
