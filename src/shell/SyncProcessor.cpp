/*
 * Carries the parts of the flow that do not depend on its concrete states. Starts and moves first
 * settle the language and then let CommonProcessor act, while back, abort and a declined shop
 * change all meet in done(). Choosing screens, starting by type and moving on by type only log an
 * error here, so a subclass has to override them.
 */
#include "shell/SyncProcessor.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ClassRegistry.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"


// The shop is copied once. A later selection in the application does not reach shopId_; setShopId
// has to.
SyncProcessor::SyncProcessor() : shopId_(SyncFlowServices::shared()->shopId()) {}

std::shared_ptr<SyncProcessor> SyncProcessor::instance() {
    // The processors' one instance per class, which the start-up flow reaches by the same name.
    return std::dynamic_pointer_cast<SyncProcessor>(CommonProcessor::instanceNamed("SyncProcessor"));
}

void SyncProcessor::resetInstance() { CommonProcessor::resetInstances(); }

void SyncProcessor::languageFirst() {
    auto services = SyncFlowServices::shared();
    // With no shop selected and the flow on shop 12, shop 12's language is set; with shop 7
    // already selected, nothing changes.
    if (services->shopId() == kNoShopId && shopId_ != kNoShopId) services->setLanguageWithShopId(shopId_);
}

void SyncProcessor::startWithState(uint32_t state, bool modal) {
    SC_ASSERT_MAIN_THREAD();
    // Has to come before the base call: a screen such as SyncViewController reads its localized
    // title in its constructor.
    languageFirst();
    CommonProcessor::startWithState(state, modal);
}

void SyncProcessor::nextState(uint32_t state) {
    SC_ASSERT_MAIN_THREAD();
    languageFirst();
    CommonProcessor::nextState(state);
}

// The type makes no difference: the sync screen aborts with 1 after a dismissed error and with 2
// after a cancel, and both end alike.
void SyncProcessor::backWithTransitionType(uint32_t) { done(); }
void SyncProcessor::abortWithTransitionType(uint32_t) { done(); }

void SyncProcessor::done() {
    SC_ASSERT_MAIN_THREAD();
    // The rebuild path skips flowEndedWithoutRebuild, because the rebuild still needs to know of
    // the sync that has just finished.
    if (needReloadUI_) {
        reloadUI();
    } else {
        SyncFlowServices::shared()->flowEndedWithoutRebuild();
        CommonProcessor::abort();
    }
}

void SyncProcessor::showConfigHasChangedInfo() {
    SC_ASSERT_MAIN_THREAD();
    auto& strings = ZDRLocalization::sharedLocalization();
    // "no" is the cancel button with index 0 and "yes" the first other button with index 1. The
    // alert is kept in a member so that its dismissal can be recognised.
    configHasChangedAlertView_ = std::make_shared<platform::UIAlertView>(
        "", strings.localizedStringForKey("change_shop_confirm"),
        std::dynamic_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()), strings.localizedStringForKey("no"),
        std::vector<std::string>{strings.localizedStringForKey("yes")});
    configHasChangedAlertView_->show();
}

void SyncProcessor::alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) {
    SC_ASSERT_MAIN_THREAD();
    if (configHasChangedAlertView_.get() != &alert) return;
    // This may release the last reference to the alert, so it must not be used below.
    configHasChangedAlertView_.reset();
    if (index == 1)
        nextState(kStateShopChangeAfterConfigChange);
    else
        done();
}

void SyncProcessor::dismissNavigationController(const std::shared_ptr<platform::UINavigationController>& navigation,
                                                uint32_t fromState) {
    // The delegate is set before the base class dismisses, so that the disappearance is reported
    // to navigationControllerDissapeard. Any other kind of controller, or null, is dismissed
    // without that report.
    if (auto flowNavigation = std::dynamic_pointer_cast<ZDRNavigationController>(navigation))
        flowNavigation->setZdrDelegate(std::dynamic_pointer_cast<ZDRNavigationControllerDelegate>(shared_from_this()));
    CommonProcessor::dismissNavigationController(navigation, fromState);
}

void SyncProcessor::navigationControllerDissapeard(ZDRNavigationController& navigationController) {
    if (auto delegate = delegate_.lock()) delegate->syncProcessorDone();
    // Unhooked after the report, so this controller does not report to the processor again unless
    // it is dismissed through it once more.
    navigationController.setZdrDelegate(nullptr);
}

std::shared_ptr<platform::UIViewController> SyncProcessor::viewControllerForState(uint32_t state) {
    SC_LOG_ERR("the generic sync processor has no screen for state " + std::to_string(state));
    return nullptr;
}

void SyncProcessor::startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController>) {
    SC_LOG_ERR("the generic sync processor cannot start a flow (type " + std::to_string(type) + ")");
}

void SyncProcessor::nextWithTransitionType(uint32_t type) {
    SC_LOG_ERR("the generic sync processor cannot move a flow on (type " + std::to_string(type) + ")");
}
