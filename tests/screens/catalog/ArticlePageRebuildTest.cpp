// The tablet shell's row of pages rebuilt for an article page opened from outside the row (a hit of the bar's
// search popover): the page is made before its article record is read, and the rebuilder waits for the record
// (it names the parent department) before it finishes the row. It must hear the record arrive, or the row stays
// empty for good and the article never shows.
#include <gtest/gtest.h>
#include "platform/RunLoop.h"
#include "platform/ui/UIScreen.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/catalog/ArticleDetailViewControllerIPad.h"
#include "shell/HierarchyRebuilder.h"
#include "platform/DeviceProfile.h"

namespace {

using namespace platform;

class ArticlePageRebuildTest : public screenstest::DemoCatalogueFixture {
protected:
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        DeviceProfile::setCurrent(DeviceProfile::tablet());
        UIScreen::mainScreen()->reset();
    }
};

TEST_F(ArticlePageRebuildTest, AnArticlePageNotYetLoadedIsPlacedOnceItsRecordArrives) {
    launchSynced();
    const uint32_t jigsaw = 4;
    auto page = std::make_shared<ArticleDetailViewControllerIPad>();
    page->setServices(delegate->screenServices());
    page->initWithArticle(std::to_string(jigsaw), {});
    ASSERT_FALSE(page->instanceLoaded()) << "the page must come before its record, as a search hit's does";

    auto pages = std::make_shared<std::vector<std::shared_ptr<UIViewController>>>();
    auto rebuilder = HierarchyRebuilder::make(pages, 2);
    struct Finished : HierarchyRebuilderDelegate {
        void rebuildFinished(int32_t action) override { actions.push_back(action); }
        std::vector<int32_t> actions;
    };
    auto finished = std::make_shared<Finished>();
    rebuilder->setHierarchyRebuilderDelegate(finished);
    std::vector<uint32_t> asked;
    rebuilder->setDepartmentLoader([&](uint32_t id, std::shared_ptr<DepartmentReceiver>) { asked.push_back(id); });
    rebuilder->rebuildHierarchyForController(page);

    ASSERT_TRUE(RunLoop::runUntil([&] { return !asked.empty() || !finished->actions.empty(); }, std::chrono::seconds(10)))
        << "the rebuilder never heard the article arrive; the row of pages stays empty";
    ASSERT_TRUE(page->instanceLoaded());
    ASSERT_FALSE(pages->empty());
    EXPECT_EQ(pages->front(), page);
    // With a parent named, its department is asked for next; the demo's articles name none, and the row is
    // finished with the article page in front.
    if (auto parent = page->parentId()) EXPECT_EQ(asked, std::vector<uint32_t>{*parent});
    else EXPECT_EQ(finished->actions, std::vector<int32_t>{HierarchyRebuilder::kRebuild});
    page->removeListenerFromAggregate(rebuilder);
}

}  // namespace
