#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "platform/Object.h"

class AnimationHandler;  // the screens library's fly-to-target handler
class DocumentManager;   // the screens library's data-sheet documents
class ResourceAccess;
class ScreenServices;

// What the application delegate hands out and plugs into, of classes that the screens define: the basket screen
// showing now, the physical stores, the department icons of the current shop, the sharing centre, the
// fly-to-target animation handler, the social network publisher and the document manager. The
// shell declares them here; the screens library (and, for the sync flow, the customer's classes) installs the
// factories when it registers its classes
// (AppDelegate::screenServiceFactories(), one field each), and tests install stand-ins. Until then the accessors answer none.
// Main thread only.

// The basket screen that is showing; the delegate keeps it weakly and switches it off when the interface is
// torn down.
class ActiveBasketScreen {
public:
    virtual ~ActiveBasketScreen() = default;
    virtual void setActive(bool active) = 0;
};

// The physical stores; read again after every successful sync.
class PhysicalStoreSource {
public:
    virtual ~PhysicalStoreSource() = default;
    virtual void reload() = 0;
};

// The department icons of one shop; made for the current shop on first use and dropped after every
// successful sync (a new one is made on next use).
class DepartmentIconLookup {
public:
    virtual ~DepartmentIconLookup() = default;
    // The icon path for a department name (a bundle image name, or a PDF path); empty when there is none.
    virtual std::string iconPathForDepartmentName(const std::string& /*name*/) { return {}; }
};

// E-mail and text-message sharing; made once, with its message composer.
class SharingCenter {
public:
    virtual ~SharingCenter() = default;
    virtual void setMessageComposer(std::shared_ptr<platform::Object> composer) = 0;
};

// Publishing an object (an article) to the user's feed on the social network.
class SocialPublisher {
public:
    virtual ~SocialPublisher() = default;
    virtual void publish(const std::shared_ptr<platform::Object>& object) = 0;
};

struct ScreenServiceFactories {
    std::function<std::shared_ptr<PhysicalStoreSource>(const std::shared_ptr<ResourceAccess>&)> physicalStoreDatasource;
    std::function<std::shared_ptr<DepartmentIconLookup>(uint32_t shopId)> departmentIconOverride;
    // These two get the application's services (where to present, where flights go).
    std::function<std::shared_ptr<SharingCenter>(const ScreenServices&)> socialSharingCenter;
    std::function<std::shared_ptr<AnimationHandler>(const ScreenServices&)> animationHandler;
    // The social network publisher for the shop's application id; none while the shop names none.
    std::function<std::shared_ptr<SocialPublisher>()> facebook;
    // The document manager over the resource access of the moment (asked on every use: a reset replaces it).
    std::function<std::shared_ptr<DocumentManager>(std::function<std::shared_ptr<ResourceAccess>()> resourceAccess)> dm;
    // Hands the application's services, at each launch, to the checkout model's host (which the checkout makes
    // without a screen).
    std::function<void(const ScreenServices&)> checkoutServices;
    // Hands the application's services, at each launch, to the sync flow (whose login form it makes by name).
    std::function<void(const ScreenServices&)> syncServices;
};

// The factories in force (AppDelegate::screenServiceFactories()): the screens library fills them when it registers
// its classes.
ScreenServiceFactories& screenServiceFactories();
