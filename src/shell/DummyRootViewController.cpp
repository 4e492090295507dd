#include "shell/DummyRootViewController.h"
#include "platform/Bundle.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "shell/AppStartProcessor.h"
#include "toolkit/ZDRImageAdditions.h"
#include "platform/ThreadChecker.h"

using platform::UIInterfaceOrientation;

void DummyRootViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
    setImageToInterfaceOrientation(interfaceOrientation());
    view()->setBackgroundColor(platform::UIColor::whiteColor());
}

void DummyRootViewController::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    if (viewDidAppearTheFirstTime_) return;
    viewDidAppearTheFirstTime_ = true;
    // After the current event, not inside the appearance.
    platform::MainLoop::post(weak_from_this(), [this] { viewDidAppearTheFirstTime(); });
}

void DummyRootViewController::viewDidAppearTheFirstTime() {
    SC_ASSERT_MAIN_THREAD();
    // The start belongs to the interface in use. A start screen whose window is no longer the key window belongs
    // to an interface that has gone (a launch that never turned the main loop and has ended, whose appearance
    // comes due only now): starting the flow from it would run a second start-up beside the current one.
    auto window = isViewLoaded() ? view()->window() : nullptr;
    if (!window || window != platform::UIWindow::keyWindow()) return;
    if (auto processor = AppStartProcessor::instance()) processor->startWithTransitionType(1, navigationController());
}

void DummyRootViewController::willRotateToInterfaceOrientation(UIInterfaceOrientation to, double duration) {
    ScreenViewController::willRotateToInterfaceOrientation(to, duration);
    setImageToInterfaceOrientation(to);
}

void DummyRootViewController::setImageToInterfaceOrientation(UIInterfaceOrientation orientation) {
    SC_ASSERT_MAIN_THREAD();
    auto bundle = platform::Bundle::main();
    if (!bundle) return;
    const auto& name = bundle->objectForInfoDictionaryKey("UILaunchImageFile");
    if (!name.isString()) return;
    auto image = ZDRAdditions::imageNamedZDR(name.string(), orientation);
    if (!image) return;
    auto imageView = std::make_shared<platform::UIImageView>(image);
    imageView->setContentMode(platform::UIViewContentMode::Center);
    auto subviews = view()->subviews();
    for (auto& subview : subviews) subview->removeFromSuperview();
    view()->addSubview(imageView);
}

bool DummyRootViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
    const char* name = nullptr;
    switch (orientation) {
        case UIInterfaceOrientation::Portrait: name = "UIInterfaceOrientationPortrait"; break;
        case UIInterfaceOrientation::PortraitUpsideDown: name = "UIInterfaceOrientationPortraitUpsideDown"; break;
        case UIInterfaceOrientation::LandscapeRight: name = "UIInterfaceOrientationLandscapeRight"; break;
        case UIInterfaceOrientation::LandscapeLeft: name = "UIInterfaceOrientationLandscapeLeft"; break;
        default: return false;
    }
    auto bundle = platform::Bundle::main();
    if (!bundle) return false;
    const auto& supported = bundle->objectForInfoDictionaryKey("UISupportedInterfaceOrientations");
    if (!supported.isArray()) return false;
    for (const auto& entry : supported.array())
        if (entry.isString() && entry.string() == name) return true;
    return false;
}
