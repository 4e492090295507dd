#pragma once
#include <optional>
#include <string>
#include "shell/SyncProcessor.h"
#include "toolkit/services/ScreenServices.h"

// The customer's sync flow: its states (1 shop choice, 3 login, 5 sync, 6 shop choice after the shop list
// changed), their screens and navigation controllers, the starts by type and the moves between states.
// Main thread only.
class CustomSyncProcessor : public SyncProcessor {
public:
    using SyncProcessor::startWithTransitionType;
    void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController> navigation) override;
    void nextWithTransitionType(uint32_t type) override;
    // Left or failed before the chosen shop became the application's: the profile's own shop's language and
    // configuration are put back first, then the flow ends as every flow does.
    void backWithTransitionType(uint32_t type) override;
    void abortWithTransitionType(uint32_t type) override;
    std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t state) override;
    std::shared_ptr<platform::UINavigationController> navigationControllerForState(uint32_t state) override;
    std::string className() const override { return "CustomSyncProcessor"; }

    // The application's services, handed in at each launch; the screens this flow makes (the login form) get
    // them.
    void setServices(ScreenServices services);
    const ScreenServices& services() const { return services_; }

private:
    // Another shop chosen: its language and configuration are put in force for the flow's screens, which the
    // profile records. What the profile held for its own shop is kept first: the start puts a listed shop's
    // language back from the shop list, but for a shop the list no longer offers the profile is all there is.
    void useLanguageOfChosenShop();
    void restoreProfileShop();
    struct ProfileShop {
        std::string language, shopConfig;
    };
    std::optional<ProfileShop> profileShop_;
    ScreenServices services_;
};
