// The list cells and the basket button over the synced demo catalogue: the button's state and picture for
// each owner mode against the basket and the stock, its refresh from another thread, and the rows of a
// department, the search, the basket, a shopping list and the fulfilment step drawn in a table on the phone
// and the tablet ("cells-*.png" in the build's pictures/screens folder).
#include <thread>
#include "model/AggregateArticlePosition.h"
#include "model/AggregateDepartment.h"
#include "model/ArticlePosition.h"
#include "model/AggregateServices.h"
#include "model/AggregateUtil.h"
#include "model/Basket.h"
#include "platform/ui/UITableView.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/catalog/CustomListArticlePositionCell.h"
#include "screens/checkout/CustomFullfillmentArticlePositionCell.h"
#include "screens/common/CustomArticleCell.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/ListCellNaming.h"
#include "screens/common/ListDetailInteraction.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/ToolkitTestSupport.h"

using namespace platform;
using listcells::ListCellPrefix;

namespace {

// The demo articles the cases use: stock over both warehouses and what makes them differ.
constexpr uint32_t kDrill = 1;        // 20 + 8 in stock, plain price
constexpr uint32_t kGrinder = 3;      // rebate
constexpr uint32_t kJigsaw = 4;       // unlimited at one warehouse
constexpr uint32_t kScrewdrivers = 7; // scale prices
constexpr uint32_t kKnife = 10;       // locked, nothing in stock
constexpr uint32_t kCups = 21;        // 3 in stock, rebate

class Interaction : public ListDetailInteraction {
public:
    int32_t mode = 1;
    int32_t interactionMode() const override { return mode; }
};

class ListCellsDemoTest : public screenstest::DemoCatalogueFixture {
protected:
    std::shared_ptr<Basket> basket() { return delegate->basket(); }
    // The basket's buttons refresh on the next turn of the main loop, which runs here.
    void putInBasket(uint32_t articleId, uint32_t quantity) {
        basket()->updatePositionQuantityWithPosition(
            std::make_shared<ArticlePosition>(ArticlePosition::identForArticleId(articleId), articleId, quantity));
        RunLoop::main()->runPending();
    }
    void emptyBasket() {
        basket()->emptyList();
        RunLoop::main()->runPending();
    }
    // A basket button of the mode over the element, handed the application's store services as a row hands its own.
    std::shared_ptr<CustomPickerButton> buttonFor(int32_t mode, const std::shared_ptr<AggregateObject>& element) {
        auto button = CustomPickerButton::make(CGRectMake(0, 0, 40, 40), delegate);
        button->setPickerButtonMode(mode, element);
        return button;
    }
    // A position aggregate whose records have arrived.
    std::shared_ptr<AggregateArticlePosition> positionAggregate(const PositionPtr& position) {
        auto aggregate = AggregateArticlePosition::make(std::dynamic_pointer_cast<ArticlePosition>(position));
        aggregate->article();
        aggregate->stock();
        aggregate->price();
        aggregate->icon();
        RunLoop::runUntil([&] { return aggregate->article() && aggregate->stock() && aggregate->price(); },
                          std::chrono::seconds(10));
        return aggregate;
    }
};

struct ButtonCase {
    const char* name;
    uint32_t articleId;
    enum Kind { Article, BasketLine, ListLine } kind;
    int32_t mode;
    uint32_t inBasket;  // of the article, as one basket line
    int32_t state;
    const char* icon;
    const char* title;
};

TEST_F(ListCellsDemoTest, TheBasketButtonShowsTheStateOfItsModeBasketAndStock) {
    launchSynced();
    // List lines hold 2; the basket's line of the article holds inBasket.
    const ButtonCase cases[] = {
        {"catalogue row, not in basket", kDrill, ButtonCase::Article, 4, 0, 1, "cart_in_stock.png", ""},
        {"catalogue row, 3 in basket", kDrill, ButtonCase::Article, 4, 3, 0, "qtycart_in_stock.png", "3"},
        {"catalogue row, stock only for what is in", kCups, ButtonCase::Article, 4, 3, 0, "qtycart_disabled.png", "3"},
        {"catalogue row, stock for one more", kCups, ButtonCase::Article, 4, 0, 1, "cart_in_stock.png", ""},
        {"catalogue row, nothing in stock", kKnife, ButtonCase::Article, 4, 0, 1, "cart_disabled.png", ""},
        {"search row, unlimited stock", kJigsaw, ButtonCase::Article, 7, 2, 0, "qtycart_in_stock.png", "2"},
        {"basket line compares the quantity itself", kCups, ButtonCase::BasketLine, 1, 3, 0, "qtycart_in_stock.png", "3"},
        {"list line, initial mode, not in basket", kDrill, ButtonCase::ListLine, 1, 0, 1, "cart_in_stock.png", ""},
        // A locked article takes no tap (the rows refuse it): its cart does not look available either.
        {"list line, initial mode, locked article", kKnife, ButtonCase::ListLine, 1, 0, 1, "cart_disabled.png", ""},
        {"list default, article in basket", kDrill, ButtonCase::ListLine, 2, 3, 0, "qtycart_in_stock.png", "3"},
        {"list default, not in basket", kDrill, ButtonCase::ListLine, 2, 0, 2, "qty_in_stock.png", "2"},
        {"list default, locked article hides its number", kKnife, ButtonCase::ListLine, 2, 0, 2, "qty_disabled.png", ""},
        {"read-only list default, locked article", kKnife, ButtonCase::ListLine, 3, 0, 2, "qty_disabled.png", ""},
        {"list modify", kDrill, ButtonCase::ListLine, 5, 3, 3, "qty_in_stock.png", "2"},
        {"read-only list modify", kKnife, ButtonCase::ListLine, 6, 0, 4, "qty_disabled.png", "2"},
    };
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            emptyBasket();
            if (c.inBasket) putInBasket(c.articleId, c.inBasket);
            std::shared_ptr<AggregateObject> aggregate;
            if (c.kind == ButtonCase::Article) aggregate = article(c.articleId);
            else if (c.kind == ButtonCase::BasketLine)
                aggregate = positionAggregate(basket()->positionForIdent(ArticlePosition::identForArticleId(c.articleId)));
            else aggregate = positionAggregate(std::make_shared<ArticlePosition>(c.articleId, 2));
            ASSERT_NE(aggregate, nullptr);
            auto button = buttonFor(c.mode, aggregate);
            EXPECT_EQ(button->state(), c.state);
            EXPECT_EQ(button->iconName(), c.icon);
            EXPECT_EQ(button->titleForState(UIControlStateNormal), c.title);
            EXPECT_NE(button->backgroundImageForState(UIControlStateNormal), nullptr);
            // The number sits in the upper half, above the cart, only in state 0.
            EXPECT_EQ(button->titleEdgeInsets().bottom, c.state == 0 ? 20 : 0);
            // A change of the login state shows the same again (the state does not depend on it).
            button->setTitle("x", UIControlStateNormal);
            button->userLoginStateChanged(false);
            EXPECT_EQ(button->titleForState(UIControlStateNormal), c.title);
            EXPECT_EQ(button->iconName(), c.icon);
        }
    }
}

TEST_F(ListCellsDemoTest, TheButtonFollowsTheBasketAndIgnoresOtherArticles) {
    launchSynced();
    emptyBasket();
    auto drill = article(kDrill);
    auto button = buttonFor(4, drill);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "");
    putInBasket(kDrill, 2);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "2");
    EXPECT_EQ(button->iconName(), "qtycart_in_stock.png");
    // Another article's line leaves the button as it is: a title set by hand stays.
    button->setTitle("x", UIControlStateNormal);
    putInBasket(kJigsaw, 1);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "x");
    // A login change refreshes it.
    delegate->didLoginUsername(std::string("demo"), std::string("demo"));
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "2");
    // The same aggregate again changes nothing.
    button->setTitle("x", UIControlStateNormal);
    button->setAggregateObject(drill);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "x");
}

TEST_F(ListCellsDemoTest, AStockArrivingOnAnotherThreadIsShownByTheMainThread) {
    launchSynced();
    emptyBasket();
    auto cups = article(kCups);
    auto button = buttonFor(4, cups);
    putInBasket(kCups, 3);
    ASSERT_EQ(button->state(), 0);
    emptyBasket();
    ASSERT_EQ(button->state(), 1);
    button->setTitle("x", UIControlStateNormal);
    putInBasket(kCups, 3);
    button->setTitle("x", UIControlStateNormal);
    // The engine tells of a stock on its own thread: nothing of the button changes there...
    std::thread engine([&] { button->updatedStock(cups->stock(), *cups); });
    engine.join();
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "x");
    // ...the state and the picture are computed and set together on the main thread.
    RunLoop::main()->runPending();
    EXPECT_EQ(button->state(), 0);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "3");
}

// The demo shop counting in packs ("demoShopPacks.xml") for the aggregates, over the application's own context.
class PacksContext : public AggregateContext {
public:
    explicit PacksContext(std::shared_ptr<AggregateContext> inner) : inner_(std::move(inner)) {
        host_->shopConfigName = "demoShopPacks";
        config_ = std::make_shared<config::ZDRShopConfig>(host_, [](const std::string& file) -> std::optional<std::string> {
            auto path = std::filesystem::path(toolkittest::demoBundleDir()) / file;
            if (!std::filesystem::exists(path)) return std::nullopt;
            return path.string();
        });
        AggregateUtil::resetKeptValues();
    }
    ~PacksContext() override { AggregateUtil::resetKeptValues(); }
    std::shared_ptr<config::ZDRShopConfig> shopConfig() override { return config_; }
    std::shared_ptr<User> localUser() override { return inner_ ? inner_->localUser() : nullptr; }
    std::shared_ptr<const RShop> shop() override { return inner_ ? inner_->shop() : nullptr; }
    platform::Locale locale() override { return inner_ ? inner_->locale() : platform::Locale::current(); }

private:
    std::shared_ptr<AggregateContext> inner_;
    std::shared_ptr<toolkittest::FakeViewHost> host_ = std::make_shared<toolkittest::FakeViewHost>();
    std::shared_ptr<config::ZDRShopConfig> config_;
};

// Where quantities count in packs the catalogue's and the search's buttons count packs (the wood screws, sold in
// tens, 28 in stock): their picture still weighs the pieces held, so with two packs in the basket a third, 30
// screws, is not offered as coming from stock.
TEST_F(ListCellsDemoTest, InPacksTheButtonCountsPacksAndWeighsTheStockInPieces) {
    constexpr uint32_t kScrews = 9;
    launchSynced();
    ScopedAggregateContext packs{std::make_shared<PacksContext>(AggregateContext::shared())};
    ASSERT_TRUE(AggregateUtil::invisibleQtyStep());
    const struct {
        uint32_t pieces;
        const char* title;
        const char* icon;
    } cases[] = {
        {0, "", "cart_in_stock.png"},
        {10, "1", "qtycart_in_stock.png"},
        {15, "2", "qtycart_in_stock.png"},
        {20, "2", "qtycart_disabled.png"},
    };
    for (int32_t mode : {PickerButtonMode::CatalogueArticle, PickerButtonMode::SearchArticle}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(c.pieces) + " screws in the basket");
            emptyBasket();
            if (c.pieces) putInBasket(kScrews, c.pieces);
            auto screws = article(kScrews);
            ASSERT_EQ(screws->quantityStep(), 10u);
            auto button = buttonFor(mode, screws);
            EXPECT_EQ(button->titleForState(UIControlStateNormal), c.title);
            EXPECT_EQ(button->iconName(), c.icon);
        }
    }
}

// The generic button: the delegate's pictures by stock at the preferred warehouse and quantity.
class Pictures : public ZDRPickerButtonDelegate {
public:
    std::map<std::string, UIImagePtr> icons;
    int asked = 0;
    std::map<std::string, UIImagePtr> iconLookupForPickerButton(ZDRPickerButton&) override {
        ++asked;
        return icons;
    }
};

TEST_F(ListCellsDemoTest, TheGenericButtonTakesTheDelegatesPictureByStockAndQuantity) {
    launchSynced();
    auto pictures = std::make_shared<Pictures>();
    for (const char* key : {"iconCartUnavailable", "iconCartAvailable", "iconCartOutOfStock", "iconCartBAvailable",
                            "iconCartBOutOfStock"})
        pictures->icons[key] = UIImage::imageNamed("shop.png");
    auto button = ZDRPickerButton::make(CGRectMake(0, 0, 40, 40), delegate);
    button->setDelegate(pictures);
    struct Row {
        std::optional<int16_t> stock;
        uint32_t quantity;
        const char* key;
    };
    const Row rows[] = {
        {RStock::kNoValue, 0, "iconCartUnavailable"}, {std::nullopt, 2, "iconCartBOutOfStock"},
        {5, 2, "iconCartBAvailable"},                 {1, 2, "iconCartBOutOfStock"},
        {std::nullopt, 0, "iconCartAvailable"},       {0, 0, "iconCartAvailable"},
        {-1, 0, "iconCartOutOfStock"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        std::optional<screenstest::FakeStock> stock;
        if (row.stock) stock.emplace(std::vector<int16_t>{*row.stock});
        EXPECT_EQ(button->iconForStock(stock ? &*stock : nullptr, 0, row.quantity), pictures->icons[row.key]);
    }
    EXPECT_EQ(pictures->asked, 1);
}

TEST_F(ListCellsDemoTest, TheNamingRuleMakesTheCustomersCellOrThePlaceholder) {
    launchSynced();
    struct Row {
        const char* kind;
        ListCellPrefix prefix;
        const char* name;
        const char* made;
    };
    const Row rows[] = {
        {"Article", ListCellPrefix::None, "ArticleCell", "CustomArticleCell"},
        {"Department", ListCellPrefix::None, "DepartmentCell", "CustomDepartmentCell"},
        {"ArticlePosition", ListCellPrefix::None, "ArticlePositionCell", "CustomArticlePositionCell"},
        {"ListPosition", ListCellPrefix::None, "ListPositionCell", "ListPositionCell"},
        {"Article", ListCellPrefix::Search, "SearchArticleCell", "CustomSearchArticleCell"},
        {"Department", ListCellPrefix::Search, "SearchDepartmentCell", "CustomSearchDepartmentCell"},
        {"ArticlePosition", ListCellPrefix::Basket, "BasketArticlePositionCell", "CustomBasketArticlePositionCell"},
        {"ListPosition", ListCellPrefix::Basket, "BasketListPositionCell", "BasketListPositionCell"},
        {"ArticlePosition", ListCellPrefix::List, "ListArticlePositionCell", "CustomListArticlePositionCell"},
        {"ListPosition", ListCellPrefix::List, "ListListPositionCell", "ListListPositionCell"},
        {"ArticlePosition", ListCellPrefix::Fullfillment, "FullfillmentArticlePositionCell",
         "CustomFullfillmentArticlePositionCell"},
        {"Teaser", ListCellPrefix::None, "TeaserCell", nullptr},
        {"Configurator", ListCellPrefix::None, "ConfiguratorCell", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string name = listcells::cellClassName(row.kind, row.prefix);
        EXPECT_EQ(name, row.name);
        auto cell = listcells::makeListCell(name, nullptr, 0);
        ASSERT_NE(cell, nullptr);
        if (row.made) {
            EXPECT_EQ(cell->className(), row.made);
        } else {
            EXPECT_EQ(cell->className(), "UITableViewCell");
            EXPECT_NE(cell->textLabel()->text().find(name), std::string::npos) << cell->textLabel()->text();
        }
    }
}

TEST_F(ListCellsDemoTest, AShoppingListRowFollowsTheListsInteractionMode) {
    launchSynced();
    emptyBasket();
    auto line = positionAggregate(std::make_shared<ArticlePosition>(kDrill, 2));
    auto cell = std::dynamic_pointer_cast<CustomListArticlePositionCell>(
        listcells::makeListCell("ListArticlePositionCell", line, 0));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->button(), nullptr);
    // Before the screen gives it its delegate, the button keeps mode 1; the selection button is hidden.
    EXPECT_EQ(cell->button()->pickerButtonMode(), 1);
    ASSERT_NE(cell->selectionButton(), nullptr);
    EXPECT_TRUE(cell->selectionButton()->isHidden());
    auto screen = std::make_shared<Interaction>();
    const std::pair<int32_t, int32_t> modes[] = {{1, 2}, {2, 5}, {3, 5}, {4, 3}, {5, 6}, {1, 2}};
    for (auto [listMode, pickerMode] : modes) {
        SCOPED_TRACE(listMode);
        screen->mode = listMode;
        cell->setTableViewDelegate(screen);
        EXPECT_EQ(cell->interactionMode(), listMode);
        EXPECT_EQ(cell->button()->pickerButtonMode(), pickerMode);
    }
    // A mode changed by the screen reaches the button at the next content update.
    screen->mode = 2;
    cell->doUpdateContentView();
    EXPECT_EQ(cell->button()->pickerButtonMode(), 5);
}

class ListCellTaps : public AsyncTableViewCellDelegate {
public:
    std::vector<AsyncTableViewCell*> cells;
    void actionOccurredForCell(AsyncTableViewCell& cell, platform::Object*) override { cells.push_back(&cell); }
};

TEST_F(ListCellsDemoTest, AButtonTapAddsFromTheCatalogueAndGoesToTheScreenElsewhere) {
    launchSynced();
    emptyBasket();
    auto taps = std::make_shared<ListCellTaps>();
    // The rows show in a screen, whose services a tap reaches.
    auto listScreen = makeScreen<ScreenViewController>();
    auto tap = [&](const char* name, const std::shared_ptr<AggregateObject>& element) {
        auto cell = std::dynamic_pointer_cast<CustomArticleCell>(listcells::makeListCell(name, element, 0, taps));
        EXPECT_NE(cell, nullptr);
        if (!cell || !cell->button()) return cell;
        listScreen->view()->addSubview(cell);
        cell->button()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        RunLoop::main()->runPending();
        return cell;
    };
    // A catalogue row adds one quantity step at once.
    tap("ArticleCell", article(kDrill));
    EXPECT_EQ(basket()->quantityForArticleId(kDrill), 1u);
    // A locked article: nothing happens, and nobody is told.
    tap("ArticleCell", article(kKnife));
    tap("SearchArticleCell", article(kKnife));
    tap("ArticlePositionCell", positionAggregate(std::make_shared<ArticlePosition>(kKnife, 1)));
    EXPECT_EQ(basket()->quantityForArticleId(kKnife), 0u);
    EXPECT_TRUE(taps->cells.empty());
    // Search and position rows hand the tap to their screen.
    auto search = tap("SearchArticleCell", article(kDrill));
    auto line = tap("BasketArticlePositionCell", positionAggregate(std::make_shared<ArticlePosition>(kDrill, 1)));
    ASSERT_EQ(taps->cells.size(), 2u);
    EXPECT_EQ(taps->cells[0], search.get());
    EXPECT_EQ(taps->cells[1], line.get());
    EXPECT_EQ(basket()->quantityForArticleId(kDrill), 1u);
    // A read-only list in modify mode ignores every tap.
    auto listRow = std::dynamic_pointer_cast<CustomListArticlePositionCell>(
        listcells::makeListCell("ListArticlePositionCell", positionAggregate(std::make_shared<ArticlePosition>(kDrill, 1)), 0, taps));
    auto screen = std::make_shared<Interaction>();
    screen->mode = 5;
    listRow->setTableViewDelegate(screen);
    listRow->button()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(taps->cells.size(), 2u);
}

// A table of rows formed as the lists form them: each section a list prefix and its elements.
class RowsSource : public UITableViewDataSource {
public:
    struct Section {
        std::string title;
        ListCellPrefix prefix;
        std::vector<DatasourceElementPtr> elements;
    };
    std::vector<Section> sections;
    long numberOfSectionsInTableView(UITableView&) override { return long(sections.size()); }
    long numberOfRowsInSection(UITableView&, long section) override { return long(sections[size_t(section)].elements.size()); }
    std::optional<std::string> titleForHeaderInSection(UITableView&, long section) override {
        return sections[size_t(section)].title;
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        const auto& section = sections[size_t(path.section)];
        const auto& element = section.elements[size_t(path.row)];
        auto cell = listcells::makeListCell(listcells::cellClassName(element->viewClassName(), section.prefix), element,
                                            uint32_t(path.row));
        if (auto listRow = std::dynamic_pointer_cast<CustomListArticlePositionCell>(cell)) listRow->setTableViewDelegate(listScreen);
        if (auto fulfilment = std::dynamic_pointer_cast<CustomFullfillmentArticlePositionCell>(cell)) {
            fulfilment->setZebraIndex(uint32_t(path.row / 2));
            fulfilment->setIsSortedByArticleId(true);
        }
        cells.push_back(cell);
        return cell;
    }
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    std::shared_ptr<Interaction> listScreen = std::make_shared<Interaction>();
};

class ListCellsPictureTest : public ListCellsDemoTest {
protected:
    void SetUp() override {
        ListCellsDemoTest::SetUp();
        screenstest::useFontMetrics();
    }

    // The rows of the demo shop's lists: a department with its articles (and its sub-departments), search
    // results, the basket and a shopping list.
    void showRows(const std::string& prefix) {
        launchSynced();
        emptyBasket();
        putInBasket(kDrill, 3);
        putInBasket(kCups, 1);
        putInBasket(kScrewdrivers, 5);
        putInBasket(kGrinder, 2);
        auto access = delegate->ra();
        auto source = std::make_shared<RowsSource>();
        auto department = [&](uint32_t id) {
            platform::threadcheck::MainThreadWaitAllowance reading("ListCellsPictureTest department");
            return AggregateDepartment::makeWithDepartmentId(id, access->loadDepartmentSynchronous(id));
        };

        RowsSource::Section catalogue{"Hand tools", ListCellPrefix::None, {}};
        for (uint32_t id : {110u, 111u})
            catalogue.elements.push_back(department(id));
        for (uint32_t id : {6u, kScrewdrivers, 9u, kKnife, 36u}) catalogue.elements.push_back(article(id));
        RowsSource::Section search{"Search", ListCellPrefix::Search, {}};
        search.elements.push_back(department(101));
        for (uint32_t id : {kDrill, kGrinder, kCups}) search.elements.push_back(article(id));
        RowsSource::Section inBasket{"Basket", ListCellPrefix::Basket, {}};
        for (const auto& position : basket()->positions()) inBasket.elements.push_back(positionAggregate(position));
        RowsSource::Section list{"Shopping list", ListCellPrefix::List, {}};
        for (uint32_t id : {kJigsaw, 24u, 29u}) list.elements.push_back(positionAggregate(std::make_shared<ArticlePosition>(id, 4)));
        RowsSource::Section fulfilment{"Delivery", ListCellPrefix::Fullfillment, {}};
        for (uint32_t id : {kDrill, kDrill, kCups}) fulfilment.elements.push_back(positionAggregate(std::make_shared<ArticlePosition>(id, 2)));
        source->sections = {catalogue, search, inBasket, list, fulfilment};

        auto window = delegate->window();
        auto table = std::make_shared<UITableView>(window->bounds());
        table->setRowHeight(66);
        table->setDataSource(source);
        window->addSubview(table);
        table->reloadData();
        // The records, icons and prices come in on the engine's threads and redraw their rows.
        double height = table->contentSize().height, page = table->bounds().size.height;
        int shot = 1;
        for (double y = 0; y < height; y += page - 44, ++shot) {
            table->setContentOffset({0, std::min(y, std::max(0.0, height - page))});
            const std::string name = "cells-" + prefix + "-" + std::to_string(shot) + ".png";
            ASSERT_TRUE(screenstest::rowsInSightDrawn(*table)) << name;
            savePicture(name);
            screenstest::expectReadable(*window, name);
        }
        EXPECT_GT(shot, 1);
        for (const auto& cell : source->cells) EXPECT_NE(cell->className(), "UITableViewCell") << cell->textLabel()->text();
        table->removeFromSuperview();
    }
};

TEST_F(ListCellsPictureTest, RowsOnThePhone) { showRows("phone"); }

TEST_F(ListCellsPictureTest, RowsOnTheTablet) {
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    showRows("tablet");
}

}  // namespace
