#pragma once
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
    std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t state) override;
    std::shared_ptr<platform::UINavigationController> navigationControllerForState(uint32_t state) override;
    std::string className() const override { return "CustomSyncProcessor"; }

    // The application's services, handed in at each launch; the screens this flow makes (the login form) get
    // them.
    void setServices(ScreenServices services);
    const ScreenServices& services() const { return services_; }

private:
    ScreenServices services_;
};
