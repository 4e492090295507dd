// The bill row: its lines, texts and height for summaries with and without shipping, lines and VAT.
#include "CheckoutFormTestSupport.h"
#include <cmath>
#include <cstdio>
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutInvoiceDelegate.h"
#include "screens/checkout/CheckoutInvoiceTableViewCell.h"
#include "webservice/TypesSchema.h"

using namespace formtest;
using webservice::types_Summary;
using webservice::types_SummaryPosition;
using webservice::types_VatValue;

namespace {

// Amounts in cents as "12.34 EUR".
class EuroDelegate : public CheckoutInvoiceDelegate {
public:
    bool voucher = false, rebate = false;
    std::string textFromAmount(const platform::Value& amount) override {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f EUR", amount.toDouble() / 100);
        return text;
    }
    bool hasVoucherReduction() override { return voucher; }
    bool hasRebatePointReduction() override { return rebate; }
};

struct Line {
    const char* name;
    int amount;
};
struct Vat {
    int perMill;
    int amount;
};

std::shared_ptr<types_Summary> summary(std::optional<int> delivery, std::vector<Line> lines, std::vector<Vat> vats) {
    auto s = std::make_shared<types_Summary>();
    s->setSubTotal(10000);
    s->setDeliveryCosts(delivery);
    s->setTotal(11690);
    s->setRebatePoints(25);
    s->setVoucherReduction(500);
    s->setRebatePointReduction(120);
    for (const Line& l : lines) {
        auto p = std::make_shared<types_SummaryPosition>();
        p->setName(std::string(l.name));
        p->setAmount(l.amount);
        s->addSummaryPosition(p);
    }
    for (const Vat& v : vats) {
        auto p = std::make_shared<types_VatValue>();
        p->setPerMill(v.perMill);
        p->setAmount(v.amount);
        s->addVatValue(p);
    }
    return s;
}

class CheckoutBillRowTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        CheckoutInvoiceDelegate::setCurrent(delegate);
    }
    void TearDown() override {
        CheckoutInvoiceDelegate::setCurrent({});
        FormTest::TearDown();
    }
    CheckoutTableViewCellConfiguration bill(std::shared_ptr<types_Summary> s, const std::string& key = "summary") {
        model->values[key] = object(s);
        auto record = row<CheckoutInvoiceTableViewCell>("CheckoutInvoiceTableViewCell", "", model, key);
        record.selectable = false;
        return record;
    }
    // The height for a bill of that many lines (the row's formula with the checkout fonts).
    static double heightOfLines(int lines, bool rebate = false) {
        auto f = CheckoutFormLook::labelFont(true), sm = CheckoutFormLook::font("small");
        double extra = rebate ? 12 - f->descender() + sm->ascender() + sm->lineHeight() - 2 * sm->descender() : 0;
        return std::round(extra + f->ascender() - f->descender() + 24 + lines * f->lineHeight() - f->descender() + 2);
    }
    std::shared_ptr<EuroDelegate> delegate = std::make_shared<EuroDelegate>();
};

TEST_F(CheckoutBillRowTest, HeightsFollowTheLinesOfTheBill) {
    struct Case {
        const char* what;
        std::optional<int> delivery;
        std::vector<Line> lines;
        std::vector<Vat> vats;
        int billLines;
    };
    const Case cases[] = {
        {"sub-total alone", std::nullopt, {}, {}, 1},
        {"shipping of 0 takes no line", 0, {}, {}, 1},
        {"shipping", 590, {}, {}, 2},
        {"three summary lines", 590, {{"Bulky goods", 900}, {"Express", 1200}, {"Insurance", 300}}, {}, 5},
        {"two VAT lines", 590, {}, {{80, 800}, {25, 100}}, 4},
        {"lines and VAT", 590, {{"Express", 1200}}, {{80, 800}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = bill(summary(c.delivery, c.lines, c.vats));
        EXPECT_EQ(record.cellClass->heightFromCellConfiguration(record), heightOfLines(c.billLines));
    }
    // With both reductions the two lines and the note take their room.
    delegate->voucher = delegate->rebate = true;
    auto record = bill(summary(590, {}, {}));
    EXPECT_EQ(record.cellClass->heightFromCellConfiguration(record), heightOfLines(4, true));
}

TEST_F(CheckoutBillRowTest, TextsComeFromTheSummaryThroughTheDelegate) {
    form->sections = {{bill(summary(590, {{"Bulky goods", 900}, {"Express", 1200}}, {{80, 800}, {0, 0}}))},
                      {bill(summary(std::nullopt, {}, {}), "bareSummary")}};
    show();
    auto full = std::dynamic_pointer_cast<CheckoutInvoiceTableViewCell>(
        form->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->subTotalLabel()->text(), "Subtotal");
    EXPECT_EQ(full->subTotalAmount()->text(), "100.00 EUR");
    EXPECT_EQ(full->shippingCostsAmount()->text(), "5.90 EUR");
    EXPECT_EQ(full->positionLabel()->text(), "Bulky goods\nExpress");
    EXPECT_EQ(full->positionAmount()->text(), "9.00 EUR\n12.00 EUR");
    EXPECT_EQ(full->vatLabel()->text(), "VAT 8.0%\nVAT");
    EXPECT_EQ(full->vatAmount()->text(), "8.00 EUR\n0.00 EUR");
    EXPECT_EQ(full->totalAmount()->text(), "116.90 EUR");
    EXPECT_EQ(full->positionLabel()->numberOfLines(), 2);
    EXPECT_EQ(full->voucherReductionAmount()->frame(), platform::CGRectZero);
    EXPECT_EQ(full->rebatePointInfoLabel()->frame(), platform::CGRectZero);
    // The rule lies under the last VAT line, the total below it.
    EXPECT_GT(full->line()->frame().origin.y, full->vatAmount()->frame().origin.y);
    EXPECT_GT(full->totalAmount()->frame().origin.y, full->line()->frame().origin.y);
    EXPECT_EQ(full->totalAmount()->frame().size.width, 110);

    // Without shipping, lines or VAT the rule follows the sub-total directly.
    auto bare = std::dynamic_pointer_cast<CheckoutInvoiceTableViewCell>(
        form->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->shippingCostsAmount()->frame(), platform::CGRectZero);
    EXPECT_EQ(bare->vatLabel()->frame(), platform::CGRectZero);
    EXPECT_EQ(bare->line()->frame().origin.y, std::floor(11 + bare->subTotalAmount()->font()->lineHeight()));
    // The bill is not selectable: a tap does nothing.
    tapRow(0, 1);
    EXPECT_FALSE(form->selectionIndexPath());
}

TEST_F(CheckoutBillRowTest, VatCaptionsShowTheRateInPerCent) {
    EXPECT_EQ(CheckoutInvoiceTableViewCell::vatCaption("VAT", 0), "VAT");
    EXPECT_EQ(CheckoutInvoiceTableViewCell::vatCaption("VAT", 80), "VAT 8.0%");
    EXPECT_EQ(CheckoutInvoiceTableViewCell::vatCaption("MwSt.", 77), "MwSt. 7.7%");
    EXPECT_EQ(CheckoutInvoiceTableViewCell::vatCaption("VAT", 255), "VAT 25.5%");
}

TEST_F(CheckoutBillRowTest, TheRebateNoteCountsThePointsTheOrderEarns) {
    delegate->voucher = delegate->rebate = true;
    form->sections = {{bill(summary(590, {}, {}))}};
    show();
    auto cell = std::dynamic_pointer_cast<CheckoutInvoiceTableViewCell>(
        form->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->voucherReductionAmount()->text(), "5.00 EUR");
    EXPECT_EQ(cell->rebatePointReductionAmount()->text(), "1.20 EUR");
    EXPECT_EQ(cell->rebatePointInfoLabel()->text(), "This order earns you 25 rebate points.");
    EXPECT_GT(cell->rebatePointInfoLabel()->frame().origin.y, cell->totalAmount()->frame().origin.y);
}

}  // namespace
