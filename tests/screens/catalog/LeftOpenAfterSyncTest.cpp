// Screens left open, on the phone and the tablet, while a sync brings the demo shop's later edition: an article's
// detail shows the new price, or says the article is gone and offers no price, no stock and no basket button;
// search results show the renamed department; a tablet page keeps its place in the row of pages for the department
// made again. Pictures: "article-detail-after-sync-<case>-<device>.png", "search-after-sync-<device>.png".
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/RPrice.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/catalog/ArticleDetailViewCellBase.h"
#include "screens/catalog/ArticleDetailViewController.h"
#include "screens/catalog/ArticleDetailViewControllerIPad.h"
#include "screens/catalog/ArticleAvailabilityOverviewCell.h"
#include "screens/catalog/DepartmentTableControllerIPad.h"
#include "screens/catalog/PriceViewCell.h"
#include "screens/catalog/SearchViewController.h"
#include "shell/HierarchyRebuilder.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"

using namespace platform;

namespace {

// Opens a screen in the fixture's window, waits until it shows the records of the first sync,
// switches the demo server to another edition and syncs again, then polls the main run loop until
// the same screen object shows the new records. The wait before the switch matters: without it a
// screen that loaded late would show the new values without having followed any change. The cases
// read screens through small helpers that hide the difference between the phone and tablet
// controllers, chosen by the test parameter.
class LeftOpenAfterSyncTest : public screenstest::DemoCatalogueFixture,
                                   public ::testing::WithParamInterface<const char*> {
protected:
    // The tablet profile is set before the screen is reset, and both before a case launches the
    // application or builds a controller. The phone needs no branch because it keeps what the base
    // fixture sets up.
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        screenstest::useFontMetrics();
        if (tablet()) {
            DeviceProfile::setCurrent(DeviceProfile::tablet());
            UIScreen::mainScreen()->reset();
        }
    }
    bool tablet() const { return std::string(GetParam()) == "tablet"; }

    // Publishes the edition on the server first, then runs a whole sync and blocks until it ends.
    // A failed ASSERT leaves only this helper, so the calling case carries on to its next wait.
    void syncEdition(int edition) {
        std::string why;
        ASSERT_TRUE(server.setEdition(edition, &why)) << why;
        platform::threadcheck::MainThreadWaitAllowance syncing("LeftOpenAfterSyncTest sync");
        // Created before the sync starts, so that it is already in place when the sync ends.
        screenstest::SyncEnd end;
        ASSERT_TRUE(delegate->ra()->syncWithShopId(demo::kDemoShopId));
        ASSERT_TRUE(end.waitSucceeded());
    }
    // The caller's pointer keeps the screen alive when a second one is shown over it, which lets a
    // case follow two details at once. The checks here are EXPECT because ASSERT cannot be used in
    // a function that returns a value.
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
        // On the tablet the box replaces the row's cell even when the box is null, so a missing
        // box gives 0 and not the phone row's price.
        if (auto pad = dynamic_cast<ArticleDetailViewControllerIPad*>(&screen)) cell = pad->priceBox();
        auto price = cell ? cell->shownPrice() : nullptr;
        return price ? price->price() : 0;
    }
    // The tablet is judged by its boxes, where a hidden box counts as absent just like a missing
    // one. The phone is judged by its layout: a price or availability row in the header section,
    // or a separate price section.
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
        // The pass runs first so that pending view updates are applied before the button's hidden
        // flag is read.
        UIView::runUpdatePass();
        auto& cell = screen.topCell();
        return cell && cell->button() && !cell->button()->isHidden();
    }
    // Passing "gone" on the phone writes "article-detail-after-sync-gone-phone.png" and then
    // checks that the window's texts are readable.
    void picture(const std::string& name) {
        const std::string file = "article-detail-after-sync-" + name + "-" + GetParam() + ".png";
        savePicture(file);
        screenstest::expectReadable(*delegate->window(), file);
    }
};

TEST_P(LeftOpenAfterSyncTest, TheOpenDetailShowsTheNewPriceOrThatTheArticleIsGone) {
    launchSynced();
    auto repriced = open(demo::kDemoEditionRepricedArticle);
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownPrice(*repriced) != 0; }, std::chrono::seconds(10)));
    // Kept so that the later check can expect this price plus the edition's rise, whatever the
    // demo price is.
    const uint32_t priceBefore = shownPrice(*repriced);
    auto removed = open(demo::kDemoEditionRemovedArticle);
    // Price and button are awaited together, since either may appear first. Seeing both here gives
    // meaning to their absence after the sync.
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownPrice(*removed) != 0 && basketButtonOffered(*removed); },
                                  std::chrono::seconds(10)));
    ASSERT_TRUE(priceOrStockShown(*removed));

    syncEdition(2);
    ASSERT_TRUE(RunLoop::runUntil([&] { return removed->isArticleGone(); }, std::chrono::seconds(10)))
        << "the detail of the removed article still shows it as the catalogue held it";
    ASSERT_TRUE(removed->articleGoneNote());
    EXPECT_EQ(removed->articleGoneNote()->text(), ZDRLocalizedString("article_gone_from_catalogue"));
    EXPECT_EQ(removed->articleGoneNote()->superview(), removed->tableView()->tableFooterView());
    // priceOrStockShown runs no update pass of its own, unlike basketButtonOffered, so it is done
    // here before the boxes' flags are read.
    UIView::runUpdatePass();
    EXPECT_FALSE(priceOrStockShown(*removed)) << "the old price and stock stay on show";
    EXPECT_FALSE(basketButtonOffered(*removed)) << "the basket button still adds an article the shop no longer sells";
    picture("gone");

    // The other detail, still open under it, shows the price the sync brought.
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownPrice(*repriced) == priceBefore + demo::kDemoEditionPriceRise; },
                                  std::chrono::seconds(10)))
        << "the detail shows the price it had: " << shownPrice(*repriced);
    EXPECT_FALSE(repriced->isArticleGone());
    EXPECT_TRUE(basketButtonOffered(*repriced));

    // The first edition again: the article is back, with its price and its basket button.
    syncEdition(1);
    // Both conditions are needed: the gone state must be cleared and a price must have arrived
    // again.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !removed->isArticleGone() && shownPrice(*removed) != 0; },
                                  std::chrono::seconds(10)));
    EXPECT_FALSE(removed->articleGoneNote());
    UIView::runUpdatePass();
    EXPECT_TRUE(priceOrStockShown(*removed));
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
    // The query is issued only this once. After the sync nothing searches again, so the new name
    // has to reach the results already open.
    source->searchWithQuery("Hand");
    // The name the department row shows (it is made when the row is drawn); empty without the row.
    auto rowName = [&]() -> std::string {
        auto table = search->searchResultsTableView();
        for (long row = 0; row < source->numberOfRowsInSection(*table, 0); ++row) {
            // The returned cell is dropped; the call is made for its effect on the table data,
            // which is read just below.
            source->cellForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(row, 0));
            auto* section = source->tableData().sectionForKey(SearchDatasource::sectionKey(SearchDatasource::kResourceDepartments, false));
            auto department = std::dynamic_pointer_cast<AggregateDepartment>(
                section ? section->valForKey(ZDRIdent32::make(demo::kDemoEditionRenamedDepartment)) : nullptr);
            auto record = department ? department->department() : nullptr;
            // A department can be present before its record has arrived; the loop then goes on,
            // and the surrounding wait asks again.
            if (record) return record->name();
        }
        return {};
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return rowName() == "Hand tools"; }, std::chrono::seconds(10))) << rowName();

    syncEdition(2);
    ASSERT_TRUE(RunLoop::runUntil([&] { return rowName() == demo::kDemoEditionDepartmentName; }, std::chrono::seconds(10)))
        << "the result shows the name from before the sync: " << rowName();
    // Waits for picture reads and decodes to finish, so that the saved picture does not depend on
    // their timing.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !ResourceAccessImpl::picturesBeingRead() && !UIImageDecodeQueue::pending(); },
                                  std::chrono::seconds(20)));
    savePicture(std::string("search-after-sync-") + GetParam() + ".png");
}

// The tablet's row of pages listens to each page's department; the page's department made again after a sync is
// listened to instead of the one it replaced.
class RebuilderHearing : public HierarchyRebuilder {
public:
    RebuilderHearing() : HierarchyRebuilder(std::make_shared<std::vector<std::shared_ptr<platform::UIViewController>>>(), 3) {}
    // Notes the sender and the name, with an empty name for a null record, then passes the call on
    // so the base class still does its own work.
    void updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) override {
        heard.push_back({&aggregate, record ? record->name() : std::string()});
        HierarchyRebuilder::updatedDepartment(record, aggregate);
    }
    // The addresses serve only for comparison with the page's current department and are not
    // dereferenced.
    std::vector<std::pair<const AggregateObject*, std::string>> heard;
};

TEST_P(LeftOpenAfterSyncTest, TheTabletPageIsListenedToWithItsNewDepartment) {
    if (!tablet()) GTEST_SKIP() << "a tablet page";
    launchSynced();
    auto page = std::make_shared<DepartmentTableControllerIPad>();
    page->setServices(delegate->screenServices());
    ASSERT_TRUE(page->initWithNavigatorSelector(
        "initWithDepartment:query:", {},
        {{"department", Value(std::shared_ptr<Object>(AggregateDepartment::makeWithDepartmentId(demo::kDemoEditionRenamedDepartment)))}}));
    showOverWindow(UINavigationController::withRoot(page));
    // Asks the page for its department on every call, because the sync may replace that object; a
    // kept pointer would go on showing "Hand tools".
    auto shownName = [&]() -> std::string {
        auto record = page->department() ? page->department()->department() : nullptr;
        return record ? record->name() : std::string();
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownName() == "Hand tools"; }, std::chrono::seconds(10)));
    auto rebuilder = std::make_shared<RebuilderHearing>();
    // Added once the old name is on show and before the sync, so the listener starts out on the
    // department that is about to be replaced.
    page->addListenerToAggregate(rebuilder);

    syncEdition(2);
    ASSERT_TRUE(RunLoop::runUntil([&] { return shownName() == demo::kDemoEditionDepartmentName; }, std::chrono::seconds(10)));
    ASSERT_TRUE(RunLoop::runUntil([&] {
        // An entry counts only if it came from the department the page holds now and carries the
        // new name. The new name from the replaced object, or "Hand tools" from the current one,
        // does not end the wait.
        for (const auto& [aggregate, name] : rebuilder->heard)
            if (aggregate == page->department().get() && name == demo::kDemoEditionDepartmentName) return true;
        return false;
    }, std::chrono::seconds(10))) << "the rebuilder still listens to the department from before the sync";
    page->removeListenerFromAggregate(rebuilder);
}

// The strings are compared in tablet() and also end up in the picture names. Three cases on two
// devices give six runs, of which the tablet page's case skips itself on the phone.
INSTANTIATE_TEST_SUITE_P(Devices, LeftOpenAfterSyncTest, ::testing::Values("phone", "tablet"));

}  // namespace
