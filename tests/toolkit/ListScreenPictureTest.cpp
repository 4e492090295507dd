#include <gtest/gtest.h>
#include <filesystem>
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
    for (const auto& [id, name] : departments) {
        list.push_back(element(id, "AggregateDepartment"));
        names[id] = name;
    }
    for (const auto& [id, name] : articles) {
        list.push_back(element(id, "AggregateArticle"));
        names[id] = name;
    }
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
    auto picture = window->snapshotImage(1);
    TestCell::text = nullptr;
    ASSERT_TRUE(picture);
    auto path = std::filesystem::path(SHOPCLIENT_BINARY_DIR) / "list-screen.png";
    EXPECT_TRUE(picture->writePNG(path.string()));
    // The first section header lies below the navigation bar in its configured colour.
    auto header = table->rectForHeaderInSection(0);
    auto at = table->convertPointToView(platform::CGPointMake(300, header.origin.y + 10), nullptr);
    auto pixel = picture->bitmap().rgbaAt(int(at.x), int(at.y));
    EXPECT_EQ(pixel.r, 40);
    EXPECT_EQ(pixel.g, 40);
}

}  // namespace
