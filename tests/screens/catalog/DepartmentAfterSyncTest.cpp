// The root grid and a department's list, open while a sync brings the demo shop's later edition, on the phone and
// the tablet: the grid's tile and the list's title carry the department's new name, the list leaves out the
// article the edition took out, and its rows show the new price and the sold-out stock; a tile opened afterwards
// opens the department as the catalogue holds it. A sync that changes nothing leaves the rows as they are. A list
// whose department (or every supplier's department) the sync took out says so, and a department's own search shows
// its hits as the sync left them. Pictures: "department-after-sync-<screen>-<device>.png".
#include "foundation/ZDRIdent.h"
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/RStock.h"
#include "model/RSupplier.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/catalog/ArticleAvailabilityOverviewCell.h"
#include "screens/catalog/ArticleDetailViewCellBase.h"
#include "screens/catalog/ArticleDetailViewController.h"
#include "screens/catalog/ArticleDetailViewControllerIPad.h"
#include "screens/catalog/AsyncGridView.h"
#include "screens/catalog/DepartmentGridControllerIPad.h"
#include "screens/catalog/DepartmentShowcaseViewController.h"
#include "screens/catalog/DepartmentStretchViewCell.h"
#include "screens/catalog/DepartmentStretchViewController.h"
#include "screens/catalog/DepartmentTableControllerIPad.h"
#include "screens/catalog/PriceViewCell.h"
#include "screens/catalog/SearchViewController.h"
#include "screens/common/SupplierQueryValue.h"
#include "screens/info/SuppliersViewController.h"
#include "shell/HierarchyRebuilder.h"

using namespace platform;

namespace {

// The hand tools' name in the demo shop's later edition.
std::string renamedHandTools() { return demo::demoEditionDepartmentName(demo::kDemoShopId); }

class DepartmentAfterSyncTest : public screenstest::DemoCatalogueFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        screenstest::useFontMetrics();
        if (tablet()) {
            DeviceProfile::setCurrent(DeviceProfile::tablet());
            UIScreen::mainScreen()->reset();
        }
    }
    bool tablet() const { return std::string(GetParam()) == "tablet"; }

    // The shop serves the edition, and the application syncs as the account tab's update does; the open screens
    // learn of it only from the sync's end.
    void syncEdition(int edition) {
        std::string why;
        ASSERT_TRUE(server.setEdition(edition, &why)) << why;
        syncNow();
    }
    void syncNow() {
        platform::threadcheck::MainThreadWaitAllowance syncing("DepartmentAfterSyncTest sync");
        screenstest::SyncEnd end;
        ASSERT_TRUE(delegate->ra()->syncWithShopId(demo::kDemoShopId));
        ASSERT_TRUE(end.waitSucceeded());
    }
    template <class Screen>
    std::shared_ptr<Screen> departmentScreen(const std::shared_ptr<AggregateDepartment>& department) {
        auto screen = std::make_shared<Screen>();
        screen->setServices(delegate->screenServices());
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithDepartment:query:", {},
                                                      {{"department", Value(std::shared_ptr<Object>(department))}}));
        return screen;
    }
    std::shared_ptr<DepartmentGridController> grid(const std::shared_ptr<AggregateDepartment>& root) {
        if (tablet()) return departmentScreen<DepartmentGridControllerIPad>(root);
        return departmentScreen<DepartmentGridController>(root);
    }
    std::shared_ptr<DepartmentTableController> list(const std::shared_ptr<AggregateDepartment>& department) {
        if (tablet()) return departmentScreen<DepartmentTableControllerIPad>(department);
        return departmentScreen<DepartmentTableController>(department);
    }
    // The row aggregate of an article in the list, none when it has no row.
    static std::shared_ptr<AggregateArticle> row(DepartmentTableController& screen, uint32_t articleId) {
        for (const auto& element : screen.fetchedResultsController()->objects())
            if (auto article = std::dynamic_pointer_cast<AggregateArticle>(element))
                if (element->ident() && element->ident()->identifier() == std::to_string(articleId)) return article;
        return nullptr;
    }
    static uint32_t rowPrice(DepartmentTableController& screen, uint32_t articleId) {
        auto article = row(screen, articleId);
        auto price = article ? article->price() : nullptr;
        const RPrice* effective = price ? price->totalPrice() : nullptr;
        return effective ? effective->price() : 0;
    }
    static bool inStock(const std::shared_ptr<AggregateArticle>& article) {
        auto stock = article ? article->stock() : nullptr;
        if (!stock) return false;
        auto total = stock->stockTotal();
        return total.unlimited || total.count > 0;
    }
    static std::shared_ptr<AsyncGridView> tileOf(DepartmentGridController& screen, uint32_t departmentId) {
        for (const auto& tile : screen.tiles())
            if (tile->aggregateObject() && tile->aggregateObject()->ident()->identifier() == std::to_string(departmentId))
                return tile;
        return nullptr;
    }
    // The demo shop's department record as the server serves it now, to put back after a test took it out.
    std::map<std::string, std::string> servedDepartment(uint32_t id) {
        std::map<std::string, std::string> record;
        server.readCatalogue([&](const demo::DemoCatalogue& c) {
            const auto* departments = c.findDomain(demo::kDemoShopId)->resource("DEPARTMENT");
            record = departments->records.at(departments->positions.at(ZDRIdent32::make(id)->identifier())).dataByVariant;
        });
        return record;
    }
    void picture(const std::string& name, const std::string& prefix = "department-after-sync-") {
        const std::string file = prefix + name + "-" + GetParam() + ".png";
        savePicture(file);
        screenstest::expectReadable(*delegate->window(), file);
    }
};

TEST_P(DepartmentAfterSyncTest, TheGridAndTheListShowTheEditionTheSyncBrought) {
    launchSynced();
    auto rootId = delegate->rshop()->rootDepartment();
    ASSERT_TRUE(rootId);
    const uint32_t handTools = demo::kDemoEditionRenamedDepartment;
    const uint32_t repriced = demo::kDemoEditionRepricedArticle, removed = demo::kDemoEditionRemovedArticle,
                   soldOut = demo::kDemoEditionSoldOutArticle;

    auto rootScreen = grid(AggregateDepartment::makeWithDepartmentId(*rootId));
    auto navigation = UINavigationController::withRoot(rootScreen);
    showOverWindow(navigation);
    ASSERT_TRUE(RunLoop::runUntil([&] {
        auto tile = tileOf(*rootScreen, handTools);
        return tile && tile->accessibilityLabel() == "Handwerkzeuge";
    }, std::chrono::seconds(10)));
    // The list is opened from the grid's tile, with the aggregate the tile holds.
    auto opened = std::dynamic_pointer_cast<AggregateDepartment>(tileOf(*rootScreen, handTools)->aggregateObject());
    ASSERT_NE(opened, nullptr);
    auto listScreen = list(opened);
    navigation->pushViewController(listScreen, false);
    ASSERT_TRUE(screenstest::rowsDrawn(*listScreen));
    const uint32_t priceBefore = rowPrice(*listScreen, repriced);
    ASSERT_NE(priceBefore, 0u);
    ASSERT_NE(row(*listScreen, removed), nullptr);
    ASSERT_TRUE(inStock(row(*listScreen, soldOut)));
    EXPECT_EQ(listScreen->title(), "Handwerkzeuge");

    // A sync that changes nothing keeps the rows (no reload for nothing).
    auto keptRow = row(*listScreen, repriced);
    syncNow();
    RunLoop::main()->runPending();
    EXPECT_EQ(row(*listScreen, repriced), keptRow);

    syncEdition(2);
    ASSERT_TRUE(RunLoop::runUntil([&] { return listScreen->title() == renamedHandTools(); },
                                  std::chrono::seconds(10)))
        << "the list kept its title " << listScreen->title();
    ASSERT_TRUE(RunLoop::runUntil([&] { return rowPrice(*listScreen, repriced) == priceBefore + demo::kDemoEditionPriceRise; },
                                  std::chrono::seconds(10)))
        << "the row shows the price it had: " << rowPrice(*listScreen, repriced);
    EXPECT_EQ(row(*listScreen, removed), nullptr) << "the article the catalogue no longer holds keeps its row";
    ASSERT_NE(row(*listScreen, soldOut), nullptr);
    EXPECT_FALSE(inStock(row(*listScreen, soldOut)));
    ASSERT_TRUE(screenstest::rowsDrawn(*listScreen));
    picture("list");

    navigation->popViewControllerAnimated(false);
    ASSERT_TRUE(RunLoop::runUntil([&] {
        auto tile = tileOf(*rootScreen, handTools);
        return tile && tile->accessibilityLabel() == renamedHandTools();
    }, std::chrono::seconds(10)))
        << "the grid's tile kept the old name";
    // The tile now opens the department as the catalogue holds it.
    auto reopened = std::dynamic_pointer_cast<AggregateDepartment>(tileOf(*rootScreen, handTools)->aggregateObject());
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(RunLoop::runUntil([&] { return reopened->childrenList().has_value(); }, std::chrono::seconds(10)));
    for (const auto& child : *reopened->childrenList())
        EXPECT_NE(child->ident()->identifier(), std::to_string(removed));
    ASSERT_TRUE(RunLoop::runUntil([&] { return !ResourceAccessImpl::picturesBeingRead() && !UIImageDecodeQueue::pending(); },
                                  std::chrono::seconds(20)));
    picture("grid");
}

// The stretch screen of the root's children: its second panel, hand tools, carries the new name after the sync and
// opens the department as the catalogue holds it.
TEST_P(DepartmentAfterSyncTest, TheStretchPanelsShowTheEditionTheSyncBrought) {
    launchSynced();
    auto rootId = delegate->rshop()->rootDepartment();
    ASSERT_TRUE(rootId);
    auto screen = departmentScreen<DepartmentStretchViewController>(AggregateDepartment::makeWithDepartmentId(*rootId));
    showOverWindow(UINavigationController::withRoot(screen));
    auto panelName = [&](long index) -> std::string {
        auto cell = screen->stretchView() ? std::dynamic_pointer_cast<DepartmentStretchViewCell>(screen->stretchView()->cellAtIndex(index)) : nullptr;
        auto record = cell && cell->department() ? cell->department()->department() : nullptr;
        return record && cell->title() == record->name() ? record->name() : std::string();
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return panelName(1) == "Handwerkzeuge"; }, std::chrono::seconds(10))) << panelName(1);

    syncEdition(2);
    ASSERT_TRUE(RunLoop::runUntil([&] { return panelName(1) == renamedHandTools(); }, std::chrono::seconds(10)))
        << "the panel shows " << panelName(1);
    auto panel = std::dynamic_pointer_cast<DepartmentStretchViewCell>(screen->stretchView()->cellAtIndex(1));
    auto record = panel->department()->department();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::count(record->articleIds().begin(), record->articleIds().end(), demo::kDemoEditionRemovedArticle), 0);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !ResourceAccessImpl::picturesBeingRead() && !UIImageDecodeQueue::pending(); },
                                  std::chrono::seconds(20)));
    picture("stretch");
}

// The showcase of the showroom, an article's page in view: a sync that gives that article another price shows the
// new one on the page.
TEST_P(DepartmentAfterSyncTest, TheShowcasePageShowsThePriceTheSyncBrought) {
    launchSynced();
    constexpr uint32_t kShowroom = 130, kHose = 11;
    auto screen = departmentScreen<DepartmentShowcaseViewController>(AggregateDepartment::makeWithDepartmentId(kShowroom));
    showOverWindow(UINavigationController::withRoot(screen));
    uint32_t shown = 0;
    auto shownPrice = [&]() -> uint32_t {
        UIView::runUpdatePass();
        auto article = screen->currentArticle();
        auto price = article ? article->price() : nullptr;
        const RPrice* effective = price ? price->totalPrice() : nullptr;
        return effective && (!shown || article->articleId() == shown) ? effective->price() : 0;
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownPrice() != 0; }, std::chrono::seconds(10)));
    shown = screen->currentArticle()->articleId();
    ASSERT_NE(shown, kHose);
    uint32_t hosePrice = 0;
    server.readCatalogue([&](const demo::DemoCatalogue& c) { hosePrice = uint32_t(demo::pricedArticles(c, demo::kDemoShopId).at(kHose).price); });
    ASSERT_NE(shownPrice(), hosePrice) << "the case needs two prices";

    server.withCatalogue([&](demo::DemoCatalogue& c) {
        auto* record = c.domain(demo::kDemoShopId).resource("PRICE")->find(*ZDRIdent32::make(kHose));
        ASSERT_NE(record, nullptr);
        c.putRecord(demo::kDemoShopId, "PRICE", ZDRIdent32::make(shown), record->dataByVariant);
    });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownPrice() == hosePrice; }, std::chrono::seconds(10)))
        << "the page shows the price it had: " << shownPrice();
}

// A department's list open while a sync takes its department out of the catalogue: its rows go (none is left to
// open an article or add one to the basket), its search bar with them, and the note says the department is gone;
// a later sync that brings the department back lists it again.
TEST_P(DepartmentAfterSyncTest, AListWhoseDepartmentTheSyncTookOutSaysSoAndLeadsNowhere) {
    launchSynced();
    const uint32_t handTools = demo::kDemoEditionRenamedDepartment;
    const auto kept = servedDepartment(handTools);
    auto listScreen = list(AggregateDepartment::makeWithDepartmentId(handTools));
    showOverWindow(UINavigationController::withRoot(listScreen));
    ASSERT_TRUE(screenstest::rowsDrawn(*listScreen));
    ASSERT_NE(row(*listScreen, demo::kDemoEditionRepricedArticle), nullptr);
    listScreen->viewWillAppear(false);  // the search bar heads the rows from the list's appearance on
    ASSERT_EQ(listScreen->tableView()->tableHeaderView(), listScreen->searchBar());
    auto shownRows = [&] {
        auto& table = *listScreen->tableView();
        return table.dataSource()->numberOfSectionsInTableView(table) ? table.dataSource()->numberOfRowsInSection(table, 0) : 0;
    };

    server.withCatalogue([&](demo::DemoCatalogue& c) {
        ASSERT_TRUE(c.deleteRecord(demo::kDemoShopId, "DEPARTMENT", *ZDRIdent32::make(handTools)));
    });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return listScreen->isGoneFromCatalogue(); }, std::chrono::seconds(10)))
        << "the list of a department the catalogue no longer holds still shows " << shownRows() << " rows";
    EXPECT_EQ(shownRows(), 0);
    EXPECT_EQ(row(*listScreen, demo::kDemoEditionRepricedArticle), nullptr);
    ASSERT_NE(listScreen->goneNote(), nullptr);
    EXPECT_EQ(listScreen->goneNote()->text(), ZDRLocalizedString("department_gone_from_catalogue"));
    EXPECT_EQ(listScreen->goneNote()->superview(), listScreen->tableView()->tableFooterView());
    EXPECT_NE(listScreen->tableView()->tableHeaderView(), listScreen->searchBar()) << "the search still offers its rows";
    // So it stays when the list appears again (back from a screen above it).
    listScreen->viewWillAppear(false);
    EXPECT_NE(listScreen->tableView()->tableHeaderView(), listScreen->searchBar()) << "the search came back with the list";
    EXPECT_EQ(listScreen->goneNote()->superview(), listScreen->tableView()->tableFooterView());
    picture("gone");

    server.withCatalogue([&](demo::DemoCatalogue& c) { c.putRecord(demo::kDemoShopId, "DEPARTMENT", ZDRIdent32::make(handTools), kept); });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !listScreen->isGoneFromCatalogue() && row(*listScreen, demo::kDemoEditionRepricedArticle); },
                                  std::chrono::seconds(10)));
    EXPECT_EQ(listScreen->goneNote(), nullptr);
    EXPECT_EQ(listScreen->tableView()->tableHeaderView(), listScreen->searchBar());
}

// A grid below the catalogue's root, open while a sync takes its department out: no tile is left to open what the
// catalogue no longer holds, and the note says the department is gone; a later sync that brings it back shows
// its tiles again.
TEST_P(DepartmentAfterSyncTest, AGridWhoseDepartmentTheSyncTookOutSaysSo) {
    launchSynced();
    const uint32_t workshop = 120;
    const auto kept = servedDepartment(workshop);
    auto screen = grid(AggregateDepartment::makeWithDepartmentId(workshop));
    showOverWindow(UINavigationController::withRoot(screen));
    ASSERT_TRUE(RunLoop::runUntil([&] { return !screen->tiles().empty(); }, std::chrono::seconds(10)));

    server.withCatalogue([&](demo::DemoCatalogue& c) {
        ASSERT_TRUE(c.deleteRecord(demo::kDemoShopId, "DEPARTMENT", *ZDRIdent32::make(workshop)));
    });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->isGoneFromCatalogue(); }, std::chrono::seconds(10)))
        << "the grid of a department the catalogue no longer holds still shows " << screen->tiles().size() << " tiles";
    EXPECT_TRUE(screen->tiles().empty());
    ASSERT_NE(screen->goneNote(), nullptr);
    EXPECT_EQ(screen->goneNote()->text(), ZDRLocalizedString("department_gone_from_catalogue"));
    EXPECT_EQ(screen->goneNote()->superview(), screen->view());
    picture("grid-gone");

    server.withCatalogue([&](demo::DemoCatalogue& c) { c.putRecord(demo::kDemoShopId, "DEPARTMENT", ZDRIdent32::make(workshop), kept); });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !screen->isGoneFromCatalogue() && !screen->tiles().empty(); },
                                  std::chrono::seconds(10)));
    EXPECT_EQ(screen->goneNote(), nullptr);
}

// The suppliers page, open while a sync takes a supplier out: its row goes, so no row opens what the catalogue no
// longer holds.
TEST_P(DepartmentAfterSyncTest, TheSuppliersPageLeavesOutASupplierTheSyncTookOut) {
    launchSynced();
    const uint32_t lumina = 3;
    auto screen = std::make_shared<SuppliersViewController>();
    screen->setServices(delegate->screenServices());
    showOverWindow(UINavigationController::withRoot(screen));
    auto names = [&] {
        std::vector<std::string> shown;
        auto source = screen->suppliersDatasource();
        for (long section = 0; section < long(source->currentKeys().size()); ++section)
            for (const auto& supplier : source->suppliersInSection(section)) shown.push_back(supplier->name());
        return shown;
    };
    auto lists = [&](const std::string& name) {
        auto shown = names();
        return std::count(shown.begin(), shown.end(), name) > 0;
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return lists("Lumina"); }, std::chrono::seconds(10)));
    const size_t before = names().size();

    server.withCatalogue([&](demo::DemoCatalogue& c) {
        ASSERT_TRUE(c.deleteRecord(demo::kDemoShopId, "SUPPLIER", *ZDRIdent32::make(lumina)));
    });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !lists("Lumina"); }, std::chrono::seconds(10)))
        << "the suppliers page still offers the supplier the sync took out";
    EXPECT_EQ(names().size(), before - 1);
    EXPECT_TRUE(lists("Ferrum Tools"));
}

// The list of a supplier's departments (the suppliers page's "catalog/department" with a supplier of several):
// a sync that takes one out leaves the other's row alone; one that takes out the last says the list is gone.
TEST_P(DepartmentAfterSyncTest, ASuppliersDepartmentsFollowTheSync) {
    launchSynced();
    const uint32_t ferrum = 200, greenleaf = 201;
    auto supplier = std::make_shared<const RSupplier>("Two makers", nullptr, std::vector<uint32_t>{ferrum, greenleaf});
    auto screen = std::make_shared<DepartmentTableController>();
    screen->setServices(delegate->screenServices());
    screen->initWithNavigatorURL("shopclient://catalog/department", {{"supplier", SupplierQueryValue::value(supplier)}});
    showOverWindow(UINavigationController::withRoot(screen));
    auto listed = [&] {
        std::vector<uint32_t> ids;
        for (const auto& element : screen->fetchedResultsController()->objects())
            if (auto department = std::dynamic_pointer_cast<AggregateDepartment>(element); department && department->department())
                ids.push_back(uint32_t(std::stoul(department->ident()->identifier())));
        return ids;
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return listed() == std::vector<uint32_t>{ferrum, greenleaf}; }, std::chrono::seconds(10)));

    server.withCatalogue([&](demo::DemoCatalogue& c) {
        ASSERT_TRUE(c.deleteRecord(demo::kDemoShopId, "SUPPLIERDEPARTMENT", *ZDRIdent32::make(greenleaf)));
    });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return listed() == std::vector<uint32_t>{ferrum}; }, std::chrono::seconds(10)))
        << "the list keeps " << listed().size() << " departments";
    EXPECT_FALSE(screen->isGoneFromCatalogue());

    server.withCatalogue([&](demo::DemoCatalogue& c) {
        ASSERT_TRUE(c.deleteRecord(demo::kDemoShopId, "SUPPLIERDEPARTMENT", *ZDRIdent32::make(ferrum)));
    });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->isGoneFromCatalogue(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(screen->fetchedResultsController()->objects().empty());
}

// A department's own search, its hits shown while the sync brings the later edition: the claw hammer's hit shows
// the new price.
TEST_P(DepartmentAfterSyncTest, TheDepartmentsOwnSearchShowsTheEditionTheSyncBrought) {
    launchSynced();
    auto listScreen = list(AggregateDepartment::makeWithDepartmentId(demo::kDemoEditionRenamedDepartment));
    showOverWindow(UINavigationController::withRoot(listScreen));
    ASSERT_TRUE(screenstest::rowsDrawn(*listScreen));
    const uint32_t priceBefore = rowPrice(*listScreen, demo::kDemoEditionRepricedArticle);
    ASSERT_NE(priceBefore, 0u);
    auto source = listScreen->searchDatasource();
    listScreen->searchBar()->setText("Klauenhammer");
    listScreen->searchWillStart();
    source->searchWithQuery("Klauenhammer");
    // The price the hammer's hit shows (the hit is made when its row is drawn); 0 without the hit.
    auto hitPrice = [&]() -> uint32_t {
        auto table = listScreen->searchResultsTableView();
        for (long section = 0; section < source->numberOfSectionsInTableView(*table); ++section)
            for (long row = 0; row < source->numberOfRowsInSection(*table, section); ++row)
                source->cellForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(row, section));
        auto* hits = source->tableData().sectionForKey(SearchDatasource::sectionKey(SearchDatasource::kResourceArticles, false));
        auto article = std::dynamic_pointer_cast<AggregateArticle>(
            hits ? hits->valForKey(ZDRIdent32::make(demo::kDemoEditionRepricedArticle)) : nullptr);
        auto price = article ? article->price() : nullptr;
        const RPrice* effective = price ? price->totalPrice() : nullptr;
        return effective ? effective->price() : 0;
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return hitPrice() == priceBefore; }, std::chrono::seconds(10))) << hitPrice();

    syncEdition(2);
    ASSERT_TRUE(RunLoop::runUntil([&] { return hitPrice() == priceBefore + demo::kDemoEditionPriceRise; },
                                  std::chrono::seconds(10)))
        << "the hit shows the price from before the sync: " << hitPrice();
}

INSTANTIATE_TEST_SUITE_P(Devices, DepartmentAfterSyncTest, ::testing::Values("phone", "tablet"));

// Screens left open while the sync brings the later edition: an article's detail shows the new price, or says the
// article is gone and offers no price, no stock and no basket button; search results show the renamed department;
// a tablet page has the row of pages listen to the department made again. Pictures:
// "article-detail-after-sync-<case>-<device>.png", "search-after-sync-<device>.png".
class LeftOpenAfterSyncTest : public DepartmentAfterSyncTest {
protected:
    std::shared_ptr<ArticleDetailViewController> open(uint32_t articleId) {
        std::shared_ptr<ArticleDetailViewController> screen;
        if (tablet()) screen = std::make_shared<ArticleDetailViewControllerIPad>();
        else screen = std::make_shared<ArticleDetailViewController>();
        screen->setServices(delegate->screenServices());
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithArticle:query:", {std::to_string(articleId)}, {}));
        showOverWindow(UINavigationController::withRoot(screen));
        return screen;
    }
    // The price the screen shows: the price row's on the phone, the box's on the tablet; 0 without one.
    static uint32_t shownPrice(ArticleDetailViewController& screen) {
        std::shared_ptr<PriceViewCell> cell = screen.priceCell();
        if (auto pad = dynamic_cast<ArticleDetailViewControllerIPad*>(&screen)) cell = pad->priceBox();
        auto price = cell ? cell->shownPrice() : nullptr;
        return price ? price->price() : 0;
    }
    static bool priceOrStockShown(ArticleDetailViewController& screen) {
        if (auto pad = dynamic_cast<ArticleDetailViewControllerIPad*>(&screen))
            return (pad->priceBox() && !pad->priceBox()->isHidden()) ||
                   (pad->availabilityBox() && !pad->availabilityBox()->isHidden());
        const auto layout = screen.layout();
        for (auto row : layout.section0)
            if (row == ArticleDetailViewController::HeaderRow::Price ||
                row == ArticleDetailViewController::HeaderRow::Availability)
                return true;
        return layout.priceSection;
    }
    static bool basketButtonOffered(ArticleDetailViewController& screen) {
        UIView::runUpdatePass();
        auto& cell = screen.topCell();
        return cell && cell->button() && !cell->button()->isHidden();
    }
};

TEST_P(LeftOpenAfterSyncTest, TheOpenDetailShowsTheNewPriceOrThatTheArticleIsGone) {
    launchSynced();
    auto repriced = open(demo::kDemoEditionRepricedArticle);
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownPrice(*repriced) != 0; }, std::chrono::seconds(10)));
    const uint32_t priceBefore = shownPrice(*repriced);
    auto removed = open(demo::kDemoEditionRemovedArticle);
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownPrice(*removed) != 0 && basketButtonOffered(*removed); },
                                  std::chrono::seconds(10)));
    ASSERT_TRUE(priceOrStockShown(*removed));

    syncEdition(2);
    ASSERT_TRUE(RunLoop::runUntil([&] { return removed->isArticleGone(); }, std::chrono::seconds(10)))
        << "the detail of the removed article still shows it as the catalogue held it";
    ASSERT_TRUE(removed->articleGoneNote());
    EXPECT_EQ(removed->articleGoneNote()->text(), ZDRLocalizedString("article_gone_from_catalogue"));
    EXPECT_EQ(removed->articleGoneNote()->superview(), removed->tableView()->tableFooterView());
    UIView::runUpdatePass();
    EXPECT_FALSE(priceOrStockShown(*removed)) << "the old price and stock stay on show";
    EXPECT_FALSE(basketButtonOffered(*removed)) << "the basket button still adds an article the shop no longer sells";
    picture("gone", "article-detail-after-sync-");

    // The other detail, still open under it, shows the price the sync brought.
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownPrice(*repriced) == priceBefore + demo::kDemoEditionPriceRise; },
                                  std::chrono::seconds(10)))
        << "the detail shows the price it had: " << shownPrice(*repriced);
    EXPECT_FALSE(repriced->isArticleGone());
    EXPECT_TRUE(basketButtonOffered(*repriced));

    // The first edition again: the article is back, with its price and its basket button.
    syncEdition(1);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !removed->isArticleGone() && shownPrice(*removed) != 0; },
                                  std::chrono::seconds(10)));
    EXPECT_FALSE(removed->articleGoneNote());
    UIView::runUpdatePass();
    EXPECT_TRUE(priceOrStockShown(*removed));
}

// A link to an article the catalogue does not hold opens a detail that says so, not a nameless article with an
// empty price row.
TEST_P(LeftOpenAfterSyncTest, ADetailOfAnArticleTheCatalogueLacksSaysItIsGone) {
    launchSynced();
    auto unknown = open(99999);
    ASSERT_TRUE(RunLoop::runUntil([&] { return unknown->isArticleGone(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(unknown->articleGoneNote());
    EXPECT_EQ(unknown->articleGoneNote()->text(), ZDRLocalizedString("article_gone_from_catalogue"));
    EXPECT_EQ(unknown->articleGoneNote()->superview(), unknown->tableView()->tableFooterView());
    UIView::runUpdatePass();
    EXPECT_FALSE(priceOrStockShown(*unknown));
    EXPECT_FALSE(basketButtonOffered(*unknown));
}

// The search tab's results, open while the sync renames the department they show: the row carries the new name.
TEST_P(LeftOpenAfterSyncTest, OpenSearchResultsShowTheRenamedDepartment) {
    launchSynced();
    auto search = std::make_shared<SearchViewController>();
    search->setServices(delegate->screenServices());
    search->initWithNavigatorURL("search", {});
    showOverWindow(UINavigationController::withRoot(search));
    auto source = search->searchDatasource();
    search->searchController()->setActive(true);
    search->searchBar()->setText("Hand");
    source->searchWithQuery("Hand");
    // The name the department row shows (it is made when the row is drawn); empty without the row.
    auto rowName = [&]() -> std::string {
        auto table = search->searchResultsTableView();
        for (long row = 0; row < source->numberOfRowsInSection(*table, 0); ++row) {
            source->cellForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(row, 0));
            auto* section = source->tableData().sectionForKey(SearchDatasource::sectionKey(SearchDatasource::kResourceDepartments, false));
            auto department = std::dynamic_pointer_cast<AggregateDepartment>(
                section ? section->valForKey(ZDRIdent32::make(demo::kDemoEditionRenamedDepartment)) : nullptr);
            auto record = department ? department->department() : nullptr;
            if (record) return record->name();
        }
        return {};
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return rowName() == "Handwerkzeuge"; }, std::chrono::seconds(10))) << rowName();

    syncEdition(2);
    ASSERT_TRUE(RunLoop::runUntil([&] { return rowName() == renamedHandTools(); }, std::chrono::seconds(10)))
        << "the result shows the name from before the sync: " << rowName();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !ResourceAccessImpl::picturesBeingRead() && !UIImageDecodeQueue::pending(); },
                                  std::chrono::seconds(20)));
    savePicture(std::string("search-after-sync-") + GetParam() + ".png");
}

// The tablet's row of pages listens to each page's department; the page's department made again after a sync is
// listened to instead of the one it replaced.
class RebuilderHearing : public HierarchyRebuilder {
public:
    RebuilderHearing() : HierarchyRebuilder(std::make_shared<std::vector<std::shared_ptr<platform::UIViewController>>>(), 3) {}
    void updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) override {
        heard.push_back({&aggregate, record ? record->name() : std::string()});
        HierarchyRebuilder::updatedDepartment(record, aggregate);
    }
    std::vector<std::pair<const AggregateObject*, std::string>> heard;
};

TEST_P(LeftOpenAfterSyncTest, TheTabletPageIsListenedToWithItsNewDepartment) {
    if (!tablet()) GTEST_SKIP() << "a tablet page";
    launchSynced();
    auto page = departmentScreen<DepartmentTableControllerIPad>(AggregateDepartment::makeWithDepartmentId(demo::kDemoEditionRenamedDepartment));
    showOverWindow(UINavigationController::withRoot(page));
    auto shownName = [&]() -> std::string {
        auto record = page->department() ? page->department()->department() : nullptr;
        return record ? record->name() : std::string();
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownName() == "Handwerkzeuge"; }, std::chrono::seconds(10)));
    auto rebuilder = std::make_shared<RebuilderHearing>();
    page->addListenerToAggregate(rebuilder);

    syncEdition(2);
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownName() == renamedHandTools(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(RunLoop::runUntil([&] {
        for (const auto& [aggregate, name] : rebuilder->heard)
            if (aggregate == page->department().get() && name == renamedHandTools()) return true;
        return false;
    }, std::chrono::seconds(10))) << "the rebuilder still listens to the department from before the sync";
    page->removeListenerFromAggregate(rebuilder);
}

INSTANTIATE_TEST_SUITE_P(Devices, LeftOpenAfterSyncTest, ::testing::Values("phone", "tablet"));

// The stretch screen of the workshop, open while a sync takes the workshop out: no panel is left to open a
// department the catalogue no longer holds, and the note says the department is gone; a later sync that brings
// it back shows its panels again.
TEST_P(DepartmentAfterSyncTest, AStretchScreenWhoseDepartmentTheSyncTookOutSaysSo) {
    launchSynced();
    const uint32_t workshop = 120;
    const auto kept = servedDepartment(workshop);
    auto screen = departmentScreen<DepartmentStretchViewController>(AggregateDepartment::makeWithDepartmentId(workshop));
    showOverWindow(UINavigationController::withRoot(screen));
    auto panelName = [&](long index) -> std::string {
        auto cell = std::dynamic_pointer_cast<DepartmentStretchViewCell>(screen->stretchView()->cellAtIndex(index));
        auto record = cell && cell->department() ? cell->department()->department() : nullptr;
        return record && cell->title() == record->name() ? record->name() : std::string();
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return panelName(0) == "Werkbänke"; }, std::chrono::seconds(10))) << panelName(0);

    server.withCatalogue([&](demo::DemoCatalogue& c) {
        ASSERT_TRUE(c.deleteRecord(demo::kDemoShopId, "DEPARTMENT", *ZDRIdent32::make(workshop)));
    });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->isGoneFromCatalogue(); }, std::chrono::seconds(10)))
        << "the stretch screen of a department the catalogue no longer holds still shows its panels";
    EXPECT_EQ(screen->stretchView()->cellCount(), 0) << "a panel still opens a department of what is gone";
    ASSERT_NE(screen->goneNote(), nullptr);
    EXPECT_EQ(screen->goneNote()->text(), ZDRLocalizedString("department_gone_from_catalogue"));
    EXPECT_EQ(screen->goneNote()->superview(), screen->stretchView());
    picture("stretch-gone");

    server.withCatalogue([&](demo::DemoCatalogue& c) { c.putRecord(demo::kDemoShopId, "DEPARTMENT", ZDRIdent32::make(workshop), kept); });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !screen->isGoneFromCatalogue() && panelName(0) == "Werkbänke"; },
                                  std::chrono::seconds(10)));
    EXPECT_EQ(screen->goneNote(), nullptr);
    EXPECT_EQ(screen->stretchView()->cellCount(), 2);
}

// The showcase of the showroom, an article's page in view, open while a sync takes the showroom out: no page, tile
// or button is left to show an article or put it into the basket, and the note says the department is gone; a
// later sync that brings it back pages its articles again.
TEST_P(DepartmentAfterSyncTest, AShowcaseWhoseDepartmentTheSyncTookOutSaysSo) {
    launchSynced();
    constexpr uint32_t kShowroom = 130;
    const auto kept = servedDepartment(kShowroom);
    auto screen = departmentScreen<DepartmentShowcaseViewController>(AggregateDepartment::makeWithDepartmentId(kShowroom));
    showOverWindow(UINavigationController::withRoot(screen));
    auto pageShown = [&] {
        UIView::runUpdatePass();
        return screen->currentArticle() != nullptr && !screen->swipeView()->loadedPages().empty();
    };
    ASSERT_TRUE(RunLoop::runUntil(pageShown, std::chrono::seconds(10)));
    ASSERT_GE(screen->articleIds().size(), 2u) << "the case needs the colour button";
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->colorButton()->alpha() == 1; }, std::chrono::seconds(10)));

    server.withCatalogue([&](demo::DemoCatalogue& c) {
        ASSERT_TRUE(c.deleteRecord(demo::kDemoShopId, "DEPARTMENT", *ZDRIdent32::make(kShowroom)));
    });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->isGoneFromCatalogue(); }, std::chrono::seconds(10)))
        << "the showcase of a department the catalogue no longer holds still shows its pages";
    UIView::runUpdatePass();
    EXPECT_EQ(screen->currentArticle(), nullptr);
    EXPECT_TRUE(screen->swipeView()->loadedPages().empty()) << "a page still offers an article of what is gone";
    EXPECT_EQ(screen->swipeView()->pageCount(), 0);
    for (const auto& button : {screen->colorButton(), screen->zoomButton(), screen->infoButton(), screen->handleButton(),
                               screen->leftScrollIndicator(), screen->rightScrollIndicator()})
        EXPECT_EQ(button->alpha(), 0) << button->accessibilityLabel();
    ASSERT_NE(screen->goneNote(), nullptr);
    EXPECT_EQ(screen->goneNote()->text(), ZDRLocalizedString("department_gone_from_catalogue"));
    EXPECT_EQ(screen->goneNote()->superview(), screen->view());
    picture("showcase-gone");

    server.withCatalogue([&](demo::DemoCatalogue& c) { c.putRecord(demo::kDemoShopId, "DEPARTMENT", ZDRIdent32::make(kShowroom), kept); });
    syncNow();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !screen->isGoneFromCatalogue() && pageShown(); }, std::chrono::seconds(10)));
    EXPECT_EQ(screen->goneNote(), nullptr);
    EXPECT_EQ(screen->swipeView()->pageCount(), long(screen->articleIds().size()));
}

}  // namespace
