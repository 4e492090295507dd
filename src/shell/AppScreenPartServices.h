#pragma once
#include <memory>
#include "shell/DelegateScreenServices.h"
#include "toolkit/services/ScreenPartServices.h"
#include "toolkit/services/ScreenServices.h"

// The parts screens share and the application keeps: the sharing centre, the fly-to-target animation handler,
// the current shop's department icons, the physical stores, the basket screen showing now and the social
// network publisher. Each is made on first use by the factory the screens library installed
// (screenServiceFactories()); none without one.
//
// It holds none of the application's other objects: what a part is made over (the resource access, the shop,
// its configuration) it reads from the bundle the screens get (held weakly, as they hold it), which it hands to
// the factories too; launch hands it that bundle, and before it the parts are made over none. The application
// delegate owns it and hands it to screens as their ScreenPartServices. Main thread.
class AppScreenPartServices : public ScreenPartServices {
public:
    void setServices(ScreenServices services) { services_ = std::move(services); }

    // Made on first use, then given its message composer: a new object of the class named by the shop string
    // "socialMessageComposerClassName", else of "SocialMessageComposerDefault" (none when neither is there).
    std::shared_ptr<SharingCenter> socialSharingCenter() override;
    // Made on first use; let go on a memory warning.
    std::shared_ptr<AnimationHandler> animationHandler() override;
    // Made on first use for the current shop; dropped after each successful sync.
    std::shared_ptr<DepartmentIconLookup> departmentIconOverride() override;
    // Made on first use over the resource access; read again after each successful sync.
    std::shared_ptr<PhysicalStoreSource> physicalStoreDatasource() override;
    void setActiveBasketViewController(const std::shared_ptr<ActiveBasketScreen>& screen) override;
    // The basket screen showing now, held weakly (it registers itself).
    std::shared_ptr<ActiveBasketScreen> activeBasketViewController() const { return activeBasket_.lock(); }
    // Made once, when the shop names its social network application ("facebookAppId"); none while it does not,
    // and every call tries again.
    std::shared_ptr<SocialPublisher> facebook();

    // After a successful sync: the physical stores are read again and the department icons dropped.
    void syncDidFinish();
    void didReceiveMemoryWarning();

private:
    ScreenServices services_;
    std::weak_ptr<ActiveBasketScreen> activeBasket_;
    std::shared_ptr<PhysicalStoreSource> physicalStores_;
    std::shared_ptr<DepartmentIconLookup> departmentIcons_;
    std::shared_ptr<SharingCenter> sharingCenter_;
    std::shared_ptr<AnimationHandler> animationHandler_;
    std::shared_ptr<SocialPublisher> facebook_;
};
