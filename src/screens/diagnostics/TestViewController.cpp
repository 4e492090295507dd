#include "screens/diagnostics/TestViewController.h"
#include "foundation/ZDRDevice.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "toolkit/ZDRViewControllerAdditions.h"
#include "platform/Mutex.h"

using namespace platform;

namespace {

UIFontPtr plain(double size) { return UIFont::systemFontOfSize(size); }
UIFontPtr bold(double size) { return UIFont::boldSystemFontOfSize(size); }

}  // namespace

TestViewController::TestViewController() = default;

TestViewController::~TestViewController() {
    stopDotTimer();
    log::write(LogLevel::Debug, "TEST VIEW DEALLOC");
}

std::vector<std::shared_ptr<ZDRTestGroup>> TestViewController::testGroups() {
    throw Exception(kInvalidArgumentException, className() + " offers no test groups");
}

void TestViewController::logStart(ZDRLogScrollView&) {}
void TestViewController::logEnd(ZDRLogScrollView&, bool) {}

CGSize TestViewController::screenSize() const {
    if (ZDRDeviceHardware::isIpad()) return {kTabletWidth, kTabletHeight};
    return UIScreen::mainScreen()->applicationFrame().size;
}

void TestViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    setView(std::make_shared<UIView>());
    setupViews();
}

void TestViewController::setupViews() {
    CGSize size = screenSize();
    double w = size.width, h = size.height;
    view()->setFrame(CGRectMake(0, 0, w, h));

    toolbar_ = std::make_shared<UIToolbar>(CGRectMake(0, 0, w, kToolbarHeight));
    // A toolbar keeps to the bottom by default; this one is at the top, and a phone turned to landscape must not
    // take Done, Step and Go out of the window with it.
    toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin);
    toolbar_->setTintColor(UIColor::blackColor());
    std::weak_ptr<TestViewController> weak = std::static_pointer_cast<TestViewController>(selfPtr());
    auto makeButton = [&](const std::string& text, bool enabled, void (TestViewController::*action)()) {
        auto button = std::make_shared<ZDRButton>(CGRectMake(0, 0, 60, 30), bold(12), text);
        // The button draws its title in the toolkit's font of 17 unless told otherwise, in which "Pause" is
        // wider than the 60 points the bar gives it and shows as "Pa...".
        button->setNormalTitleFont(bold(12));
        button->setTintColor(UIColor::blackColor());
        button->setEnabled(enabled);
        button->addTarget(this, [weak, action](UIControl&, const UIEvent*) {
            if (auto self = weak.lock()) ((*self).*action)();
        }, UIControlEventTouchUpInside);
        return button;
    };
    stepButton_ = makeButton("Step", false, &TestViewController::step);
    goButton_ = makeButton("Go", true, &TestViewController::go);
    auto fixed = [] { return std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace); };
    toolbar_->setItems({fixed(),
                        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done,
                                                          [weak](UIBarButtonItem&) {
                                                              if (auto self = weak.lock()) self->dismiss();
                                                          }),
                        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace),
                        std::make_shared<UIBarButtonItem>(stepButton_), fixed(),
                        std::make_shared<UIBarButtonItem>(goButton_)});

    logView_ = std::make_shared<ZDRLogScrollView>(CGRectMake(0, kToolbarHeight, w, h - kToolbarHeight));
    logView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    logView_->setBackgroundColor(UIColor::blackColor());
    logView_->setDefaultXOffset(0);
    logView_->setDefaultYOffset(3.0);

    pausedLabel_ = std::make_shared<UILabel>();
    pausedLabel_->setText("< Paused >");
    pausedLabel_->setTextColor(UIColor::colorWithWhite(0.5, 0.6));
    pausedLabel_->setFont(bold(32));
    pausedLabel_->setBackgroundColor(UIColor::clearColor());
    pausedLabel_->sizeToFit();
    CGRect label = pausedLabel_->frame();
    pausedLabel_->setFrame(CGRectMake((w - label.size.width) / 2, 180, label.size.width, label.size.height));
    pausedLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    pausedLabel_->setHidden(true);

    view()->addSubview(toolbar_);
    view()->addSubview(logView_);
    view()->addSubview(pausedLabel_);
}

void TestViewController::teardownViews() {
    goButton_.reset();
    stepButton_.reset();
    pausedLabel_.reset();
    logView_.reset();
    toolbar_.reset();
}

void TestViewController::viewDidUnload() { teardownViews(); }

void TestViewController::viewDidLoad() {
    runner_ = std::make_shared<ZDRTestRunner>(testGroups());
    {
        platform::MutexLock lock(mutex_);
        paused_ = true;  // the run stops before its first step
        go_ = done_ = finished_ = false;
    }
    runner_->runInBackgroundWithDelegate(std::dynamic_pointer_cast<ZDRTestRunnerDelegate>(selfPtr()));
}

void TestViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
    centreTabletSheet();
}

// The sheet is centred for the orientation it appears in; turned, it is centred again, else in landscape its
// lower part (the latest lines of the log) would hang below the screen.
void TestViewController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation to, double duration) {
    UIViewController::willAnimateRotationToInterfaceOrientation(to, duration);
    centreTabletSheet();
}

void TestViewController::centreTabletSheet() {
    if (!ZDRDeviceHardware::isIpad()) return;
    auto sheet = ZDRAdditions::dropShadowViewForFormSheet(*this);
    if (!sheet) return;
    CGRect screen = UIScreen::mainScreen()->bounds();
    double sw = screen.size.width, sh = screen.size.height;
    if (UIInterfaceOrientationIsLandscape(interfaceOrientation())) std::swap(sw, sh);
    sheet->setFrame(CGRectMake((sw - kTabletWidth) / 2, (sh - kTabletHeight) / 2, kTabletWidth, kTabletHeight));
}

void TestViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    startDotTimer();
}

void TestViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    stopDotTimer();
}

void TestViewController::startDotTimer() {
    stopDotTimer();
    {
        platform::MutexLock lock(mutex_);
        dotCount_ = -1;
    }
    std::weak_ptr<TestViewController> weak = std::static_pointer_cast<TestViewController>(selfPtr());
    dotTimer_ = MainLoop::addTimer(weak, Clock::fromSeconds(kDotInterval), true,
                                   [](TestViewController& self) { self.drawDot(); });
}

void TestViewController::stopDotTimer() {
    if (dotTimer_) MainLoop::cancel(dotTimer_);
    dotTimer_ = 0;
}

void TestViewController::onMain(std::function<void(TestViewController&)> change) {
    if (RunLoop::isMainThread()) {
        change(*this);
        return;
    }
    std::weak_ptr<TestViewController> weak = std::static_pointer_cast<TestViewController>(selfPtr());
    MainLoop::post(weak, [change = std::move(change)](auto& self) { change(self); });
}

// ---- Runner delegate

bool TestViewController::testsWillRun(ZDRTestRunner&) {
    if (logView_) logStart(*logView_);
    platform::MutexLock lock(mutex_);
    return !done_;
}

bool TestViewController::testGroupWillRun(const ZDRTestGroup& group) {
    if (logView_) logView_->log("Running " + group.name(), bold(18), UIColor::yellowColor());
    platform::MutexLock lock(mutex_);
    return !done_;
}

bool TestViewController::testStepWillRun(const ZDRTestStep& step) {
    if (logView_) logView_->logLeft(step.name(), plain(15), UIColor::yellowColor());
    platform::MutexLock lock(mutex_);
    while (paused_) {
        // Handed over without waiting: the main thread may itself be waiting for this mutex (drawDot).
        setButtonEnabled(goButton_);
        setButtonEnabled(stepButton_);
        showPaused();
        condition_.wait(lock);
    }
    if (!go_) paused_ = true;  // one step, then pause again
    dotCount_ = 0;
    return !done_;
}

bool TestViewController::testStepCompletedWithResult(const ZDRTestStepResult& result) {
    auto log = logView_;
    if (!log) return result.success();
    {
        platform::MutexLock lock(mutex_);
        if (dotCount_ > 0) log->removeLastLogs(dotCount_);
        for (int i = 0; i < 3; ++i) log->logLeft(".", plain(15), UIColor::yellowColor());
        dotCount_ = -1;
    }
    log->moveRight();
    if (result.success()) {
        log->logRight("PASS", bold(15), UIColor::greenColor());
        log->log(std::nullopt, bold(15), UIColor::greenColor());
    } else {
        log->logRight("FAIL", bold(15), UIColor::redColor());
        log->log(std::nullopt, bold(20), UIColor::redColor());
        log->log(result.failureMessage().value_or(""), plain(13), UIColor::redColor());
    }
    return result.success();
}

bool TestViewController::testGroupCompleted(const ZDRTestGroup&) {
    platform::MutexLock lock(mutex_);
    return !done_;
}

void TestViewController::testsCompleted(ZDRTestRunner&) {
    setButtonDisabled(stepButton_);
    setButtonDisabled(goButton_);
    if (logView_) logEnd(*logView_, true);
    platform::MutexLock lock(mutex_);
    finished_ = true;
}

void TestViewController::testsAborted(ZDRTestRunner&) {
    setButtonDisabled(stepButton_);
    setButtonDisabled(goButton_);
    if (logView_) logEnd(*logView_, false);
    platform::MutexLock lock(mutex_);
    finished_ = true;
}

TestViewController::RunState TestViewController::runState() const {
    platform::MutexLock lock(mutex_);
    return {paused_, go_, done_, dotCount_, finished_};
}

// ---- Buttons

void TestViewController::go() {
    SC_ASSERT_MAIN_THREAD();
    platform::MutexLock lock(mutex_);
    if (go_) {
        paused_ = true;
        go_ = false;
        if (goButton_) {
            goButton_->setTitle("Go");
            goButton_->setEnabled(false);
        }
    } else {
        go_ = true;
        paused_ = false;
        if (goButton_) goButton_->setTitle("Pause");
        if (stepButton_) stepButton_->setEnabled(false);
        if (pausedLabel_) pausedLabel_->setHidden(true);
    }
    condition_.notify_all();
}

void TestViewController::step() {
    SC_ASSERT_MAIN_THREAD();
    platform::MutexLock lock(mutex_);
    paused_ = false;
    if (stepButton_) stepButton_->setEnabled(false);
    if (pausedLabel_) pausedLabel_->setHidden(true);
    condition_.notify_all();
}

void TestViewController::dismiss() {
    SC_ASSERT_MAIN_THREAD();
    {
        platform::MutexLock lock(mutex_);
        paused_ = false;
        done_ = true;
        condition_.notify_all();
    }
    dismissViewController(true);
}

void TestViewController::setButtonEnabled(const std::shared_ptr<ZDRButton>& button) {
    if (!button) return;
    onMain([button](TestViewController&) {
        button->setEnabled(true);
        button->setTextColor(UIColor::whiteColor());
    });
}

void TestViewController::setButtonDisabled(const std::shared_ptr<ZDRButton>& button) {
    if (!button) return;
    onMain([button](TestViewController&) {
        button->setEnabled(false);
        button->setTextColor(UIColor::grayColor());
    });
}

void TestViewController::showPaused() {
    onMain([](TestViewController& self) {
        if (self.pausedLabel_) self.pausedLabel_->setHidden(false);
    });
}

void TestViewController::drawDot() {
    SC_ASSERT_MAIN_THREAD();
    platform::MutexLock lock(mutex_);
    if (dotCount_ < 0 || !logView_) return;
    if (dotCount_ >= 3) {
        logView_->removeLastLogs(3);
        dotCount_ = 0;
    } else {
        logView_->logLeft(".", plain(15), UIColor::yellowColor());
        ++dotCount_;
    }
}
