#pragma once
#include <memory>
#include "shell/DummyRootViewController.h"

class AppStartPreparationModel;
class CommonProcessor;

// The start-up flow's first screen, presented without animation over the start screen and looking like it.
// Once it has appeared, the start's reads asked for at launch have arrived and the store calls queued until then
// have run, it has the application delegate prepare the stores; once those asked for again after a rebuild have
// arrived too, it tells the processor where to go: result 1 (usable) as transition 1, 2 (sync needed) as 6,
// 3 (first start) as 8. Model and processor are not owned.
// Main thread only.
class AppStartPreparationViewController : public DummyRootViewController {
public:
    AppStartPreparationViewController() = default;
    AppStartPreparationViewController(std::weak_ptr<AppStartPreparationModel> model, std::weak_ptr<CommonProcessor> processor)
        : model_(std::move(model)), processor_(std::move(processor)) {}

    // The store check (in place of starting the flow, which the start screen does).
    void viewDidAppearTheFirstTime() override;

private:
    void prepareStoresOnceTheStoreCallsAreStill();
    void prepareStores();

    std::weak_ptr<AppStartPreparationModel> model_;
    std::weak_ptr<CommonProcessor> processor_;
};
