// The content pages of the demo shop and an article's stock screen, drawn on the phone and on the tablet
// ("content-*.png" and "stock-*.png" in the build's pictures/screens folder).
#include <gtest/gtest.h>
#include "model/AggregateArticle.h"
#include "model/RSupplier.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/catalog/ArticleStockViewController.h"
#include "screens/catalog/PageViewController.h"
#include "screens/catalog/WarehouseStockCell.h"

namespace {

using namespace platform;

class ContentPagesPictureTest : public screenstest::DemoCatalogueFixture {
protected:
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        // Comes after the base setup and replaces the fixed character widths of the other tests,
        // so texts are measured by the font's own metrics when they are checked for cuts.
        screenstest::useFontMetrics();
    }
    // Shows the screen in a navigation controller over the whole window until the picture is taken, once its rows
    // are drawn whole; the picture is checked for cut and illegible texts.
    template <class Screen>
    void show(const std::shared_ptr<Screen>& screen, const std::string& picture) {
        // The navigation view is laid over the window without becoming its root, so the appearance
        // calls are made by hand. The view is taken out again at the end, or it would lie under
        // the next screen.
        auto navigation = UINavigationController::withRoot(screen);
        auto window = delegate->window();
        navigation->view()->setFrame(window->bounds());
        window->addSubview(navigation->view());
        navigation->viewWillAppear(false);
        navigation->viewDidAppear(false);
        EXPECT_TRUE(screenstest::rowsInSightDrawn(*screen->tableView())) << picture;
        savePicture(picture);
        screenstest::expectReadable(*window, picture);
        navigation->view()->removeFromSuperview();
    }
    void showEverything(const std::string& device) {
        launchSynced();
        auto drill = article(1);
        auto wheelbarrow = article(17);
        ASSERT_TRUE(drill->stock());
        ASSERT_TRUE(wheelbarrow->stock());
        // The allowance to block the main thread lives inside this lambda and ends with the load,
        // so it doesn't cover the drawing that follows.
        auto loaded = [&] {
            platform::threadcheck::MainThreadWaitAllowance reading("ContentPagesPictureTest informations");
            return delegate->ra()->loadAllInformationsSynchronous();
        }();
        ASSERT_TRUE(loaded);
        auto informations = *loaded;
        // The same count is expected of the pictures at the end, so every information record has
        // to have a page.
        ASSERT_EQ(informations.size(), 5u);
        auto stock = std::make_shared<ArticleStockViewController>();
        stock->setArticle(drill);
        show(stock, "stock-" + device + ".png");
        auto& table = *stock->tableView();
        ASSERT_EQ(table.numberOfRowsInSection(0), 2);
        auto north = std::dynamic_pointer_cast<WarehouseStockCell>(stock->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_TRUE(north);
        // The expected texts come from the cell's own functions. This proves that 12 in stock and
        // 3 ordered reach the right labels, not how the texts are worded.
        EXPECT_EQ(north->stockLabel()->text(), WarehouseStockCell::stockText(12).text);
        EXPECT_EQ(north->orderedLabel()->text(), WarehouseStockCell::orderedText(3));
        auto markers = std::make_shared<ArticleStockViewController>();
        markers->setArticle(wheelbarrow);
        show(markers, "stock-markers-" + device + ".png");

        // Counting starts at 1, so the first entry is a filler: the first page shown is "overview"
        // and the fifth is "visit". The names follow the order in which the records are walked.
        const char* names[] = {"", "overview", "html", "text", "cells", "visit"};
        int shown = 0;
        for (const auto& [key, object] : informations) {
            auto information = std::dynamic_pointer_cast<RInformation>(object);
            if (!information || !information->page()) continue;
            auto& registry = ClassRegistry::shared();
            // The screen is made by class name through the registry, so a missing registration
            // fails here.
            auto page = registry.createAs<PageViewController>(registry.resolve("PageViewController"));
            ASSERT_TRUE(page);
            page->initWithNavigatorURL("catalog/article/detail/information",
                                       {{"page", Value(std::const_pointer_cast<Object>(std::static_pointer_cast<const Object>(information->page())))}});
            int index = ++shown;
            // A sixth page would be named "more", which keeps the index inside the array until the
            // count below reports it.
            show(page, std::string("content-") + (index < 6 ? names[index] : "more") + "-" + device + ".png");
            EXPECT_GT(page->tableView()->numberOfSections(), 0);
        }
        EXPECT_EQ(shown, 5);
    }
};

TEST_F(ContentPagesPictureTest, OnThePhone) { showEverything("phone"); }

TEST_F(ContentPagesPictureTest, OnTheTablet) {
    // The profile is switched first and the screen reset after it, so that the screen takes up the
    // tablet's measures before the application is launched.
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    showEverything("tablet");
}

}  // namespace
