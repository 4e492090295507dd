// The suppliers screen over the synced demo catalogue: the suppliers are read off the main thread, so the list
// shows empty when the screen is made and fills when they arrive, also under a search begun before they came
// ("suppliers-from-store-*.png" in the build's pictures/screens folder, looked at).
#include <gtest/gtest.h>
#include <map>
#include "DemoInfoContent.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/info/SupplierCell.h"
#include "screens/info/SuppliersViewController.h"

namespace {

class SuppliersFromStoreTest : public screenstest::DemoCatalogueFixture {
protected:
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
        // The suppliers the demo server's executable adds fill the list's sections, as in the application.
        server.withCatalogue([](demo::DemoCatalogue& catalogue) { demo::addInfoContent(catalogue, demo::kDemoShopId); });
    }
    void TearDown() override {
        if (suppliersNavigation) suppliersNavigation->view()->removeFromSuperview();
        suppliersNavigation.reset();
        DemoCatalogueFixture::TearDown();
    }
    // The screen with the delegate's services, in a navigation controller over the delegate's window; its view
    // is loaded, and the main loop has not turned since.
    std::shared_ptr<SuppliersViewController> showSuppliersScreen() {
        auto screen = makeScreen<SuppliersViewController>();
        suppliersNavigation = platform::UINavigationController::withRoot(screen);
        showOverWindow(suppliersNavigation);
        return screen;
    }
    static std::string supplierNameAt(platform::UITableView& table, long section, long row) {
        auto cell = std::dynamic_pointer_cast<SupplierCell>(table.cellForRowAtIndexPath({section, row}));
        return cell ? cell->nameLabel()->text() : std::string("(no cell)");
    }

    std::shared_ptr<platform::UINavigationController> suppliersNavigation;
};

TEST_F(SuppliersFromStoreTest, TheListFillsWhenTheStoredSuppliersArrive) {
    launchSynced();
    auto screen = showSuppliersScreen();
    auto source = screen->suppliersDatasource();
    auto& table = *screen->tableView();
    // Made without waiting for the stores: nothing yet.
    EXPECT_FALSE(source->hasSuppliers());
    EXPECT_EQ(table.numberOfSections(), 0);
    savePictureWithoutATurn("suppliers-from-store-1-before.png");

    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return source->hasSuppliers(); }, std::chrono::seconds(20)));
    ASSERT_GT(table.numberOfSections(), 5);
    // Names that begin with a digit or an accented letter lead, under no title.
    EXPECT_EQ(source->currentKeys().front(), "0");
    EXPECT_EQ(supplierNameAt(table, 0, 0), "3D Druck AG");
    EXPECT_EQ(source->titleForHeaderInSection(table, 1), "A");
    EXPECT_EQ(supplierNameAt(table, 1, 0), "ABC Garten");
    EXPECT_EQ(supplierNameAt(table, 1, 1), "Alpina Werkzeug");
    EXPECT_FALSE(source->sectionIndexTitlesForTableView(table).empty());
    savePicture("suppliers-from-store-2-after.png");
}

TEST_F(SuppliersFromStoreTest, ASearchBegunBeforeTheSuppliersArriveFindsThemWhenTheyCome) {
    launchSynced();
    auto screen = showSuppliersScreen();
    auto source = screen->suppliersDatasource();
    auto& bar = *screen->searchBar();
    source->searchBarTextDidBeginEditing(bar);
    bar.setText("elec");
    source->textDidChange(bar, "elec");
    EXPECT_TRUE(source->isSearching());
    EXPECT_TRUE(source->currentKeys().empty());  // nothing to search in yet

    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return source->hasSuppliers(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(source->isSearching());
    ASSERT_FALSE(source->currentKeys().empty());
    bool found = false;
    for (long section = 0; section < long(source->currentKeys().size()); ++section)
        for (const auto& supplier : source->suppliersInSection(section)) found = found || supplier->name() == "Electra Lighting";
    EXPECT_TRUE(found);
    // Ending the search shows every supplier.
    source->searchDisplayControllerDidEndSearch(*screen->searchController());
    EXPECT_FALSE(source->isSearching());
    EXPECT_GT(screen->tableView()->numberOfSections(), 5);
}

TEST_F(SuppliersFromStoreTest, NoTwoSuppliersListTheSameDepartment) {
    // A supplier opens its departments under its own name: a department listed by two suppliers shows one
    // supplier's articles under the other's name.
    launchSynced();
    auto screen = showSuppliersScreen();
    auto source = screen->suppliersDatasource();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return source->hasSuppliers(); }, std::chrono::seconds(20)));
    std::map<uint32_t, std::string> owner;
    for (long section = 0; section < long(source->currentKeys().size()); ++section)
        for (const auto& supplier : source->suppliersInSection(section))
            for (uint32_t department : supplier->departmenIds()) {
                auto [it, first] = owner.emplace(department, supplier->name());
                EXPECT_TRUE(first) << "department " << department << " of " << it->second << " and " << supplier->name();
            }
    EXPECT_TRUE(owner.count(202));  // the lights' maker keeps its own
}

}  // namespace
