/*
 * Draws two list screens into PNG files and checks a few facts about each. Both tests register the
 * test cell, put a list configuration in force, build TestElement rows beside a map from id to
 * label, hook that map into the static TestCell functions, show a ListScreen and take a snapshot
 * once it has settled. The second test first reads its records and icons from the demo catalogue
 * and waits for an AsyncImageLoader. The hooks refer to locals of the test, so they have to be
 * cleared before it returns.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include "DemoShopCatalogue.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RImage.h"
#include "model/ResourceIds.h"
#include "platform/RunLoop.h"
#include "toolkit/AsyncImageLoader.h"
#include "ListScreenSupport.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

using namespace listtest;

namespace {

class ListScreenPictureTest : public uitest::ControllerTest {};

// A grouped list screen of departments and articles (section headers, zebra rows, a selected row), drawn to
// "list-screen.png" in the build directory.
TEST_F(ListScreenPictureTest, AGroupedListScreenIsDrawn) {
    registerTestCell();
    ScopedListConfig config(R"(
        <boolean name="suppressSectionHeadersGlobal" value="false"/>
        <color name="sectionHeaderBackgroundColor" red="40" green="40" blue="40"/>
        <color name="sectionHeaderTextColor" red="255" green="255" blue="255"/>
        <font name="sectionHeaderFont" type="boldSystemFont" size="13"/>
        <catalog><float name="articleRowHeight" value="44"/><float name="departmentRowHeight" value="44"/></catalog>)");
    const std::vector<std::pair<uint32_t, std::string>> departments{{10, "Tools"}, {11, "Garden"}, {12, "Paint"}};
    const std::vector<std::pair<uint32_t, std::string>> articles{
        {1001, "Claw hammer 450 g"}, {1002, "Screwdriver set, 6 pieces"}, {1003, "Spirit level 60 cm"},
        {1004, "Garden hose 20 m"},  {1005, "Wall paint white, 10 l"},    {1006, "Paint roller 25 cm"},
        {1007, "Cordless drill 18 V"}};
    std::map<uint32_t, std::string> names;
    std::vector<DatasourceElementPtr> list;
    // No section name is given, so each element reports its class name as its section; this yields
    // the two sections expected below.
    for (const auto& [id, name] : departments) {
        list.push_back(element(id, "AggregateDepartment"));
        names[id] = name;
    }
    for (const auto& [id, name] : articles) {
        list.push_back(element(id, "AggregateArticle"));
        names[id] = name;
    }
    // An article's label starts with its id, so 1001 reads "1001  Claw hammer 450 g", while a
    // department shows its name alone.
    TestCell::text = [&names](const AsynchronousDatasourceElement& e) {
        auto id = static_cast<const TestElement&>(e).id();
        return (e.className() == "AggregateArticle" ? std::to_string(id) + "  " : std::string()) + names[id];
    };
    auto screen = std::make_shared<ListScreen>(ZDRAsyncFetchedResultsController::make()->isGrouped());
    screen->setTitle("Catalogue");
    screen->setObjectList(list);
    window->setRootViewController(platform::UINavigationController::withRoot(screen));
    settle();
    auto table = screen->tableView();
    EXPECT_EQ(table->numberOfSections(), 2);
    table->selectRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1), false, platform::UITableViewScrollPosition::None);
    window->layoutIfNeeded();
    turn();
    // At scale 1 a point is one pixel, so the window point computed below can index the bitmap
    // directly.
    auto picture = window->snapshotImage(1);
    // Cleared before the assertion, which returns from the test on failure and would leave the
    // static hook with a reference to a dead map.
    TestCell::text = nullptr;
    ASSERT_TRUE(picture);
    auto path = std::filesystem::path(SHOPCLIENT_BINARY_DIR) / "list-screen.png";
    EXPECT_TRUE(picture->writePNG(path.string()));
    // The first section header lies below the navigation bar in its configured colour.
    auto header = table->rectForHeaderInSection(0);
    // The sample lies 10 points below the header's top edge; the null target view converts it from
    // table to window coordinates, the space the snapshot covers.
    auto at = table->convertPointToView(platform::CGPointMake(300, header.origin.y + 10), nullptr);
    auto pixel = picture->bitmap().rgbaAt(int(at.x), int(at.y));
    EXPECT_EQ(pixel.r, 40);
    EXPECT_EQ(pixel.g, 40);
}

// The demo catalogue's root department as a list screen: its departments and the articles of "Powertools"
// (with their icons, loaded through the image loader from the demo's icon records on an engine thread), all read
// from the catalogue's records in their stored layouts; drawn to "demo-catalogue-list.png".
TEST_F(ListScreenPictureTest, TheDemoCatalogueAsAListScreen) {
    registerTestCell();
    ScopedListConfig config(R"(
        <boolean name="suppressSectionHeadersGlobal" value="false"/>
        <color name="sectionHeaderBackgroundColor" red="0" green="84" blue="147"/>
        <color name="sectionHeaderTextColor" red="255" green="255" blue="255"/>
        <font name="sectionHeaderFont" type="boldSystemFont" size="13"/>
        <catalog><float name="articleRowHeight" value="44"/><float name="departmentRowHeight" value="44"/></catalog>)");
    // A file that can't be opened gives an empty vector and no error here, so a wrong path shows
    // only in what is made from the bytes.
    auto file = [](const std::string& name) {
        std::ifstream in(demo::demoCatalogueDirectory() + "/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    auto department = [&](uint32_t id) {
        auto bytes = file("shop-1/department-" + std::to_string(id) + ".bin");
        ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
        return std::make_shared<RDepartment>(buffer);
    };
    std::map<uint32_t, std::string> names;
    std::map<uint32_t, uint32_t> iconOf;
    std::vector<DatasourceElementPtr> list;
    auto root = department(100);
    for (uint32_t id : root->childrenIds()) {
        auto child = department(id);
        names[id] = child->name();
        if (child->iconId()) iconOf[id] = *child->iconId();
        list.push_back(element(id, "AggregateDepartment"));
    }
    auto powertools = department(110);
    ASSERT_FALSE(powertools->articleIds().empty());
    for (uint32_t id : powertools->articleIds()) {
        auto bytes = file("shop-1/article-" + std::to_string(id) + ".bin");
        ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
        RArticle article(buffer);
        names[id] = article.number() + "  " + article.name();
        if (article.iconId()) iconOf[id] = *article.iconId();
        list.push_back(element(id, "AggregateArticle"));
    }
    ASSERT_GE(list.size(), 4u);
    ASSERT_FALSE(iconOf.empty());

    // The icons: each distinct id asked once, delivered from an engine thread.
    std::vector<uint32_t> iconIds;
    // The order of this vector fixes the loader's image indexes. It has one entry per element with
    // an icon, in element id order, so an icon shared by two elements is listed twice.
    for (const auto& [id, icon] : iconOf) iconIds.push_back(icon);
    struct Done : AsyncImageLoaderDelegate {
        bool finished = false;
        void didFinishLoading(AsyncImageLoader&) override { finished = true; }
    };
    auto done = std::make_shared<Done>();
    std::vector<std::thread> engine;
    auto loader = AsyncImageLoader::make(done, kResourceIcon, iconIds, {{"x", "50"}, {"y", "50"}},
        [&](uint32_t, const ZDRIdentPtr& key, const std::shared_ptr<AsyncImageLoader>& receiver) {
            // Id 7 would be read from "shared/icon-7-50.png". The "-50" is fixed text, so another
            // size in the x and y arguments above needs a change here too.
            uint32_t id = static_cast<const ZDRIdent32WithArgs&>(*key).id32();
            auto bytes = file("shared/icon-" + std::to_string(id) + "-50.png");
            // The thread owns copies of the bytes and of the shared receiver, so it uses no local
            // of this callback and keeps the loader alive until the icon is handed over.
            engine.emplace_back([receiver, id, bytes] {
                receiver->setIcon(std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(bytes))), id, false);
            });
        });
    // Joining comes before the next assertion because a failed one returns, and destroying a
    // joinable std::thread terminates the process. After the loop each setIcon call has returned,
    // and the run loop is turned until the delegate has been told.
    for (auto& t : engine) t.join();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return done->finished; }));
    EXPECT_EQ(loader->failCount(), 0u);

    TestCell::text = [&names](const AsynchronousDatasourceElement& e) { return names[static_cast<const TestElement&>(e).id()]; };
    // Goes from element id to icon id to loader index. With iconOf {10: 5, 11: 7} the vector is
    // {5, 7}, so element 11 finds icon 7 at index 1. An element without an icon gets null, which
    // makes the cell use its wider label.
    TestCell::icon = [&](const AsynchronousDatasourceElement& e) -> platform::UIImagePtr {
        auto it = iconOf.find(static_cast<const TestElement&>(e).id());
        if (it == iconOf.end()) return nullptr;
        for (size_t i = 0; i < iconIds.size(); ++i)
            if (iconIds[i] == it->second) return loader->imageAtIndex(i);
        return nullptr;
    };
    auto screen = std::make_shared<ListScreen>(true);
    screen->setTitle(root->name());
    screen->setObjectList(list);
    window->setRootViewController(platform::UINavigationController::withRoot(screen));
    settle();
    window->layoutIfNeeded();
    turn();
    auto picture = window->snapshotImage(1);
    // Both hooks refer to locals of this test, so they are reset before the assertion can leave
    // it.
    TestCell::text = nullptr;
    TestCell::icon = nullptr;
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG((std::filesystem::path(SHOPCLIENT_BINARY_DIR) / "demo-catalogue-list.png").string()));
    EXPECT_EQ(screen->tableView()->numberOfSections(), 2);
}

}  // namespace
