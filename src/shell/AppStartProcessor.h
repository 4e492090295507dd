#pragma once
#include <functional>
#include <memory>
#include "platform/ui/UIAlertView.h"
#include "shell/CommonProcessor.h"
#include "webservice/AsyncLoader.h"

class AppStartModel;
class ShopConfigurationsRequestLoader;

// The start-up flow, started by the start screen at every start of the interface. State 0 is the preparation
// screen (presented without animation in a new ZDRNavigationController), which prepares the stores and says
// where to go; state 1 is a waiting state without a screen, entered only while the selectable shops are loaded
// (once per process: the model keeps them in memory). Then, once the shop record is read (AppDelegate::
// readShopAhead, after the shop's domains are registered), it opens the main interface ("tabBar", or
// "shopNavBar" on a tablet with the shop flag "navBarMode") or hands over to the sync flow ("SyncProcessor",
// found by name, with this processor as the previous one so that undoing the sync flow undoes this one too):
// type 7 to sync the selected shop, type 9 for a first start (shop choice, login, sync).
//
// A failed load of the shops shows the network alert (its cause is logged); its button loads again, without
// limit. A stored list that cannot be read is set aside by the engine's stores and fetched anew before anything
// is shown; a list the server sent that cannot be read is deleted before the alert, so the retry fetches again. A completed load
// that is not a shop configurations record counts as a failure (the same alert), so the start never stays in the
// waiting state.
//
// Transition types: 1 stores usable (also after the shops were loaded), 6 sync needed, 8 first start.
// Main thread only.
class AppStartProcessor : public CommonProcessor,
                          public webservice::ResponseHandler,
                          public platform::UIAlertViewDelegate {
public:
    enum State : uint32_t { kPreparationState = 0, kWaitingForShopsState = 1 };
    enum Transition : uint32_t { kStoresUsable = 1, kSyncNeeded = 6, kFirstStart = 8 };

    AppStartProcessor();
    ~AppStartProcessor() override;
    // The one processor (a customer class may take its place).
    static std::shared_ptr<AppStartProcessor> instance();

    using CommonProcessor::startWithTransitionType;
    // A running flow is dropped from the stack (nothing on screen changes); then type 1 starts the flow.
    void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController> navigationController) override;
    // Tests: every start of the flow is handed to `hold` instead of running, as what runs it; the test runs it
    // when it likes (or never), so that the turns between the start screen and the flow can be looked at for as
    // long as it takes. None (the default) runs each start at once. Process-wide; main thread.
    using StartHold = std::function<void(std::function<void()> start)>;
    static void setStartHold(StartHold hold);
    void nextWithTransitionType(uint32_t type) override;
    // Opens the main interface or starts the sync flow for the type.
    void nextWithAppStartPreparationTransitionType(uint32_t type);

    std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t state) override;
    std::shared_ptr<platform::UINavigationController> navigationControllerForState(uint32_t state) override;
    bool presentModalViewControllerAnimatedForState(uint32_t state) override { return state != kPreparationState; }
    bool pushViewControllerAnimatedForState(uint32_t state) override { return state != kPreparationState; }

    // ResponseHandler of the shops loader.
    void onRequestCompleted(const std::shared_ptr<platform::Object>& result) override;
    void onRequestFailed(const platform::ErrorPtr& error) override;
    void onRequestCancelled() override {}
    // The alert whose button loads the shop list again, saying why the load failed (`error`; none: nothing
    // usable came).
    void displayNetworkError(const platform::ErrorPtr& error = nullptr);
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;

    const std::shared_ptr<ShopConfigurationsRequestLoader>& shopConfigurationsRequestLoader() const { return loader_; }
    const std::shared_ptr<AppStartModel>& appStartModel() const { return model_; }
    std::shared_ptr<platform::UIAlertView> networkErrorAlertView() const { return networkErrorAlertView_.lock(); }

protected:
    // Starts the sync flow with the type; false when there is no sync flow (logged).
    virtual bool startSyncFlow(uint32_t type);

private:
    void startNow(uint32_t type, std::shared_ptr<platform::UINavigationController> navigationController);
    // Deletes the stored copy of the shop list (the retry then fetches it).
    void setUnreadableListAside();
    // Reads the shop record ahead and goes on with the type once it is in (while this start is still the one).
    void afterShopRead(uint32_t type);
    std::shared_ptr<AppStartModel> model_;
    uint32_t appStartPreparationTransitionType_ = 0;
    std::shared_ptr<ShopConfigurationsRequestLoader> loader_;
    std::weak_ptr<platform::UIAlertView> networkErrorAlertView_;
    uint64_t start_ = 0;  // counts the starts of the flow
};
