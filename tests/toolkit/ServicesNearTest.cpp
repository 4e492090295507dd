#include <gtest/gtest.h>
#include <memory>
#include "platform/ui/UIView.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/services/AccountServices.h"
#include "toolkit/services/ServicesOf.h"
#include "ToolkitTestSupport.h"

namespace {

// An account service that names its shop, so a test sees whose services a view found.
class ShopNamingAccount : public AccountServices {
public:
    explicit ShopNamingAccount(uint32_t shop) : shop_(shop) {}
    uint32_t shopId() override { return shop_; }

private:
    uint32_t shop_;
};

class ServicesNearTest : public toolkittest::ToolkitTest {
protected:
    static std::shared_ptr<ScreenViewController> screenOfShop(const std::shared_ptr<ShopNamingAccount>& account) {
        auto screen = std::make_shared<ScreenViewController>();
        screen->setServices(ScreenServices().withAccount(account));
        return screen;
    }
    static uint32_t shopNear(const platform::UIView& view) {
        auto account = servicesNear(view).account();
        return account ? account->shopId() : 0;
    }
};

TEST_F(ServicesNearTest, AViewFindsTheNearestScreenUpItsChainAndAViewOutsideEveryScreenNone) {
    auto outerAccount = std::make_shared<ShopNamingAccount>(7);
    auto innerAccount = std::make_shared<ShopNamingAccount>(9);
    auto outer = screenOfShop(outerAccount);
    auto inner = screenOfShop(innerAccount);
    auto row = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 10, 10));
    auto cell = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 5, 5));
    row->addSubview(cell);

    // Not yet in a screen (a cell being made): no services.
    EXPECT_EQ(shopNear(*cell), 0u);

    outer->view()->addSubview(row);
    EXPECT_EQ(shopNear(*cell), 7u);
    EXPECT_EQ(shopNear(*outer->view()), 7u);

    // A screen shown inside another: its views find it, not the outer one.
    outer->view()->addSubview(inner->view());
    inner->view()->addSubview(row);
    EXPECT_EQ(shopNear(*cell), 9u);

    // Services the application has let go of are none.
    innerAccount.reset();
    EXPECT_EQ(shopNear(*cell), 0u);
}

}  // namespace
