#include "screens/diagnostics/DiagnosticsGestures.h"
#include <cmath>
#include <numbers>
#include "config/ZDRApplicationConfig.h"
#include "foundation/ZDRDevice.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/diagnostics/DebugInfoViewController.h"
#include "screens/diagnostics/UserSyncTestViewController.h"
#include "model/ModelServices.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ServicesOf.h"

using namespace platform;

bool DiagnosticsGestures::enabledByConfiguration(const ScreenServices& services) {
    auto store = services.store();
    auto config = store ? store->applicationConfig() : nullptr;
    return config && config->debug();
}

std::unique_ptr<DiagnosticsGestures> DiagnosticsGestures::install(const std::shared_ptr<UIViewController>& page) {
    return install(page, enabledByConfiguration(servicesOf(page.get())));
}

std::unique_ptr<DiagnosticsGestures> DiagnosticsGestures::install(const std::shared_ptr<UIViewController>& page,
                                                                  bool enabled) {
    SC_ASSERT_MAIN_THREAD();
    if (!enabled || !page) return nullptr;
    return std::unique_ptr<DiagnosticsGestures>(new DiagnosticsGestures(page, servicesOf(page.get())));
}

DiagnosticsGestures::DiagnosticsGestures(const std::shared_ptr<UIViewController>& page, ScreenServices services)
    : page_(page), services_(std::move(services)) {
    auto view = page->view();
    view_ = view;
    press_ = std::make_shared<UILongPressGestureRecognizer>([this](UIGestureRecognizer& r) { pressed(r); });
    press_->setNumberOfTouchesRequired(kPressFingers);
    press_->setMinimumPressDuration(kPressDuration);
    rotation_ = std::make_shared<UIRotationGestureRecognizer>(
        [this](UIGestureRecognizer& r) { rotated(static_cast<UIRotationGestureRecognizer&>(r)); });
    view->setMultipleTouchEnabled(true);
    view->addGestureRecognizer(press_);
    view->addGestureRecognizer(rotation_);
}

DiagnosticsGestures::~DiagnosticsGestures() {
    if (auto view = view_.lock()) {
        view->removeGestureRecognizer(press_);
        view->removeGestureRecognizer(rotation_);
    }
}

void DiagnosticsGestures::pressed(UIGestureRecognizer& recognizer) {
    // One screen per press: the recogniser reports again while the fingers move and when they lift.
    if (recognizer.state() != UIGestureRecognizerState::Began) return;
    auto page = page_.lock();
    auto navigation = page ? page->navigationController() : nullptr;
    if (navigation) navigation->pushViewController(std::make_shared<DebugInfoViewController>(services_), true);
}

void DiagnosticsGestures::rotated(UIRotationGestureRecognizer& recognizer) {
    if (recognizer.state() == UIGestureRecognizerState::Began) presentedThisTurn_ = false;
    if (presentedThisTurn_ || std::fabs(recognizer.rotation()) <= std::numbers::pi) return;
    if (recognizer.state() != UIGestureRecognizerState::Changed && recognizer.state() != UIGestureRecognizerState::Ended)
        return;
    auto page = page_.lock();
    if (!page) return;
    presentedThisTurn_ = true;
    auto screen = std::make_shared<UserSyncTestViewController>();
    if (ZDRDeviceHardware::isIpad()) {
        auto wrapper = std::make_shared<UINavigationController>();
        wrapper->pushViewController(screen, false);
        wrapper->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
        wrapper->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
        auto handed = services_.navigation();
        auto top = handed ? handed->navigator().topViewController() : nullptr;
        auto presenter = top && top->navigationController() ? std::static_pointer_cast<UIViewController>(top->navigationController())
                                                            : page;
        presenter->presentViewController(wrapper, true);
    } else {
        page->presentViewController(screen, true);
    }
}
