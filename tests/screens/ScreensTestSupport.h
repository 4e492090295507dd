#pragma once
// What the screens' tests share: the toolkit's test ground (a phone at scale 2, the fixed text metric, a manual
// clock, the demo bundle) with the screens' classes registered and the shop configuration in force for the
// list classes; picker objects and stock records a test sets by hand.
#include <gtest/gtest.h>
#include <filesystem>
#include <optional>
#include <string>
#include "foundation/ZDRLocalization.h"
#include "model/RStock.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIWindow.h"
#include "screens/ScreensClasses.h"
#include "screens/checkout/CheckoutScreens.h"
#include "screens/common/CommonScreens.h"
#include "screens/common/ZDRSinglePicker.h"
#include "screens/common/ZDRSinglePickerDatasourceObject.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ToolkitTestSupport.h"
#include "toolkit/services/NavigationServices.h"

namespace screenstest {

inline std::string pictureDir() {
    std::string dir = std::string(SHOPCLIENT_BINARY_DIR) + "/pictures/screens";
    std::filesystem::create_directories(dir);
    return dir;
}

// A stock record with one figure per warehouse.
class FakeStock : public RStock {
public:
    explicit FakeStock(std::vector<int16_t> figures) : RStock(0), figures_(std::move(figures)) {}
    // With the ordered figures per warehouse (0 past the last), a delivery state and, when given, the total for
    // all warehouses.
    FakeStock(std::vector<int16_t> figures, std::vector<int16_t> ordered, uint32_t deliveryState,
              std::optional<int16_t> total = std::nullopt)
        : RStock(deliveryState), figures_(std::move(figures)), ordered_(std::move(ordered)), total_(total) {}
    uint32_t warehouseCount() const override { return uint32_t(figures_.size()); }
    int16_t stockAtIndex(uint32_t index) const override { return index < figures_.size() ? figures_[index] : kNoValue; }
    int16_t orderedAtIndex(uint32_t index) const override {
        if (!ordered_) return RStock::orderedAtIndex(index);
        return index < ordered_->size() ? (*ordered_)[index] : 0;
    }
    int16_t stockForAllWarehouses() const override { return total_ ? *total_ : RStock::stockForAllWarehouses(); }

private:
    std::vector<int16_t> figures_;
    std::optional<std::vector<int16_t>> ordered_;
    std::optional<int16_t> total_;
};

// The picker's object with its answers set by the test.
class FakePickerObject : public ZDRSinglePickerDatasourceObject {
public:
    std::string objectName = "Drill";
    RecordPtr<RStock> stockRecord;
    int32_t step = 1;
    int32_t maximum = 999;
    std::optional<int32_t> perOrder;
    int32_t objectAmount = 0;

    std::string name() override { return objectName; }
    RecordPtr<RStock> stock() override { return stockRecord; }
    int32_t quantityStep() override { return step; }
    int32_t maxQuantity() override { return maximum; }
    std::optional<int32_t> maximumPerOrder() override { return perOrder; }
    int32_t amount() override { return objectAmount; }
    void setAmount(int32_t amount) override { objectAmount = amount; }
};

class ScreensTest : public toolkittest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        registerCommonScreens(platform::ClassRegistry::shared());
        registerCheckoutScreens(platform::ClassRegistry::shared());
        ZDRLocalization::sharedLocalization().setLocaleIdentifier("en");
        platform::UIAlertBase::dismissAllSilently();
        platform::UIAlertBase::clearHistory();
        ZDRSinglePicker::resetShared();
    }
    void TearDown() override {
        advance(1);  // flights in the air land
        ZDRSinglePicker::resetShared();
        platform::UIAlertBase::dismissAllSilently();
        ListShopConfig::set(nullptr);
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::nullopt);
        window.reset();
        ToolkitTest::TearDown();
    }
    // The demo shop's configuration, in force for the list classes.
    void useDemoConfig() {
        loadConfig("demoShop");
        ListShopConfig::set(host->config);
    }
    // A configuration of these entries, in force for the list classes.
    void useConfigBody(const std::string& body) {
        loadBody(body);
        ListShopConfig::set(host->config);
    }
    // Moves the manual clock on and runs what became due on the main loop.
    void advance(double seconds) { platform::RunLoop::main()->runFor(platform::Clock::fromSeconds(seconds)); }
    // A key window of the screen's size.
    std::shared_ptr<platform::UIWindow> makeWindow() {
        window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        return window;
    }
    std::shared_ptr<platform::UIWindow> window;
};

// The navigator a screen is handed, as the router hands it, and the application when a test lets addresses
// leave the screen.
class HandedNavigation : public NavigationServices {
public:
    explicit HandedNavigation(platform::URLNavigator& navigator, platform::UIApplication* application = nullptr)
        : navigator_(navigator), application_(application) {}
    platform::URLNavigator& navigator() const override { return navigator_; }
    platform::UIApplication* application() const override { return application_; }

private:
    platform::URLNavigator& navigator_;
    platform::UIApplication* application_;
};

}  // namespace screenstest
