// The checkout's late steps on their own: the fulfilment list in its two orders, the consignment step, the
// linked delivery method and date, the payment step, the quantity differences and the card ids of new cards.
#include <gtest/gtest.h>
#include <algorithm>
#include "CheckoutTestSupport.h"
#include "model/ArticlePosition.h"
#include "model/AggregatePosition.h"
#include "model/RPaymentMethod.h"
#include "model/RPostalAddress.h"
#include "platform/soap/SoapBaseTypes.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/ScreensTestSupport.h"
#include "screens/checkout/CheckoutCheckMarkTableViewCell.h"
#include "screens/checkout/CheckoutConsignmentViewController.h"
#include "screens/checkout/CheckoutDateCellViewController.h"
#include "screens/checkout/CheckoutDeliveryViewController.h"
#include "screens/checkout/CheckoutFullfillmentTableViewDelegate.h"
#include "screens/checkout/CheckoutFullfillmentViewController.h"
#include "screens/checkout/CheckoutPaymentViewController.h"
#include "screens/checkout/CheckoutQuantityDifferenceTableViewCell.h"
#include "screens/checkout/CheckoutQuantityDifferenceViewController.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "screens/checkout/CustomCheckoutProcessor.h"
#include "screens/checkout/CheckoutFormLook.h"

using platform::NSIndexPath;
using P = CheckoutProcessor;

namespace {

// The customer's flow, recording the moves the late steps ask for; card payment offered when asked.
class LateStepsProcessor : public CustomCheckoutProcessor {
public:
    // Moves pile up over a whole test and are never cleared, so each later expectation has to
    // include the earlier entries.
    std::vector<std::string> moves;
    bool offersCards = false;
    // The move is only noted, not carried out, so the step screen stays up after its next button
    // and the same test can go on tapping in it.
    void nextWithTransitionType(uint32_t type) override { moves.push_back("next " + std::to_string(type)); }
    void backWithTransitionType(uint32_t type) override { moves.push_back("back " + std::to_string(type)); }
    // The entry is an empty object: what counts in these tests is whether the list has anything in
    // it. An empty list leaves the payment step without its edit button, one entry brings it and
    // the add row.
    std::vector<std::shared_ptr<platform::Object>> creditCardPaymentMethods() override {
        if (!offersCards) return {};
        return {std::make_shared<platform::Object>()};
    }
};

// The fake host with the remote user's lists and a payment store.
class LateStepsHost : public checkouttest::FakeModelHost {
public:
    // The three lists are handed out as copies on each call, so a test that changes one has to
    // show a new screen, or trigger a reload, before the rows follow.
    std::vector<std::shared_ptr<const RConsignment>> consignmentList;
    std::vector<std::shared_ptr<const RBuilding>> buildingList;
    std::vector<std::shared_ptr<RPaymentMethod>> methods;
    std::vector<std::shared_ptr<const RConsignment>> consignments() override { return consignmentList; }
    std::vector<std::shared_ptr<const RBuilding>> buildings() override { return buildingList; }
    std::vector<std::shared_ptr<RPaymentMethod>> paymentMethods() override { return methods; }
    // Erasing compares the shared pointers, not the ids. Only the very object held in the list is
    // removed, and a method that isn't in it changes nothing.
    void deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) override { std::erase(methods, method); }
};

// The temporary vector lives until the end of this statement, long enough for the bytes to be
// copied out of it.
ZDRData lateBytes(std::initializer_list<uint8_t> bytes) { return ZDRData::copyOf(std::vector<uint8_t>(bytes).data(), bytes.size()); }

// The id is a single byte here, which keeps its text form short enough to follow in the date
// records below.
std::shared_ptr<webservice::types_DeliveryMethod> lateMethod(uint8_t id, const char* name) {
    auto m = std::make_shared<webservice::types_DeliveryMethod>();
    m->setId_(webservice::SoapData{id});
    m->setMethod_(name);
    return m;
}

// The text form in which a date record names a method: the one byte 1 becomes "AQ==", the byte 2
// becomes "Ag==".
std::string idText(uint8_t id) { return platform::soap::base64Encode(std::vector<uint8_t>{id}); }

// The ids are one string of base64 pieces separated by spaces, and they say which methods can
// deliver on that date.
std::shared_ptr<webservice::types_DeliveryInformation> lateDate(platform::Date date, std::string ids) {
    auto record = std::make_shared<webservice::types_DeliveryInformation>();
    record->setDeliveryDate(date);
    record->setDeliveryMethodId(std::move(ids));
    return record;
}

// A card's id is four bytes with the low byte first, so card(1, ...) has the id 1, 0, 0, 0. A
// selection meant to hit this card must give all four bytes; a single byte 1 is a different id.
std::shared_ptr<RCreditCard> card(uint8_t id, const char* holder, const char* number) {
    auto made = std::make_shared<RCreditCard>();
    made->setId_(lateBytes({id, 0, 0, 0}));
    made->setName("VIS");
    made->cardHolder = holder;
    made->maskedNumber = number;
    return made;
}

// Unlike a card, this method has an id of one byte, so selecting it takes just that byte.
std::shared_ptr<RPaymentMethod> invoice(uint8_t id) {
    return std::make_shared<RPaymentMethod>("INVOICE", std::nullopt, lateBytes({id}));
}

class CheckoutLateStepsTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        useDemoConfig();
    }
    // The steps are dismissed while the base fixture is still up, so the base teardown has to come
    // last. In tests that show no screen, navigation is still null at this point.
    void TearDown() override {
        checkouttest::dismissSteps(navigation);
        ScreensTest::TearDown();
    }
    // A new step of the class for the processor's model in the state, shown in a navigation controller.
    template <class T>
    std::shared_ptr<T> show(uint32_t state) {
        // Each call makes a fresh window and a fresh screen, while host, processor and model live
        // on. What an earlier step stored is therefore still there when the next one opens. The
        // call below also fills the navigation member, which the teardown and the date screen at
        // the end rely on.
        makeWindow();
        return checkouttest::showStep<T>(processor, model, state, window, navigation);
    }
    // The label of each row of the section and whether it is ticked ("*") or greyed ("-").
    template <class T>
    std::vector<std::string> rowsOf(T& screen, long section = 0) {
        // The marks are put around the label: a greyed first method reads "-A", a ticked second
        // one "B*". A cell of another class reads "?", so a wrong cell type shows up as a mismatch
        // in the list.
        std::vector<std::string> rows;
        auto& table = *screen.tableView();
        for (long row = 0; row < table.numberOfRowsInSection(section); ++row) {
            auto path = NSIndexPath::indexPathForRow(row, section);
            // The cell is asked from the screen itself, not from the table, so rows scrolled out
            // of view are read as well. The screen must return a cell for every row it counts,
            // since the pointer is used unchecked further down.
            auto cell = screen.cellForRowAtIndexPath(table, path);
            auto mark = std::dynamic_pointer_cast<CheckoutCheckMarkTableViewCell>(cell);
            std::string text = mark ? mark->label()->text() : "?";
            if (std::dynamic_pointer_cast<CheckoutCheckMarkTableViewCellNotSelectable>(cell)) text = "-" + text;
            if (cell->accessoryType() == platform::UITableViewCellAccessoryType::Checkmark) text += "*";
            rows.push_back(text);
        }
        return rows;
    }

    // Members are initialised in the order they are declared: the processor is built from the
    // host, and the model is taken from the processor. Reordering these three lines would use a
    // pointer before it is set.
    std::shared_ptr<LateStepsHost> host = std::make_shared<LateStepsHost>();
    std::shared_ptr<LateStepsProcessor> processor = checkouttest::processorWith<LateStepsProcessor>(host);
    std::shared_ptr<CustomCheckoutModel> model = processor->checkoutModel();
    std::shared_ptr<platform::UINavigationController> navigation;
};

using Strings = std::vector<std::string>;

// ---- Fulfilment

constexpr double kMarch1 = 1772323200;  // 2026-03-01 00:00 UTC
// Seven days of 86400 seconds later: 1772323200 + 604800 = 1772928000, again midnight UTC.
constexpr double kMarch8 = kMarch1 + 7 * 86400;

// One delivery of an order line: number pieces of the article on the date. Two entries with the
// same line and article but different dates stand for a line delivered in two parts.
std::shared_ptr<CheckoutFullfillment> entry(uint8_t line, uint32_t article, uint32_t number, double date) {
    auto position = std::make_shared<ArticlePosition>(ZDRIdentByteArray::make(&line, 1), article, number);
    return std::make_shared<CheckoutFullfillment>(position, platform::Date(date));
}

TEST_F(CheckoutLateStepsTest, FulfilmentGroupsByDateOrByArticleWithFooters) {
    // Article 1 comes in two parts, 2 pieces on March 1 and 3 on March 8; article 2 comes whole, 5
    // pieces on March 1. By date that makes sections of two rows and one row, by article two
    // sections of one row each.
    model->setFullfillments({entry(1, 1, 2, kMarch1), entry(2, 2, 5, kMarch1), entry(1, 1, 3, kMarch8)});
    makeWindow();
    auto screen = std::make_shared<CheckoutFullfillmentViewController>();
    screen->initWithModel(model, processor);
    // This screen is not opened through show(), so the controller is stored in the member by hand;
    // otherwise the teardown would not find the screen to dismiss.
    navigation = platform::UINavigationController::withRoot(screen);
    window->setRootViewController(navigation);
    advance(1);
    auto& table = *screen->tableView();
    auto delegate = screen->fullfillmentDelegate();
    ASSERT_TRUE(delegate);
    // The expected texts come from the same function the list uses, so comparing headers with them
    // proves the grouping but not the format. The literal date below pins the format.
    std::string march1 = CheckoutFullfillmentTableViewDelegate::stringForDate(platform::Date(kMarch1));
    std::string march8 = CheckoutFullfillmentTableViewDelegate::stringForDate(platform::Date(kMarch8));
    EXPECT_EQ(march1, "March 1, 2026");
    // Takes the row first, then the section, like indexPathForRow. A missing aggregate or position
    // gives 0, a quantity no entry has, so it fails the comparison instead of crashing.
    auto quantity = [&](long row, long section) {
        auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(
            screen->fetchedResultsController()->objectAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
        return aggregate && aggregate->position() ? aggregate->position()->number() : 0u;
    };

    // Date order: a section per day in reply order, headed by the date, rows with their own quantities.
    EXPECT_EQ(screen->toolbarItems().back()->title(), ZDRLocalizedString("article_order"));
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);
    EXPECT_EQ(screen->fetchedResultsController()->sectionNameForIndex(0), march1);
    EXPECT_EQ(screen->fetchedResultsController()->sectionNameForIndex(1), march8);
    EXPECT_EQ((std::vector<uint32_t>{quantity(0, 0), quantity(1, 0), quantity(0, 1)}), (std::vector<uint32_t>{2, 5, 3}));
    // The height is optional; a header without one counts as 0 here and fails the check.
    EXPECT_GT(delegate->heightForHeaderInSection(table, 0).value_or(0), 0);
    EXPECT_EQ(delegate->heightForFooterInSection(table, 0), 0.0);
    EXPECT_FALSE(delegate->viewForFooterInSection(table, 0));
    EXPECT_EQ(screen->zebraIndexForIndexPath(NSIndexPath::indexPathForRow(1, 0)), 1u);

    // Article order: one row per article with the total, no header, a footer line per delivery.
    screen->switchSortOrder();
    advance(1);
    EXPECT_TRUE(delegate->isSortedByArticleId());
    EXPECT_EQ(screen->toolbarItems().back()->title(), ZDRLocalizedString("date_order"));
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);
    // The total over all deliveries of article 1: 2 + 3 = 5. Article 2 also has 5, from a single
    // delivery, so it is the footer texts below that tell the two sections apart.
    EXPECT_EQ(quantity(0, 0), 5u);
    EXPECT_EQ(quantity(0, 1), 5u);
    EXPECT_EQ(delegate->heightForHeaderInSection(table, 0), 0.0);
    EXPECT_FALSE(delegate->viewForHeaderInSection(table, 0));
    // The footer grows by 20 points per delivery: article 1 with two dates needs 40, article 2
    // with one date needs 20.
    EXPECT_EQ(delegate->heightForFooterInSection(table, 0), 40.0);
    EXPECT_EQ(delegate->heightForFooterInSection(table, 1), 20.0);
    // Dates and quantities are two separate texts set side by side. Both need the same number of
    // lines in the same order, or a quantity would stand next to the wrong date.
    EXPECT_EQ(delegate->dateTextForFooterInSection(0), march1 + ":\n" + march8 + ":");
    EXPECT_EQ(delegate->numberTextForFooterInSection(0), "2\n3");
    EXPECT_EQ(delegate->numberTextForFooterInSection(1), "5");
    // There are only sections 0 and 1; a section past the end gives an empty text rather than an
    // error.
    EXPECT_EQ(delegate->numberTextForFooterInSection(2), "");
    auto footer = delegate->viewForFooterInSection(table, 0);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frame().size.height, 40);
    // The stripe index runs on across sections. With one row per section, row 0 of section 1 is
    // the second row of the list and gets 1; counting within the section would give all rows the
    // same stripe.
    EXPECT_EQ(screen->zebraIndexForIndexPath(NSIndexPath::indexPathForRow(0, 1)), 1u);

    // Rows cannot be selected; the buttons drive the flow.
    EXPECT_FALSE(delegate->willSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)));
    screen->nextButtonAction();
    screen->backButtonAction();
    EXPECT_EQ(processor->moves, (Strings{"next 1", "back 1"}));

    // Back to date order; no entries leave an empty list with the bars in place.
    screen->switchSortOrder();
    EXPECT_FALSE(delegate->isSortedByArticleId());
    // The open list is not expected to follow the model by itself: the entries are read again when
    // the order is switched, so the switch comes after this line.
    model->setFullfillments({});
    screen->switchSortOrder();
    EXPECT_EQ(table.numberOfSections(), 0);
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem());
}

// ---- Consignments

TEST_F(CheckoutLateStepsTest, ConsignmentsLeadWithTheGeneralOneAndNextStoresTheTickedEntry) {
    // General stands second in the host's list but is expected as the first row, so the check
    // covers the screen's own ordering and not just the order received. With no selection made,
    // the first row is also the ticked one.
    host->consignmentList = {std::make_shared<RConsignment>(lateBytes({1, 0, 0, 0, 0, 0, 0, 0}), "Workshop", std::nullopt),
                             std::make_shared<RConsignment>(lateBytes({0, 0, 0, 0, 0, 0, 0, 0}), "General", std::nullopt)};
    host->buildingList = {std::make_shared<RBuilding>(lateBytes({7}), "Hall B", std::nullopt, std::nullopt)};
    auto screen = show<CheckoutConsignmentViewController>(30);
    EXPECT_EQ(screen->titleLabel()->text(), ZDRLocalizedString("consignment"));
    ASSERT_EQ(screen->numberOfSections(), 2);
    EXPECT_EQ(screen->titleForHeader(0), ZDRLocalizedString("consignments"));
    EXPECT_EQ(screen->titleForHeader(1), ZDRLocalizedString("buildings"));
    // Section 2 does not exist. Its title falls back to the "not set" text and its row count to 0,
    // so asking past the end is harmless.
    EXPECT_EQ(screen->titleForHeader(2), ZDRLocalizedString("not_set"));
    EXPECT_EQ(screen->numberOfRows(2), 0);
    EXPECT_EQ(rowsOf(*screen, 0), (Strings{"General*", "Workshop"}));
    EXPECT_EQ(rowsOf(*screen, 1), (Strings{"Hall B"}));

    // The building: its id, no consignment.
    model->setConsignmentId(lateBytes({9}));
    screen->selectActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1));
    EXPECT_EQ(rowsOf(*screen, 1), (Strings{"Hall B*"}));
    screen->nextButtonAction();
    EXPECT_EQ(model->buildingId(), lateBytes({7}));
    EXPECT_FALSE(model->consignmentId());
    // A consignment: its id, no building.
    screen->selectActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    screen->nextButtonAction();
    EXPECT_EQ(model->consignmentId(), lateBytes({1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(model->buildingId());
    EXPECT_FALSE(model->adhocConsignment());
    EXPECT_EQ(processor->moves, (Strings{"next 1", "next 1"}));

    // Without consignments the buildings are section 0.
    host->consignmentList.clear();
    screen = show<CheckoutConsignmentViewController>(30);
    ASSERT_EQ(screen->numberOfSections(), 1);
    EXPECT_EQ(screen->titleForHeader(0), ZDRLocalizedString("buildings"));
    EXPECT_EQ(rowsOf(*screen, 0), (Strings{"Hall B*"}));
}

// ---- The linked method and date

TEST_F(CheckoutLateStepsTest, MethodAndDateRestrictEachOther) {
    const double monday = 1772409600, tuesday = monday + 86400;  // 2026-03-02 and 03, midnight UTC
    model->setDeliveryMethods({lateMethod(1, "A"), lateMethod(2, "B")});
    // Method A is possible on Monday only, method B on both days. The two spaces between Monday's
    // ids leave an empty piece when the string is split, and that piece must not match or end the
    // search.
    model->setDeliveryInformation({lateDate(platform::Date(monday), idText(1) + "  " + idText(2)),
                                   lateDate(platform::Date(tuesday), idText(2))});
    std::string mon = CheckoutDeliveryViewController::textForDate(platform::Date(monday));
    std::string tue = CheckoutDeliveryViewController::textForDate(platform::Date(tuesday));
    EXPECT_EQ(mon, "Monday, March 2, 2026");

    struct Case {
        const char* what;
        uint32_t state;
        std::optional<uint8_t> remembered;
        std::optional<double> date;
        Strings rows;
    };
    // States 16 and 17 list methods, 18 and 19 list dates; the odd ones apply the restriction from
    // the other choice. In the third case the date is Tuesday at 01:00, so it has to be matched by
    // day and not by exact time. Tuesday offers only B, so A is greyed and the tick moves to B
    // although A was remembered.
    const Case cases[] = {
        {"every method, the remembered one", 16, 2, std::nullopt, {"A", "B*"}},
        {"every method, none remembered", 16, std::nullopt, std::nullopt, {"A*", "B"}},
        {"methods of Tuesday: A greyed though remembered", 17, 1, tuesday + 3600, {"-A", "B*"}},
        {"methods of Monday", 17, 1, monday, {"A*", "B"}},
        {"every date, the first of the method", 18, 2, std::nullopt, {mon + "*", tue}},
        {"dates of method A", 19, 1, std::nullopt, {mon + "*", "-" + tue}},
        {"dates of method B", 19, 2, std::nullopt, {mon + "*", tue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Selection and date are both set in every round, also when empty, because host and model
        // outlive the round and would carry the previous case into this one.
        host->setSelectedId(CheckoutModelHost::Selection::DeliveryMethod,
                            c.remembered ? std::optional<webservice::SoapData>(webservice::SoapData{*c.remembered}) : std::nullopt);
        model->setDeliveryDate(c.date ? std::optional<platform::Date>(platform::Date(*c.date)) : std::nullopt);
        auto screen = show<CheckoutDeliveryViewController>(c.state);
        EXPECT_EQ(rowsOf(*screen), c.rows);
        EXPECT_EQ(screen->titleLabel()->text(), ZDRLocalizedString(c.state < 18 ? "delivery_method" : "delivery_date"));
    }

    // A tap on a greyed date does nothing; next stores the ticked date.
    host->setSelectedId(CheckoutModelHost::Selection::DeliveryMethod, webservice::SoapData{1});
    auto dates = show<CheckoutDeliveryViewController>(19);
    dates->selectActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    EXPECT_EQ(dates->indexPath(), NSIndexPath::indexPathForRow(0, 0));
    dates->nextButtonAction();
    // The last case of the table left the model without a date, so Monday can only have come from
    // pressing next.
    EXPECT_EQ(model->deliveryDate(), platform::Date(monday));
    // Next on the method step stores the ticked method.
    auto methods = show<CheckoutDeliveryViewController>(16);
    methods->selectActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    methods->nextButtonAction();
    EXPECT_EQ(model->selectedDeliveryMethodId(), webservice::SoapData{2});
    // The cases above never press next, so these two moves come from the date step and the method
    // step just used.
    EXPECT_EQ(processor->moves, (Strings{"next 1", "next 1"}));

    // A single method that cannot be taken leaves nothing ticked, and next does nothing.
    model->setDeliveryMethods({lateMethod(1, "A")});
    // Tuesday's record names only method 2, so the one method left in the list is ruled out and
    // there is no other row for the tick to move to.
    model->setDeliveryDate(platform::Date(tuesday));
    auto single = show<CheckoutDeliveryViewController>(17);
    EXPECT_EQ(rowsOf(*single), (Strings{"-A"}));
    single->nextButtonAction();
    EXPECT_EQ(processor->moves.size(), 2u);
    // Another state prepares nothing.
    EXPECT_EQ(show<CheckoutDeliveryViewController>(5)->numberOfRows(0), 0);
}

TEST_F(CheckoutLateStepsTest, AnIdListMatchesWholePiecesOnly) {
    struct Case {
        std::optional<std::string> list;
        std::optional<webservice::SoapData> id;
        bool contains;
    };
    // As text a is "AQ==" and b is "Ag==". Joined without a space they give "AQ==Ag==", which
    // contains b but is a single piece, so a plain substring search would wrongly find it. A
    // missing list or a missing id never matches.
    const std::string a = idText(1), b = idText(2);
    for (const Case& c : {Case{a + " " + b, webservice::SoapData{2}, true}, Case{a + "  " + b, webservice::SoapData{2}, true},
                          Case{a + b, webservice::SoapData{2}, false}, Case{a, webservice::SoapData{2}, false},
                          Case{std::nullopt, webservice::SoapData{1}, false}, Case{a, std::nullopt, false}}) {
        EXPECT_EQ(CheckoutDeliveryViewController::idListContainsId(c.list, c.id), c.contains) << c.list.value_or("none");
    }
    // 60 and 7200 seconds after midnight are 00:01 and 02:00 of the same UTC day. A missing date
    // is the same day as no other.
    EXPECT_TRUE(CheckoutDeliveryViewController::isSameDay(platform::Date(kMarch1 + 60), platform::Date(kMarch1 + 7200)));
    EXPECT_FALSE(CheckoutDeliveryViewController::isSameDay(platform::Date(kMarch1), platform::Date(kMarch8)));
    EXPECT_FALSE(CheckoutDeliveryViewController::isSameDay(std::nullopt, platform::Date(kMarch1)));
}

// ---- Payment

TEST_F(CheckoutLateStepsTest, PaymentTicksTheSelectionOrTheFirstMethod) {
    auto visa = card(1, "Anna Muster", "4111 xxxx xxxx 1111");
    host->methods = {visa, invoice(9)};
    // The single byte 9 is the id of the invoice. It lies in section 1, as section 0 holds the
    // cards and section 1 the other methods, so the stored selection wins over the card listed
    // first.
    host->setSelectedId(CheckoutModelHost::Selection::PaymentMethod, webservice::SoapData{9});
    auto screen = show<CheckoutPaymentViewController>(30);
    EXPECT_EQ(screen->titleLabel()->text(), ZDRLocalizedString("payment"));
    EXPECT_EQ(screen->numberOfSections(), 2);
    EXPECT_EQ(rowsOf(*screen, 0), (Strings{"Anna Muster\n4111 xxxx xxxx 1111"}));
    EXPECT_EQ(rowsOf(*screen, 1), (Strings{ZDRLocalizedString("payment_method_invoice") + "*"}));
    EXPECT_TRUE(screen->toolbarItems().size() == 2);  // abort and the space: no edit without card payment

    // A tap moves the tick; next stores it.
    screen->selectActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(rowsOf(*screen, 0), (Strings{"Anna Muster\n4111 xxxx xxxx 1111*"}));
    screen->nextButtonAction();
    EXPECT_EQ(model->selectedPaymentMethodId(), (webservice::SoapData{1, 0, 0, 0}));
    EXPECT_EQ(processor->moves, (Strings{"next 1"}));

    // Nothing stored: the first card, else the first allowed method.
    host->setSelectedId(CheckoutModelHost::Selection::PaymentMethod, std::nullopt);
    EXPECT_EQ(show<CheckoutPaymentViewController>(30)->indexPath(), NSIndexPath::indexPathForRow(0, 0));
    // Without any card, section 0 is empty and the tick falls to the first row of section 1.
    host->methods = {invoice(9), std::make_shared<RPaymentMethod>("EINVOICE", std::nullopt, lateBytes({8}))};
    screen = show<CheckoutPaymentViewController>(30);
    EXPECT_EQ(screen->indexPath(), NSIndexPath::indexPathForRow(0, 1));
    EXPECT_EQ(rowsOf(*screen, 1), (Strings{ZDRLocalizedString("payment_method_invoice") + "*",
                                            ZDRLocalizedString("payment_method_einvoice")}));
    // The invoice is only ticked here and next has not been pressed. The check answers false and
    // leaves the alert behind, so it has to run before the alert text is read.
    EXPECT_TRUE(screen->paymentDataIsOk() == false);
    EXPECT_EQ(checkouttest::lastAlertMessage(), ZDRLocalizedString("payment_method_missing"));
}

TEST_F(CheckoutLateStepsTest, PaymentManagesTheStoredCardsInEditMode) {
    // Has to be set before the screen is shown, as the edit button and the add row depend on it.
    processor->offersCards = true;
    auto visa = card(1, "Anna Muster", "4111 xxxx xxxx 1111");
    auto master = card(2, "Ben Beispiel", "5500 xxxx xxxx 0004");
    host->methods = {visa, master, invoice(9)};
    host->setSelectedId(CheckoutModelHost::Selection::PaymentMethod, webservice::SoapData{1, 0, 0, 0});
    auto screen = show<CheckoutPaymentViewController>(30);
    ASSERT_TRUE(screen->canAddCreditCard());
    EXPECT_EQ(screen->toolbarItems().back()->title(), ZDRLocalizedString("edit"));

    // Edit: the add row, then the cards, deletable; the mode follows a quarter second later.
    screen->editButtonAction();
    advance(CheckoutPaymentViewController::kReloadDelay);
    ASSERT_EQ(screen->tableViewMode(), 2);
    auto& table = *screen->tableView();
    EXPECT_TRUE(table.isEditing());
    EXPECT_EQ(screen->titleLabel()->text(), ZDRLocalizedString("change_creditcard"));
    // In edit mode the sections shift: section 0 is the add row and the cards move to section 1.
    // In the normal mode the cards are section 0, so a path is only valid for the mode it was made
    // in.
    struct Row {
        long section, row;
        std::string label;
        std::optional<platform::UITableViewCellEditingStyle> style;
    };
    const Row rows[] = {
        {0, 0, ZDRLocalizedString("add_new_creditcard"), platform::UITableViewCellEditingStyle::Insert},
        {1, 0, "Anna Muster\n4111 xxxx xxxx 1111", platform::UITableViewCellEditingStyle::Delete},
        {1, 1, "Ben Beispiel\n5500 xxxx xxxx 0004", platform::UITableViewCellEditingStyle::Delete},
    };
    EXPECT_EQ(screen->numberOfRows(0), 1);
    EXPECT_EQ(screen->numberOfRows(1), 2);
    for (const Row& r : rows) {
        auto path = NSIndexPath::indexPathForRow(r.row, r.section);
        EXPECT_EQ(screen->cellConfigurationForRowAtIndexPath(path).label, r.label);
        EXPECT_EQ(screen->editingStyleForRowAtIndexPath(table, path), r.style) << r.label;
        EXPECT_NE(screen->cellForRowAtIndexPath(table, path)->accessoryType(), platform::UITableViewCellAccessoryType::Checkmark);
    }

    // The add row asks the flow for a new card; deleting the ticked card moves the tick to the next one.
    screen->commitEditingStyle(table, platform::UITableViewCellEditingStyle::Insert, NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(processor->moves, (Strings{"next 14"}));
    // Row 0 of section 1 in edit mode is the first card, the one the stored selection points to.
    // Two of the three methods remain.
    screen->commitEditingStyle(table, platform::UITableViewCellEditingStyle::Delete, NSIndexPath::indexPathForRow(0, 1));
    advance(CheckoutPaymentViewController::kReloadDelay);
    EXPECT_EQ(host->methods.size(), 2u);
    // The model's selection is emptied along with the card, while the screen already ticks the
    // next card by itself. That tick is not written to the model; storing is left to next.
    EXPECT_FALSE(model->selectedPaymentMethodId());
    EXPECT_EQ(screen->paymentMethodId(), master->id_());
    screen->doneButtonAction();
    advance(CheckoutPaymentViewController::kReloadDelay);
    EXPECT_EQ(screen->tableViewMode(), 1);
    EXPECT_EQ(rowsOf(*screen, 0), (Strings{"Ben Beispiel\n5500 xxxx xxxx 0004*"}));
    // The last card gone, the tick goes to the first allowed method.
    screen->deleteActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    advance(CheckoutPaymentViewController::kReloadDelay);
    EXPECT_EQ(screen->indexPath(), NSIndexPath::indexPathForRow(0, 1));

    // Nothing stored and card payment offered: the step opens on the add row, and done says what is missing.
    host->methods.clear();
    screen = show<CheckoutPaymentViewController>(30);
    EXPECT_EQ(screen->tableViewMode(), 2);
    EXPECT_EQ(screen->numberOfRows(0), 1);
    EXPECT_EQ(screen->numberOfRows(1), 0);
    // Done leaves edit mode only when there is a method to go back to. Earlier it returned to mode
    // 1; with no method at all it stays in mode 2 and shows the alert.
    screen->doneButtonAction();
    advance(CheckoutPaymentViewController::kReloadDelay);
    EXPECT_EQ(screen->tableViewMode(), 2);
    EXPECT_EQ(checkouttest::lastAlertMessage(), ZDRLocalizedString("payment_method_missing"));
}

TEST_F(CheckoutLateStepsTest, ANewCardsIdIsNoStoredMethodsId) {
    P::CardRegistration registration{"VIS", "Work", 2029, 4, "Anna Muster", "4111 xxxx xxxx 1111"};
    // The random source first gives the ids of stored methods: they are drawn again.
    std::vector<std::shared_ptr<RPaymentMethod>> stored = {card(1, "A", "1"), invoice(0)};
    // The invoice's one-byte id is replaced by four bytes so that a drawn 2 collides with it. This
    // shows that the ids of all stored methods are compared, not just those of cards.
    stored.back()->setId_(lateBytes({2, 0, 0, 0}));
    // Each number is turned into four bytes, low byte first. 1 gives 1, 0, 0, 0 and is taken by
    // the card; 2 is taken by the invoice; 1 is refused again; 0x01020304 gives 4, 3, 2, 1 and is
    // free. That makes four draws.
    std::vector<uint32_t> draws = {1, 2, 1, 0x01020304};
    size_t next = 0;
    auto made = P::creditCardFromRegistration(registration, stored, [&] { return draws[next++]; });
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(made->id_(), lateBytes({4, 3, 2, 1}));
    EXPECT_EQ(made->name(), "VIS");
    EXPECT_EQ(made->alias, "Work");
    EXPECT_EQ(made->expYear, 2029);
    EXPECT_EQ(made->expMonth, 4);
    EXPECT_EQ(made->cardHolder, "Anna Muster");
    EXPECT_EQ(made->maskedNumber, "4111 xxxx xxxx 1111");

    // The flow's registration: state 26 has no screen, the controller is kept, the card is 4 bytes and new.
    host->methods = stored;
    auto controller = std::make_shared<platform::UIViewController>();
    processor->cardRegistrationSucceeded(controller, registration);
    EXPECT_EQ(processor->paymentProviderController(), controller);
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
}

// ---- Quantity differences

TEST_F(CheckoutLateStepsTest, QuantityDifferencesShowOrderedAndDeliverableWhole) {
    auto summary = std::make_shared<webservice::types_Summary>();
    model->setSummary(summary);
    auto difference = std::make_shared<webservice::types_QuantityDifference>();
    difference->setArticleId(webservice::SoapData{1, 0, 0, 0});
    // 300 does not fit in one byte: cut to eight bits it would show as 300 - 256 = 44. The label
    // has to carry the whole number.
    difference->setOrdered(300);
    difference->setWillDeliver(120);
    model->setQuantityDifferences({difference});
    auto screen = show<CheckoutQuantityDifferenceViewController>(30);
    EXPECT_EQ(model->firstSummary(), summary);
    EXPECT_EQ(screen->titleLabel()->text(), ZDRLocalizedString("quantity_difference"));
    EXPECT_EQ(screen->titleForHeader(0), ZDRLocalizedString("articles_not_deliverable"));
    ASSERT_EQ(screen->numberOfRows(0), 1);
    // Taken from the table this time, since the frames checked further down need a cell that has
    // been given its width. The cast gives null for any other cell class.
    auto cell = std::dynamic_pointer_cast<CheckoutQuantityDifferenceTableViewCell>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->orderedLabel()->text(), "300");
    EXPECT_EQ(cell->willDeliverLabel()->text(), "120");
    EXPECT_EQ(cell->arrowLabel()->text(), "\u279C");
    auto missing = CheckoutFormLook::color("missingCell");
    ASSERT_TRUE(missing);
    // Its hue, opaque (the configured colour is a pale fill).
    EXPECT_LT(missing->alpha(), 1);
    EXPECT_TRUE(cell->willDeliverLabel()->textColor()->isEqual(*missing->colorWithAlphaComponent(1)));
    EXPECT_EQ(cell->willDeliverLabel()->textColor()->alpha(), 1);
    EXPECT_FALSE(cell->orderedLabel()->textColor()->isEqual(*missing->colorWithAlphaComponent(1)));
    // From the right edge leftwards: deliverable, arrow, ordered, on one line below the name.
    cell->layoutIfNeeded();
    double width = cell->contentView()->bounds().size.width;
    const auto& deliver = cell->willDeliverLabel()->frame();
    // The labels are chained from the right, so a wider number pushes the others left. With a
    // width of 320 the deliverable count ends at 309; if it is 40 wide it starts at 269, and the
    // arrow then ends at 259.
    EXPECT_DOUBLE_EQ(deliver.origin.x + deliver.size.width, width - 11);
    EXPECT_DOUBLE_EQ(cell->arrowLabel()->frame().origin.x + cell->arrowLabel()->frame().size.width, deliver.origin.x - 10);
    EXPECT_DOUBLE_EQ(cell->orderedLabel()->frame().origin.x + cell->orderedLabel()->frame().size.width,
                     cell->arrowLabel()->frame().origin.x - 10);
    EXPECT_GT(deliver.origin.y, cell->articleNameLabel()->frame().origin.y);
    EXPECT_EQ(CheckoutQuantityDifferenceTableViewCell::articleIdOf(*difference), 1u);

    // Without differences: the header over no rows.
    model->setQuantityDifferences({});
    screen = show<CheckoutQuantityDifferenceViewController>(30);
    EXPECT_EQ(screen->numberOfRows(0), 0);
    EXPECT_EQ(screen->titleForHeader(0), ZDRLocalizedString("articles_not_deliverable"));
}

// ---- Pictures of the steps, looked at (<build>/pictures/screens/late-step-*.png)

TEST_F(CheckoutLateStepsTest, EachStepIsDrawn) {
    // Real font measuring is needed for pictures that can be looked at. The measurer is global, so
    // it also applies to every test that runs afterwards unless it is put back.
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
    // The destructor puts the fixed measurer back on every way out of the test, including an early
    // return from a failed assertion.
    struct Restore {
        ~Restore() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::fixed()); }
    } restore;
    // A failed assertion returns from the lambda only, so one picture that cannot be written is
    // reported and the remaining steps are still drawn.
    auto save = [&](const std::string& name) {
        window->layoutIfNeeded();
        ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/late-step-" + name + ".png"));
    };
    host->consignmentList = {std::make_shared<RConsignment>(lateBytes({0, 0, 0, 0, 0, 0, 0, 0}), "General", std::nullopt),
                             std::make_shared<RConsignment>(lateBytes({1}), "Workshop Zurich", std::nullopt)};
    host->buildingList = {std::make_shared<RBuilding>(lateBytes({7}), "Hall B, site 4", std::nullopt, std::nullopt)};
    show<CheckoutConsignmentViewController>(30);
    save("consignment");

    const double monday = 1772409600;
    model->setDeliveryMethods({lateMethod(1, "Standard (2-3 days)"), lateMethod(2, "Express (next day)")});
    model->setDeliveryInformation({lateDate(platform::Date(monday), idText(1) + " " + idText(2)),
                                   lateDate(platform::Date(monday + 86400), idText(2))});
    // Method 1 delivers on Monday only, so the picture shows both kinds of row: Monday ticked and
    // the next day greyed.
    host->setSelectedId(CheckoutModelHost::Selection::DeliveryMethod, webservice::SoapData{1});
    show<CheckoutDeliveryViewController>(CheckoutDeliveryViewController::kStateDateByMethod);
    save("delivery-dates");

    processor->offersCards = true;
    host->methods = {card(1, "Anna Muster", "4111 xxxx xxxx 1111"), card(2, "Ben Beispiel", "5500 xxxx xxxx 0004"),
                     invoice(9)};
    auto payment = show<CheckoutPaymentViewController>(30);
    save("payment");
    payment->editButtonAction();
    // The switch to edit mode is delayed; without this wait the picture would still show the
    // normal list.
    advance(CheckoutPaymentViewController::kReloadDelay);
    save("payment-edit");

    auto difference = std::make_shared<webservice::types_QuantityDifference>();
    difference->setArticleId(webservice::SoapData{1, 0, 0, 0});
    difference->setOrdered(300);
    difference->setWillDeliver(120);
    model->setQuantityDifferences({difference});
    show<CheckoutQuantityDifferenceViewController>(30);
    save("quantity-difference");

    // The date screen of a date row, over the step that holds the date.
    auto dateScreen = std::make_shared<CheckoutDateCellViewController>();
    // The screen gets its input as named parameters: the object to work on and the name of the
    // property in it. The model is cast to the base object type because that is what the value
    // holds.
    dateScreen->initWithNavigatorURL("checkout/dateCell",
                                     {{"label", "Delivery date"},
                                      {"target", platform::Value(std::static_pointer_cast<platform::Object>(model))},
                                      {"keyPath", "deliveryDate"}});
    // The navigation controller is the one of the step shown last, the quantity differences. The
    // push is not animated, so no transition is caught halfway in the picture.
    navigation->pushViewController(dateScreen, false);
    advance(1);
    save("date-cell");
}

}  // namespace
