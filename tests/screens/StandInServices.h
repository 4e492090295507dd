#pragma once
// The application's services for a screen test without an application delegate: one object with every service
// interface, each answering what the test set (none, false or empty until then). Hand them to the screen before
// its initialiser runs, as the router does:
//
//     screenstest::StandInServices app;
//     app.isLoggedIn = true;
//     auto screen = app.make<BasketViewController>();
#include <memory>
#include <optional>
#include <string>
#include "model/ModelServices.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/URLNavigator.h"
#include "toolkit/services/AccountServices.h"
#include "toolkit/services/DocumentServices.h"
#include "toolkit/services/ListServices.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ScreenPartServices.h"
#include "toolkit/services/ScreenServices.h"
#include "toolkit/services/SettingsServices.h"

namespace screenstest {

class StandInServices {
public:
    StandInServices() = default;
    StandInServices(const StandInServices&) = delete;  // the services answer from this object
    StandInServices& operator=(const StandInServices&) = delete;

    // What the services answer.
    std::shared_ptr<ResourceAccess> resourceAccess;
    std::shared_ptr<config::ZDRShopConfig> shopConfig;
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig;
    std::shared_ptr<User> localUser;
    std::shared_ptr<RUser> remoteUser;
    std::shared_ptr<const RShop> shop;
    std::shared_ptr<Basket> basket;
    std::shared_ptr<FavoriteList> favorites;
    bool isLoggedIn = false;
    uint32_t selectedShopId = 0xFFFFFFFFu;
    std::optional<std::string> username;
    platform::URLNavigator* navigatorInUse = &platform::URLNavigator::shared();
    platform::UIApplication* applicationInUse = &platform::UIApplication::shared();
    const platform::ClassRegistry* classesInUse = &platform::ClassRegistry::shared();

    // The services as a screen gets them; they live as long as this object.
    ScreenServices services() const { return ScreenServices::of(all_).withClasses(*classesInUse); }
    // A screen of type T with these services.
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) const {
        auto screen = std::make_shared<T>(std::forward<Args>(args)...);
        screen->setServices(services());
        return screen;
    }

private:
    class All : public ModelServices,
                public AccountServices,
                public NavigationServices,
                public ListServices,
                public DocumentServices,
                public ScreenPartServices,
                public SettingsServices {
    public:
        explicit All(const StandInServices& set) : set_(set) {}
        std::shared_ptr<ResourceAccess> ra() override { return set_.resourceAccess; }
        std::shared_ptr<config::ZDRShopConfig> config() override { return set_.shopConfig; }
        std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return set_.applicationConfig; }
        std::shared_ptr<User> lUser() override { return set_.localUser; }
        std::shared_ptr<RUser> rUser() override { return set_.remoteUser; }
        std::shared_ptr<const RShop> rshop() override { return set_.shop; }
        std::shared_ptr<Basket> basket() override { return set_.basket; }
        std::shared_ptr<FavoriteList> favoriteList() override { return set_.favorites; }
        bool loggedIn() override { return set_.isLoggedIn; }
        uint32_t shopId() override { return set_.selectedShopId; }
        std::optional<std::string> rememberedUsername() override { return set_.username; }
        platform::URLNavigator& navigator() const override { return *set_.navigatorInUse; }
        platform::UIApplication* application() const override { return set_.applicationInUse; }

    private:
        const StandInServices& set_;
    };
    std::shared_ptr<All> all_ = std::make_shared<All>(*this);
};

}  // namespace screenstest
