#pragma once
#include <cstdint>
#include <memory>
#include "platform/ui/UIAlertView.h"
#include "shell/CommonProcessor.h"
#include "shell/SyncFlow.h"
#include "shell/ZDRNavigationController.h"

// Told when a flow's navigation controller has gone; nothing in the application sets one.
class SyncProcessorDelegate {
public:
    virtual ~SyncProcessorDelegate() = default;
    virtual void syncProcessorDone() = 0;
};

// The screen flow that walks the user through choosing a shop and its language, logging in and syncing the
// catalogue, in whatever combination a caller needs (first start, expired catalogue, a sync by hand, a change
// of shop, a login, a logout). One object for the process, idle between flows; a start while a flow runs is
// ignored, so concurrent requests collapse into the running flow. This class holds what every variant shares
// (the shop the flow works on, language first, the end of the flow, the configuration-changed question); the
// customer's CustomSyncProcessor, which instance() prefers, decides the states, screens and moves.
//
// Language first: before a screen of a flow is shown while the application has no shop yet but the flow has
// one, the application takes that shop's language and configuration, so the screen already speaks it.
// The end (done) rebuilds the whole interface when the flow set its rebuild flag, else only undoes the flow.
//
// Main thread only.
class SyncProcessor : public CommonProcessor,
                      public SyncFlow,
                      public ZDRNavigationControllerDelegate,
                      public platform::UIAlertViewDelegate {
public:
    // The start types are SyncFlow::StartType.

    SyncProcessor();

    // The single processor: "CustomSyncProcessor" when that class exists, else this class.
    static std::shared_ptr<SyncProcessor> instance();
    // Forgets the single processors (tests).
    static void resetInstance();

    uint32_t shopId() override { return shopId_; }
    void setShopId(uint32_t shopId) override { shopId_ = shopId; }
    std::shared_ptr<SyncProcessorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SyncProcessorDelegate>& delegate) { delegate_ = delegate; }
    bool isLoggingIn() const { return startTransitionType_ == kStartLogin; }
    bool isLoggingOut() const { return startTransitionType_ == kStartLogout; }
    uint32_t startTransitionType() const { return startTransitionType_; }
    bool needReloadUI() const { return needReloadUI_; }

    // Language first, then the base behaviour.
    void startWithState(uint32_t state, bool modal);
    void nextState(uint32_t state);
    using CommonProcessor::nextState;
    using CommonProcessor::startWithTransitionType;

    // Back and abort both end the flow.
    void backWithTransitionType(uint32_t type) override;
    void abortWithTransitionType(uint32_t type) override;
    void abort() override { CommonProcessor::abort(); }
    uint32_t state() override { return CommonProcessor::state(); }
    // Ends the flow: the interface is rebuilt when the rebuild flag is set, else the flow is undone.
    void done();
    // Asks whether to choose another shop now that the shop list has changed.
    void showConfigHasChangedInfo();
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;

    void dismissNavigationController(const std::shared_ptr<platform::UINavigationController>& navigation,
                                     uint32_t fromState) override;
    void navigationControllerDissapeard(ZDRNavigationController& navigationController) override;

    // Without the customer's class no flow runs.
    std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t state) override;
    void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController> navigation) override;
    void nextWithTransitionType(uint32_t type) override;

    const std::shared_ptr<platform::UIAlertView>& configHasChangedAlertView() const { return configHasChangedAlertView_; }
    std::string className() const override { return "SyncProcessor"; }

protected:
    uint32_t startTransitionType_ = 0;
    uint32_t shopId_;
    bool needReloadUI_ = false;

private:
    void languageFirst();
    std::shared_ptr<platform::UIAlertView> configHasChangedAlertView_;
    std::weak_ptr<SyncProcessorDelegate> delegate_;
};
