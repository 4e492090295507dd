// The article detail's drawn top cells and the screen's row model and menu: the layout of the drawing for the
// texts an article has, the bindings, the basket tap and the tablet's action menu.
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include "../ScreensTestSupport.h"
#include "engine/core/ZDRStorageError.h"
#include "model/AggregateArticle.h"
#include "model/AggregateServices.h"
#include "model/ModelServices.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/User.h"
#include "toolkit/services/SettingsServices.h"
#include "screens/catalog/PriceViewCell.h"
#include "model/RArticleDetail.h"
#include "model/ArticlePosition.h"
#include "model/RArticle.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "foundation/ZDRLocalization.h"
#include "screens/catalog/ArticleDetailViewCellIPad.h"
#include "screens/catalog/ArticleDetailViewController.h"
#include "screens/catalog/ArticleDetailViewControllerIPad.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/CellCache.h"
#include "screens/catalog/SectionHeaderView.h"
#include "model/RPage.h"
#include "screens/catalog/CustomArticleDetailViewCellIPad.h"
#include "screens/common/ZDRPickerButton.h"

namespace {

using namespace platform;
using HeaderRow = ArticleDetailViewController::HeaderRow;

class LockedStock : public RStock {
public:
    explicit LockedStock(bool locked) : RStock(1), locked_(locked) {}
    uint32_t warehouseCount() const override { return 1; }
    int16_t stockAtIndex(uint32_t) const override { return 5; }
    bool isLocked() const override { return locked_; }

private:
    bool locked_;
};

class DetailPicker : public ZDRSinglePicker {
public:
    std::vector<int32_t> contexts;
    std::vector<uint32_t> quantities;
    std::shared_ptr<UIImageView> flying;
    void setSaveList(std::shared_ptr<MutablePositionList>) override {}
    void setSaveSamePosition(bool) override {}
    bool saveSamePosition() const override { return false; }
    void setAnimationView(std::shared_ptr<UIImageView> view) override { flying = std::move(view); }
    void createDataSourceWithObject(std::shared_ptr<ZDRSinglePickerDatasourceObject>, PositionPtr position, bool) override {
        quantities.push_back(position ? position->number() : 0);
    }
    void setPopupDelegate(std::weak_ptr<ZDRSinglePickerPopupDelegate>) override {}
    void setPresentingView(std::shared_ptr<UIView>) override {}
    void setNearView(std::shared_ptr<UIView>) override {}
    void addQtyForContext(int32_t context) override { contexts.push_back(context); }
    double pickerTop() override { return 0; }
};

// Counts the article updates that reach it.
class CountingCell : public ArticleDetailViewCell {
public:
    int articleUpdates = 0;
    void updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) override {
        ++articleUpdates;
        ArticleDetailViewCell::updatedArticle(article, aggregate);
    }
};

std::shared_ptr<const RArticle> detailRecord(std::string name, std::string number, std::string unit, std::string supplier,
                                       std::string description, std::optional<uint32_t> icon = std::nullopt) {
    RArticle::Fields fields;
    fields.name = std::move(name);
    fields.number = std::move(number);
    fields.unit = std::move(unit);
    fields.supplier = std::move(supplier);
    fields.description = std::move(description);
    fields.iconId = icon;
    return std::make_shared<const RArticle>(fields);
}

// The texts a drawing wrote, with their rectangles.
struct Drawn {
    std::string text;
    CGRect rect;
};
std::vector<Drawn> drawnTexts(const RecordingContext& context) {
    std::vector<Drawn> texts;
    for (const auto& op : context.ops())
        if (op.name == "drawText")
            texts.push_back({op.text, CGRectMake(op.numbers[0], op.numbers[1], op.numbers[2], op.numbers[3])});
    return texts;
}

class ArticleDetailCellsTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
    }
    template <class Cell>
    std::shared_ptr<Cell> bound(const std::shared_ptr<AggregateArticle>& article) {
        auto cell = std::make_shared<Cell>();
        cell->setFrame(CGRectMake(0, 0, 300, 80));
        cell->setAggregateObject(article, 0);
        return cell;
    }
    template <class Cell>
    std::vector<Drawn> draw(Cell& cell) {
        RecordingContext context;
        cell.drawBackground(context, CGRectMake(0, 0, 300, 80), 0, false);
        return drawnTexts(context);
    }
};

TEST_F(ArticleDetailCellsTest, HeaderRowsForEachFlagSet) {
    struct Case {
        bool n, p, a;
        std::vector<HeaderRow> section0;
        bool priceSection;
        int position;
    } cases[] = {
        {false, false, false, {HeaderRow::Top}, false, 1},
        {false, true, false, {HeaderRow::Top, HeaderRow::Price}, false, 2},
        {false, false, true, {HeaderRow::Top, HeaderRow::Availability}, false, 2},
        {false, true, true, {HeaderRow::Top}, true, 1},
        {true, false, false, {HeaderRow::Name, HeaderRow::Top}, false, 4},
        {true, true, false, {HeaderRow::Name, HeaderRow::Top, HeaderRow::Price}, false, 3},
        {true, false, true, {HeaderRow::Name, HeaderRow::Top, HeaderRow::Availability}, false, 3},
        {true, true, true, {HeaderRow::Name, HeaderRow::Top}, true, 4},
    };
    for (const auto& c : cases) {
        auto layout = ArticleDetailViewController::layoutFor(c.n, c.p, c.a);
        std::string name = std::string("N") + (c.n ? "+" : "-") + " P" + (c.p ? "+" : "-") + " A" + (c.a ? "+" : "-");
        EXPECT_EQ(layout.section0, c.section0) << name;
        EXPECT_EQ(layout.priceSection, c.priceSection) << name;
        EXPECT_EQ(layout.cellSectionAdjustment, c.priceSection ? 2 : 1) << name;
        EXPECT_EQ(layout.topCellPosition, c.position) << name;
    }
}

TEST_F(ArticleDetailCellsTest, ActionMenuEntriesByStockAndArticleURL) {
    struct Case {
        bool loaded, locked, url;
        std::vector<int> entries;
    } cases[] = {
        {true, false, true, {1, 2, 3, 4}}, {true, false, false, {1, 2}}, {true, true, true, {3, 4}},
        {false, true, true, {3, 4}},       {true, true, false, {}},      {false, true, false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArticleDetailViewController::actionMenuEntriesFor(c.loaded, c.locked, c.url), c.entries)
            << c.loaded << c.locked << c.url;
}

TEST_F(ArticleDetailCellsTest, PhoneCellCentresTheLinesBelowTheNameAndSkipsEmptyFields) {
    auto article = AggregateArticle::make(7, detailRecord("Cordless Drill", "4000001", "", "", "Two batteries"));
    auto cell = bound<ArticleDetailViewCell>(article);
    auto texts = draw(*cell);
    // No icon id: the placeholder text, then the name and the two non-empty fields, nothing else.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "no picture");
    EXPECT_EQ(texts[1].text, "Cordless Drill");
    EXPECT_EQ(texts[1].rect.origin, CGPointMake(80, 5));
    double L = detailcell::textFont()->lineHeight();
    double nameHeight = texts[1].rect.size.height;
    double first = 40 + (nameHeight + 10) / 2 - 2 * (L + 1) / 2;
    EXPECT_EQ(texts[2].text, "4000001");
    EXPECT_DOUBLE_EQ(texts[2].rect.origin.y, first);
    EXPECT_EQ(texts[3].text, "Two batteries");
    EXPECT_DOUBLE_EQ(texts[3].rect.origin.y, first + L + 1);
    // The lines leave the basket button's width free at the right.
    EXPECT_DOUBLE_EQ(texts[2].rect.size.width, 300 - (80 + 20 + 40));

    // Without a name the block is centred on the cell's middle.
    auto nameless = bound<ArticleDetailViewCell>(AggregateArticle::make(8, detailRecord("", "1", "piece", "Ferrum", "")));
    auto lines = draw(*nameless);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_DOUBLE_EQ(lines[1].rect.origin.y, 40 - 3 * (L + 1) / 2);
    EXPECT_EQ(lines[3].text, "Ferrum");
}

TEST_F(ArticleDetailCellsTest, WithoutAnIconThePlaceholderIsDrawnAndNoZoomButtonMade) {
    auto article = AggregateArticle::make(7, detailRecord("Drill", "1", "", "", ""));
    auto cell = bound<ArticleDetailViewCell>(article);
    RecordingContext context;
    cell->drawBackground(context, CGRectMake(0, 0, 300, 80), 0, false);
    bool pictured = false;
    for (const auto& op : context.ops())
        if (op.name == "drawImage") pictured = op.image && op.image->size() == UIImage::imageNamed("no_image.png")->size();
    EXPECT_TRUE(pictured);
    cell->doUpdateContentView();
    EXPECT_TRUE(cell->button());
    EXPECT_EQ(cell->accessoryView(), cell->button());
    EXPECT_FALSE(cell->zoomButton());
    // Zooming an article without a loaded detail does nothing.
    URLNavigator::shared().clearLog();
    cell->zoom();
    EXPECT_TRUE(URLNavigator::shared().openedURLs().empty());
}

TEST_F(ArticleDetailCellsTest, AnUnboundCellDrawsOnlyItsRectangle) {
    ArticleDetailViewCell phone;
    RecordingContext context;
    phone.drawBackground(context, CGRectMake(0, 0, 300, 80), 0, false);
    EXPECT_TRUE(drawnTexts(context).empty());
    EXPECT_FALSE(context.empty());
    CustomArticleDetailViewCell customer;
    RecordingContext nothing;
    customer.drawBackground(nothing, CGRectMake(0, 0, 300, 80), 0, false);
    EXPECT_TRUE(nothing.empty());
}

TEST_F(ArticleDetailCellsTest, CustomerCellDrawsLabelValueLines) {
    auto cell = bound<CustomArticleDetailViewCell>(AggregateArticle::make(7, detailRecord("Drill", "4000001", "piece", "", "Kit")));
    auto texts = draw(*cell);
    // No name line: the placeholder text, then a label and a value per non-empty field.
    ASSERT_EQ(texts.size(), 7u);
    double L = UIFont::systemFontOfSize(11)->lineHeight();
    std::pair<const char*, const char*> lines[] = {{"Article no.", "4000001"}, {"Unit", "piece"}, {"Type", "Kit"}};
    for (int i = 0; i < 3; ++i) {
        const auto& label = texts[size_t(1 + 2 * i)];
        const auto& value = texts[size_t(2 + 2 * i)];
        EXPECT_EQ(label.text, lines[i].first);
        EXPECT_EQ(value.text, lines[i].second);
        EXPECT_EQ(label.rect, CGRectMake(80, 40 - 3 * (L + 1) / 2 + i * (L + 1), 85, L));
        EXPECT_EQ(value.rect.origin.x, 165);
        EXPECT_EQ(value.rect.size.width, 300 - (165 + 10 + 40));
    }
}

// A value wider than its column goes on over the lines the card has room for, broken between words, the block
// within the card; where the card has no room for them it is cut after a whole word, not inside one.
TEST_F(ArticleDetailCellsTest, CustomerCellWrapsALongValueWhereTheCardHasRoom) {
    const std::string type = "Two batteries and a charger";
    auto font = UIFont::systemFontOfSize(11);
    for (double height : {80.0, 52.0}) {
        SCOPED_TRACE(height);
        auto cell = bound<CustomArticleDetailViewCell>(AggregateArticle::make(7, detailRecord("Drill", "4000001", "piece", "Ferrum Tools", type)));
        RecordingContext context;
        cell->drawBackground(context, CGRectMake(0, 0, 300, height), 0, false);
        auto texts = drawnTexts(context);
        ASSERT_FALSE(texts.empty());
        const Drawn& value = texts.back();
        ASSERT_GT(sizeWithFont(type, font).width, value.rect.size.width) << "the case needs a long value";
        if (height == 80) {
            EXPECT_EQ(value.text, type);
            EXPECT_GE(value.rect.size.height + 1e-9,
                      sizeWithFont(type, font, CGSizeMake(value.rect.size.width, 0), NSLineBreakMode::WordWrap).height);
            EXPECT_LE(CGRectGetMaxY(value.rect), height + 1e-9);
            EXPECT_GE(texts[1].rect.origin.y, 0);
        } else {
            const size_t cut = value.text.find("\u2026");
            ASSERT_NE(cut, std::string::npos) << value.text;
            EXPECT_EQ(type.rfind(value.text.substr(0, cut) + " ", 0), 0u) << value.text;
            EXPECT_LE(sizeWithFont(value.text, font).width, value.rect.size.width);
        }
    }
}

// A word wider than the value column is broken inside, with a hyphen, rather than cut where its meaning is: after
// a soft hyphen the data gives, else after a hyphen of its own, else between letters. Read without the breaks,
// the lines give the value back; each fits the column.
TEST_F(ArticleDetailCellsTest, CustomerCellBreaksAWordWiderThanItsColumn) {
    auto font = UIFont::systemFontOfSize(11);
    struct Case {
        const char* value;
        const char* column;  // the column as wide as this text
        std::vector<std::string> lines;
    } cases[] = {
        {"Selbstarretierend", "Selbstarre-", {"Selbstarre-", "tierend"}},
        // Where a syllable may start ("-tie-", not "-ti-erend"), rather than as far as fits.
        {"Selbstarretierend", "Selbstarreti-", {"Selbstarre-", "tierend"}},
        {"Selbst\u00ADarretierend", "Selbstarre-", {"Selbst-", "arretierend"}},
        {"Winkel-Schleifer", "Selbstarre-", {"Winkel-", "Schleifer"}},
        {"Mit Selbstarretierung", "Selbstarre-", {"Mit", "Selbstarre-", "tierung"}},
        {"5 m selbstarretierend", "Selbstarre-", {"5 m", "selbstarre-", "tierend"}},
        {"Autobloquant", "Autoblo-", {"Autoblo-", "quant"}},
        // Letters written for one sound go to the next line together, never "Sicherheitssc-halter".
        {"Sicherheitsschalter", "Sicherheitssc-", {"Sicherheits-", "schalter"}},
        {"Abdeckung", "Abdec-", {"Abde-", "ckung"}},
        {"Photographie", "Photograp-", {"Photogra-", "phie"}},
        {"Dachrinne", "Dach-", {"Dach-", "rinne"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " in the width of " + c.column);
        const double width = sizeWithFont(c.column, font).width;
        auto lines = CustomArticleDetailViewCell::valueLines(c.value, font, width);
        EXPECT_EQ(lines, c.lines);
        for (const auto& line : lines) EXPECT_LE(sizeWithFont(line, font).width, width) << line;
    }

    // In the card (an 80-point value column) the word goes on a second line, whole, and nothing is cut.
    const std::string type = "Selbstarretierend";
    auto cell = bound<CustomArticleDetailViewCell>(AggregateArticle::make(7, detailRecord("Tape", "4000036", "piece", "Ferrum Tools", type)));
    RecordingContext context;
    cell->drawBackground(context, CGRectMake(0, 0, 300, 80), 0, false);
    auto texts = drawnTexts(context);
    ASSERT_FALSE(texts.empty());
    const Drawn& value = texts.back();
    const double column = value.rect.size.width;
    ASSERT_GT(sizeWithFont(type, font).width, column) << "the case needs a word wider than the column";
    const size_t newline = value.text.find('\n');
    ASSERT_NE(newline, std::string::npos) << value.text;
    EXPECT_EQ(value.text.find("\u2026"), std::string::npos) << value.text;
    EXPECT_EQ(value.text[newline - 1], '-') << value.text;
    EXPECT_EQ(value.text.substr(0, newline - 1) + value.text.substr(newline + 1), type);
    EXPECT_GE(value.rect.size.height + 1e-9, 2 * font->lineHeight());
    EXPECT_LE(CGRectGetMaxY(value.rect), 80 + 1e-9);
}

TEST_F(ArticleDetailCellsTest, NoDrawnTextRunsUnderTheBasketButton) {
    auto grinder = [] { return AggregateArticle::make(3, detailRecord("Angle Grinder 125 mm", "4000003", "piece", "Ferrum Tools",
                                                              "850 W with safety switch and a long cable")); };
    auto check = [&](auto cell, const char* kind, double groupedInset) {
        cell->setGroupedInset(groupedInset);
        cell->updateContentView(*cell->contentView());  // the basket button
        cell->layoutIfNeeded();
        auto button = cell->accessoryView();
        ASSERT_TRUE(button) << kind;
        // Every text beside the button ends 5 points before it (a glyph at its very edge was cut by it). The
        // texts are drawn in the content view's coordinates, which a grouped table moves in from the cell's edge.
        CGRect b = button->frame();
        b.origin.x -= cell->contentView()->frame().origin.x;
        for (const auto& text : draw(*cell)) {
            bool beside = text.rect.origin.y < CGRectGetMaxY(b) && CGRectGetMaxY(text.rect) > b.origin.y;
            if (beside) {
                EXPECT_LE(CGRectGetMaxX(text.rect), b.origin.x - 5 + 1e-9) << kind << ": " << text.text;
            }
        }
    };
    for (double inset : {0.0, 10.0}) {
        SCOPED_TRACE("grouped inset " + std::to_string(inset));
        check(bound<CustomArticleDetailViewCell>(grinder()), "customer's cell", inset);
        check(bound<ArticleDetailViewCell>(grinder()), "plain cell", inset);
    }
}

TEST_F(ArticleDetailCellsTest, RebindingTheSameArticleRegistersOnce) {
    auto article = AggregateArticle::make(7, detailRecord("Drill", "1", "", "", ""));
    auto cell = std::make_shared<CountingCell>();
    cell->setAggregateObject(article, 0);
    cell->setAggregateObject(article, 0);
    article->setArticle(detailRecord("Drill 2", "1", "", "", ""), 7, false);
    turn();
    EXPECT_EQ(cell->articleUpdates, 1);
    // Bound to another article, the first one's updates no longer reach it.
    cell->setAggregateObject(AggregateArticle::make(8, detailRecord("Saw", "2", "", "", "")), 0);
    article->setArticle(detailRecord("Drill 3", "1", "", "", ""), 7, false);
    turn();
    EXPECT_EQ(cell->articleUpdates, 1);
}

TEST_F(ArticleDetailCellsTest, BasketTapOpensThePickerInTheDetailContextUnlessLocked) {
    auto picker = std::make_shared<DetailPicker>();
    ZDRSinglePicker::setMaker([picker] { return picker; });
    RArticle::Fields fields;
    fields.name = "Drill";
    fields.quantityStep = RShortValue(5);
    auto open = AggregateArticle::make(7, std::make_shared<const RArticle>(fields), std::make_shared<LockedStock>(false));
    auto cell = bound<ArticleDetailViewCell>(open);
    auto window = makeWindow();
    window->addSubview(cell);
    cell->pickerButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(picker->contexts, std::vector<int32_t>{kPickerContextArticleDetail});
    EXPECT_EQ(picker->quantities, std::vector<uint32_t>{5});
    EXPECT_EQ(open->amount(), 5);
    ASSERT_TRUE(picker->flying);
    EXPECT_EQ(picker->flying->frame().size, CGSizeMake(70, 70));

    auto locked = bound<ArticleDetailViewCell>(AggregateArticle::make(8, detailRecord("Saw", "2", "", "", ""),
                                                                      std::make_shared<LockedStock>(true)));
    locked->buttonTapped();
    EXPECT_EQ(picker->contexts.size(), 1u);
}

// A missing article's basket button stays away when the table lays the cell out again (its layout shows the
// accessory of a cell that is not editing), and comes back with the record.
TEST_F(ArticleDetailCellsTest, AWithdrawnBasketButtonStaysHiddenThroughLayouts) {
    auto cell = bound<ArticleDetailViewCell>(AggregateArticle::make(999999, nullptr));
    auto button = cell->pickerButton();
    cell->setPickerButtonWithdrawn(true);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_TRUE(button->isHidden());
    cell->setPickerButtonWithdrawn(false);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_FALSE(button->isHidden());
}

TEST_F(ArticleDetailCellsTest, TabletCellsByClassAndTheirMenus) {
    useTablet();
    auto& registry = ClassRegistry::shared();
    // With the customer's classes the tablet gets the customer's tablet cell: the phone's picture, no action button.
    auto customer = registry.createAs<ArticleDetailViewCellBase>(registry.resolve("ArticleDetailViewCell"));
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->className(), "CustomArticleDetailViewCellIPad");
    EXPECT_EQ(customer->iconSize(), CGSizeMake(70, 70));
    customer->setAggregateObject(AggregateArticle::make(7, detailRecord("Drill", "1", "", "", "")), 0);
    customer->initButtons();
    EXPECT_FALSE(std::dynamic_pointer_cast<ArticleDetailViewCellIPad>(customer));
    EXPECT_EQ(customer->button()->className(), "CustomPickerButton");

    auto lockedArticle = AggregateArticle::make(8, detailRecord("Saw", "2", "", "", ""), std::make_shared<LockedStock>(true));
    auto tablet = bound<ArticleDetailViewCellIPad>(lockedArticle);
    EXPECT_EQ(tablet->iconSize(), CGSizeMake(100, 100));
    tablet->initButtons();
    ASSERT_TRUE(tablet->actionButton());
    EXPECT_EQ(tablet->actionMenuEntries(), (std::vector<int>{3, 4}));
    auto open = bound<ArticleDetailViewCellIPad>(AggregateArticle::make(9, detailRecord("Saw", "2", "", "", ""),
                                                                        std::make_shared<LockedStock>(false)));
    EXPECT_EQ(open->actionMenuEntries(), (std::vector<int>{1, 2, 3, 4}));
    // The picture sits in the square picture column.
    tablet->setFrame(CGRectMake(0, 0, 700, 120));
    EXPECT_EQ(tablet->imageOffset(), CGPointMake(10, 10));
}

TEST_F(ArticleDetailCellsTest, TabletSectionHeadersAndCachedRowViews) {
    double line = SectionHeaderView::font()->lineHeight();
    EXPECT_EQ(SectionHeaderView::heightForTitle("", 300), 10);
    EXPECT_DOUBLE_EQ(SectionHeaderView::heightForTitle("Voltage", 300), line + 10);
    // A title that needs three lines at the width (in the fixed metric): three lines and 10.
    EXPECT_DOUBLE_EQ(SectionHeaderView::heightForTitle("Voltage and torque of the motor", 120), 3 * line + 10);

    UITableView table(CGRectMake(0, 0, 600, 400), UITableViewStyle::Plain);
    auto text = [](const char* title) {
        return std::make_shared<RTextCell>(RCell::Head{std::nullopt, nullptr, std::nullopt}, std::string(title), "Some text");
    };
    RCellPtr first = text("Contents"), second = text("Care");
    CellCache cache;
    auto path = NSIndexPath::indexPathForRow(0, 2);
    EXPECT_EQ(CellCache::keyForIndexPath(path), "2,0");
    auto view = cache.cellViewForCell(first, path, table, "RTextCell");
    ASSERT_TRUE(view);
    EXPECT_EQ(cache.cellViewForCell(first, path, table, "RTextCell"), view);
    // Another record at the row replaces the view.
    auto replaced = cache.cellViewForCell(second, path, table, "RTextCell");
    EXPECT_NE(replaced, view);
    EXPECT_EQ(replaced->cell(), second);
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(ArticleDetailCellsTest, TheTabletDetailIsAPageOfTheSwipeShell) {
    struct Shell : SwipeNavigationDelegateIPad {
        std::vector<std::shared_ptr<UIViewController>> poppedTo;
        void popToController(const std::shared_ptr<UIViewController>& controller) override { poppedTo.push_back(controller); }
    };
    RArticle::Fields fields;
    fields.name = "Cordless Drill";
    fields.parentId = 110;
    auto given = AggregateArticle::make(12, std::make_shared<RArticle>(fields));
    auto page = std::make_shared<ArticleDetailViewControllerIPad>();
    page->setServices(ScreenServices().withClasses(ClassRegistry::shared()));
    page->initWithArticle("12", {{"article", Value(std::shared_ptr<Object>(given))}, {"preventHierarchyRebuild", Value(true)}});
    EXPECT_EQ(page->id(), 12u);
    EXPECT_TRUE(page->childrenIds().empty());
    EXPECT_TRUE(page->instanceLoaded());
    EXPECT_EQ(page->parentId(), 110u);
    EXPECT_TRUE(page->preventHierarchyRebuild());

    // A tapped row has the shell drop the pages right of this one first.
    auto shell = std::make_shared<Shell>();
    page->setSwipeNavigationDelegate(shell);
    page->view();
    page->didSelectRowAtIndexPath(*page->tableView(), NSIndexPath::indexPathForRow(0, 0));
    ASSERT_EQ(shell->poppedTo.size(), 1u);
    EXPECT_EQ(shell->poppedTo[0], page);

    auto bare = std::make_shared<ArticleDetailViewControllerIPad>();
    bare->initWithArticle("13", {});
    EXPECT_FALSE(bare->preventHierarchyRebuild());
    EXPECT_EQ(bare->id(), 13u);
}

}  // namespace

namespace {

class ArticleDetailSearchTest : public ArticleDetailCellsTest {
protected:
    template <class Screen = ArticleDetailViewController>
    std::shared_ptr<Screen> open(const NavigatorQuery& query) {
        auto screen = std::make_shared<Screen>();
        screen->setServices(ScreenServices().withClasses(ClassRegistry::shared()));
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithArticle:", {"12"}, query));
        makeWindow()->setRootViewController(UINavigationController::withRoot(screen));
        turn();
        return screen;
    }
};

TEST_F(ArticleDetailSearchTest, OpenedFromAListInAShopWithoutASearchTabTheDetailHasItsSearchBar) {
    NavigatorQuery fromList{{"articleDetailSearch", Value(true)}};
    auto screen = open(fromList);
    ASSERT_TRUE(screen->searchEnabled());
    ASSERT_TRUE(screen->searchBar());
    EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->searchBar()) << "the bar heads the detail";
    EXPECT_EQ(screen->searchBar()->placeholder(), ZDRLocalizedString("search_hint"));
    ASSERT_TRUE(screen->searchDatasource());
    EXPECT_EQ(screen->searchDatasource()->searchDatasourceDelegate(), screen);
    EXPECT_EQ(screen->searchResultsTableView(), screen->searchDisplayController()->searchResultsTableView());

    // Not from a list, or a shop with a search tab: no bar.
    EXPECT_FALSE(open({})->searchBar());
    useConfigBody(R"(<boolean name="hasTabbarSearch" value="true"/>)");
    auto withTab = open(fromList);
    EXPECT_FALSE(withTab->searchEnabled());
    EXPECT_FALSE(withTab->tableView()->tableHeaderView());
}

TEST_F(ArticleDetailSearchTest, TheTabletPageOpenedFromAListHasNoSearchBarBetweenItsBoxesAndItsTable) {
    auto page = open<ArticleDetailViewControllerIPad>({{"articleDetailSearch", Value(true)}});
    EXPECT_FALSE(page->searchEnabled());
    EXPECT_FALSE(page->searchBar());
    EXPECT_FALSE(page->tableView()->tableHeaderView());
}

}  // namespace

namespace {

// "Add to a list" puts one quantity step of the article on the list: a catalogue step of 0 means one piece, as at
// the basket button, never a line of 0 (which leaves a new list empty and stores a line of nothing in an old one).
// The phone's menu and the tablet's popover alike.
TEST_F(ArticleDetailSearchTest, AddingToAListPutsOneStepAndAStepOfZeroIsOnePiece) {
    const struct {
        uint16_t step;
        uint32_t listed;
    } cases[] = {{0, 1}, {1, 1}, {6, 6}};
    constexpr int kExtendList = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        RArticle::Fields fields;
        fields.name = "Cordless Drill";
        fields.quantityStep = RShortValue(c.step);
        auto given = AggregateArticle::make(12, std::make_shared<const RArticle>(fields), std::make_shared<LockedStock>(false));
        auto screen = open({{"article", Value(std::shared_ptr<Object>(given))}});
        screen->actionMenuTypeTapped(kExtendList);
        const auto& onPhone = screen->listPickerController()->positions();
        ASSERT_EQ(onPhone.size(), 1u);
        EXPECT_EQ(onPhone[0]->number(), c.listed) << "phone";

        auto tablet = bound<ArticleDetailViewCellIPad>(given);
        tablet->actionMenuTypeTapped(kExtendList);
        const auto& onTablet = tablet->listPickerController()->positions();
        ASSERT_EQ(onTablet.size(), 1u);
        EXPECT_EQ(onTablet[0]->number(), c.listed) << "tablet";
    }
}

TEST_F(ArticleDetailSearchTest, TheNameRowShowsAnArticleThatComesAfterTheDetailShowed) {
    // The article record may come after the table's last reload: the name row was written empty then and stayed so.
    useDemoConfig();
    auto screen = open({});
    ASSERT_EQ(screen->layout().section0.front(), HeaderRow::Name);
    auto nameRow = [&] {
        screen->tableView()->layoutIfNeeded();
        auto cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
        return cell ? cell->textLabel()->text() : std::string("(no row)");
    };
    EXPECT_EQ(nameRow(), "");
    screen->article()->setArticle(detailRecord("Cordless Drill", "4000012", "piece", "Ferrum Tools", "Two batteries"), 12, false);
    turn();
    EXPECT_EQ(nameRow(), "Cordless Drill");
}

}  // namespace

namespace {

// A detail record that cannot be had (its file gone and the shop out of reach) is said under the header rows in
// the user's language, on the phone and the tablet, until it comes. A detail the shop has none of is no failure
// to tell.
TEST_F(ArticleDetailSearchTest, ADetailThatCannotBeHadIsSaidUntilItComes) {
    struct Case {
        bool tablet;
        const char* language;
        const char* said;
    } cases[] = {
        {false, "de", "Die Artikeldetails konnten nicht geladen werden. Bitte prüfen Sie die Verbindung und öffnen Sie den Artikel erneut."},
        {true, "fr", "Les détails de l'article n'ont pas pu être chargés. Veuillez vérifier la connexion et rouvrir l'article."},
        {true, "de", "Die Artikeldetails konnten nicht geladen werden. Bitte prüfen Sie die Verbindung und öffnen Sie den Artikel erneut."},
        {false, "fr", "Les détails de l'article n'ont pas pu être chargés. Veuillez vérifier la connexion et rouvrir l'article."},
    };
    const auto unreachable = makeError(kZDRStorageErrorDomain, kZDRStorageErrorFailure, "Could not connect to the server.");
    const auto noneInTheShop = makeError(kZDRStorageErrorDomain, kZDRStorageErrorNotFound, "Resource not found");
    for (const auto& c : cases) {
        const std::string name = std::string(c.tablet ? "tablet " : "phone ") + c.language;
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(c.language);
        std::shared_ptr<ArticleDetailViewController> screen;
        if (c.tablet) screen = open<ArticleDetailViewControllerIPad>({});
        else screen = open({});
        // The answers come on the store's thread; their work on the main loop is waited out, while what an earlier
        // test left waiting on the loop's clock stays (waiting for none would wait out the time-out instead).
        auto answer = [&](const std::function<void(AggregateArticle&)>& deliver) {
            const size_t waitingBefore = RunLoop::main()->pendingCount();
            std::thread store([&] { deliver(*screen->article()); });
            store.join();
            RunLoop::runUntil([&] { return RunLoop::main()->pendingCount() <= waitingBefore; });
        };
        answer([&](AggregateArticle& a) { a.loadArticleDetailError(noneInTheShop, 12); });
        EXPECT_FALSE(screen->detailUnavailableNote()) << name;
        answer([&](AggregateArticle& a) { a.loadArticleDetailError(unreachable, 12); });
        auto note = screen->detailUnavailableNote();
        ASSERT_TRUE(note) << name;
        EXPECT_EQ(note->text(), c.said) << name;
        ASSERT_TRUE(screen->tableView()->tableFooterView()) << name;
        EXPECT_EQ(note->superview(), screen->tableView()->tableFooterView()) << name;
        EXPECT_GE(note->frame().size.height, note->sizeThatFits(CGSizeMake(note->frame().size.width, 10000)).height)
            << name << ": every line of the note";
        // The detail comes (fetched once the shop is in reach again): the note goes.
        answer([&](AggregateArticle& a) {
            a.setArticleDetail(std::make_shared<const RArticleDetail>(std::vector<uint32_t>{}, std::vector<RCellGroupPtr>{},
                                                                      std::vector<std::string>{}, std::nullopt, std::nullopt),
                               12, false);
        });
        EXPECT_FALSE(screen->detailUnavailableNote()) << name;
        EXPECT_FALSE(screen->tableView()->tableFooterView()) << name;
    }
}

}  // namespace

namespace {

// The store access of the detail's VAT test: only its local user.
class DetailVatStore : public ModelServices {
public:
    std::shared_ptr<User> user = std::make_shared<User>();
    std::shared_ptr<User> lUser() override { return user; }
};
class DetailVatSettings : public SettingsServices {
public:
    bool showPriceItem() override { return true; }
};
// What the price rules read: the test's configuration and user, a shop of one currency.
class DetailVatContext : public AggregateContext {
public:
    explicit DetailVatContext(std::shared_ptr<User> user) : user_(std::move(user)) {}
    std::shared_ptr<config::ZDRShopConfig> shopConfig() override {
        return std::const_pointer_cast<config::ZDRShopConfig>(ListShopConfig::get());
    }
    std::shared_ptr<User> localUser() override { return user_; }
    std::shared_ptr<const RShop> shop() override { return shop_; }

private:
    std::shared_ptr<User> user_;
    std::shared_ptr<const RShop> shop_ = std::make_shared<RShop>(std::vector<RCurrency>{RCurrency("EUR", std::nullopt, 1)},
                                                                 std::vector<RDeliveryState>{}, std::vector<uint32_t>{},
                                                                 std::vector<RWarehouse>{});
};

// A shop keeping net prices, shown net to private accounts and with VAT to company accounts: a detail left open
// over a change of the account type (a login or logout) shows the amount and the VAT remark of the new type,
// on the phone's price row and on the tablet's price box, and again those of the old type when it comes back.
TEST_F(ArticleDetailSearchTest, TheShownPriceFollowsTheAccountType) {
    useConfigBody(R"(<float name="priceDivisor" value="100"/>
    <catalog>
      <boolean name="showPriceItemInArticleDetail" value="true"/>
      <boolean name="isPriceInclusiveVat" value="false"/>
      <boolean name="showPrivateAccountVat" value="false"/>
      <boolean name="showCompanyAccountVat" value="true"/>
    </catalog>)");
    auto store = std::make_shared<DetailVatStore>();
    auto settings = std::make_shared<DetailVatSettings>();
    platform::ScopedShared<AggregateContext> context(std::make_shared<DetailVatContext>(store->user));
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet) useTablet();
        store->user->setAccountType(0);
        RArticle::Fields fields;
        fields.name = "Cordless Drill";
        auto given = AggregateArticle::make(12, std::make_shared<const RArticle>(fields));
        std::shared_ptr<ArticleDetailViewController> screen;
        if (tablet) screen = std::make_shared<ArticleDetailViewControllerIPad>();
        else screen = std::make_shared<ArticleDetailViewController>();
        screen->setServices(ScreenServices().withClasses(ClassRegistry::shared()).withSettings(settings).withStore(store));
        screen->initWithArticle("12", {{"article", Value(std::shared_ptr<Object>(given))}});
        makeWindow()->setRootViewController(UINavigationController::withRoot(screen));
        turn();
        window->layoutIfNeeded();
        auto shown = [&]() -> std::shared_ptr<PriceViewCell> {
            if (tablet) return std::static_pointer_cast<ArticleDetailViewControllerIPad>(screen)->priceBox();
            return screen->priceCell();
        }();
        ASSERT_TRUE(shown);
        // The price comes from the store's thread; its work on the main loop is waited out, while what an earlier
        // test left waiting on the loop's clock stays.
        const size_t waitingBefore = RunLoop::main()->pendingCount();
        std::thread storeThread([&] { screen->article()->setPrice(std::make_shared<const RPrice>(100000u, uint8_t(190)), 12, false); });
        storeThread.join();
        RunLoop::runUntil([&] { return RunLoop::main()->pendingCount() <= waitingBefore; });
        const struct {
            int32_t accountType;
            const char* amount;
            const char* remark;
        } steps[] = {{0, "1,000.00", "vat_excl"}, {1, "1,190.00", "vat_incl"}, {0, "1,000.00", "vat_excl"}};
        for (const auto& step : steps) {
            store->user->setAccountType(step.accountType);
            turn();
            EXPECT_EQ(shown->priceLabel(0)->text(), step.amount) << "account type " << step.accountType;
            EXPECT_EQ(shown->vatLabel()->text(), ZDRLocalizedString(step.remark)) << "account type " << step.accountType;
        }
    }
}

}  // namespace
