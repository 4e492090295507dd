// A form made of every row kind, opened by its URL and filled through the driver on the phone and the tablet;
// the pictures go to <build>/pictures/screens/ and are looked at.
#include "CheckoutFormTestSupport.h"
#include <cstdlib>
#include <sstream>
#include "platform/ui/Driver.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/checkout/CheckoutActionTableViewCell.h"
#include "screens/checkout/CheckoutAddTableViewCell.h"
#include "screens/checkout/CheckoutBoolTableViewCell.h"
#include "screens/checkout/CheckoutCheckMarkTableViewCell.h"
#include "screens/checkout/CheckoutChooserItem.h"
#include "screens/checkout/CheckoutChooserTableViewCell.h"
#include "screens/checkout/CheckoutCommentTableViewCell.h"
#include "screens/checkout/CheckoutInvoiceDelegate.h"
#include "screens/checkout/CheckoutInvoiceTableViewCell.h"
#include "screens/checkout/CheckoutNumberTableViewCell.h"
#include "screens/checkout/CheckoutTextTableViewCell.h"
#include "webservice/TypesSchema.h"

using namespace formtest;
using platform::Value;

namespace {

// Builds a form of three sections over one FormModel, lets a driver script operate it, then reads
// the model back. fill() maps the form's URL to a factory that creates the form and keeps it in
// sample, so the form exists only once the script opens that URL. Rows are bound to the model by
// key path, which is why the expectations look at model->values and not at cells. The invoice
// delegate, text measurer, URL mappings and an environment variable are process-wide; SetUp and
// fill() set them, TearDown withdraws them.
class FormEuroDelegate : public CheckoutInvoiceDelegate {
public:
    std::string textFromAmount(const Value& amount) override {
        char text[64];
        // Amounts arrive in hundredths, so 12480 becomes "124.80 EUR". snprintf cuts a text longer
        // than the buffer and still terminates it.
        std::snprintf(text, sizeof text, "%.2f EUR", amount.toDouble() / 100);
        return text;
    }
    bool hasVoucherReduction() override { return false; }
    bool hasRebatePointReduction() override { return false; }
};

std::shared_ptr<webservice::types_Summary> demoSummary() {
    auto s = std::make_shared<webservice::types_Summary>();
    s->setSubTotal(12480);
    s->setDeliveryCosts(590);
    s->setTotal(14557);
    auto express = std::make_shared<webservice::types_SummaryPosition>();
    express->setName(std::string("Express delivery"));
    express->setAmount(900);
    s->addSummaryPosition(express);
    auto vat = std::make_shared<webservice::types_VatValue>();
    // The rate is in thousandths, unlike the amounts, which are in hundredths: 77 is 7.7 percent.
    vat->setPerMill(77);
    vat->setAmount(1087);
    s->addVatValue(vat);
    return s;
}

// The sample form: every row kind, bound to one model; the delivery choices are ticked as a list screen ticks
// them.
class FormSampleViewController : public TestForm {
public:
    // Shared between the rows, which receive this pointer, and fill(), which reads it after the
    // script. As a member initialiser it is ready before the constructor body hands it out.
    std::shared_ptr<FormModel> model = std::make_shared<FormModel>();

    FormSampleViewController() {
        Value::Array countries;
        // Each item pairs a caption with the value stored when it is picked: choosing Germany
        // leaves "DE" in the model. The extra false makes Liechtenstein an item that is listed but
        // has canChoose off.
        std::vector<std::shared_ptr<CheckoutChooserItem>> items{
            std::make_shared<CheckoutChooserItem>("Switzerland", Value("CH")),
            std::make_shared<CheckoutChooserItem>("Germany", Value("DE")),
            std::make_shared<CheckoutChooserItem>("Austria", Value("AT")),
            std::make_shared<CheckoutChooserItem>("Liechtenstein", Value("LI"), false)};
        // Sorted before the list goes into the model: Switzerland first, then Austria, Germany and
        // Liechtenstein by name.
        std::sort(items.begin(), items.end(), CheckoutChooserItem::countryItemLess);
        for (auto& item : items) countries.push_back(object(item));
        // Each key path bound to the model has an entry from the start. countries and summary are
        // input for the rows; the empty values are to be filled by the script. fill() reads with
        // at(), which throws on a key that is absent.
        model->values = {{"name", Value()},        {"email", Value()},       {"password", Value()},
                         {"boxes", Value()},       {"comment", Value()},     {"country", Value()},
                         {"countries", countries}, {"remember", Value()},    {"summary", object(demoSummary())}};
        // Finishes a text row and returns it by value, so each call yields an independent record.
        // Capturing by reference works because the lambda is called only within this constructor.
        auto text = [&](const char* label, const char* key, bool mandatory, int input) {
            auto r = row<CheckoutTextTableViewCell>("CheckoutTextTableViewCell", label, model, key);
            r.mandatory = mandatory;
            r.inputType = input;
            return r;
        };
        auto number = row<CheckoutNumberTableViewCell>("CheckoutNumberTableViewCell", "Boxes", model, "boxes");
        number.inputType = kCheckoutInputNumbers;
        auto comment = row<CheckoutCommentTableViewCell>("CheckoutCommentTableViewCell", "Comment", model, "comment");
        auto country = row<CheckoutChooserTableViewCell>("CheckoutChooserTableViewCell", "Country", model, "country");
        country.mandatory = true;
        // The chooser has two bindings: its own key path "country" takes the picked value, while
        // itemsTarget and itemsKeyPath say where the list of choices is read from.
        country.itemsTarget = object(model);
        country.itemsKeyPath = "countries";
        auto parcel = row<CheckoutCheckMarkTableViewCell>("CheckoutCheckMarkTableViewCell", "Parcel service");
        auto pickup = row<CheckoutCheckMarkTableViewCellNotSelectable>("CheckoutCheckMarkTableViewCellNotSelectable",
                                                                       "Pick-up (closed today)");
        auto card = row<CheckoutCreditCardCheckMarkTableViewCellDeletable>(
            "CheckoutCreditCardCheckMarkTableViewCellDeletable", "Credit card\n**** **** **** 4242, 09/29");
        card.image = platform::UIImage::imageNamed("basket.png");
        auto remember = row<CheckoutBoolTableViewCell>("CheckoutBoolTableViewCell", "Keep me logged in", model, "remember");
        auto terms = row<CheckoutActionTableViewCell>("CheckoutActionTableViewCell", "Terms and conditions");
        // Here the key path names an action and not a model value. The same string is how
        // cellConfigurationForRowAtIndexPath recognises this row, so both places must change
        // together.
        terms.keyPath = "applyForNewAccountButtonAction:";
        auto add = row<CheckoutAddTableViewCell>("CheckoutAddTableViewCell", "Add an address");
        auto bill = row<CheckoutInvoiceTableViewCell>("CheckoutInvoiceTableViewCell", "", model, "summary");
        bill.selectable = false;
        // Positions matter: parcel has to remain at index 1 of its section, because
        // cellForRowAtIndexPath ticks by row index. The titles below match the sections by order.
        sections = {{text("Name", "name", true, 1), text("E-mail", "email", true, 5), text("Password", "password", false, 3),
                     number, comment},
                    {country, parcel, pickup, card, remember, terms, add},
                    {bill}};
        titles = {"Your details", "Delivery", "Your order"};
    }
    CheckoutTableViewCellConfiguration cellConfigurationForRowAtIndexPath(const platform::NSIndexPath& path) override {
        auto record = TestForm::cellConfigurationForRowAtIndexPath(path);
        // The target is the form itself, filled in on lookup because no shared_ptr owns the object
        // while its constructor runs. Only the returned copy is changed; the record in sections
        // keeps its target.
        if (record.keyPath == "applyForNewAccountButtonAction:") record.target = object(selfPtr());
        return record;
    }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override {
        auto cell = TestForm::cellForRowAtIndexPath(table, path);
        // The cast picks out check mark cells, so row 1 of the first section, a text row, is left
        // alone. In the delivery section row 1 gets 3 and other check mark cells get an explicit
        // 0, which clears a mark set earlier.
        if (auto mark = std::dynamic_pointer_cast<CheckoutCheckMarkTableViewCell>(cell))
            mark->setAccessoryTypeZDR(path.row == 1 ? 3 : 0);
        return cell;
    }
    void viewWillAppear(bool animated) override {
        TestForm::viewWillAppear(animated);
        setupViewWithTitel("Every row", 3, 11, 0, 0, 0);
    }
    std::string className() const override { return "FormSampleViewController"; }
};

class CheckoutFormPictureTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // What is measured is what is drawn: the pictures lay out with the fonts they draw with.
        platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
        CheckoutInvoiceDelegate::setCurrent(delegate);
    }
    // Runs after a failed assertion too, so later tests do not inherit the settings. The form's
    // URL factory captures this fixture and must be unmapped before the fixture is destroyed. The
    // base class is torn down last, mirroring SetUp.
    void TearDown() override {
        CheckoutInvoiceDelegate::setCurrent({});
        unsetenv("FORM_SHOTS");
        platform::URLNavigator::shared().urlMap().removeURL("shopclient://checkout/formSample");
        platform::URLNavigator::shared().urlMap().removeURL("shopclient://checkout/chooserCell");
        platform::TextMeasurer::setCurrent(platform::TextMeasurer::fixed());
        FormTest::TearDown();
    }
    // Opens the sample form through the navigator and runs the script; the driver's output on failure.
    void fill(const std::string& device) {
        show();  // an empty form as the navigator's root: the sample is pushed onto it
        // The application's navigation bars take the shop's bar tint.
        navigation->navigationBar()->setTintColor(ListShopConfig::getColor(config::kScopeShop, "navigationBarTint"));
        auto& map = platform::URLNavigator::shared().urlMap();
        map.fromPush("shopclient://checkout/chooserCell", "CheckoutChooserCellViewController");
        // Each opening of the URL builds a fresh form and replaces sample, so the checks below see
        // the one opened last.
        map.from("shopclient://checkout/formSample", platform::URLMapKind::Push,
                 [this](const std::vector<std::string>&, const platform::NavigatorQuery&) {
                     sample = std::make_shared<FormSampleViewController>();
                     sample->initWithProcessor(processor);
                     sample->setServices(ScreenServices().withNavigation(handedNavigation));
                     return std::static_pointer_cast<platform::UIViewController>(sample);
                 });
        // The device name keeps the two runs apart: the phone's prefix ends in
        // "/checkout-form-phone". It has to be in the environment before the script runs.
        std::string prefix = screenstest::pictureDir() + "/checkout-form-" + device;
        setenv("FORM_SHOTS", prefix.c_str(), 1);
        std::ostringstream out, err;
        platform::Driver driver(out, err);
        driver.registerApplicationCommands(platform::URLNavigator::shared());
        int status = driver.runFile(std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/screens/checkout/data/form-every-row.txt");
        ASSERT_EQ(status, 0) << err.str() << out.str();
        // Stops here if the script succeeded without opening the form, since the next line
        // dereferences sample.
        ASSERT_TRUE(sample);
        const auto& values = sample->model->values;
        EXPECT_EQ(values.at("name"), Value("Ann Example"));
        EXPECT_EQ(values.at("email"), Value("ann@example.com"));
        EXPECT_EQ(values.at("password"), Value("secret"));
        // The typed number arrives as a numeric value, not as the text "12".
        EXPECT_EQ(values.at("boxes"), Value(12));
        EXPECT_EQ(values.at("comment"), Value("Ring twice, please."));
        EXPECT_EQ(values.at("country"), Value("DE"));
        EXPECT_EQ(values.at("remember"), Value(true));
        EXPECT_TRUE(sample->dataIsOk());
        // What the driver prints of the password field is its bullets.
        EXPECT_EQ(out.str().find("secret"), std::string::npos);
    }
    std::shared_ptr<FormEuroDelegate> delegate = std::make_shared<FormEuroDelegate>();
    std::shared_ptr<FormSampleViewController> sample;
};

TEST_F(CheckoutFormPictureTest, EveryRowKindIsFilledOnThePhone) { fill("phone"); }

TEST_F(CheckoutFormPictureTest, EveryRowKindIsFilledOnTheTablet) {
    // Must come before fill(), which shows the first screen straight away.
    useTablet();
    fill("tablet");
}

}  // namespace
