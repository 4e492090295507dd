#pragma once
#include <memory>

class ActiveBasketScreen;
class AnimationHandler;
class DepartmentIconLookup;
class PhysicalStoreSource;
class SharingCenter;

// Parts that screens share and the application keeps (their classes are the screens' own, declared in
// shell/DelegateScreenServices.h): the sharing centre, the fly-to-target animation handler, the current shop's
// department icons, the physical stores, and the basket screen showing now. None where there is none. Main thread.
class ScreenPartServices {
public:
    virtual ~ScreenPartServices() = default;
    virtual std::shared_ptr<SharingCenter> socialSharingCenter() { return nullptr; }
    virtual std::shared_ptr<AnimationHandler> animationHandler() { return nullptr; }
    virtual std::shared_ptr<DepartmentIconLookup> departmentIconOverride() { return nullptr; }
    virtual std::shared_ptr<PhysicalStoreSource> physicalStoreDatasource() { return nullptr; }
    // The basket screen registers itself while it shows (held weakly).
    virtual void setActiveBasketViewController(const std::shared_ptr<ActiveBasketScreen>& /*screen*/) {}
};
