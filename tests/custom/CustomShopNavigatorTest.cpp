// The customer's router: the information screens it replaces in the map, its department screens by style,
// device and root flag, and the application delegate choosing it by name.
#include <gtest/gtest.h>
#include <sstream>
#include "custom/CustomClasses.h"
#include "custom/CustomShopNavigator.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Driver.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/ShellClasses.h"
#include "shell/ShellTestSupport.h"

using namespace platform;

namespace {

// A department whose behaviour hangs on one optional style. A missing style also makes isLoaded()
// false, so the rows with std::nullopt stand for a record that has not arrived. requestRecord()
// drops its callback, so no record arrives later in a test either.
class StyledDepartment : public RoutedDepartment {
public:
    explicit StyledDepartment(std::optional<int64_t> style) : style_(style) {}
    std::string identifier() const override { return "5"; }
    bool isLoaded() const override { return style_.has_value(); }
    void requestRecord(std::function<void()>) override {}
    void cancelRecordRequest() override {}
    std::optional<int64_t> style() const override { return style_; }
    bool hasChildren() const override { return false; }

private:
    std::optional<int64_t> style_;
};

// The members are made in the order of their declaration: the shop before the services that take
// it, the navigator before the router that is given its address. Destruction runs backwards, so
// the router goes before the navigator it points to.
class CustomShopNavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        shop->write("test", "<info><string name=\"URLscheme\" value=\"shop\"/></info>");
        // The fallback is entered ahead of the router's own entries. The first test relies on this
        // order: it counts one entry on top of the router's and reads the router's last three from
        // the end of the map.
        navigator.urlMap().fromPush("*", "WebViewController");
        router->addToURLMap(navigator.urlMap());
    }
    void TearDown() override { DeviceProfile::resetCurrent(); }

    std::shared_ptr<shelltest::ConfiguredShop> shop = std::make_shared<shelltest::ConfiguredShop>();
    shelltest::ScopedShop services{shop};
    URLNavigator navigator;
    std::shared_ptr<CustomShopNavigator> router = std::make_shared<CustomShopNavigator>(&navigator);
};

TEST_F(CustomShopNavigatorTest, InformationAndTermsOpenContentPages) {
    const auto& entries = navigator.urlMap().entries();
    ASSERT_EQ(entries.size(), 1 + ShopNavigator::entryCount());  // the fallback and the router's entries, none lost or doubled
    std::vector<std::string> last;
    // The replaced screens are read by position. The index is unsigned, so the loop needs at least
    // three entries: with 20 it reads 17, 18 and 19, with two the start would wrap to a huge
    // number and nothing would be compared.
    for (size_t i = entries.size() - 3; i < entries.size(); ++i)
        last.push_back(entries[i].pattern + " " + (entries[i].kind == URLMapKind::Push ? "push " : "? ") + entries[i].className);
    EXPECT_EQ(last, (std::vector<std::string>{"shop://info/overview push InfoPageViewController",
                                              "shop://info/fromAccount push InfoPageViewController",
                                              "shop://info/terms push TermsAndConditionsPageViewController"}));
    struct Case {
        const char* url;
        const char* screen;
    } cases[] = {
        {"shop://info/overview", "InfoPageViewController"},
        {"shop://info/fromAccount", "InfoPageViewController"},
        {"shop://info/terms", "TermsAndConditionsPageViewController"},
        {"shop://info/contact", "ContactViewController"},
        {"shop://info/deliverycost", "DeliveryCostViewController"},
    };
    // The contact and delivery cost rows are neighbours under info/ that keep their screens, so a
    // replacement that reached too far would show here.
    for (const auto& c : cases) EXPECT_EQ(navigator.urlMap().match(c.url).entry->className, c.screen) << c.url;

    // The content pages are screens of a later subsystem: until they exist the URL is not available.
    EXPECT_EQ(ShopNavigator::missingScreen(navigator.urlMap(), "shop://info/terms"), "TermsAndConditionsPageViewController");
    std::ostringstream out, err;
    Driver driver(out, err);
    driver.registerApplicationCommands(navigator);
    // The error text is compared as a whole: its prefix "script:1:" is the name given to run() and
    // the line of the command in this script.
    std::istringstream script("open shop://info/overview\n");
    EXPECT_EQ(driver.run(script, "script"), 1);
    EXPECT_EQ(err.str(), "script:1: not available: shop://info/overview (the screen InfoPageViewController is not built yet)\n");
}

TEST_F(CustomShopNavigatorTest, DepartmentScreenByStyleDeviceAndRoot) {
    // Style 1 gives the grid at the root only and falls back to the table below it. The suffix for
    // the tablet is not added everywhere: style 3 at the root on a tablet still gives the plain
    // table. A style without a screen, such as 5 or -1, gives an empty name and not the table.
    struct Case {
        std::optional<int64_t> style;
        bool root;
        bool tablet;
        const char* screen;
    } cases[] = {
        {0, false, false, "DepartmentTableController"},
        {0, false, true, "DepartmentTableControllerIPad"},
        {std::nullopt, false, false, "DepartmentTableController"},  // not loaded yet: style 0
        {std::nullopt, true, true, "DepartmentTableControllerIPad"},
        {1, true, false, "DepartmentGridController"},
        {1, true, true, "DepartmentGridControllerIPad"},
        {1, false, false, "DepartmentTableController"},
        {1, false, true, "DepartmentTableControllerIPad"},
        {2, false, true, "DepartmentShowcaseViewController"},
        {3, true, true, "DepartmentTableController"},
        {4, false, false, "DepartmentStretchViewController"},
        {5, false, false, ""},
        {7, true, true, ""},
        {-1, false, false, ""},
    };
    for (const auto& c : cases) {
        // The device is no argument of the call but process-wide state, so it is set for each row
        // before the question is asked; TearDown() resets it.
        DeviceProfile::setCurrent(c.tablet ? DeviceProfile::tablet() : DeviceProfile::phone());
        EXPECT_EQ(router->departmentClassForAggregate(StyledDepartment(c.style), c.root), c.screen)
            << (c.style ? *c.style : -99) << " root " << c.root << " tablet " << c.tablet;
    }
    // The department URL's screen: below the root a style-1 department opens the table screen.
    shelltest::ScopedScreens screens({"DepartmentTableController"});
    // Set again so that this part does not depend on which device the last row of the table left
    // behind.
    DeviceProfile::setCurrent(DeviceProfile::phone());
    // Style 1 is the one whose screen differs by the root flag. At the root it would be the grid,
    // so getting the table proves that the URL's route asks with root false.
    auto department = std::make_shared<StyledDepartment>(1);
    auto screen = navigator.controllerForURL("shop://catalog/department/5", {{"department", Value(std::static_pointer_cast<Object>(department))}});
    ASSERT_TRUE(screen);
    EXPECT_EQ(std::dynamic_pointer_cast<shelltest::RecordingScreen>(screen)->madeWith, "initWithDepartment:query:");
}

// The delegate makes its router from the class named "CustomShopNavigator" when it is registered.
TEST(CustomShopNavigatorChoice, DelegateTakesTheCustomerRouterWhenRegistered) {
    registerShellClasses();
    // Both registrations come before the delegate is asked for its router, as the class is looked
    // up by name in the shared registry.
    registerCustomClasses();
    URLNavigator navigator;
    auto delegate = std::make_shared<AppDelegate>(&navigator);
    auto router = delegate->navigation().shopNavigator();
    EXPECT_EQ(router->className(), "CustomShopNavigator");
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomShopNavigator>(router));
    EXPECT_EQ(delegate->navigation().shopNavigator(), router);  // one for the delegate's life
    EXPECT_EQ(&router->navigator(), &navigator) << "it opens screens on the delegate's navigator";

    ClassRegistry::shared().unregisterClass("CustomShopNavigator");
    // A second delegate is needed, because the first keeps the router it has already made. Without
    // the customer's class the lookup ends at the generic router.
    auto generic = std::make_shared<AppDelegate>(&navigator);
    EXPECT_EQ(generic->navigation().shopNavigator()->className(), "ShopNavigator");
    // The registry outlives this test, so the class is put back for tests that run later in the
    // same process.
    registerCustomClasses();
}

}  // namespace
