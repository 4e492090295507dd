// Configured cells of the demo configuration over aggregates of the demo catalogue, synced through the real
// engine from the demo server on loopback: the cells read the aggregates by key path into their records, and
// an image element shows the icon record once the aggregate has it.
#include <gtest/gtest.h>
#include <filesystem>

#include "AggregateTestSupport.h"
#include "DemoCatalogueSupport.h"
#include "ModelTestSupport.h"
#include "config/ObservingDispatcher.h"
#include "config/ViewHost.h"
#include "config/ZDRConfigurationContainer.h"
#include "config/ZDRConfigurationElement.h"
#include "config/ZDRConfiguredButton.h"
#include "config/ZDRConfiguredContainerView.h"
#include "config/ZDRConfiguredImageView.h"
#include "config/ZDRConfiguredLabel.h"
#include "config/ZDRElementConfiguration.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Bundle.h"
#include "platform/ui/UIWindow.h"

using namespace modeltest;
using namespace platform;

namespace {

std::string demoBundle() { return std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo"; }

class CellsHost : public config::ConfigHost, public config::ViewHost {
public:
    std::shared_ptr<config::ZDRShopConfig> config;
    std::optional<std::string> localUserShopConfig() override { return std::string("demoShop"); }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const Error*) override { return {}; }
    std::shared_ptr<const config::ZDRShopConfig> shopConfig() override { return config; }
};

// What a list's data source does when an aggregate's icon arrives: it has the dispatcher update the element.
class IconRedraw : public IconListener {
public:
    std::shared_ptr<config::ObservingDispatcher> dispatcher;
    config::ZDRConfiguredImageView* view = nullptr;
    int icons = 0;
    void updatedIcon(const RecordPtr<RImage>&, AggregateObject& aggregate) override {
        ++icons;
        dispatcher->updateViewForObject(aggregate.shared_from_this(), view->configuration());
    }
    void loadIconError(const ErrorPtr&, AggregateObject&) override {}
};

class AggregateConfiguredCellsTest : public ::testing::Test, protected SyncedDemoCatalogue {
protected:
    void SetUp() override {
        RunLoop::main();
        syncDemoCatalogue();
        RecordContext::setShopSource([shop = services->shop] { return shop; });

        Bundle::setMainBundlePath(demoBundle());
        ZDRLocalization::sharedLocalization().setBundle(Bundle::bundleWithPath(demoBundle()));
        config::installElementConfigurationConverter();
        config::ZDRConfiguredImageView::forgetPlaceholder();
        config::ZDRConfiguredButton::forgetImages();
        host->config = std::make_shared<config::ZDRShopConfig>(host, [](const std::string& file) -> std::optional<std::string> {
            auto path = std::filesystem::path(demoBundle()) / file;
            if (!std::filesystem::exists(path)) return std::nullopt;
            return path.string();
        });
        ASSERT_FALSE(host->config->lastError());
        services->shopConfig = host->config;
        AggregateUtil::resetKeptValues();
        config::ViewHost::setCurrent(host);
    }
    void TearDown() override {
        RunLoop::main()->runPending();
        config::ViewHost::setCurrent({});
        config::ZDRShopConfig::setCellConfigurationConverter({});
        Bundle::setMainBundlePath("");
        RecordContext::reset();
        AggregateUtil::resetKeptValues();
        AggregateArticle::resetClassSettings();
        if (access.ra) access.ra->shutDown();
    }

    std::shared_ptr<AggregateArticle> loadedArticle(uint32_t id) {
        auto aggregate = AggregateArticle::make(id);
        EXPECT_TRUE(RunLoop::runUntil([&] { return aggregate->article() && aggregate->price() && aggregate->stock(); }))
            << "article " << id;
        return aggregate;
    }

    std::shared_ptr<config::ZDRConfiguredContainerView> cellFor(const std::shared_ptr<AggregateArticle>& article,
                                                                const std::string& cell, CGRect frame) {
        auto view = std::make_shared<config::ZDRConfiguredContainerView>(frame);
        view->setBackgroundColor(UIColor::whiteColor());
        dispatcher->registerObject(article, config::ZDRConfigurationContainer::configurationWithName(cell), view);
        return view;
    }

    template <class T>
    static std::vector<T*> elementViews(config::ZDRConfiguredContainerView& cell) {
        std::vector<T*> views;
        for (auto& sub : cell.subviews())
            if (const auto& view = *sub; typeid(view) == typeid(T)) views.push_back(static_cast<T*>(sub.get()));
        return views;
    }
    static config::ZDRConfiguredLabel* labelFor(config::ZDRConfiguredContainerView& cell, const std::string& keyPath) {
        for (auto* label : elementViews<config::ZDRConfiguredLabel>(cell))
            if (label->configuration()->keyPath() == keyPath) return label;
        return nullptr;
    }

    std::shared_ptr<CellsHost> host = std::make_shared<CellsHost>();
    std::shared_ptr<config::ObservingDispatcher> dispatcher = std::make_shared<config::ObservingDispatcher>();
};

}  // namespace

// A discounted paint with an icon and a plain drill in the demo's rebate cell, and the screwdriver set in
// its plain article cell; drawn to "pictures/model/configured-aggregate-cells.png".
TEST_F(AggregateConfiguredCellsTest, DemoCellsShowSyncedAggregates) {
    auto paint = loadedArticle(29);  // rebate price, icon 5
    auto drill = loadedArticle(1);   // plain price, icon 1
    auto screwdrivers = loadedArticle(7);
    ASSERT_TRUE(paint->price()->isRebate());

    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 240));
    window->setBackgroundColor(UIColor::colorWithWhite(0.9));
    auto rebateCell = cellFor(paint, "articleRebateCell", CGRectMake(0, 0, 320, 80));
    auto plainCell = cellFor(drill, "articleRebateCell", CGRectMake(0, 81, 320, 80));
    auto articleCell = cellFor(screwdrivers, "articleCell", CGRectMake(0, 162, 320, 70));
    for (auto& cell : {rebateCell, plainCell, articleCell}) window->addSubview(cell);

    // The icon elements redraw when their aggregate's icon arrives (the update works the conditions out again).
    std::vector<std::shared_ptr<IconRedraw>> redraws;
    std::vector<platform::Subscription> listening;
    for (auto [article, cell] : {std::pair{paint, rebateCell}, std::pair{drill, plainCell}}) {
        auto redraw = std::make_shared<IconRedraw>();
        redraw->dispatcher = dispatcher;
        redraw->view = elementViews<config::ZDRConfiguredImageView>(*cell).at(0);
        listening.push_back(article->addIconListener(redraw));
        redraws.push_back(redraw);
    }
    UIView::runUpdatePass();  // the first drawing reads "icon", which asks for it
    EXPECT_FALSE(redraws[0]->view->configurationElement()->condition()->conditionValue());  // no icon yet
    ASSERT_TRUE(RunLoop::runUntil([&] { return redraws[0]->icons && redraws[1]->icons; }));
    RunLoop::main()->runPending();
    UIView::runUpdatePass();

    // Texts from the records, through the aggregates.
    EXPECT_EQ(labelFor(*rebateCell, "name")->currentText(), paint->article()->name());
    EXPECT_EQ(labelFor(*rebateCell, "name")->currentText(), "Wandfarbe Weiß 10 l");
    EXPECT_EQ(labelFor(*rebateCell, "stock.deliveryState")->currentText(), "auf Lager");
    EXPECT_EQ(labelFor(*articleCell, "name")->currentText(), "Schraubendreher-Set");
    auto prices = elementViews<config::ZDRConfiguredPrice>(*rebateCell);
    ASSERT_EQ(prices.size(), 2u);
    for (auto* price : prices) {
        auto expected = paint->priceLinesWithKeyPath(*price->configuration()->keyPath()).value_or(std::vector<std::string>{});
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(price->lines(), expected) << *price->configuration()->keyPath();
    }
    EXPECT_NE(prices[0]->lines(), prices[1]->lines());  // the old price and the one paid
    // The rebate banner shows for the discounted paint only.
    auto banner = [](config::ZDRConfiguredContainerView& cell) {
        return elementViews<config::ZDRConfiguredRebateBanner>(cell).at(0)->configurationElement()->condition()->conditionValue();
    };
    EXPECT_TRUE(banner(*rebateCell));
    EXPECT_FALSE(banner(*plainCell));
    // So does the struck-through old price.
    auto oldPrice = [](config::ZDRConfiguredContainerView& cell) {
        for (auto* price : elementViews<config::ZDRConfiguredPrice>(cell))
            if (price->configuration()->keyPath() == "price.rebatePrice")
                return price->configurationElement()->condition()->conditionValue();
        return true;
    };
    EXPECT_TRUE(oldPrice(*rebateCell));
    EXPECT_FALSE(oldPrice(*plainCell));

    // The image elements show the aggregates' icon records.
    auto icon = elementViews<config::ZDRConfiguredImageView>(*rebateCell).at(0)->currentImage();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, paint->icon()->image());
    EXPECT_EQ(elementViews<config::ZDRConfiguredImageView>(*plainCell).at(0)->currentImage(), drill->icon()->image());

    std::string dir = std::string(SHOPCLIENT_BINARY_DIR) + "/pictures/model";
    std::filesystem::create_directories(dir);
    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(dir + "/configured-aggregate-cells.png"));
}

// The screens register an aggregate with its cell at once, before its records have arrived. The elements'
// conditions, worked out while nothing was there, follow the records when the object's view is updated and
// when the object is registered again with a new cell.
TEST_F(AggregateConfiguredCellsTest, ConditionsFollowAnObjectRegisteredBeforeItsRecords) {
    auto condition = [](config::ZDRConfiguredContainerView& cell, const std::string& keyPath) {
        for (auto& sub : cell.subviews())
            if (auto* element = dynamic_cast<config::ZDRConfiguredSubViewProtocol*>(sub.get()))
                if (element->configuration()->keyPath() == keyPath)
                    return element->configurationElement()->condition()->conditionValue();
        ADD_FAILURE() << "no element for " << keyPath;
        return false;
    };
    auto banner = [](config::ZDRConfiguredContainerView& cell) {  // shown for "rebate gt 0"
        return elementViews<config::ZDRConfiguredRebateBanner>(cell).at(0)->configurationElement()->condition()->conditionValue();
    };
    struct Case {
        const char* name;
        bool registerAgain;  // else the object's view is updated
    } cases[] = {{"updated", false}, {"registered again", true}};
    for (const auto& c : cases) {
        auto dispatcherOfCase = std::make_shared<config::ObservingDispatcher>();
        dispatcher = dispatcherOfCase;
        auto paint = AggregateArticle::make(29);  // a rebate price
        auto cell = cellFor(paint, "articleRebateCell", CGRectMake(0, 0, 320, 80));
        // Worked out before the records are there (the engine answers on its own thread, so only what was asked
        // before the records came can be held to "no").
        bool name = condition(*cell, "name"), price = condition(*cell, "price.salesPrice"), rebate = banner(*cell);
        bool early = !paint->article() && !paint->price();
        if (early) {
            EXPECT_FALSE(name || price || rebate) << c.name;
        }
        ASSERT_TRUE(RunLoop::runUntil([&] { return paint->article() && paint->price() && paint->stock(); })) << c.name;
        if (early) {
            EXPECT_FALSE(condition(*cell, "name")) << c.name << ": kept until something says the object changed";
        }

        if (c.registerAgain) {
            cell = cellFor(paint, "articleRebateCell", CGRectMake(0, 0, 320, 80));
        } else {
            auto* name = labelFor(*cell, "name");
            ASSERT_TRUE(name);
            dispatcher->updateViewForObject(paint, name->configuration());
            RunLoop::main()->runPending();
        }
        EXPECT_TRUE(condition(*cell, "name")) << c.name;
        EXPECT_TRUE(condition(*cell, "price.salesPrice")) << c.name;
        EXPECT_TRUE(condition(*cell, "price.rebatePrice")) << c.name;
        EXPECT_TRUE(banner(*cell)) << c.name;
    }
}
