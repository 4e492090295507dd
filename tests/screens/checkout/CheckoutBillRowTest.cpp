// The bill row: its lines, texts and height for summaries with and without shipping, reductions, lines and VAT;
// one row per line, each amount beside its own name however the names wrap; a reused cell showing another
// summary; and a picture of a long bill drawn through the driver.
#include "CheckoutFormTestSupport.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include "platform/Locale.h"
#include "platform/ui/Driver.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutInvoiceDelegate.h"
#include "screens/checkout/CheckoutInvoiceDifferences.h"
#include "platform/ui/FitCheck.h"
#include "screens/checkout/CheckoutInvoiceTableViewCell.h"
#include "webservice/TypesSchema.h"

using namespace formtest;
using webservice::types_Summary;
using webservice::types_SummaryPosition;
using webservice::types_VatValue;

namespace {

// Amounts in cents as "12.34 EUR".
// It answers no reductions: the bill takes them from the summary it shows.
class BillEuroDelegate : public CheckoutInvoiceDelegate {
public:
    std::string textFromAmount(const platform::Value& amount) override {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f EUR", amount.toDouble() / 100);
        return text;
    }
    bool hasVoucherReduction() override { return false; }
    bool hasRebatePointReduction() override { return false; }
};

struct BillLine {
    const char* name;
    int amount;
};
struct Vat {
    int perMill;
    int amount;
};

std::shared_ptr<types_Summary> summary(std::optional<int> delivery, std::vector<BillLine> lines, std::vector<Vat> vats,
                                       int voucher = 0, int rebate = 0) {
    auto s = std::make_shared<types_Summary>();
    s->setSubTotal(10000);
    s->setDeliveryCosts(delivery);
    s->setTotal(11690);
    s->setRebatePoints(25);
    s->setVoucherReduction(voucher);
    s->setRebatePointReduction(rebate);
    for (const BillLine& l : lines) {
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
    // The bill row of the summary shown in that language (the form shown once, then reloaded).
    std::shared_ptr<CheckoutInvoiceTableViewCell> billIn(const std::string& language, std::shared_ptr<types_Summary> s) {
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(language);
        form->sections = {{bill(std::move(s))}};
        if (!navigation) show();
        form->tableView()->reloadData();
        form->tableView()->layoutIfNeeded();
        return cellAt<CheckoutInvoiceTableViewCell>(0);
    }
    std::shared_ptr<BillEuroDelegate> delegate = std::make_shared<BillEuroDelegate>();
};

TEST_F(CheckoutBillRowTest, HeightsFollowTheLinesOfTheBill) {
    struct Case {
        const char* what;
        std::optional<int> delivery;
        std::vector<BillLine> lines;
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
    // With both reductions in the summary the two lines and the note take their room.
    auto record = bill(summary(590, {}, {}, 500, 120));
    EXPECT_EQ(record.cellClass->heightFromCellConfiguration(record), heightOfLines(4, true));
    // A name too long for its column counts each of its lines (the fixed metric: 9 points a character).
    record = bill(summary(590, {{"Cordless Drill 18 V with two batteries and case x 2", 900}}, {}));
    record.contentWidth = 300;
    double column = CheckoutInvoiceTableViewCell::captionWidth(300);
    size_t lines = CheckoutInvoiceTableViewCell::captionLines("Cordless Drill 18 V with two batteries and case x 2", column);
    EXPECT_GT(lines, 1u);
    EXPECT_EQ(record.cellClass->heightFromCellConfiguration(record), heightOfLines(2 + int(lines)));
}

TEST_F(CheckoutBillRowTest, TextsComeFromTheSummaryThroughTheDelegate) {
    form->sections = {{bill(summary(590, {{"Bulky goods", 900}, {"Express", 1200}}, {{80, 800}, {0, 0}}))},
                      {bill(summary(std::nullopt, {}, {}), "bareSummary")}};
    show();
    auto full = cellAt<CheckoutInvoiceTableViewCell>(0, 0);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->subTotalLabel()->text(), "Subtotal");
    EXPECT_EQ(full->subTotalAmount()->text(), "100.00 EUR");
    EXPECT_EQ(full->shippingCostsAmount()->text(), "5.90 EUR");
    auto texts = [](const std::vector<std::shared_ptr<platform::UILabel>>& labels) {
        std::vector<std::string> all;
        for (const auto& label : labels) all.push_back(label->text());
        return all;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts(full->positionLabels()), (Texts{"Bulky goods", "Express"}));
    EXPECT_EQ(texts(full->positionAmounts()), (Texts{"9.00 EUR", "12.00 EUR"}));
    EXPECT_EQ(texts(full->vatLabels()), (Texts{"VAT 8.0%", "VAT"}));
    EXPECT_EQ(texts(full->vatAmounts()), (Texts{"8.00 EUR", "0.00 EUR"}));
    EXPECT_EQ(full->totalAmount()->text(), "116.90 EUR");
    EXPECT_EQ(full->voucherReductionAmount()->frame(), platform::CGRectZero);
    EXPECT_EQ(full->rebatePointInfoLabel()->frame(), platform::CGRectZero);
    // The rule lies under the last VAT line, the total below it.
    EXPECT_GT(full->line()->frame().origin.y, full->vatAmounts().back()->frame().origin.y);
    EXPECT_GT(full->totalAmount()->frame().origin.y, full->line()->frame().origin.y);
    EXPECT_EQ(full->totalAmount()->frame().size.width, 110);

    // Without shipping, lines or VAT the rule follows the sub-total directly.
    auto bare = cellAt<CheckoutInvoiceTableViewCell>(0, 1);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->shippingCostsAmount()->frame(), platform::CGRectZero);
    EXPECT_TRUE(bare->vatLabels().empty());
    EXPECT_TRUE(bare->positionLabels().empty());
    EXPECT_EQ(bare->line()->frame().origin.y, std::floor(11 + bare->subTotalAmount()->font()->lineHeight()));
    // The bill is not selectable: a tap does nothing.
    tapRow(0, 1);
    EXPECT_FALSE(form->selectionIndexPath());
}

// Every label of a cell with its frame in the cell's coordinates, read from the view tree.
struct Shown {
    std::string text;
    platform::CGRect frame;
};
void collectLabels(const platform::UIView& view, const platform::UIView& cell, std::vector<Shown>& out) {
    for (const auto& sub : view.subviews()) {
        if (auto label = std::dynamic_pointer_cast<platform::UILabel>(sub); label && !label->text().empty() &&
                                                                           label->frame().size.height > 0)
            out.push_back({label->text(), view.convertRectToView(sub->frame(), &cell)});
        collectLabels(*sub, cell, out);
    }
}

TEST_F(CheckoutBillRowTest, EachAmountStandsBesideItsOwnName) {
    struct Case {
        const char* what;
        std::optional<int> delivery;
        std::vector<BillLine> lines;
        int voucher, rebate;
    };
    const Case cases[] = {
        {"one wrapped name among short ones", 590,
         {{"Cordless Drill 18 V with two batteries and a case x 2", 41998}, {"Bulky goods", 900}, {"Express", 1200}}, 0, 0},
        {"every name wrapped", std::nullopt,
         {{"Safety goggles with anti-fog coating, pack of five", 2450},
          {"Work gloves, leather, size 10, two pairs in a box", 1790},
          {"Extension cable 25 m on a drum with four sockets", 5990}},
         0, 0},
        {"many lines with voucher, rebate points and shipping", 590,
         {{"Hammer", 1990}, {"Nails 3 mm", 450}, {"Screws 4 x 40, box of 200", 890}, {"Spirit level 60 cm", 2290},
          {"Folding rule", 690}, {"Cutter knife with ten spare blades", 990}, {"Wood glue", 590}, {"Sandpaper", 350},
          {"Pencils", 210}, {"Tape measure 5 m", 1290}},
         8514, 120},
        {"amounts of many figures beside a wrapped name", 590,
         {{"Cordless Drill 18 V with two batteries and a case x 2", 2000000000}, {"Forklift", 1999999999}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->sections = {{bill(summary(c.delivery, c.lines, {{80, 800}, {25, 120}}, c.voucher, c.rebate))}};
        show();
        auto cell = cellAt<CheckoutInvoiceTableViewCell>(0, 0);
        ASSERT_TRUE(cell);
        std::vector<Shown> shown;
        collectLabels(*cell, *cell, shown);
        auto find = [&](const std::string& text, std::optional<double> y = std::nullopt) -> const Shown* {
            for (const auto& s : shown)
                if (s.text == text && (!y || s.frame.origin.y == *y)) return &s;
            return nullptr;
        };
        double lead = cell->subTotalAmount()->font()->lineHeight();
        double lastBottom = 0;
        for (const BillLine& line : c.lines) {
            SCOPED_TRACE(line.name);
            const Shown* name = find(line.name);
            ASSERT_NE(name, nullptr);
            char amount[32];
            std::snprintf(amount, sizeof amount, "%.2f EUR", line.amount / 100.0);
            // The amount on the name's first line, right of the name's column.
            const Shown* beside = find(amount, name->frame.origin.y);
            ASSERT_NE(beside, nullptr) << amount << " is not beside its name";
            EXPECT_GE(beside->frame.origin.x, name->frame.origin.x + name->frame.size.width);
            // However many figures it has, the amount is never cut.
            EXPECT_GE(beside->frame.size.width + 1,
                      platform::TextMeasurer::current()->lineWidth(amount, *cell->subTotalAmount()->font()));
            // The name has the room of all its lines, and the next line starts below them.
            size_t lines = CheckoutInvoiceTableViewCell::captionLines(line.name, name->frame.size.width);
            EXPECT_GE(name->frame.size.height + 1, double(lines - 1) * lead + cell->subTotalAmount()->font()->ascender());
            EXPECT_GE(name->frame.origin.y + 1, lastBottom);  // frames are made integral
            lastBottom = name->frame.origin.y + double(lines) * lead;
        }
        if (c.voucher) {
            EXPECT_NE(find("\u221285.14 EUR"), nullptr);
            EXPECT_NE(find("\u22121.20 EUR"), nullptr);
            EXPECT_NE(find("This order earns you 25 rebate points."), nullptr);
        }
        // Everything, down to the total (and the note), lies within the row's height.
        double height = cell->bounds().size.height;
        auto record = bill(summary(c.delivery, c.lines, {{80, 800}, {25, 120}}, c.voucher, c.rebate));
        record.contentWidth = cell->contentView()->bounds().size.width;
        EXPECT_EQ(height, record.cellClass->heightFromCellConfiguration(record));
        for (const auto& s : shown) EXPECT_LE(s.frame.origin.y + s.frame.size.height, height) << s.text;
        EXPECT_GT(cell->totalAmount()->frame().origin.y, lastBottom - lead);
        navigation->setViewControllers({}, false);
        form = std::make_shared<formtest::TestForm>();
    }
}

// A name whose one word is too long for the phone's column breaks after its hyphen, not mid-word, and the row
// counts the lines it shows; a name that fits, or breaks between words, is shown as the shop gave it.
TEST_F(CheckoutBillRowTest, AHyphenatedNameBreaksAtItsHyphenNotMidWord) {
    const double column = CheckoutInvoiceTableViewCell::captionWidth(300);
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"Schraubendreher-Set", "Schraubendreher-\nSet"},
        {"Bit-Set \xC3\x97 2", "Bit-Set \xC3\x97 2"},
        {"Bits and a Schraubendreher-Set", "Bits and a Schraubendreher-\nSet"},
        {"Cordless Drill 18 V with two batteries", "Cordless Drill 18 V with two batteries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = bill(summary(590, {{c.name, 2499}}, {}));
        record.contentWidth = 300;
        auto made = std::make_shared<CheckoutInvoiceTableViewCell>(CheckoutInvoiceTableViewCell::identifier());
        made->setFrame(platform::CGRectMake(0, 0, 300, record.cellClass->heightFromCellConfiguration(record)));
        made->setupWithCellConfiguration(record, form, platform::NSIndexPath::indexPathForRow(0, 0));
        made->layoutIfNeeded();
        ASSERT_EQ(made->positionLabels().size(), 1u);
        EXPECT_EQ(made->positionLabels()[0]->text(), c.shown);
        // Every line the label draws fits the column whole: no word is cut.
        auto layout = platform::TextLayout::make(made->positionLabels()[0]->text(), *made->positionLabels()[0]->font(),
                                                 platform::CGSizeMake(column, 0), platform::NSLineBreakMode::WordWrap);
        const size_t lines = CheckoutInvoiceTableViewCell::captionLines(c.name, column);
        EXPECT_EQ(layout.lines.size(), lines);
        std::string joined;
        for (const auto& line : layout.lines) joined += line.text + " ";
        EXPECT_EQ(joined.find("-S "), std::string::npos) << joined;
        EXPECT_EQ(record.cellClass->heightFromCellConfiguration(record), heightOfLines(2 + int(lines)));
    }
}

// The lines a caption's label draws in its column, each checked to fit whole and to end where a word, a hyphen
// or an ellipsis ends: never inside a word. Their number.
size_t drawnLines(const std::string& text, const platform::UIFont& font, double column) {
    auto layout = platform::TextLayout::make(text, font, platform::CGSizeMake(column, 0), platform::NSLineBreakMode::WordWrap);
    std::string rest = text;
    for (const auto& line : layout.lines) {
        EXPECT_LE(line.width, column) << line.text;
        std::string shown = line.text;
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        EXPECT_EQ(rest.find(shown), 0u) << line.text;
        if (shown.empty() || rest.find(shown) != 0) break;
        rest.erase(0, shown.size());
        const bool wordEnds = rest.empty() || rest[0] == ' ' || rest[0] == '\n' || shown.back() == '-' ||
                              shown.ends_with("\u2026");
        EXPECT_TRUE(wordEnds) << "\"" << line.text << "\" ends inside a word";
        while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\n')) rest.erase(0, 1);
    }
    return layout.lines.size();
}

// A word longer than its column (a six-figure amount leaves the name little room) is drawn smaller, down to 11
// points, and cut with an ellipsis only when it is longer still; a soft hyphen is a place to break, shown as a
// hyphen there and not at all elsewhere. Never a line that ends inside a word without a hyphen. The fixed metric:
// a bold character is 0.6 of the size (9 points at 15, 6.6 at 11).
TEST_F(CheckoutBillRowTest, ANameLongerThanItsColumnIsNeverBrokenInsideAWord) {
    struct Case {
        const char* name;
        double column;
        const char* shown;
        double size;
    };
    const Case cases[] = {
        {"Schlagschrauber \xC3\x97 1000", 120, "Schlagschrauber \xC3\x97 1000", 13},  // 135 points at 15
        {"Elektro\u00ADwerkzeug-Set \xC3\x97 2", 120, "Elektro-\nwerkzeug-Set \xC3\x97 2", 15},
        {"Elek\u00ADtro \xC3\x97 2", 120, "Elektro \xC3\x97 2", 15},
        {"Schlagschrauber \xC3\x97 2", 60, "Schlagsc\u2026 \xC3\x97 2", 11},  // 99 points even at 11
        {"Akkubohrer 18 V \xC3\x97 12", 120, "Akkubohrer 18 V \xC3\x97 12", 15},
        // A word cut short keeps the next apart, though no blank followed it: the hyphen it was cut before, a
        // soft hyphen, or the blank it had.
        {"Schlagschrauber-Akku \xC3\x97 2", 60, "Schlagsc\u2026\nAkku \xC3\x97 2", 11},
        {"Schlag\u00ADschrauber\u00ADakku \xC3\x97 2", 60, "Schlag-\nschraube\u2026\nakku \xC3\x97 2", 11},
        {"Schlagschrauber Akku \xC3\x97 2", 60, "Schlagsc\u2026 Akku \xC3\x97 2", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fitted = CheckoutInvoiceTableViewCell::fittedCaption(c.name, c.column);
        EXPECT_EQ(fitted.text, c.shown);
        EXPECT_EQ(fitted.font->pointSize(), c.size);
        EXPECT_EQ(drawnLines(fitted.text, *fitted.font, c.column), CheckoutInvoiceTableViewCell::captionLines(c.name, c.column));
        // No drawn line goes on after an ellipsis: the word after it stands on a line of its own.
        auto layout = platform::TextLayout::make(fitted.text, *fitted.font, platform::CGSizeMake(c.column, 0),
                                                 platform::NSLineBreakMode::WordWrap);
        for (const auto& line : layout.lines) {
            const size_t cut = line.text.find("\u2026");
            if (cut != std::string::npos) {
                EXPECT_EQ(line.text.find_first_not_of(' ', cut + 3), std::string::npos) << line.text;
            }
        }
    }
}

// A line's quantity is drawn whole, on the line of its count: "× 3" is not broken after its "×", and the count
// of a credit line keeps its sign ("× -3", "× −3"), also written without a blank ("×-3", where the minus is no
// hyphen to break after). Otherwise the count stood alone below, read as an amount, and lost its sign.
TEST_F(CheckoutBillRowTest, AQuantityIsDrawnWholeWithItsSign) {
    struct Case {
        const char* name;
        double column;
        const char* shown;
        const char* quantity;  // as one drawn line ends
    };
    const Case cases[] = {
        {"Gutschrift Akkubohrer \xC3\x97 -3", 120, "Gutschrift Akkubohrer\n\xC3\x97 -3", "\xC3\x97 -3"},
        {"Gutschrift Akkubohrer \xC3\x97-3", 120, "Gutschrift Akkubohrer \xC3\x97-3", "\xC3\x97-3"},
        {"Gutschrift \xC3\x97 \u2212" "3", 120, "Gutschrift\n\xC3\x97 \u2212" "3", "\xC3\x97 \u2212" "3"},
        {"Akkubohrer-Gutschrift \xC3\x97 -3", 120, "Akkubohrer-\nGutschrift\n\xC3\x97 -3", "\xC3\x97 -3"},
        {"Akkubohrer 18 V \xC3\x97 12", 120, "Akkubohrer 18 V \xC3\x97 12", "\xC3\x97 12"},  // broken before "V"
        {"Gutschrift Akkubohrer \xC3\x97 -3", 190, "Gutschrift Akkubohrer \xC3\x97 -3", "\xC3\x97 -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" in ") + std::to_string(int(c.column)));
        auto fitted = CheckoutInvoiceTableViewCell::fittedCaption(c.name, c.column);
        EXPECT_EQ(fitted.text, c.shown);
        auto layout = platform::TextLayout::make(fitted.text, *fitted.font, platform::CGSizeMake(c.column, 0),
                                                 platform::NSLineBreakMode::WordWrap);
        ASSERT_FALSE(layout.lines.empty());
        EXPECT_TRUE(layout.lines.back().text.ends_with(c.quantity)) << layout.lines.back().text;
        EXPECT_EQ(layout.lines.size(), CheckoutInvoiceTableViewCell::captionLines(c.name, c.column));
    }
}

// A negative amount reads as the reductions do, with one "−" right before its number, whatever sign and marks
// the formatter wrote and wherever it puts the currency; a hyphen that is no sign stays.
TEST_F(CheckoutBillRowTest, ANegativeAmountHasTheMinusOfTheReductions) {
    const std::pair<const char*, const char*> texts[] = {
        {"Euro -27,00", "Euro \u2212" "27,00"},
        {"-27.00 EUR", "\u2212" "27.00 EUR"},
        {"-\xE2\x82\xAC" "27.00", "\xE2\x82\xAC\u2212" "27.00"},
        {"\u200E-27,00 CHF", "\u2212" "27,00 CHF"},
        {"CHF\u00A0\u200E-1\u2019079.00", "CHF\u00A0\u2212" "1\u2019079.00"},
        {"Euro \u2212" "27,00", "Euro \u2212" "27,00"},
        {"Euro 27,00", "Euro 27,00"},
        {"SFr.- 27,00", "SFr.- 27,00"},
        {"", ""},
    };
    for (const auto& [written, shown] : texts) EXPECT_EQ(CheckoutInvoiceDelegate::withMinusSign(written), shown) << written;

    // As the shop's locale formats money, in each language and currency placement the formatter knows.
    for (const char* locale : {"de_DE", "de_CH", "fr_FR", "fr_CH", "it_CH", "en_US", "en_GB", "sv_SE", "he_IL"}) {
        for (auto style : {platform::NumberFormatter::Style::Decimal, platform::NumberFormatter::Style::Currency}) {
            platform::NumberFormatter formatter(style, platform::Locale(locale));
            const std::string text = CheckoutInvoiceDelegate::withMinusSign(formatter.format(-27.5));
            SCOPED_TRACE(std::string(locale) + ": " + text);
            const size_t minus = text.find("\u2212");
            ASSERT_NE(minus, std::string::npos);
            EXPECT_EQ(text.find("\u2212", minus + 1), std::string::npos);
            EXPECT_EQ(text.find('-'), std::string::npos);
            // Right before the number, no mark of direction left beside it (one around a currency stays).
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[minus + 3])));
            for (const char* mark : {"\u200E", "\u200F", "\u061C"})
                EXPECT_FALSE(minus >= 3 && text.compare(minus - 3, 3, mark) == 0);
        }
    }

    // On the bill: a credit line, its VAT and a total below nothing, beside the voucher's reduction.
    auto credit = summary(590, {{"Akkubohrer", 9000}, {"Gutschrift Akkubohrer \xC3\x97 -3", -2700}}, {{190, -431}}, 900);
    credit->setTotal(-1200);
    auto cell = billIn("de", credit);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->positionAmounts().size(), 2u);
    EXPECT_EQ(cell->positionAmounts()[0]->text(), "90.00 EUR");
    EXPECT_EQ(cell->positionAmounts()[1]->text(), "\u2212" "27.00 EUR");
    EXPECT_EQ(cell->vatAmounts()[0]->text(), "\u2212" "4.31 EUR");
    EXPECT_EQ(cell->totalAmount()->text(), "\u2212" "12.00 EUR");
    EXPECT_EQ(cell->voucherReductionAmount()->text(), "\u2212" "9.00 EUR");
}

// A six-figure bill drawn on the phone in German and French: the amount column takes the room of the widest
// amount, and each article's name stands in what is left, whole words on every line it draws. Pictures:
// "checkout-bill-six-figures-<language>.png".
TEST_F(CheckoutBillRowTest, ASixFigureBillOnThePhoneKeepsEveryWordOfItsNamesWhole) {
    struct Case {
        const char* language;
        std::vector<BillLine> lines;
        int subTotal;
    };
    const Case cases[] = {
        {"de", {{"Schlagschrauber \xC3\x97 1000", 11999000}, {"Elektro\u00ADwerkzeug-Koffer \xC3\x97 12", 95880}}, 12094880},
        {"fr", {{"Perceuse-visseuse 18 V \xC3\x97 1000", 10420000}, {"Visseuse \xC3\xA0 chocs \xC3\x97 20", 277880}}, 10697880},
    };
    struct DrawnFonts {
        DrawnFonts() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango()); }
        ~DrawnFonts() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::fixed()); }
    } drawnFonts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        auto wide = summary(590, c.lines, {{190, 1917400}});
        wide->setSubTotal(c.subTotal);
        wide->setTotal(c.subTotal + 590);
        // A form of its own for each language: a bill's captions are read in the language it was made in.
        if (navigation) navigation->setViewControllers({}, false);
        navigation.reset();
        form = std::make_shared<formtest::TestForm>();
        auto cell = billIn(c.language, wide);
        ASSERT_TRUE(cell);
        const std::string picture = "checkout-bill-six-figures-" + std::string(c.language) + ".png";
        std::istringstream script("screenshot " + screenstest::pictureDir() + "/" + picture + "\nexpect legible\nexpect fitted\n");
        std::ostringstream out, err;
        platform::Driver driver(out, err);
        EXPECT_EQ(driver.run(script, "bill"), 0) << err.str() << out.str();
        ASSERT_EQ(cell->positionLabels().size(), c.lines.size());
        for (const auto& label : cell->positionLabels()) {
            SCOPED_TRACE(label->text());
            EXPECT_GE(label->font()->pointSize(), 11);
            drawnLines(label->text(), *label->font(), label->frame().size.width);
        }
    }
}

// A credit line beside a six-figure line on the phone, its name's long word cut: its amount has the reductions'
// "−", and the word after the cut stands on a line of its own. Picture: "checkout-bill-credit-de.png".
TEST_F(CheckoutBillRowTest, ACreditLineWithACutNameReadsRightOnThePhone) {
    struct DrawnFonts {
        DrawnFonts() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango()); }
        ~DrawnFonts() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::fixed()); }
    } drawnFonts;
    auto credit = summary(590, {{"Schlagschrauber \xC3\x97 1000", 11999000},
                                {"Gutschrift Schlagschraubersatzkofferinhalt-Akku \xC3\x97 -1", -2700}},
                          {{190, 1915400}}, 900);
    credit->setSubTotal(11996300);
    credit->setTotal(11995990);
    auto cell = billIn("de", credit);
    ASSERT_TRUE(cell);
    std::istringstream script("screenshot " + screenstest::pictureDir() + "/checkout-bill-credit-de.png\nexpect legible\nexpect fitted\n");
    std::ostringstream out, err;
    platform::Driver driver(out, err);
    EXPECT_EQ(driver.run(script, "bill"), 0) << err.str() << out.str();
    ASSERT_EQ(cell->positionAmounts().size(), 2u);
    EXPECT_EQ(cell->positionAmounts()[1]->text(), "\u2212" "27.00 EUR");
    EXPECT_EQ(cell->voucherReductionAmount()->text(), "\u2212" "9.00 EUR");
    const auto& name = *cell->positionLabels()[1];
    auto layout = platform::TextLayout::make(name.text(), *name.font(), platform::CGSizeMake(name.frame().size.width, 0),
                                             platform::NSLineBreakMode::WordWrap);
    bool cut = false;
    for (const auto& line : layout.lines) {
        const size_t at = line.text.find("\u2026");
        if (at == std::string::npos) continue;
        cut = true;
        EXPECT_EQ(line.text.find_first_not_of(' ', at + 3), std::string::npos) << line.text;
    }
    EXPECT_TRUE(cut) << name.text();
    EXPECT_NE(name.text().find("\nAkku"), std::string::npos) << name.text();
}

// A bill of eight figures on a phone: its amount column takes the room the captions need, and a caption of one
// word ("Zwischensumme") is drawn smaller to stand whole, never cut to "Zwischensum…".
TEST_F(CheckoutBillRowTest, ACaptionBesideAVeryWideAmountIsDrawnWhole) {
    struct DrawnFonts {
        DrawnFonts() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango()); }
        ~DrawnFonts() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::fixed()); }
    } drawnFonts;
    auto wide = summary(590, {{"Akkubohrer", 1216698100}}, {});
    wide->setSubTotal(1216698100);
    wide->setTotal(1216698690);
    auto cell = billIn("de", wide);
    ASSERT_TRUE(cell);
    for (const auto& label : {cell->subTotalLabel(), cell->shippingCostsLabel(), cell->totalLabel()}) {
        EXPECT_EQ(platform::labelTextAsRead(*label), label->text());
        EXPECT_GE(label->fontForDrawing()->pointSize(), 11);
    }
    EXPECT_EQ(cell->subTotalLabel()->text(), "Zwischensumme");
}

TEST_F(CheckoutBillRowTest, AReusedCellShowsTheReductionsOfTheSummaryItShows) {
    auto plain = bill(summary(590, {{"Express", 1200}}, {}), "plain");
    auto reduced = bill(summary(590, {{"Express", 1200}}, {}, 8514, 0), "reduced");
    auto made = std::make_shared<CheckoutInvoiceTableViewCell>(CheckoutInvoiceTableViewCell::identifier());
    auto& cell = *made;
    cell.setFrame(platform::CGRectMake(0, 0, 300, reduced.cellClass->heightFromCellConfiguration(reduced)));
    // Made for a bill without a voucher, then shown with one, then without again.
    for (const auto* record : {&plain, &reduced, &plain}) {
        bool voucher = record == &reduced;
        SCOPED_TRACE(voucher ? "with voucher" : "without voucher");
        cell.setupWithCellConfiguration(*record, form, platform::NSIndexPath::indexPathForRow(0, 0));
        cell.layoutIfNeeded();
        EXPECT_EQ(cell.hasVoucherReduction(), voucher);
        EXPECT_EQ(cell.voucherReductionAmount()->text(), voucher ? "\u221285.14 EUR" : "");
        EXPECT_EQ(cell.voucherReductionAmount()->frame().size.height > 0, voucher);
        EXPECT_EQ(cell.positionLabels().size(), 1u);
        // The row's height counts the lines the cell shows: the total ends within it.
        double height = record->cellClass->heightFromCellConfiguration(*record);
        EXPECT_LE(cell.totalAmount()->frame().origin.y + cell.totalAmount()->frame().size.height, height);
        EXPECT_GT(cell.totalAmount()->frame().origin.y + cell.totalAmount()->frame().size.height + 16, height);
    }
    // A reduction the shop sends as a negative amount is still shown once as a reduction.
    EXPECT_EQ(CheckoutInvoiceTableViewCell::reductionText(*delegate, platform::Value(-8514)), "\u221285.14 EUR");
    // With the currency written first, the minus stands before the number.
    class CurrencyFirst : public BillEuroDelegate {
        std::string textFromAmount(const platform::Value& amount) override {
            std::string text = BillEuroDelegate::textFromAmount(amount);
            return "Euro " + text.substr(0, text.find(' '));
        }
    } currencyFirst;
    EXPECT_EQ(CheckoutInvoiceTableViewCell::reductionText(currencyFirst, platform::Value(2100)), "Euro \u221221.00");
}

TEST_F(CheckoutBillRowTest, VatCaptionsShowTheRateInPerCent) {
    EXPECT_EQ(CheckoutInvoiceTableViewCell::vatCaption(CheckoutBillVat::NotTold, 0), "VAT");
    EXPECT_EQ(CheckoutInvoiceTableViewCell::vatCaption(CheckoutBillVat::NotTold, 80), "VAT 8.0%");
    EXPECT_EQ(CheckoutInvoiceTableViewCell::vatCaption(CheckoutBillVat::NotTold, 255), "VAT 25.5%");
    // In the shop's number format, as its amounts are.
    platform::Locale::setCurrent(platform::Locale("fr_CH"));
    EXPECT_EQ(CheckoutInvoiceTableViewCell::vatCaption(CheckoutBillVat::NotTold, 81), "VAT 8,1%");
    platform::Locale::setCurrent(platform::Locale("de_CH"));
    EXPECT_EQ(CheckoutInvoiceTableViewCell::vatCaption(CheckoutBillVat::NotTold, 77), "VAT 7.7%");
    platform::Locale::resetCurrent();
}

// A bill that lists its lines net and adds the VAT says the VAT comes on top; one whose lines hold their VAT says
// it is included; in every language, as the row shows it. A bill whose total is neither sum names the VAT alone.
TEST_F(CheckoutBillRowTest, TheVatCaptionSaysWhetherTheVatIsAddedOrIncluded) {
    struct Case {
        const char* language;
        int total;  // of a subtotal 100.00, shipping 5.90, voucher 10.00 and VAT 19.00 at 19 %
        const char* caption;
    };
    const Case cases[] = {
        {"en", 11490, "plus VAT 19.0%"},   {"en", 9590, "incl. VAT 19.0%"},   {"en", 11690, "VAT 19.0%"},
        {"de", 11490, "zzgl. MwSt. 19.0%"}, {"de", 9590, "inkl. MwSt. 19.0%"}, {"de", 11690, "MwSt. 19.0%"},
        {"fr", 11490, "TVA 19.0% en sus"},  {"fr", 9590, "dont TVA 19.0%"},    {"fr", 11690, "TVA 19.0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.total));
        auto s = summary(590, {{"Drill", 10000}}, {{190, 1900}}, 1000);
        s->setTotal(c.total);
        auto cell = billIn(c.language, s);
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->vatLabels().size(), 1u);
        EXPECT_EQ(cell->vatLabels()[0]->text(), c.caption);
    }
}

TEST_F(CheckoutBillRowTest, TheRebateNoteCountsThePointsTheOrderEarns) {
    form->sections = {{bill(summary(590, {}, {}, 500, 120))}};
    show();
    auto cell = std::dynamic_pointer_cast<CheckoutInvoiceTableViewCell>(
        form->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->voucherReductionAmount()->text(), "\u22125.00 EUR");
    EXPECT_EQ(cell->rebatePointReductionAmount()->text(), "\u22121.20 EUR");
    EXPECT_EQ(cell->rebatePointInfoLabel()->text(), "This order earns you 25 rebate points.");
    EXPECT_GT(cell->rebatePointInfoLabel()->frame().origin.y, cell->totalAmount()->frame().origin.y);
}

// One point, none and many read in each language's own grammatical number (French counts zero in the singular).
TEST_F(CheckoutBillRowTest, TheRebateNoteReadsOnePointNoneAndManyInEveryLanguage) {
    struct Case {
        const char* language;
        int points;
        const char* note;
    };
    const Case cases[] = {
        {"en", 1, "This order earns you 1 rebate point."},
        {"en", 0, "This order earns you no rebate points."},
        {"en", 2, "This order earns you 2 rebate points."},
        {"de", 1, "Diese Bestellung bringt Ihnen 1 Bonuspunkt."},
        {"de", 0, "Diese Bestellung bringt Ihnen keine Bonuspunkte."},
        {"de", 17, "Diese Bestellung bringt Ihnen 17 Bonuspunkte."},
        {"fr", 1, "Cette commande vous rapporte 1 point de fidélité."},
        {"fr", 0, "Cette commande ne vous rapporte aucun point de fidélité."},
        {"fr", 2, "Cette commande vous rapporte 2 points de fidélité."},
    };
    for (const Case& c : cases) {
        auto s = summary(590, {}, {}, 0, 120);
        s->setRebatePoints(c.points);
        auto cell = billIn(c.language, s);
        ASSERT_TRUE(cell) << c.language << " " << c.points;
        EXPECT_EQ(cell->rebatePointInfoLabel()->text(), c.note) << c.language << " " << c.points;
    }
    // A summary that does not say what the order earns is not told as earning nothing.
    auto unsaid = summary(590, {}, {}, 0, 120);
    unsaid->setRebatePoints(std::nullopt);
    form->sections = {{bill(unsaid)}};
    form->tableView()->reloadData();
    form->tableView()->layoutIfNeeded();
    ASSERT_TRUE(cellAt<CheckoutInvoiceTableViewCell>(0));
    EXPECT_EQ(cellAt<CheckoutInvoiceTableViewCell>(0)->rebatePointInfoLabel()->text(), "");
    EXPECT_EQ(cellAt<CheckoutInvoiceTableViewCell>(0)->rebatePointReductionAmount()->text(), "\u22121.20 EUR");
}

}  // namespace

namespace {

// A long bill drawn as the summary draws it, through the driver, with the fonts it is drawn with: wrapped names,
// voucher and rebate points, shipping and two VAT rates. The picture goes to the pictures folder to be looked at.
TEST_F(CheckoutBillRowTest, ALongBillIsDrawnWithEachAmountBesideItsName) {
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
    show();
    auto sample = std::make_shared<formtest::TestForm>();
    sample->initWithProcessor(processor);
    sample->sections = {{bill(summary(590,
                                      {{"Cordless Drill 18 V with two batteries and a case x 2", 41998},
                                       {"Bulky goods", 900},
                                       {"Safety goggles with anti-fog coating, pack of five", 2450},
                                       {"Express", 1200}},
                                      {{80, 3447}, {25, 120}}, 8514, 120))}};
    sample->titles = {"Your order"};
    auto& map = platform::URLNavigator::shared().urlMap();
    map.from("shopclient://checkout/billSample", platform::URLMapKind::Push,
             [sample](const std::vector<std::string>&, const platform::NavigatorQuery&) {
                 return std::static_pointer_cast<platform::UIViewController>(sample);
             });
    std::string picture = screenstest::pictureDir() + "/checkout-bill-phone.png";
    std::istringstream script("open shopclient://checkout/billSample\n"
                              "expect text \"Your order\"\n"
                              "expect text \"Safety goggles with anti-fog coating, pack of five\"\n"
                              "screenshot " + picture + "\n"
                              "expect legible\n");
    std::ostringstream out, err;
    platform::Driver driver(out, err);
    driver.registerApplicationCommands(platform::URLNavigator::shared());
    int status = driver.run(script, "bill");
    map.removeURL("shopclient://checkout/billSample");
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::fixed());
    ASSERT_EQ(status, 0) << err.str() << out.str();
    auto cell = std::dynamic_pointer_cast<CheckoutInvoiceTableViewCell>(
        sample->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    for (size_t i = 0; i < cell->positionLabels().size(); ++i)
        EXPECT_EQ(cell->positionAmounts()[i]->frame().origin.y, cell->positionLabels()[i]->frame().origin.y);
}

}  // namespace
